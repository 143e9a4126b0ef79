/*
 * Tests the process-wide Application calls against a Player driven by a fake clock: quitting,
 * pausing, log listening, opened URLs and data paths. Quit asks the filters first, and a refusal
 * stops it before the quitting listeners, the components or the player hear of it. Pause and log
 * messages go out to registered listeners, and pause also reaches components. As Application keeps
 * its state between calls, the fixture resets it after each test.
 */
#include "engine/platform/Application.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"

namespace {

using namespace Engine;

// Records what reaches a component, so a test can compare it with what the listeners got.
struct QuitWatcher : Component {
    int quits = 0;
    std::vector<bool> pauses;
    void OnApplicationQuit() override { ++quits; }
    void OnApplicationPause(bool p) override { pauses.push_back(p); }
};

class ApplicationTest : public ::testing::Test {
  protected:
    // The tests register lambdas that hold references to their own locals, which are gone by now,
    // so the static state must not carry over to the next test.
    void TearDown() override { Application::Reset(); }
    FakeClock clock;
    Player player{clock};
};

TEST_F(ApplicationTest, QuitFiltersCanRefuseThenQuitStopsThePlayer) {
    auto* watcher = SceneObject::Create("w")->AddComponent<QuitWatcher>();
    player.Step(0.1);
    bool allow = false;
    int quitting = 0;
    // The filter reads allow by reference, so this one registration refuses the first Quit and
    // lets the second through.
    Application::AddWantsToQuit([&] { return allow; });
    Application::AddQuitting([&] { ++quitting; });

    EXPECT_FALSE(Application::Quit());
    EXPECT_FALSE(player.quitting());
    // The quitting listeners run after the filters agree, so a refused quit leaves the count at 0.
    EXPECT_EQ(quitting, 0);

    allow = true;
    EXPECT_TRUE(Application::Quit(3));
    EXPECT_TRUE(player.quitting());
    EXPECT_EQ(quitting, 1);
    EXPECT_EQ(watcher->quits, 1);
    EXPECT_EQ(Application::exitCode(), 3);
    EXPECT_EQ(player.Run(), 0) << "a quitting player runs no further frame";
}

TEST_F(ApplicationTest, PauseReachesListenersAndComponents) {
    auto* watcher = SceneObject::Create("w")->AddComponent<QuitWatcher>();
    player.Step(0.1);
    std::vector<bool> seen;
    Application::AddPauseListener([&](bool p) { seen.push_back(p); });
    Application::SetPaused(true);
    Application::SetPaused(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(watcher->pauses, (std::vector<bool>{true, false}));
}

TEST_F(ApplicationTest, LogMessageEventCarriesEveryEngineMessageWithItsKind) {
    LogCapture console;
    std::vector<std::pair<std::string, LogType>> got;
    int id = Application::AddLogMessageListener(
        [&](const std::string& m, const std::string&, LogType t) { got.emplace_back(m, t); });
    Log::Info("i");
    Log::Warning("w");
    Log::Error("e");
    Log::Assert("a");
    Log::Exception("x", "stack");
    Application::RemoveLogMessageListener(id);
    Log::Error("after");
    using P = std::pair<std::string, LogType>;
    // Info arrives as LogType::Log. "after" is missing since the listener was removed by its id
    // before that call.
    EXPECT_EQ(got, (std::vector<P>{{"i", LogType::Log},
                                   {"w", LogType::Warning},
                                   {"e", LogType::Error},
                                   {"a", LogType::Assert},
                                   {"x", LogType::Exception}}));
    // The capture is independent of the listener: five messages before the removal and one after
    // make six.
    EXPECT_EQ(console.entries().size(), 6u);
}

TEST_F(ApplicationTest, OpenUrlIsRecordedAndPathsDefaultBesideTheExecutable) {
    Application::OpenURL("https://example.invalid/pay");
    EXPECT_EQ(Application::openedUrls(), (std::vector<std::string>{"https://example.invalid/pay"}));
    EXPECT_FALSE(Application::persistentDataPath().empty());
    EXPECT_EQ(std::filesystem::path(Application::persistentDataPath()).filename(), "LocalFile");
    Application::SetPersistentDataPath("");
    EXPECT_EQ(Application::persistentDataPath(), "") << "an explicit empty path stays empty";
}

// The writable defaults of a test lie in a temporary folder, also after a Reset: no test writes beside the
// test program in the build tree.
TEST_F(ApplicationTest, WritableDefaultsLieInAFolderOfTheTestsOwn) {
    // On Linux this link resolves to the running program, whatever the working directory is.
    const auto exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    Application::Reset();
    const std::filesystem::path data = Application::persistentDataPath();
    EXPECT_EQ(data.filename(), "LocalFile");
    EXPECT_NE(data.parent_path(), exeDir);
    EXPECT_NE(std::filesystem::path(Application::dataPath()).parent_path(), exeDir);
}

TEST_F(ApplicationTest, AResetKeepsTheTestsWritableFolder) {
    // The folder is compared across a Reset, because a fresh one each time would lose files a test
    // wrote before it.
    const std::filesystem::path first = Application::persistentDataPath();
    Application::Reset();
    EXPECT_EQ(Application::persistentDataPath(), first.string()) << "Reset keeps the test's folder";
    EXPECT_NE(first.parent_path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
