// An archive entry inflates to at most the file inflate cap (64 MiB), whatever size the archive declares for
// it: a downloaded pack that honestly declares a huge zero-filled entry is refused at the cap, not written
// out.
#include "foundation/ZipArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "UtilsTestSupport.h"
#include "foundation/ZlibUtil.h"

using CommonLib::zlib::ZlibUtil;
using Zentho::util::ZipReader;
using Zentho::util::ZipWriter;
namespace fs = std::filesystem;

TEST(ZipArchiveTest, AnEntryInflatesToTheFileCapAtMostWhateverItDeclares) {
    const size_t cap = ZlibUtil::FileInflateCap();
    struct Case {
        const char* name;
        size_t size;  // declared honestly by the archive
        bool read;
    };
    const Case cases[] = {
        {"at the cap", cap, true},
        {"one byte past the cap", cap + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        utils_test::TempDir dir;
        const fs::path archive = dir.path() / "pack.zip";
        {
            const std::string zeros(c.size, '\0');
            ZipWriter w(archive, 6);
            w.AddBytes("0/entry", zeros);
            w.Close();
        }
        ZipReader za(archive);
        ASSERT_EQ(za.Count(), 1);
        ASSERT_EQ(za.Stat(0).size, c.size);
        const fs::path target = dir.path() / "out" / "0" / "entry";
        if (c.read) {
            EXPECT_NO_THROW(za.ExtractTo(0, target, 65536, dir.path() / "out"));
            EXPECT_EQ(fs::file_size(target), c.size);
            EXPECT_EQ(za.ReadAll(0).size(), c.size);
        } else {
            EXPECT_THROW(za.ExtractTo(0, target, 65536, dir.path() / "out"), std::runtime_error);
            EXPECT_FALSE(fs::exists(target));
            EXPECT_THROW(za.ReadAll(0), std::runtime_error);
        }
    }
}
