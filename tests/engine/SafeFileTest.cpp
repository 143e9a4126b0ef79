/*
 * Checks file writing that replaces a file whole or not at all and keeps to its folder, and
 * reading that accepts only regular files up to a size cap. A write fills a temporary beside the
 * target and renames it into place, so readers see the old or the new content. The guard against
 * links and ".." works below a root, set here through the persistent data path, or below a base
 * passed to the call. Most tests plant something on disk, make one call, then check the error text
 * and the folder next to the root.
 */
#include "engine/platform/SafeFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "engine/platform/Application.h"

namespace {

namespace fs = std::filesystem;
using namespace Engine::SafeFile;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes straight to the path without the code under test. The stream is closed by the time this
// returns.
void Put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// A data root with a folder "outside" beside it that no write may reach.
class SafeFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root);
        fs::create_directories(outside);
        // Makes this folder a root, which is what switches the guard on for paths below it.
        Engine::Application::SetPersistentDataPath(root.string());
    }
    void TearDown() override { Engine::Application::Reset(); }
    bool OutsideEmpty() const { return fs::is_empty(outside); }

    Engine::testing::TempDir dir;
    fs::path root = dir.path() / "root";
    fs::path outside = dir.path() / "outside";
};

TEST_F(SafeFileTest, WriteAtomicReplacesAndMakesFolders) {
    const fs::path file = root / "a" / "b" / "c.txt";
    std::string error;
    ASSERT_TRUE(WriteAtomic(file, "first", &error)) << error;
    // The first write has to make both folders, and the second meets an existing file. One call
    // covers both situations.
    ASSERT_TRUE(WriteAtomic(file, "second", &error)) << error;
    EXPECT_EQ(ReadFile(file), "second");
    EXPECT_FALSE(fs::exists(root / "a" / "b" / "c.txt.tmp"));
}

TEST_F(SafeFileTest, LinksUnderTheRootAreRefused) {
    struct Case {
        const char* what;
        fs::path link;  // planted as a link to `outside` (folder) or to outside/victim (file)
        bool folderLink;
        fs::path write;  // what the writer is asked to write
        bool append;     // the log opener instead of a replacement
    };
    // The first case differs from the others: a link at the temporary's own name is cleared away
    // and the write goes on. A link at the log's name or at a folder on the way stops the call.
    const std::vector<Case> cases = {
        {"temporary name", root / "cfg.txt.tmp", false, root / "cfg.txt", false},
        {"folder on the way", root / "3", true, root / "3" / "x.bin", false},
        {"deep folder", root / "a" / "lnk", true, root / "a" / "lnk" / "b" / "x.bin", false},
        {"log name", root / "log" / "day.txt", false, root / "log" / "day.txt", true},
        {"log folder", root / "log", true, root / "log" / "day.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are rebuilt for each case, since a link left from the previous one could
        // cause the refusal by itself.
        fs::remove_all(root);
        fs::remove_all(outside);
        fs::create_directories(outside);
        // Only the link's parent is made; the last part of the path must stay free for the link.
        fs::create_directories(c.link.parent_path());
        if (c.folderLink) {
            fs::create_directory_symlink(outside, c.link);
        } else {
            Put(outside / "victim", "untouched");
            fs::create_symlink(outside / "victim", c.link);
        }
        std::string error;
        if (c.append) {
            EXPECT_FALSE(OpenForAppend(c.write, false, &error));
        } else if (c.folderLink) {
            EXPECT_FALSE(WriteAtomic(c.write, "bytes", &error));
        } else {
            // A stale temporary that is a link is removed, never followed: the write succeeds inside.
            EXPECT_TRUE(WriteAtomic(c.write, "bytes", &error)) << error;
            EXPECT_EQ(ReadFile(c.write), "bytes");
        }
        if (c.folderLink || c.append) {
            EXPECT_NE(error.find("is a link"), std::string::npos) << error;
        }
        if (c.folderLink) {
            EXPECT_TRUE(OutsideEmpty());
        } else {
            // The victim's text shows that nothing was written through the link, even in the case
            // where the write succeeds.
            EXPECT_EQ(ReadFile(outside / "victim"), "untouched");
        }
    }
}

TEST_F(SafeFileTest, TheRootItselfAndFoldersAboveItMayBeLinks) {
    const fs::path real = dir.path() / "real";
    fs::create_directories(real);
    const fs::path linkedRoot = dir.path() / "linkedroot";
    fs::create_directory_symlink(real, linkedRoot);
    // The root is now named through a link. Links are refused below the root, not at it, so the
    // write must arrive in the real folder.
    Engine::Application::SetPersistentDataPath(linkedRoot.string());
    std::string error;
    ASSERT_TRUE(WriteAtomic(linkedRoot / "x" / "f.txt", "in", &error)) << error;
    EXPECT_EQ(ReadFile(real / "x" / "f.txt"), "in");
}

TEST_F(SafeFileTest, ABaseGuardsItsFoldersOutsideEveryRoot) {
    // With no root set, the base passed to a call is the only guard left. The same link is then
    // followed by the call without a base and refused by the one that names the base.
    Engine::Application::Reset();
    const fs::path target = dir.path() / "unpack";
    fs::create_directories(target);
    fs::create_directory_symlink(outside, target / "symdir");
    std::string error;
    EXPECT_TRUE(static_cast<bool>(OpenFolder(target / "symdir", false, &error)));  // not guarded
    EXPECT_FALSE(MakeFolders(target / "symdir" / "x", &error, target));
    EXPECT_NE(error.find("is a link"), std::string::npos) << error;
    EXPECT_TRUE(OutsideEmpty());
}

TEST_F(SafeFileTest, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
    const fs::path file = root / "keep.txt";
    Put(file, "old");
    {
        // The block ends without a Commit, so the destructor has to drop the temporary. Until then
        // the new bytes are only in that temporary, and the target still reads as old.
        AtomicFile f;
        std::string error;
        ASSERT_TRUE(f.Create(file, &error)) << error;
        ASSERT_TRUE(f.Write("new and longer", &error));
        EXPECT_EQ(ReadFile(file), "old");
    }
    EXPECT_EQ(ReadFile(file), "old");
    // One entry in the root means that just the kept file is left, whatever name the temporary
    // had.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

TEST_F(SafeFileTest, WhatIsNotARegularFileIsNeverReplaced) {
    const fs::path fifo = root / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(root / "folder");
    // A pipe and a folder both exist at the target name, and a plain rename could replace the
    // pipe. Each writer must refuse before that; the error text checked is the one from the second
    // call.
    for (const fs::path& p : {fifo, root / "folder"}) {
        SCOPED_TRACE(p.string());
        std::string error;
        EXPECT_FALSE(WriteAtomic(p, "x", &error));
        EXPECT_FALSE(CreateFresh(p, &error));
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(root / "folder"));
}

TEST(SafeFileNames, LongNamesGetAShortTemporary) {
    // Most file systems allow 255 bytes in a name, so 253 fits but adding ".tmp" would make 257.
    // Long names get a short temporary instead.
    const std::string longName(253, 'n');
    const std::string t = TempNameFor(longName);
    EXPECT_LE(t.size(), 32u);
    EXPECT_EQ(t, TempNameFor(longName));
    // The two names differ only in their last letter, so the short form has to depend on the whole
    // name and not just on its beginning.
    EXPECT_NE(t, TempNameFor(std::string(252, 'n') + "m"));
    EXPECT_EQ(TempNameFor("cdn.txt"), "cdn.txt.tmp");

    Engine::testing::TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteAtomic(dir.path() / longName, "long", &error)) << error;
    EXPECT_EQ(ReadFile(dir.path() / longName), "long");
}

}  // namespace

