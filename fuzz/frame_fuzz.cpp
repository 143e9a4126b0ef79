// Frame reader fuzz target: the input is cut into reads (each read's length taken from one input byte)
// and fed to a CmdBuilder. Delivered bodies never exceed 65,533 bytes; a bad content length is an
// error, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "proto/core/CmdFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Cmd::CmdBuilder builder;
    size_t delivered = 0;
    builder.recvCallback = [&](std::shared_ptr<Cmd::BaseCmd> cmd) {
        auto raw = std::dynamic_pointer_cast<Cmd::ByteCmd>(cmd);
        if (!raw || !raw->data || raw->data->size() > 65533) std::abort();
        delivered += raw->data->size() + 6;
    };
    size_t at = 0;
    auto stream = [&](uint8_t* dst, int32_t max) -> int32_t {
        if (at >= size) return 0;
        size_t n = data[at++] % 64 + 1;
        if (n > size - at) n = size - at;
        if (n > static_cast<size_t>(max)) n = static_cast<size_t>(max);
        if (n == 0) return 0;
        std::memcpy(dst, data + at, n);
        at += n;
        return static_cast<int32_t>(n);
    };
    try {
        while (builder.read(stream)) {
        }
    } catch (const Cmd::CmdFrameError&) {
    }
    if (delivered > size) std::abort();
    return 0;
}
