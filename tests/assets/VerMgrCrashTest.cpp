// The version database under stress: lookups on one thread while another upserts, appends and saves
// (run it under ThreadSanitizer too), and a child process looping saves, journal appends and removals,
// killed with SIGKILL at seeded random instants: every reload must give whole, rightly mapped records.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AssetsTestSupport.h"
#include "assets/VerMgr.h"
#include "engine/platform/SafeFile.h"
#include "tests/TestChild.h"

extern char** environ;

namespace {

using assets_test::Entry;
using Zentho::Sys::VerData;
using Zentho::Sys::VerMgr;
using ResPos = VerData::ResPos;

std::string Name(int i) {
    return "ui/k" + std::to_string(i) + ".vexa3d";
}

// Every entry is whole (its checksum matches its id and length) and its id maps to itself.
void ExpectConsistent(VerMgr& m) {
    for (const auto& [id, e] : m.GetVerDataList()) {
        ASSERT_EQ(e->id, id);
        ASSERT_TRUE(VerData::IsValidId(id));
        ASSERT_EQ(e->ck,
                  Zentho::util::CommonUtil::Md5Sum(std::string_view(e->id + ":" + std::to_string(e->len))))
            << e->ToString();
    }
}

class VerMgrStress : public assets_test::AssetsTest {};

TEST_F(VerMgrStress, LookupsRunWhileAnotherThreadUpsertsAndSaves) {
    auto m = VerMgr::Instance();
    m->PrepareDb2();
    for (int i = 0; i < 64; ++i) m->UpdateVerDb(Entry(Name(i)));
    m->Save();
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::mt19937 rng(7);
        for (int round = 1; round <= 400; ++round) {
            int i = static_cast<int>(rng() % 64);
            auto e = Entry(Name(i), round, round % 2 ? ResPos::LOCAL : ResPos::REMOTE_DATA);
            if (round % 3 == 0) m->SaveTempVerFile(e);
            m->UpdateVerDb(e);
            if (round % 50 == 0) m->DelVerById(Entry(Name((i + 1) % 64))->id);
            if (round % 10 == 0) m->Save();
        }
        stop = true;
    });
    long found = 0;
    while (!stop) {
        for (int i = 0; i < 64; ++i) {
            std::string bundle = "k" + std::to_string(i) + ".vexa3d";
            if (m->GetVerData("ui", bundle)) ++found;
            ResPos pos;
            m->GetAssetUrl("ui", bundle, pos);
            m->GetSyncAssetUrl("ui", bundle, pos);
            m->GetRealPath(Name(i), pos);
            VerMgr::CheckVerDataIsInLocal(Entry(Name(i)));
        }
        m->GetHotDownloadList();
        m->GetSilentDownloadList();
        m->GetVerDataList();
    }
    writer.join();
    EXPECT_GT(found, 0);
    ExpectConsistent(*m);
    m->Save();
    VerMgr::Dispose();
    auto again = VerMgr::Instance();
    again->PrepareDb2();
    ExpectConsistent(*again);
}

// The child side of the kill test: runs only when the parent starts this program with the variables set.
ZENTHO_TEST_CHILD(VerMgrKillChild) {
    const char* dir = std::getenv("ZENTHO_VERKILL_DIR");
    const char* fdText = std::getenv("ZENTHO_VERKILL_FD");
    const char* seedText = std::getenv("ZENTHO_VERKILL_SEED");
    if (!dir || !fdText || !seedText) return 2;
    Zentho::util::FileUtilNew::ResetForTests();
    Zentho::util::FileUtilNew::SetDataRootOverride(dir);
    Zentho::util::LoggerHelper::CurrentLogLevels = static_cast<Zentho::util::LogLevel>(0);
    const int fd = std::atoi(fdText);
    std::mt19937 rng(static_cast<unsigned>(std::atoi(seedText)));
    auto m = VerMgr::Instance();
    m->PrepareDb2();
    for (int gen = 1;; ++gen) {
        int i = static_cast<int>(rng() % 40);
        switch (rng() % 8) {
            case 0:
            case 1:
            case 2:
                m->UpdateVerDb(Entry(Name(i), gen, ResPos::REMOTE_DATA));
                m->Save();
                break;
            case 3:
            case 4:
                m->SaveTempVerFile(Entry(Name(i), gen, ResPos::LOCAL));
                break;
            case 5:
                m->DelVerById(Entry(Name(i))->id);
                m->Save();
                break;
            default:
                for (int k = 0; k < 8; ++k) m->UpdateVerDb(Entry(Name(static_cast<int>(rng() % 40)), gen));
                m->Save();
        }
        char c = 'x';
        if (::write(fd, &c, 1) != 1) return 0;
    }
}

