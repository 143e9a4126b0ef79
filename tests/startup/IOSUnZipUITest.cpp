/*
 * Runs the unpack screen frame by frame on real temporary folders, one standing for the package
 * and one for the data root. A test writes the list resZip.txt and its archives into the package
 * and calls StartUnZip. It then calls Update until the phase is Ready or Failed, since the copy
 * and unpack workers only move the screen on through those frames. What counts as proof is what is
 * left on disk, the shown text and the captured log lines. The platform, the paths and the copy
 * hook are process-wide, so whatever a test sets there has to be put back.
 */
#include "startup/IOSUnZipUI.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "ZipTestSupport.h"
#include "engine/platform/Application.h"
#include "foundation/FileUtilNew.h"

using namespace zip_test;
using Zentho::Sys::CopyZipThread;
using Zentho::Sys::IOSUnZipUI;
using Zentho::util::FileUtilNew;
namespace fs = std::filesystem;

namespace {

// Entries are written as name=content: "a1=1" becomes a file a1 holding 1, and "empty.txt=" a file
// with no bytes. A name ending in a slash, such as "界面/", is a folder entry and has no equals
// sign.
void MakeGbZip(const std::string& dir, const std::string& zip, const std::vector<std::string>& entries) {
    MakeZip(dir, zip, entries, true);
}

class UnZipScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both folders are in place before Awake, so the screen never sees the real package or
        // data root.
        Engine::Application::SetStreamingAssetsPath(package.path().string());
        FileUtilNew::ResetForTests();
        FileUtilNew::SetDataRootOverride(root.path().string());
        ui.OnReady = [this] { ++ready; };
        ui.Awake();
    }
    void TearDown() override { FileUtilNew::ResetForTests(); }

    // Frames until the screen is ready or failed (bounded; workers run on their own threads).
    IOSUnZipUI::Phase Run() {
        // Until the screen ends; the deadline only guards against a hang, however slow the machine.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (std::chrono::steady_clock::now() < guard) {
            // The phase is tested before Update, so a screen that has ended gets no further frame.
            // If the deadline passes, the unfinished phase is returned and the caller's comparison
            // fails instead of hanging.
            if (ui.phase() == IOSUnZipUI::Phase::Ready || ui.phase() == IOSUnZipUI::Phase::Failed) break;
            ui.Update();
            std::this_thread::yield();
        }
        return ui.phase();
    }

    // Members are destroyed in reverse order, so the screen goes before the folders it works in
    // and before the log capture. Keep ui declared after them.
    LogCapture logs;
    TempDir package, root;
    IOSUnZipUI ui;
    int ready = 0;
};

}  // namespace

TEST_F(UnZipScreenTest, ListLinesAndCounts) {
    // A blank line is skipped, a trailing carriage return is dropped, and a count that is no
    // number still leaves its archive listed.
    WriteFile(package / "resZip.txt", "a.zip,2\n\nd.zip,x\r\n");
    MakeGbZip(package.path().string(), package / "a.zip", {"a1=1", "a2=2"});
    MakeGbZip(package.path().string(), package / "d.zip", {"d1=1"});
    ui.StartUnZip();
    ASSERT_EQ(ui.zipPathDic.size(), 2u);
    EXPECT_EQ(ui.zipPathDic[0], std::make_pair(package / "a.zip", root / "a.zip"));
    EXPECT_EQ(ui.zipPathDic[1], std::make_pair(package / "d.zip", root / "d.zip"));
    // The x of d.zip adds nothing to the total: 2 + 0 = 2.
    EXPECT_EQ(ui.allResZipCount, 2);
    EXPECT_EQ(Run(), IOSUnZipUI::Phase::Ready);
    EXPECT_EQ(ReadFile(root / "d1"), "1");
}

// A listed archive that cannot be read from its line would be missing after the unpack, and the done
// marker would keep later starts from unpacking it: the line is refused with a line and nothing is unpacked.
TEST_F(UnZipScreenTest, AnUnusableListLineIsRefusedAndNothingIsUnpacked) {
    // In order: no count, a field too many, a name that leaves the folder, and an empty name.
    for (const char* line : {"b.zip", "c.zip,1,2", "../e.zip,3", ",4"}) {
        SCOPED_TRACE(line);
        // Failed is a final phase, so each bad line gets a screen of its own.
        IOSUnZipUI screen;
        int done = 0;
        screen.OnReady = [&] { ++done; };
        screen.Awake();
        // The good line comes first, so the later check for a1 shows that even an archive listed
        // before the bad line stays packed.
        WriteFile(package / "resZip.txt", std::string("a.zip,1\n") + line + "\n");
        MakeGbZip(package.path().string(), package / "a.zip", {"a1=1"});
        // The log capture spans the whole loop, so the count is compared with its value before
        // this round.
        const std::size_t before = logs.Count("zip list: refused");
        screen.StartUnZip();
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(3);  // a hang guard only
        while (std::chrono::steady_clock::now() < guard && screen.phase() != IOSUnZipUI::Phase::Failed &&
               screen.phase() != IOSUnZipUI::Phase::Ready) {
            screen.Update();
            std::this_thread::yield();
        }
        EXPECT_EQ(screen.phase(), IOSUnZipUI::Phase::Failed);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(logs.Count("zip list: refused"), before + 1);
        EXPECT_FALSE(fs::exists(root / "a1"));
    }
}

