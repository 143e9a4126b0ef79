// The shared install step: what counts as a file whole in place, and a batch that records a file only
// once it is in place under its final name.

#include "foundation/FileInstall.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "UtilsTestSupport.h"
#include "foundation/CommonUtil.h"

namespace {

namespace fs = std::filesystem;
using Zentho::util::CommonUtil;
using Zentho::util::InstallBatch;
using Zentho::util::StagedFile;

TEST(FileInstallTest, WholeInPlaceIsARegularFileOfItsOwnWithTheRightBytes) {
    utils_test::TempDir dir;
    const std::string bytes = "resource bytes";
    const std::string md5 = CommonUtil::Md5Sum(bytes);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        bool whole;
    } cases[] = {
        {"the file itself", [&](const fs::path& p) { utils_test::WriteFile(p, bytes); }, true},
        {"one byte short", [&](const fs::path& p) { utils_test::WriteFile(p, bytes.substr(1)); }, false},
        {"other bytes", [&](const fs::path& p) { utils_test::WriteFile(p, std::string(bytes.size(), 'x')); },
         false},
        {"missing", [](const fs::path&) {}, false},
        {"a link to the right bytes",
         [&](const fs::path& p) {
             utils_test::WriteFile(dir / "elsewhere", bytes);
             fs::create_symlink(dir / "elsewhere", p);
         },
         false},
        {"a second name of a file elsewhere",
         [&](const fs::path& p) {
             utils_test::WriteFile(dir / "other-name", bytes);
             fs::create_hard_link(dir / "other-name", p);
         },
         false},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, false},
    };
    std::vector<std::uint8_t> buffer;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = dir / ("res" + std::to_string(n++));
        c.make(p);
        EXPECT_EQ(Zentho::util::WholeInPlace(p, static_cast<std::int64_t>(bytes.size()), md5, buffer),
                  c.whole);
    }
}

TEST(FileInstallTest, ABatchRecordsAFileOnlyOnceItIsInPlace) {
    utils_test::TempDir dir;
    std::vector<std::string> recorded;
    std::vector<std::string> failed;
    InstallBatch batch(3, std::chrono::hours(1));
    auto stage = [&](const std::string& name, const std::string& bytes) {
        StagedFile s;
        std::string error;
        EXPECT_TRUE(s.Create(dir / name, dir.path(), &error)) << error;
        EXPECT_TRUE(s.file().Write(bytes, &error)) << error;
        batch.Add(
            std::move(s),
            [&, name, bytes] {
                // In place, whole, when recorded.
                EXPECT_EQ(utils_test::ReadFile(dir / name), bytes);
                recorded.push_back(name);
            },
            [&, name](const std::string&) { failed.push_back(name); });
    };
    stage("a", "first");
    stage("b", "second");
    EXPECT_TRUE(recorded.empty());  // waiting for the batch's sync
    EXPECT_FALSE(fs::exists(dir / "a"));
    stage("c", "third");  // the third fills the batch
    EXPECT_EQ(recorded, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(batch.flushes(), 1u);
    // A name a folder holds is refused before anything is fetched for it; the next file goes on.
    fs::create_directories(dir.path() / "d" / "inside");
    StagedFile blocked;
    std::string error;
    EXPECT_FALSE(blocked.Create(dir / "d", dir.path(), &error));
    stage("e", "fifth");
    batch.Flush();
    EXPECT_EQ(recorded.back(), "e");
    EXPECT_TRUE(failed.empty());
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().extension(), "") << entry.path();  // no temporary left behind
}

}  // namespace