TEST_F(VerMgrStress, KilledAtRandomInstantsLeavesWholeRightlyMappedRecords) {
    std::mt19937 rng(20261227);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::string envDir = "ZENTHO_VERKILL_DIR=" + root_.string();
        std::string envFd = "ZENTHO_VERKILL_FD=" + std::to_string(fds[1]);
        std::string envSeed = "ZENTHO_VERKILL_SEED=" + std::to_string(rng());
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back(envDir);
        env.push_back(envFd);
        env.push_back(envSeed);
        env.push_back(std::string(testchild::kVariable) + "=VerMgrKillChild");
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=VerMgrKillChild.*";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        ::close(fds[1]);
        // Kill after a seeded number of finished operations, somewhere inside the next one.
        int want = 1 + static_cast<int>(rng() % 60), got = 0;
        char buf;
        while (got < want && ::read(fds[0], &buf, 1) == 1) ++got;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        ASSERT_EQ(got, want) << "the child stopped before it was killed";
        ASSERT_TRUE(WIFSIGNALED(status));

        auto ini = ReadFile(root_ / "ver.ini");
        ASSERT_EQ(ini.size() % 71, 0u);
        std::span<const std::uint8_t> in(ini);
        VerData rec;
        while (rec.read(in))
            ASSERT_EQ(rec.ck, Zentho::util::CommonUtil::Md5Sum(
                                  std::string_view(rec.id + ":" + std::to_string(rec.len))));
        if (std::filesystem::exists(root_ / "vertemp.ini")) {
            ASSERT_EQ(std::filesystem::file_size(root_ / "vertemp.ini") % 71, 0u);
        }
        VerMgr::Dispose();
        auto m = VerMgr::Instance();
        m->PrepareDb2();
        ExpectConsistent(*m);
        VerMgr::Dispose();
    }
}

// The child of the removal kill test, forked: removes the records in name order, each removal followed by a
// save that rewrites every later slot, and tells the parent just before each save starts. Never returns.
[[noreturn]] void RemoveAndSaveUntilKilled(int fd, int count) {
    Zentho::util::LoggerHelper::CurrentLogLevels = static_cast<Zentho::util::LogLevel>(0);
    auto m = VerMgr::Instance();
    for (int i = 0; i < count; ++i) {
        m->DelVerById(Entry(Name(i))->id);
        char c = 'x';
        if (::write(fd, &c, 1) != 1) break;
        m->Save();
    }
    ::_exit(0);
}

