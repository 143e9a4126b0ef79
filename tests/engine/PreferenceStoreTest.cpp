/*
 * Checks that a key-value store keeps typed values across a reopen, that a process dying in the
 * middle of a save leaves the old content whole, and that unreadable or unwritable files are
 * reported. The store is shared static state, so the fixture opens it in a fresh folder before
 * each test and resets it afterwards. Values stay in memory until Save; a test that wants to see
 * the disk must reset or reopen the store first.
 */
#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "TempDir.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"

namespace {

using Engine::PreferenceStore;

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PreferenceStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { PreferenceStore::Open(file); }
    void TearDown() override {
        // The hook is static and would otherwise fire during saves in later tests.
        PreferenceStore::afterChunkForTests = nullptr;
        PreferenceStore::Reset();
    }
    Engine::testing::TempDir dir;
    // Built from dir, so it must stay declared after it.
    std::filesystem::path file = dir.path() / "prefs.json";
};

TEST_F(PreferenceStoreTest, RoundTripKeepsTypesAndKeysAsGiven) {
    PreferenceStore::SetInt("uid", 12345);
    PreferenceStore::SetFloat("volume", 0.3f);
    PreferenceStore::SetString("phpuid", "chan-42");
    PreferenceStore::SetString("test_名字", "值 with \"quotes\"");
    EXPECT_TRUE(PreferenceStore::dirty());
    ASSERT_TRUE(PreferenceStore::Save());
    EXPECT_FALSE(PreferenceStore::dirty());

    // Dropping the values in memory makes the checks below read what Save wrote.
    PreferenceStore::Reset();
    PreferenceStore::Open(file);
    EXPECT_EQ(PreferenceStore::GetInt("uid"), 12345);
    // An exact comparison: the stored text must carry enough digits to give back the same float.
    EXPECT_EQ(PreferenceStore::GetFloat("volume"), 0.3f);
    EXPECT_EQ(PreferenceStore::GetString("phpuid"), "chan-42");
    EXPECT_EQ(PreferenceStore::GetString("test_名字"), "值 with \"quotes\"");
    EXPECT_EQ(PreferenceStore::GetInt("missing", -1), -1);
    EXPECT_EQ(PreferenceStore::GetInt("phpuid", 9), 9) << "a value of another type reads as the fallback";
    EXPECT_TRUE(PreferenceStore::HasKey("uid"));
    PreferenceStore::DeleteKey("uid");
    EXPECT_FALSE(PreferenceStore::HasKey("uid"));
}

TEST_F(PreferenceStoreTest, CrashMidWriteLeavesTheOldFileWhole) {
    PreferenceStore::SetString("keep", "old");
    ASSERT_TRUE(PreferenceStore::Save());
    const std::string before = ReadFile(file);

    // The child writes a store large enough for several chunks and dies after the first one.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The hook ends the child with code 0 inside the write, while a Save that returns without
        // reaching the hook ends in code 1. _exit skips destructors, so the child does not delete
        // the temporary folder it shares with the parent.
        PreferenceStore::afterChunkForTests = [](std::size_t) { ::_exit(0); };
        PreferenceStore::SetString("keep", "new");
        PreferenceStore::SetString("big", std::string(20000, 'x'));
        PreferenceStore::Save();
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child must have died inside the write";

    EXPECT_EQ(ReadFile(file), before);
    PreferenceStore::Reset();
    // Opening after the crash has two jobs: it reads the untouched old file and removes the
    // half-written temporary.
    PreferenceStore::Open(file);
    EXPECT_EQ(PreferenceStore::GetString("keep"), "old");
    EXPECT_FALSE(PreferenceStore::HasKey("big"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs.json.tmp")) << "the leftover is cleared";
}

TEST_F(PreferenceStoreTest, UnreadableFileStartsEmptyAndFailedSaveStaysDirty) {
    { std::ofstream(file) << "{ not json"; }
    // Capturing starts before Open, since the error is logged while the broken file is being read.
    Engine::LogCapture log;
    PreferenceStore::Open(file);
    EXPECT_FALSE(PreferenceStore::HasKey("anything"));
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1u);

    // A folder where the file should be: the rename cannot replace it.
    std::filesystem::path blocked = dir.path() / "blocked";
    // The inner folder keeps the blocking folder from being empty, as a rename could not replace
    // it even with another folder.
    std::filesystem::create_directories(blocked / "inside");
    PreferenceStore::Open(blocked);
    PreferenceStore::SetInt("x", 1);
    EXPECT_FALSE(PreferenceStore::Save());
    EXPECT_TRUE(PreferenceStore::dirty());
}

}  // namespace

namespace {

// The store's clean-up of a crash's leftover temporary never takes a live writer's: one that is writing the
// file while the store opens it still renames its whole copy into place.
TEST_F(PreferenceStoreTest, OpeningLeavesALiveWritersTemporary) {
    Engine::SafeFile::AtomicFile writer;
    std::string error;
    ASSERT_TRUE(writer.Create(file, &error)) << error;
    ASSERT_TRUE(writer.Write(R"({"ints":{"written":7}})", &error)) << error;
    // At this point only the writer's temporary exists. If Open removed it, the Commit below would
    // have nothing to rename.
    PreferenceStore::Open(file);
    EXPECT_TRUE(writer.Commit(&error)) << error;
    PreferenceStore::Open(file);
    EXPECT_EQ(PreferenceStore::GetInt("written"), 7);
}

}  // namespace