TEST_F(UnZipScreenTest, UnpacksGb2312NamesAndEmptyEntriesThenDeletesTheCopies) {
    WriteFile(package / "resZip.txt", "one.zip,2\ntwo.zip,1\n");
    MakeGbZip(package.path().string(), package / "one.zip",
              {"界面/", "界面/图.txt=tu", "empty.txt=", "after.txt=af"});
    MakeGbZip(package.path().string(), package / "two.zip", {"lua/main.lua=print(1)"});
    ui.StartUnZip();
    EXPECT_EQ(Run(), IOSUnZipUI::Phase::Ready);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(ReadFile(root / "界面/图.txt"), "tu");
    EXPECT_TRUE(fs::is_regular_file(root / "empty.txt"));
    EXPECT_EQ(ReadFile(root / "after.txt"), "af");
    EXPECT_EQ(ReadFile(root / "lua/main.lua"), "print(1)");
    EXPECT_FALSE(fs::exists(root / "one.zip"));
    EXPECT_FALSE(fs::exists(root / "two.zip"));
    // 5 entries read against a listed 3: the bar stops at full.
    EXPECT_LE(ui.shownProgress(), 1.0f);
}

TEST_F(UnZipScreenTest, AnEscapingEntryFailsItsArchive) {
    WriteFile(package / "resZip.txt", "bad.zip,2\n");
    MakeGbZip(package.path().string(), package / "bad.zip", {"ok.txt=1", "../../outside.txt=2"});
    ui.StartUnZip();
    EXPECT_EQ(Run(), IOSUnZipUI::Phase::Failed);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(ui.shownText(), "解压过程出错");
    // The entry climbs two levels from the data root, so this is where it would have landed.
    EXPECT_FALSE(fs::exists(fs::path(root.path()).parent_path().parent_path() / "outside.txt"));
    EXPECT_TRUE(fs::exists(root / "bad.zip"));  // the failed copy stays
    EXPECT_EQ(logs.Count("ZipInputStream:"), 2u);
}

TEST_F(UnZipScreenTest, LongNamesUnpackAndAFolderLinkIsNotFollowed) {
    TempDir outside;
    // The link already stands in the data root, so writing symdir/x through it would put a file
    // into the outside folder.
    fs::create_directory_symlink(outside.path(), root / "symdir");
    // 250 bytes fit the usual limit of 255 for one file name but leave almost no room for a
    // suffix, such as one for a temporary file.
    const std::string longName(250, 'n');
    WriteFile(package / "resZip.txt", "l.zip,2\n");
    MakeGbZip(package.path().string(), package / "l.zip", {longName + "=long", "symdir/x=planted"});
    ui.StartUnZip();
    EXPECT_EQ(Run(), IOSUnZipUI::Phase::Failed);
    // The entry before the refused one stays on disk: a failed archive is not rolled back.
    EXPECT_EQ(ReadFile(root / longName), "long");
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_EQ(logs.Count("is a link"), 1u);
}

TEST_F(UnZipScreenTest, ACopyFailureInTheSecondOfThreeUnpacksNothing) {
    WriteFile(package / "resZip.txt", "a.zip,1\nmissing.zip,1\nc.zip,1\n");
    MakeGbZip(package.path().string(), package / "a.zip", {"a.txt=a"});
    MakeGbZip(package.path().string(), package / "c.zip", {"c.txt=c"});
    ui.StartUnZip();
    EXPECT_EQ(Run(), IOSUnZipUI::Phase::Failed);
    EXPECT_EQ(ready, 0);
    // rfind from position 0 is a test for the beginning of the text; what follows the comma is
    // left open.
    EXPECT_EQ(ui.shownText().rfind(ui.copyDesc + ":fail,", 0), 0u) << ui.shownText();
    // Unpacking waits for all copies to succeed, so one failed copy means no unpack worker is ever
    // created, not even for a.zip.
    EXPECT_TRUE(ui.unZipThreads.empty());
    EXPECT_FALSE(fs::exists(root / "a.txt"));
    EXPECT_FALSE(fs::exists(root / "c.txt"));
}