// Killed inside saves that remove records: the table loads with one record per id, no record but the
// removed ones is lost, and removing what it holds leaves nothing to come back after a restart.
TEST_F(VerMgrStress, KilledInsideARemovingSaveKeepsOneRecordPerIdAndRemovalsStick) {
    constexpr int kCount = 400;
    std::mt19937 rng(20261228);
    int rounds = 0, duplicatesSeen = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        ++rounds;
        VerMgr::Dispose();
        std::filesystem::remove(root_ / "ver.ini");
        std::filesystem::remove(root_ / "vertemp.ini");
        std::set<std::string> before;
        {
            auto m = VerMgr::Instance();
            m->PrepareDb2();
            for (int i = 0; i < kCount; ++i) {
                auto e = Entry(Name(i), i + 1, ResPos::LOCAL);
                before.insert(e->id);
                m->UpdateVerDb(e);
            }
            m->Save();
        }
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const int want = 1 + static_cast<int>(rng() % 6);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            RemoveAndSaveUntilKilled(fds[1], kCount);
        }
        ::close(fds[1]);
        int got = 0;
        char buf;
        while (got < want && ::read(fds[0], &buf, 1) == 1) ++got;
        ::kill(pid, SIGKILL);  // inside (or just past) the save of removal number `want`
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        ASSERT_EQ(got, want);

        auto ini = ReadFile(root_ / "ver.ini");
        ASSERT_EQ(ini.size() % 71, 0u);
        std::set<std::string> inFile;
        std::span<const std::uint8_t> in(ini);
        VerData rec;
        std::size_t records = 0;
        while (rec.read(in)) inFile.insert(rec.id), ++records;
        // A save that shortens the table replaces it whole: a kill leaves the old table or the new one, never
        // a record in two slots (what an in-place rewrite of the later slots leaves).
        if (records != inFile.size()) ++duplicatesSeen;
        EXPECT_EQ(records, inFile.size()) << "a kill inside a removing save left a record in two slots";

        VerMgr::Dispose();
        auto m = VerMgr::Instance();
        m->PrepareDb2();
        ExpectConsistent(*m);
        auto list = m->GetVerDataList();
        ASSERT_EQ(static_cast<std::size_t>(m->GetVerDataCount()), list.size());
        for (const auto& [id, e] : list) ASSERT_TRUE(before.count(id));
        // Removals go in name order: what is missing is the first names, nothing else.
        const std::size_t removed = before.size() - list.size();
        ASSERT_GE(removed + 1, static_cast<std::size_t>(want));
        for (std::size_t i = 0; i < static_cast<std::size_t>(kCount); ++i)
            ASSERT_EQ(list.count(Entry(Name(static_cast<int>(i)))->id) == 0, i < removed)
                << Name(static_cast<int>(i)) << ": a record that was not removed was lost";
        for (const auto& [id, e] : list) m->DelVerById(id);
        m->Save();
        VerMgr::Dispose();
        auto again = VerMgr::Instance();
        again->PrepareDb2();
        ASSERT_EQ(again->GetVerDataCount(), 0) << "a removed record came back";
        ASSERT_EQ(std::filesystem::file_size(root_ / "ver.ini"), 0u);
    }
    // What the kills found, for the log: how often a kill left a record in two slots.
    std::printf("kills: %d, left a duplicate: %d\n", rounds, duplicatesSeen);
}

// A save that removes a record replaces the table whole, wherever the record was (also where no later
// record crosses a page, so nothing else forces the whole write): killed at its one rename, the old table
// is all there; a save written in place would finish without a rename and leave a half-shifted table to a
// kill in the middle.
namespace cutsave {
int Rename(int, const char*, int, const char*) {
    ::raise(SIGKILL);
    return -1;
}
}  // namespace cutsave

TEST_F(VerMgrStress, ASaveThatRemovesARecordIsWrittenWholeWherePageCrossingsDoNotForceIt) {
    constexpr int kCount = 300;
    for (int removed : {0, 150, 290, 299}) {
        SCOPED_TRACE("removing record " + std::to_string(removed));
        VerMgr::Dispose();
        std::filesystem::remove(root_ / "ver.ini");
        std::filesystem::remove(root_ / "vertemp.ini");
        {
            auto m = VerMgr::Instance();
            m->PrepareDb2();
            for (int i = 0; i < kCount; ++i) m->UpdateVerDb(Entry(Name(i), i + 1, ResPos::LOCAL));
            m->Save();
        }
        const auto before = ReadFile(root_ / "ver.ini");
        ASSERT_EQ(before.size(), kCount * 71u);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Zentho::util::LoggerHelper::CurrentLogLevels = static_cast<Zentho::util::LogLevel>(0);
            auto m = VerMgr::Instance();
            m->DelVerById(Entry(Name(removed))->id);
            Engine::SafeFile::SetRenameForTest(&cutsave::Rename);
            m->Save();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the removing save finished without a rename: written in place";
        EXPECT_TRUE(ReadFile(root_ / "ver.ini") == before) << "the table changed before its rename";
        // The next start's first save sweeps the killed save's temporary.
        auto temporaries = [&] {
            int n = 0;
            for (const auto& e : std::filesystem::directory_iterator(root_))
                if (e.path().filename().string().starts_with("ver.ini.tmp")) ++n;
            return n;
        };
        EXPECT_EQ(temporaries(), 1);
        VerMgr::Dispose();
        auto next = VerMgr::Instance();
        next->PrepareDb2();
        next->DelVerById(Entry(Name(removed))->id);
        next->Save();
        EXPECT_EQ(temporaries(), 0) << "a dead save's temporary outlived the next start";
        EXPECT_EQ(next->GetVerDataCount(), kCount - 1);
    }
}

}  // namespace
