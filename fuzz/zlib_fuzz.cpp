// The zlib forms: in memory, to a stream and file to file (plain and keyed). Whatever inflates must
// match between the forms; our own deflate output must always inflate back to the input.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "FuzzTemp.h"
#include "foundation/FileManager.h"
#include "foundation/ZlibUtil.h"

using CommonLib::zlib::ZlibUtil;

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> in(data, size);
    auto mem = ZlibUtil::Decompress(in, CommonLib::zlib::ZlibUtil::FileInflateCap());
    std::ostringstream out;
    int32_t total = 0;
    const bool streamed =
        ZlibUtil::DecompressToStream(in, out, total, CommonLib::zlib::ZlibUtil::FileInflateCap());
    if (mem && streamed) Check(out.str() == std::string(mem->begin(), mem->end()));

    const std::string src = fuzzkit::WriteInput("in.z", data, size);
    const std::string dest = (fuzzkit::Scratch() / "out.bin").string();
    ZlibUtil::Decompress(src, dest, "", CommonLib::zlib::ZlibUtil::FileInflateCap());
    ZlibUtil::Decompress(src, dest, "k\xe4y", CommonLib::zlib::ZlibUtil::FileInflateCap());
    std::vector<uint8_t> buf(ZlibUtil::BUFF_SIZE);
    ZlibUtil::DecompressThread(src, dest, buf, CommonLib::zlib::ZlibUtil::FileInflateCap());

    auto packed = ZlibUtil::Compress(in);
    Check(packed.has_value());
    auto back = ZlibUtil::Decompress(*packed, CommonLib::zlib::ZlibUtil::FileInflateCap());
    Check(back && *back == std::vector<uint8_t>(data, data + size));
    return 0;
}
