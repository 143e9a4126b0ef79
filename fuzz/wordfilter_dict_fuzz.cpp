// Feeds arbitrary bytes to the word-filter dictionary loader (raw and zlib-wrapped), then runs the
// searches over a parsed dictionary: nothing may read outside the lists.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"
#include "foundation/WordFilter.h"
#include "foundation/ZlibUtil.h"

using namespace Zentho::game::wordfilter;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto root = std::filesystem::temp_directory_path() / "zentho-fuzz-root";
    std::filesystem::create_directories(root);
    Zentho::util::FileUtilNew::SetDataRootOverride(root.string());
    Zentho::util::LoggerHelper::CurrentLogLevels = Zentho::util::LogLevel::NONE;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1) {
        // The downloaded file is a zlib stream: exercise the inflate path too.
        auto inflated =
            CommonLib::zlib::ZlibUtil::Decompress(bytes, CommonLib::zlib::ZlibUtil::FileInflateCap());
        if (!inflated) return 0;
        bytes = std::move(*inflated);
    }
    WordFilter::Dispose();
    WordFilter& f = WordFilter::Instance();
    f.LoadData(std::make_shared<Zentho::util::ByteArray>(bytes));
    const char* texts[] = {"",
                           "abc",
                           "x\xE4\xB8\xAD\xE6\x96\x87y",
                           "aaaaaaaaaaaaaaaaaaaa",
                           "VOICE_KFPabVOICE_KFP",
                           "\xF0\x9F\x98\x80\x01\x02"};
    for (const char* t : texts) {
        (void)f.Replace(t);
        (void)f.contain(t);
        std::string red;
        (void)f.replaceToRed(t, red);
        for (int mode = 0; mode <= 4; ++mode) (void)f.Search(t, mode);
    }
    WordFilter::Dispose();
    return 0;
}