namespace {

// Many threads replacing one file: each has its own temporary, so every write succeeds and the file always
// holds one writer's whole content.
TEST_F(SafeFileTest, ConcurrentWritersOfOneFileEachRenameAWholeOne) {
    const fs::path file = root / "shared" / "one.bin";
    constexpr int kThreads = 8, kEach = 100;
    // The letter names the thread and the length adds the round: thread 2 in round 26 writes 1000
    // + 74 + 26 = 1100 times "c". A mixed or cut file then shows up in its letters or its length.
    auto content = [](int t, int i) {
        return std::string(static_cast<std::size_t>(1000 + 37 * t + i), static_cast<char>('a' + t));
    };
    // Shared by all threads, so both counters are atomic.
    std::atomic<int> failed{0}, torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string error;
                if (!WriteAtomic(file, content(t, i), &error)) ++failed;
                // A whole content: one letter, as long as that writer's length for some round.
                const std::string now = ReadFile(file);
                const int w = now.empty() ? -1 : now[0] - 'a';
                // Takes the length apart again to find the round. The lengths of neighbouring
                // threads overlap, because 100 rounds span more than the step of 37, so the writer
                // has to come from the letter first. An empty file gives writer -1 and counts as
                // torn.
                const long round = static_cast<long>(now.size()) - 1000 - 37 * w;
                if (w < 0 || w >= kThreads || round < 0 || round >= kEach ||
                    now.find_first_not_of(now[0]) != std::string::npos)
                    ++torn;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    // After 800 writes the target is alone in its folder, so no thread left a temporary behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "shared"), fs::directory_iterator()), 1);
}

// A path whose ".." leaves the root or base it starts in is refused, whichever writer is asked.
TEST_F(SafeFileTest, DotDotOutOfItsRootOrBaseIsRefused) {
    const fs::path target = dir.path() / "outside" / "x";
    // Both paths end in the folder beside the root; one first goes down into "sub" and then climbs
    // two levels. Neither spelling may get out.
    const std::vector<fs::path> paths = {root / "sub" / ".." / ".." / "outside" / "x",
                                         root / ".." / "outside" / "x"};
    for (const auto& p : paths) {
        // With an empty base the root set by the fixture must refuse the path. With a base given,
        // the same refusal has to hold.
        for (const fs::path& base : {fs::path(), root}) {
            SCOPED_TRACE(p.string() + " base " + base.string());
            std::string error;
            EXPECT_FALSE(WriteAtomic(p, "bytes", &error, base));
            EXPECT_NE(error.find("leaves its folder"), std::string::npos) << error;
            EXPECT_FALSE(CreateFresh(p, &error, base));
            EXPECT_FALSE(OpenForAppend(p, false, &error, base));
            EXPECT_FALSE(MakeFolders(p, &error, base));
            EXPECT_TRUE(OutsideEmpty());
        }
    }
    // A ".." that stays inside is fine.
    std::string error;
    // Here "a" and ".." cancel out and the path stays in the root, so the target is b.txt directly
    // under it.
    EXPECT_TRUE(WriteAtomic(root / "a" / ".." / "b.txt", "in", &error, root)) << error;
    EXPECT_EQ(ReadFile(root / "b.txt"), "in");
}

// The reader answers only a regular file within its cap, never blocks and follows no link below a root:
// each hostile thing planted at the name (or on the way) is one refusal line, and a missing file none.
TEST_F(SafeFileTest, TheReaderRefusesWhatIsNoRegularFileWithinItsCap) {
    struct Case {
        const char* what;
        // Gets the full path and puts something there, or on the way to it. The parent folder
        // already exists at that moment.
        std::function<void(const fs::path&)> plant;  // at root/"a"/"f.txt"
        std::size_t cap;
        bool read;            // the bytes come back
        const char* refusal;  // a part of the line, or nullptr for none (missing)
    };
    const fs::path file = root / "a" / "f.txt";
    // Five bytes with a cap of 5 are read and six are refused, so the cap itself is still allowed.
    // A missing file gives no bytes and no error, which lets a caller tell it from a refusal.
    const std::vector<Case> cases = {
        {"a regular file", [](const fs::path& p) { Put(p, "hello"); }, 16, true, nullptr},
        {"exactly its cap", [](const fs::path& p) { Put(p, "12345"); }, 5, true, nullptr},
        {"missing", [](const fs::path&) {}, 16, false, nullptr},
        {"one byte past its cap", [](const fs::path& p) { Put(p, "123456"); }, 5, false, "over the 5"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, 16, false,
         "not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, 16, false, "is a folder"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, 1 << 20, false,
         "is a link"},
        {"a link to a file outside",
         [this](const fs::path& p) {
             Put(outside / "secret", "secret");
             fs::create_symlink(outside / "secret", p);
         },
         16, false, "is a link"},
        {"a folder link on the way",
         [this](const fs::path& p) {
             Put(outside / "f.txt", "secret");
             // The folder is still empty, so a plain remove works; it has to go before the link
             // can take its name.
             fs::remove(p.parent_path());
             fs::create_directory_symlink(outside, p.parent_path());
         },
         16, false, "is a link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::remove_all(outside);
        fs::create_directories(file.parent_path());
        fs::create_directories(outside);
        c.plant(file);
        // Starting from old text shows that the reader clears the error on success and for a
        // missing file, and does not just leave it alone.
        std::string error = "stale";
        const auto got = ReadAll(file, c.cap, &error);
        EXPECT_EQ(got.has_value(), c.read);
        if (c.refusal) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            // The refusal must fit on one line of a log.
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        } else {
            EXPECT_TRUE(error.empty()) << error;
        }
    }
}

// Above the roots a path is the user's: a link there is followed, but a device is still no file to read.
TEST_F(SafeFileTest, TheReaderFollowsLinksAboveTheRootsButReadsOnlyRegularFiles) {
    Put(outside / "real.txt", "text");
    fs::create_symlink(outside / "real.txt", outside / "link.txt");
    // The link lies outside the root and is followed, so the refusal has to come from the kind of
    // file it leads to. The device never ends, and reading it would simply fill the cap.
    fs::create_symlink("/dev/zero", outside / "zero");
    std::string error;
    EXPECT_EQ(ReadAll(outside / "link.txt", 16, &error), std::optional<std::string>("text")) << error;
    EXPECT_FALSE(ReadAll(outside / "zero", 1 << 20, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // The same file was readable by its direct path. This spelling starts inside the root and
    // climbs out, and that alone gets it refused.
    EXPECT_FALSE(ReadAll(root / ".." / "outside" / "real.txt", 16, &error));
    EXPECT_NE(error.find("leaves its folder"), std::string::npos) << error;
}

TEST(SafeFileReadCap, EachKindHasItsDocumentedDefault) {
    EXPECT_EQ(ReadCap(ReadKind::Settings), std::size_t{16} << 20);
    EXPECT_EQ(ReadCap(ReadKind::Table), std::size_t{64} << 20);
    EXPECT_EQ(ReadCap(ReadKind::Asset), std::size_t{256} << 20);
    // The value is 2 to the power of 32, too large for a 32-bit int, so the shift has to be done
    // in size_t.
    EXPECT_EQ(ReadCap(ReadKind::Archive), std::size_t{4} << 30);
}

}  // namespace