TEST_F(UnZipScreenTest, NineArchivesStartSixWorkersThenOneAtATime) {
    // Each copy worker waits before its copy until the test releases its archive.
    std::mutex gateLock;
    std::condition_variable gateMoved;
    std::set<std::string> released;
    // The hook runs on the copy worker's thread and gets the source path, of which only the file
    // name is looked up. The wait rechecks the set, so an archive released before its worker
    // arrives passes straight through.
    CopyZipThread::BeforeCopy() = [&](const std::string& source) {
        std::unique_lock g(gateLock);
        gateMoved.wait(g, [&] { return released.count(fs::path(source).filename().string()) > 0; });
    };
    struct Unhook {
        // The hook refers to locals of this test, so it is cleared on every way out, a failed
        // ASSERT included.
        ~Unhook() { CopyZipThread::BeforeCopy() = nullptr; }
    } unhook;
    std::string list;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "z" + std::to_string(i) + ".zip";
        list += name + ",1\n";
        MakeGbZip(package.path().string(), package / name,
                  {"f" + std::to_string(i) + "=" + std::to_string(i)});
    }
    WriteFile(package / "resZip.txt", list);
    ui.StartUnZip();
    auto started = [&] {
        size_t n = 0;
        for (const auto& w : ui.copyZipThreads) n += w->started();
        return n;
    };
    auto finished = [&] {
        size_t n = 0;
        for (const auto& w : ui.copyZipThreads) n += w->isFinish();
        return n;
    };
    // Six workers start inside StartUnZip itself, before any Update.
    EXPECT_EQ(started(), 6u);
    for (int i = 0; i < 9; ++i) {
        // Archives are released in list order, so this also shows that workers start in that
        // order.
        ASSERT_TRUE(ui.copyZipThreads[i]->started()) << i;
        {
            // The set is changed under the lock the workers read it with, and the inner block
            // gives the lock up before they are woken.
            std::lock_guard g(gateLock);
            released.insert("z" + std::to_string(i) + ".zip");
        }
        gateMoved.notify_all();
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(3);  // a hang guard only
        while (std::chrono::steady_clock::now() < guard && finished() < static_cast<size_t>(i + 1)) {
            ui.Update();
            std::this_thread::yield();
        }
        // Exactly i + 1, because the other workers are still held at the gate.
        ASSERT_EQ(finished(), static_cast<size_t>(i + 1));
        // Each finished copy makes room for one more: 7 started after the first, 9 after the
        // third, and then the list is used up.
        EXPECT_EQ(started(), std::min<size_t>(9, 6 + i + 1)) << i;
    }
    EXPECT_EQ(Run(), IOSUnZipUI::Phase::Ready);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ReadFile(root / ("f" + std::to_string(i))), std::to_string(i));
}

// A FIFO planted at a package archive is no archive: its copy fails at once instead of waiting for a writer.
TEST_F(UnZipScreenTest, AFifoAtAPackageArchiveFailsItsCopy) {
    WriteFile(package / "resZip.txt", "p.zip,1\n");
    ASSERT_EQ(::mkfifo((package / "p.zip").c_str(), 0600), 0);
    ui.StartUnZip();
    EXPECT_EQ(Run(), IOSUnZipUI::Phase::Failed);
    EXPECT_EQ(logs.Count("p.zip is not a regular file: not read"), 1u);
}

TEST_F(UnZipScreenTest, AMissingListStopsAtTheInitialText) {
    // Run is not used here: Idle is not an end phase, so it would loop until its deadline.
    ui.StartUnZip();
    EXPECT_EQ(ui.phase(), IOSUnZipUI::Phase::Idle);
    EXPECT_EQ(ui.shownText(), ui.initDesc);
    EXPECT_EQ(logs.Count("不存在zip清单列表：jar://resZip.txt"), 1u);
}

TEST(UnZipScreenUrl, PackageUrlPerPlatformCachedOnce) {
    using P = Engine::RuntimePlatform;
    // There is no fixture here to reset these globals, so they are saved now and restored at the
    // end.
    const auto platform = Engine::Application::platform();
    const std::string data = Engine::Application::dataPath(),
                      streaming = Engine::Application::streamingAssetsPath();
    Engine::Application::SetDataPath("/d");
    Engine::Application::SetStreamingAssetsPath("/s");
    // Different bases show which path is used: /d is the data path and /s the streaming path. Only
    // the Windows and Linux players use /s, and Linux gets it without a scheme.
    const struct {
        P platform;
        const char* url;
    } cases[] = {
        {P::Android, "jar:file:///d!/assets"},
        {P::IPhonePlayer, "file:///d/Raw"},
        {P::WindowsEditor, "file:///d/StreamingAssets"},
        {P::OSXEditor, "file:///d/StreamingAssets"},
        {P::OSXPlayer, "file:///d/StreamingAssets"},
        {P::WindowsPlayer, "file:///s"},
        {P::LinuxPlayer, "/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Engine::Application::SetPlatform(c.platform);
        // The address is cached per screen, so each platform needs a new one.
        IOSUnZipUI ui;
        EXPECT_EQ(ui.GetZipUrl(), c.url);
        // The switch goes to a platform with a different address, so working it out again would
        // show up as a mismatch.
        Engine::Application::SetPlatform(c.platform == P::Android ? P::IPhonePlayer : P::Android);
        EXPECT_EQ(ui.GetZipUrl(), c.url);  // the first answer stays
    }
    Engine::Application::SetPlatform(platform);
    Engine::Application::SetDataPath(data);
    Engine::Application::SetStreamingAssetsPath(streaming);
}
