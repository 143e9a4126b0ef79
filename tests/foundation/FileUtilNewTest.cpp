/*
 * Checks path and URL helpers against a scripted platform, application paths and host answers.
 * These helpers are static and keep several of their answers, so a test sets its inputs first,
 * asks, and then changes an input to see whether the old answer holds. ResetForTests marks the
 * point from which the helper works its answers out afresh, and the fixture calls it before and
 * after each test. The last two tests cover a stream copy and a path cut.
 */
#include "foundation/FileUtilNew.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "engine/host/HostActivity.h"
#include "engine/platform/Application.h"

namespace {

using Engine::Application;
using Engine::RuntimePlatform;
using Zentho::util::FileUtilNew;

// Wraps each test in a reset of static state shared with the rest of the process. The data root in
// force beforehand is kept in saved and put back at the end.
class FileUtilNewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the reset, which forgets the root this line reads.
        saved = FileUtilNew::GetPersisitPath();
        FileUtilNew::ResetForTests();
        host = Engine::InstallFakeHost();
    }
    void TearDown() override {
        Application::Reset();
        FileUtilNew::ResetForTests();
        // The override goes in after the reset. Tests here count on a reset to clear an override,
        // so in the other order the saved root would be lost.
        FileUtilNew::SetDataRootOverride(saved);  // the logger's root stays where it was
        Engine::InstallFakeHost();
    }
    std::string saved;
    std::shared_ptr<Engine::FakeHostActivity> host;
};

// On desktop and in the editor the root is the data path cut after its last slash plus
// "LocalFile": "D:/Game/Game_Data" gives "D:/Game/LocalFile". "GameData" has no slash, so nothing
// is cut and the result is "GameDataLocalFile". The iOS and Android rows use the persistent path
// as it stands, and Android turns to the host's storage root when that path is empty.
TEST_F(FileUtilNewTest, DataRootFollowsThePlatformRule) {
    struct Case {
        const char* name;
        RuntimePlatform platform;
        const char* persistent;
        const char* data;
        const char* storage;  // the host's external storage root, or null for no answer
        const char* expected;
    };
    const Case cases[] = {
        {"desktop", RuntimePlatform::LinuxPlayer, "", "D:/Game/Game_Data", nullptr, "D:/Game/LocalFile"},
        {"desktop without slash", RuntimePlatform::WindowsPlayer, "", "GameData", nullptr,
         "GameDataLocalFile"},
        {"editor", RuntimePlatform::LinuxEditor, "/p", "/proj/Assets", nullptr, "/proj/LocalFile"},
        {"iOS", RuntimePlatform::IPhonePlayer, "/var/mobile/app", "/x/Data", nullptr, "/var/mobile/app"},
        {"android", RuntimePlatform::Android, "/data/user/0/com.z/files", "", "/sdcard",
         "/data/user/0/com.z/files"},
        {"android fallback", RuntimePlatform::Android, "", "", "/storage/emulated/0",
         "/storage/emulated/0/Android/data/com.zentho.game/files"},
    };
    // Needed by the fallback row, where the package name becomes a folder: "/storage/emulated/0" +
    // "/Android/data/" + "com.zentho.game" + "/files".
    host->SetAnswer("getPackageName", Engine::HostValue{std::string("com.zentho.game")});
    for (const Case& c : cases) {
        // Without this the second row would still get the root kept from the first.
        FileUtilNew::ResetForTests();
        Application::SetPlatform(c.platform);
        Application::SetPersistentDataPath(c.persistent);
        Application::SetDataPath(c.data);
        // A null storage becomes an empty HostValue, so the host is scripted anew in every row and
        // no answer carries over from the row before.
        host->SetStaticAnswer("android.os.Environment", "getExternalStorageDirectory",
                              c.storage ? Engine::HostValue{std::string(c.storage)} : Engine::HostValue{});
        // The argument must not shape the result: 8 is shorter than every expected path, yet the
        // whole path has to come back.
        EXPECT_EQ(FileUtilNew::GetPersisitPath(8), c.expected) << c.name;
        // A root worked out again would now be "/elsewhere/LocalFile" in the desktop and editor
        // rows, so the next two checks fail there unless the first answer was kept.
        Application::SetDataPath("/elsewhere/Other_Data");
        EXPECT_EQ(FileUtilNew::GetPersisitPath(), c.expected) << c.name << ": cached for the run";
        EXPECT_EQ(FileUtilNew::GetPersisitPath(40), c.expected) << c.name << ": cached, with room";
    }
}

