// The legacy socket's frame reader: the input is a stream of frames (4-byte header, content length in its
// low 16 bits), each content handed to the socket's delivery as its read thread would. Known keys decode
// against the registry; every frame also comes out raw with its exact body.
#include <cstdint>
#include <cstdlib>

#include "FuzzTemp.h"
#include "net/GameSocket.h"
#include "proto/core/ByteCmd.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzkit::Scratch();  // the delivery logs: keep the day files in the scratch data root
    size_t at = 0;
    while (size - at >= 4) {
        const uint32_t len = (data[at] | (data[at + 1] << 8)) & 0xFFFF;
        at += 4;
        if (len < 2 || len > size - at) break;  // the read thread stops here too
        auto cmds = Zentho::net::GameSocket::Deliver(std::span<const uint8_t>(data + at, len));
        Check(!cmds.empty());
        auto raw = std::dynamic_pointer_cast<Cmd::ByteCmd>(cmds.back());
        Check(raw && raw->data && raw->data->size() == len - 2);
        at += len;
    }
    return 0;
}