// Two getters treat a failed lookup differently: the data root keeps its empty answer, while the
// local path tries again once the host can reply.
TEST_F(FileUtilNewTest, FailedAndroidLookupCachesTheEmptyRootButLocalPathRetries) {
    Application::SetPlatform(RuntimePlatform::Android);
    Application::SetPersistentDataPath("");
    // Scripted as a function so that the exception is raised during the lookup itself. It must end
    // as an empty path and not reach the caller.
    host->SetStaticAnswer("android.os.Environment", "getExternalStorageDirectory",
                          Engine::FakeHostActivity::Answer([](const Engine::HostArgs&) -> Engine::HostValue {
                              throw Engine::HostException("java.lang.SecurityException");
                          }));
    EXPECT_EQ(FileUtilNew::GetPersisitPath(), "");
    host->SetStaticAnswer("android.os.Environment", "getExternalStorageDirectory",
                          Engine::HostValue{std::string("/sdcard")});
    // The host would answer by now, so an empty result can come only from the kept one.
    EXPECT_EQ(FileUtilNew::GetPersisitPath(), "") << "the empty answer stays for the run";
    // No package name is scripted in this test, which leaves the folder between "data/" and
    // "/files" empty and explains the double slash.
    EXPECT_EQ(FileUtilNew::GetLocalPath(), "/sdcard/Android/data//files")
        << "an empty local path is asked again";
}

// The override is also normalised: "/tmp/root/" comes back without its final slash. The data path
// is set so that the platform rule would have a different root to offer.
TEST_F(FileUtilNewTest, OverrideWinsOverThePlatformRule) {
    Application::SetDataPath("/games/G/G_Data");
    FileUtilNew::SetDataRootOverride("/tmp/root/");
    EXPECT_EQ(FileUtilNew::GetPersisitPath(), "/tmp/root");
}

// The first call finds no package name and keeps "". Switching to Android and scripting a name
// changes nothing until the reset, after which the path is built as "/data/data/" + "com.z" +
// "/files".
TEST_F(FileUtilNewTest, AppDownloadPathNeedsAHostPackageName) {
    Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    EXPECT_EQ(FileUtilNew::GetAppDownloadPath(), "");
    Application::SetPlatform(RuntimePlatform::Android);
    host->SetAnswer("getPackageName", Engine::HostValue{std::string("com.z")});
    EXPECT_EQ(FileUtilNew::GetAppDownloadPath(), "") << "the empty answer is cached too";
    FileUtilNew::ResetForTests();
    EXPECT_EQ(FileUtilNew::GetAppDownloadPath(), "/data/data/com.z/files");
}

// A path that exists on disk becomes a file URL of its own, while one that does not is appended to
// the streaming assets root.
TEST_F(FileUtilNewTest, FileUrls) {
    char tmpl[] = "/tmp/zentho-fu-XXXXXX";
    // Creates the file, which the existence check needs, and writes the final name into tmpl. That
    // is why the name is copied only afterwards.
    int fd = ::mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string existing = tmpl;

    Application::SetStreamingAssetsPath("jar:file:///data/app/base.apk!/assets");
    EXPECT_EQ(FileUtilNew::GetFilePath(existing), "file://" + existing);
    EXPECT_EQ(FileUtilNew::GetFilePath("/a.txt"), "jar:file:///data/app/base.apk!/assets/a.txt");
    // The reset stands between the two asset roots, so the test makes no claim about a root
    // changed without one.
    FileUtilNew::ResetForTests();
    Application::SetStreamingAssetsPath("C:/pkg");
    EXPECT_EQ(FileUtilNew::GetFilePath("/a.txt"), "file:///C:/pkg/a.txt");
    ::unlink(tmpl);

    struct Case {
        const char* in;
        const char* out;
    };
    // Input that already carries a scheme, here jar or http, must pass through unchanged and not
    // gain a second prefix.
    for (const Case& c :
         {Case{"/x/a.txt", "file:///x/a.txt"}, Case{"C:/a.txt", "file:///C:/a.txt"},
          Case{"jar:file:///a.apk!/b", "jar:file:///a.apk!/b"}, Case{"http://h/p", "http://h/p"}})
        EXPECT_EQ(FileUtilNew::AdjustWWWUrl(c.in), c.out) << c.in;
}

// The size is not a multiple of any power of two above 32, so a copy using such a buffer ends on a
// partly filled block, which must be written with its true length.
TEST_F(FileUtilNewTest, CopyStreamCopiesEverythingAcrossBuffers) {
    std::string data(100000, '\0');
    // Since 31 is odd, each run of 256 bytes holds every byte value once. Zeros and line-end bytes
    // are among them, so treating the data as text would show.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
    std::istringstream in(data);
    std::ostringstream out;
    FileUtilNew::CopyStream(in, out);
    EXPECT_EQ(out.str(), data);
}

// Drops "Assets" but keeps the slash before it, so callers can append a name directly.
TEST_F(FileUtilNewTest, EditorProjectPathCutsBeforeAssets) {
    Application::SetDataPath("/home/u/Proj/Assets");
    EXPECT_EQ(FileUtilNew::GetEditorProjectPath(), "/home/u/Proj/");
}

}  // namespace
