// The version database: loading, in-place saves, the journal, removal, refused entries, the lookups by
// sub, position and preparation, the download lists, the delayed save and the older file forms.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AssetsTestSupport.h"
#include "assets/DBManager.h"
#include "assets/VerMgr.h"
#include "engine/loop/Clock.h"
#include "runtime/TimerManager2.h"

namespace {

using assets_test::Entry;
using Zentho::Sys::VerData;
using Zentho::Sys::VerDataPtr;
using Zentho::Sys::VerMgr;
using ResPos = VerData::ResPos;
using ResType = VerData::ResType;

// Tests that read the table back from disk do so in 71-byte records, one per slot: the 32
// characters of the id come first, then the checksum, with len, position and kind near the end. A
// table of n entries therefore saves to n * 71 bytes, which is why so many tests check only file
// sizes.
class VerMgrTest : public assets_test::AssetsTest {
  protected:
    // Acts as a restart of the program: the current table is disposed first, because Instance
    // would otherwise hand back the live one and nothing would be read from disk. PrepareDb2 then
    // loads ver.ini and replays the journal, so a test sees what really reached the files.
    std::shared_ptr<VerMgr> Fresh() {
        VerMgr::Dispose();
        auto m = VerMgr::Instance();
        m->PrepareDb2();
        return m;
    }
    std::vector<std::uint8_t> Ini() { return ReadFile(root_ / "ver.ini"); }
    // Returns the id stored in slot i, for example bytes 142 to 173 for slot 2. It does not check
    // the length, so callers first assert that the file holds at least i + 1 records.
    static std::string Slot(const std::vector<std::uint8_t>& file, int i) {
        return std::string(reinterpret_cast<const char*>(file.data()) + 71 * i, 32);
    }
    // Writes three entries a, b, c to ver.ini through a save.
    std::shared_ptr<VerMgr> ThreeSaved() {
        // The entries go in as a, b, c and take slots 0, 1 and 2 in that order. Later tests rely
        // on these slot numbers and on the resulting 213 bytes.
        auto m = Fresh();
        for (const char* n : {"a", "b", "c"}) m->UpdateVerDb(Entry(n));
        m->Save();
        return m;
    }
};

// The number of entries is the file length divided by 71, rounded down: 150 bytes give two records
// and 8 stray bytes, and 70 bytes give none. A short tail must neither become an entry nor push
// later records off their boundaries.
TEST_F(VerMgrTest, FileLengthsGiveWholeRecordsOnly) {
    ThreeSaved();
    auto three = Ini();
    ASSERT_EQ(three.size(), 213u);
    struct Case {
        std::size_t bytes;
        int count;
    } cases[] = {{142, 2}, {150, 2}, {213, 3}, {70, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<std::uint8_t> file(three.begin(), three.begin() + std::min(c.bytes, three.size()));
        file.resize(c.bytes, 0x20);
        WriteFile(root_ / "ver.ini", file);
        auto m = Fresh();
        EXPECT_EQ(m->GetVerDataCount(), c.count);
        // The next save cuts the fragment off.
        m->UpdateVerDb(Entry("fresh"));
        // With 150 bytes, two records were loaded and "fresh" becomes the third, so the file must
        // end at 213 bytes and not at 150 + 71 = 221.
        m->Save();
        EXPECT_EQ(Ini().size(), 71u * (c.count + 1));
    }
}

// Marks a record on disk behind the table's back to tell a partial save from a full one. Only b
// changes, so slot 0 must keep the mark while slot 1 gets the new len and position.
TEST_F(VerMgrTest, SaveRewritesOnlyDirtyRecordsAtTheirSlots) {
    ThreeSaved();
    auto file = Ini();
    // Byte 40 lies past the 32-byte id, so slot 0 still loads under its own id and keeps its
    // place.
    file[40] = 'X';  // a mark in slot 0's checksum: a rewrite of slot 0 would clear it
    WriteFile(root_ / "ver.ini", file);
    auto m = Fresh();
    auto b = Entry("b", 77, ResPos::LOCAL);
    m->UpdateVerDb(b);
    m->Save();
    auto after = Ini();
    ASSERT_EQ(after.size(), 213u);
    EXPECT_EQ(after[40], 'X');
    EXPECT_EQ(Slot(after, 1), b->id);
    // Read back through a new table, because the one that saved would answer from memory even if
    // nothing had been written.
    auto back = Fresh()->GetVerDataById(b->id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->len, 77);
    EXPECT_EQ(back->pos, ResPos::LOCAL);
    EXPECT_EQ(back->idx, 1);
}

// Slots stay dense: removing an entry lowers the idx of those after it, and the file shrinks by
// one record, here from 213 to 142 bytes. If idx and slot drifted apart, a later in-place save
// would overwrite another entry's record.
TEST_F(VerMgrTest, RemovingTheFirstOfThreeMovesTheOthersDownAndShortensTheFile) {
    auto m = ThreeSaved();
    m->DelVerById(Entry("a")->id);
    // Removing an unknown id has no effect on the table, so the count below still drops by just
    // one.
    m->DelVerById("not-there");
    m->Save();
    auto file = Ini();
    ASSERT_EQ(file.size(), 142u);
    EXPECT_EQ(Slot(file, 0), Entry("b")->id);
    EXPECT_EQ(Slot(file, 1), Entry("c")->id);
    auto again = Fresh();
    EXPECT_EQ(again->GetVerDataCount(), 2);
    EXPECT_EQ(again->GetVerDataById(Entry("c")->id)->idx, 1);
    EXPECT_EQ(again->GetVerDataById(Entry("a")->id), nullptr);
}

// The table's path is swapped for a symbolic link after loading, and a save with a changed entry
// follows. The save may fail or may replace the link; both pass, as long as the file behind the
// link keeps its content.
TEST_F(VerMgrTest, ALinkPlantedAtTheTableIsNeverWrittenThrough) {
    auto m = ThreeSaved();
    // The target sits beside the test root and not inside it, so the test has to delete this
    // directory itself at the end.
    const auto outside = root_.parent_path() / (root_.filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    { std::ofstream(outside / "victim") << "untouched"; }
    std::filesystem::remove(root_ / "ver.ini");
    std::filesystem::create_symlink(outside / "victim", root_ / "ver.ini");
    // Without a changed entry the save would have nothing to write, and the test would pass
    // without touching the link.
    m->UpdateVerDb(Entry("d"));
    try {
        m->Save();
    } catch (const std::exception&) {
        // refused: the save fails and the link's target stays as it was
    }
    // "untouched" is nine bytes long, while one record alone would make the file at least 71.
    EXPECT_EQ(std::filesystem::file_size(outside / "victim"), 9u);
    std::filesystem::remove_all(outside);
}

// The hint lets a caller walking the table in order find the next entry without a hash lookup. It
// is only a shortcut: a stale hint, an entry behind it or a missing id must still give the right
// answer.
TEST_F(VerMgrTest, HintedLookupsFollowTableOrderAndFallBackToTheHash) {
    auto m = ThreeSaved();
    m->UpdateVerDb(Entry("d"));
    // Leaves b, c and d at positions 0, 1 and 2, so the walk also shows that lookups follow the
    // table after its entries have shifted.
    m->DelVerById(Entry("a")->id);  // the others move up
    struct Case {
        const char* name;
        // The first three names follow table order. Then b lies behind the hint, a is gone, and d
        // and c come in reverse order, so the hint cannot serve all of these.
        bool found;
    } cases[] = {{"b", true}, {"c", true}, {"d", true}, {"b", true}, {"a", false}, {"d", true}, {"c", true}};
    std::size_t hint = 0;
    for (const auto& c : cases) {
        auto e = m->GetVerDataById(Entry(c.name)->id, hint);
        ASSERT_EQ(e != nullptr, c.found) << c.name;
        if (e) {
            EXPECT_EQ(e->id, Entry(c.name)->id);
        }
        // Three entries remain, so 3 is one past the last position, the highest value the hint may
        // take.
        EXPECT_LE(hint, 3u);
    }
}

// Journal records are appended without merging, so two versions of b and one new entry make three
// records. Replay applies them in order, the later b winning with len 6, and turns the position
// into LOCAL whatever the record said. The table then holds a, b, c and the new entry: 4 * 71 =
// 284 bytes.
TEST_F(VerMgrTest, JournalReplaysAtPreparationAndGoesAfterTheSave) {
    auto m = ThreeSaved();
    auto first = Entry("b", 5, ResPos::REMOTE_DATA);
    auto second = Entry("b", 6, ResPos::REMOTE_DATA);
    m->SaveTempVerFile(first);
    m->SaveTempVerFile(second);
    m->SaveTempVerFile(Entry("new", 9, ResPos::REMOTE_RES));
    EXPECT_EQ(ReadFile(root_ / "vertemp.ini").size(), 213u);
    auto again = Fresh();
    auto b = again->GetVerDataById(second->id);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->len, 6);
    EXPECT_EQ(b->pos, ResPos::LOCAL);
    EXPECT_EQ(again->GetVerDataCount(), 4);
    // The journal may go only because the replay has saved its entries to ver.ini, which the size
    // check on the next line confirms.
    EXPECT_FALSE(std::filesystem::exists(root_ / "vertemp.ini"));
    EXPECT_EQ(Ini().size(), 284u);
}

// A file the downloader journaled whose id a later version walk removed does not come back at the next
// start, also while the journal is kept for another record; a journal whose records are all replayed goes
// with the replay's save, so it never grows from start to start.
TEST_F(VerMgrTest, AJournaledFileWhoseIdAWalkRemovedDoesNotComeBack) {
    auto m = ThreeSaved();
    m->SaveTempVerFile(Entry("c", 5, ResPos::LOCAL));
    m->SaveTempVerFile(Entry("pending", 2, ResPos::LOCAL));  // not committed yet: keeps the journal
    m->DelVerById(Entry("c")->id);                           // the walk's stale-entry removal
    m->Save();
    ASSERT_TRUE(std::filesystem::exists(root_ / "vertemp.ini"));
    // Two records were journaled, 142 bytes. Dropping only c's leaves 71, which proves that the
    // file was filtered and not simply kept or deleted.
    EXPECT_EQ(ReadFile(root_ / "vertemp.ini").size(), 71u) << "the removed id's record stayed in the journal";
    auto again = Fresh();
    EXPECT_FALSE(again->GetVerDataById(Entry("c")->id)) << "a removed id came back LOCAL";
    EXPECT_TRUE(again->GetVerDataById(Entry("pending")->id));
    EXPECT_FALSE(std::filesystem::exists(root_ / "vertemp.ini"));
    // Each round journals the same id with a new len and restarts. A journal left behind once
    // would be found here, before it could pile up over several starts.
    for (int start = 0; start < 3; ++start) {
        again->SaveTempVerFile(Entry("more", start + 1, ResPos::LOCAL));
        again = Fresh();
        EXPECT_FALSE(std::filesystem::exists(root_ / "vertemp.ini")) << "the journal outlived its replay";
    }
}

// The downloader journals a file once it is in place and the table learns of it at the commit; a save in
// between keeps the journal while it holds such a record, so a kill before the commit loses no install.
TEST_F(VerMgrTest, AnUnrelatedSaveKeepsJournalRecordsTheTableDoesNotHoldYet) {
    auto m = ThreeSaved();
    auto pending = Entry("d", 4, ResPos::REMOTE_DATA);
    // The table knows d as still remote, while the journal below says it is LOCAL. Having the id
    // in the table is thus not enough to drop the record; the save must also compare the position.
    m->UpdateVerDb(pending);
    m->Save();
    m->SaveTempVerFile(Entry("d", 4, ResPos::LOCAL));  // installed, not yet committed
    m->SaveTempVerFile(Entry("e", 2, ResPos::LOCAL));  // not in the table at all
    // Changing a makes the table dirty, so the save really runs and has to decide about the
    // journal.
    m->UpdateVerDb(Entry("a", 7));
    m->Save();
    EXPECT_TRUE(std::filesystem::exists(root_ / "vertemp.ini"));
    auto again = Fresh();  // a restart after a kill
    ASSERT_TRUE(again->GetVerDataById(pending->id));
    EXPECT_EQ(again->GetVerDataById(pending->id)->pos, ResPos::LOCAL);
    ASSERT_TRUE(again->GetVerDataById(Entry("e")->id));
    EXPECT_FALSE(std::filesystem::exists(root_ / "vertemp.ini")) << "the replay's save holds every record";
    // A record the table has since replaced by another version is not kept for.
    again->SaveTempVerFile(Entry("b", 5, ResPos::LOCAL));
    again->UpdateVerDb(Entry("b", 8));
    // The journal holds b with len 5 and the table now has len 8, a different version. Keeping the
    // record would let the next start replay the old b over the new one.
    again->Save();
    EXPECT_FALSE(std::filesystem::exists(root_ / "vertemp.ini"));
    EXPECT_EQ(Fresh()->GetVerDataById(Entry("b")->id)->len, 8);
}

// A kill can cut one write at a page boundary of the file: a save that would write a record across one, or
// that moves records (a removal), replaces the file whole; other saves write their records in place.
TEST_F(VerMgrTest, ASaveThatCouldLeaveAHalfRecordReplacesTheFileWhole) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages this is 4096 / 71 = 57. Record 57 covers bytes 4047 to 4117 and so
    // crosses the boundary at 4096, whereas k1 at bytes 71 to 141 stays within the first page.
    const int straddling = static_cast<int>(page / 71);  // its record runs across the first page boundary
    struct Case {
        const char* what;
        std::function<void(VerMgr&)> change;
        bool whole;
    } cases[] = {
        {"one record in a page", [](VerMgr& m) { m.UpdateVerDb(Entry("k1", 50)); }, false},
        {"a record across a page boundary",
         [&](VerMgr& m) { m.UpdateVerDb(Entry("k" + std::to_string(straddling), 50)); }, true},
        {"a removal", [](VerMgr& m) { m.DelVerById(Entry("k3")->id); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = Fresh();
        // Ten entries beyond the straddling one make sure that it exists and is not the last
        // record. As the names are added in order, k followed by i sits in slot i.
        for (int i = 0; i < straddling + 10; ++i) m->UpdateVerDb(Entry("k" + std::to_string(i)));
        m->Save();
        struct stat before {};
        ASSERT_EQ(::stat((root_ / "ver.ini").c_str(), &before), 0);
        c.change(*m);
        m->Save();
        struct stat after {};
        ASSERT_EQ(::stat((root_ / "ver.ini").c_str(), &after), 0);
        EXPECT_EQ(before.st_ino != after.st_ino, c.whole);
        auto again = Fresh();
        // Whichever way the file was written, a new table must read back as many entries as the
        // saving one holds.
        EXPECT_EQ(again->GetVerDataCount(), m->GetVerDataCount());
        // Each case starts without a file, so its slots begin at 0 again and the entry changed by
        // the previous case is gone.
        std::filesystem::remove(root_ / "ver.ini");
    }
}

// A journal may be dropped only by a save that has written something. Here b is journaled but the
// table itself is unchanged, so the save returns with the journal still in place.
TEST_F(VerMgrTest, ASaveWithNothingChangedLeavesTheJournal) {
    auto m = ThreeSaved();
    m->SaveTempVerFile(Entry("b"));
    m->Save();
    EXPECT_TRUE(std::filesystem::exists(root_ / "vertemp.ini"));
    // A journal holding only a fragment replays nothing and stays.
    WriteFile(root_ / "vertemp.ini", std::vector<std::uint8_t>(40, '0'));
    Fresh();
    EXPECT_TRUE(std::filesystem::exists(root_ / "vertemp.ini"));
    // The next append cuts the fragment, so the record lands at a record boundary.
    VerMgr::Instance()->SaveTempVerFile(Entry("d"));
    // The 40 stray bytes are gone and a single record remains. Had the append kept them, the file
    // would be 111 bytes long and the record would start in the middle of a slot.
    EXPECT_EQ(ReadFile(root_ / "vertemp.ini").size(), 71u);
}

// A refused entry must not use up a slot or leave a journal record. Two bad entries come between c
// and d, so d has to land in slot 3; if they had been counted, each later record would be off by
// their number.
TEST_F(VerMgrTest, RefusedEntriesLeaveEverySlotRight) {
    auto m = ThreeSaved();
    auto shortCk = Entry("x");
    // The checksum has a fixed width in the record, so a three-character one cannot fill its
    // field.
    shortCk->ck = "abc";
    auto badId = Entry("y");
    // Lookups build file paths from the id, so one containing slashes and dots must be turned away
    // by the table as well as by the journal.
    badId->id = "../../outside/000000000000000000";
    for (const auto& e : {shortCk, badId}) {
        m->UpdateVerDb(e);
        m->SaveTempVerFile(e);
    }
    EXPECT_TRUE(Logged("UpdateVerDb refused"));
    EXPECT_TRUE(Logged("SaveTempVerFile refused"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "vertemp.ini"));
    auto d = Entry("d");
    m->UpdateVerDb(d);
    m->Save();
    auto file = Ini();
    ASSERT_EQ(file.size(), 284u);
    EXPECT_EQ(Slot(file, 3), d->id);
    auto again = Fresh();
    for (const char* n : {"a", "b", "c", "d"}) {
        SCOPED_TRACE(n);
        auto e = again->GetVerDataById(Entry(n)->id);
        ASSERT_TRUE(e);
        // Ties each loaded entry's idx to the slot in the file that carries its id, the link that
        // in-place saves depend on.
        EXPECT_EQ(Slot(file, e->idx), e->id);
    }
}

// UpdateVerDb checks an entry and keeps its own copy, so what the caller does to the object
// afterwards cannot reach the file. If the table shared the object, the broken checksum and the
// negative len would turn up at the save, past the check.
TEST_F(VerMgrTest, AnEntryChangedAfterItWasAcceptedIsSavedAsAccepted) {
    auto m = ThreeSaved();
    m->SaveTempVerFile(Entry("j"));
    auto b = m->GetVerDataById(Entry("b")->id);
    b->len = 9;
    m->UpdateVerDb(b);
    b->ck = "broken";  // changed in place after it was accepted: the table holds its own copy
    b->len = -1;
    auto c = Entry("c", 42);
    // A second valid change shows that the save completes for the entries after b as well.
    m->UpdateVerDb(c);
    m->Save();
    EXPECT_FALSE(Logged("cannot be written"));
    // Both the table's flag and the entry's own flag must be cleared, or the next save would write
    // the same record again.
    EXPECT_FALSE(m->dirty());
    EXPECT_FALSE(m->GetVerDataById(c->id)->dirty);
    EXPECT_TRUE(std::filesystem::exists(root_ / "vertemp.ini")) << "j is not in the table yet";
    EXPECT_EQ(Slot(Ini(), 2), c->id);
    VerMgr::Dispose();
    auto again = VerMgr::Instance();
    again->PrepareDb2();
    auto stored = again->GetVerDataById(Entry("b")->id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->len, 9);
    EXPECT_EQ(stored->ck, Entry("b")->ck);
}

// Replacing an entry depends on the id kept at its slot. If a reader could change that id through
// a looked-up pointer, the update of a would find z in slot 0.
TEST_F(VerMgrTest, ALookedUpEntryIsACopySoItsSlotKeepsItsId) {
    auto m = ThreeSaved();
    auto a = m->GetVerDataById(Entry("a")->id);
    a->id = Entry("z")->id;  // a reader's change stays in its copy
    auto a2 = Entry("a", 3);
    m->UpdateVerDb(a2);
    EXPECT_FALSE(Logged("invalid ver data orig:"));
    // The update writes the slot number back into the caller's entry, and replacing a reuses slot
    // 0 without adding a fourth entry.
    EXPECT_EQ(a2->idx, 0);
    EXPECT_EQ(m->GetVerDataById(a2->id)->ToString(), a2->ToString());
    EXPECT_EQ(m->GetVerDataCount(), 3);
}

// Runs GetAssetUrl and GetSyncAssetUrl over the same entries. They agree on files that are present
// and differ for remote ones: the first can return a download address, while the second gives an
// empty path because it needs a file at once. The position out-parameter is checked each time, as
// callers cannot learn the reason from an empty path alone.
TEST_F(VerMgrTest, LookupTableBySubPositionAndPreparation) {
    const std::string data = root_.string(), pkg = package_.string();
    struct Case {
        const char* sub;
        const char* bundle;
        ResPos stored;  // NULL_: not in the table
        bool prepared;
        std::string async;
        ResPos asyncPos;
        std::string sync;
        ResPos syncPos;
    };
    // An asset's id is the MD5 of its sub and bundle joined by a slash, and its file lies in a
    // folder named after the first character of that id.
    auto idOf = [](const std::string& s) { return Md5(s); };
    auto path = [&](const std::string& folder, const std::string& id) {
        return folder + "/" + id.substr(0, 1) + "/" + id;
    };
    const std::string ui = idOf("ui/prefab/a.vexa3d"), res = idOf("res/model/b.vexa3d");
    const std::string vc = idOf("ui/prefab/versioncheck.vexa3d");
    std::vector<Case> cases = {
        {"ui", "prefab/a.vexa3d", ResPos::ORIG, false, path(pkg, ui), ResPos::ORIG, path(pkg, ui),
         ResPos::ORIG},
        {"res", "model/b.vexa3d", ResPos::ORIG, false, path(pkg, res), ResPos::ORIG, path(pkg, res),
         ResPos::ORIG},
        {"ui", "prefab/a.vexa3d", ResPos::ORIG, true, path(pkg, ui), ResPos::ORIG, path(pkg, ui),
         ResPos::ORIG},
        {"ui", "prefab/a.vexa3d", ResPos::LOCAL, true, path(data, ui), ResPos::LOCAL, path(data, ui),
         ResPos::LOCAL},
        {"res", "model/b.vexa3d", ResPos::REMOTE_DATA, true,
         "http://cdn.test/" + res.substr(0, 1) + "/" + res, ResPos::REMOTE_DATA, "", ResPos::REMOTE_DATA},
        {"ui", "prefab/a.vexa3d", ResPos::REMOTE_RES, true, "", ResPos::REMOTE_RES, "", ResPos::REMOTE_RES},
        {"ui", "prefab/a.vexa3d", ResPos::NULL_, true, "", ResPos::ORIG, path(pkg, ui), ResPos::ORIG},
        {"ui", "prefab/versioncheck.vexa3d", ResPos::REMOTE_DATA, true,
         "http://cdn.test/" + vc.substr(0, 1) + "/" + vc, ResPos::REMOTE_DATA, path(pkg, vc),
         ResPos::REMOTE_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + "/" + c.bundle + " pos " + std::to_string(int(c.stored)) +
                     (c.prepared ? " prepared" : " unprepared"));
        VerMgr::Dispose();
        auto m = VerMgr::Instance();
        if (c.prepared) m->PrepareDb2();
        if (c.stored != ResPos::NULL_) {
            auto e = Entry(std::string(c.sub) + "/" + c.bundle, 1, c.stored);
            // An unprepared table refuses entries, so in those cases nothing is stored and the
            // lookup falls back to the package folder.
            if (c.prepared) m->UpdateVerDb(e);
        }
        // Reset before each call, so a lookup that leaves pos alone cannot pass on the value set
        // by the one before.
        ResPos pos = ResPos::NULL_;
        EXPECT_EQ(m->GetAssetUrl(c.sub, c.bundle, pos), c.async);
        EXPECT_EQ(pos, c.asyncPos);
        pos = ResPos::NULL_;
        EXPECT_EQ(m->GetSyncAssetUrl(c.sub, c.bundle, pos), c.sync);
        EXPECT_EQ(pos, c.syncPos);
    }
    EXPECT_TRUE(Logged("GetSyncAssetUrl res,model/b.vexa3d not in local pos:REMOTE_DATA"));
    EXPECT_TRUE(Logged("ver内不存在该资源信息:" + ui));
    {  // unpacked package resources live under the data root
        // This flag is global and outlives the table, so it is switched back at the end of the
        // block; otherwise later tests would look in the wrong folder.
        Zentho::Sys::LocalConfig::isUnzipRes = true;
        VerMgr::Dispose();
        ResPos pos;
        EXPECT_EQ(VerMgr::Instance()->GetAssetUrl("ui", "prefab/a.vexa3d", pos), path(data, ui));
        // ... except a bundle that ships beside the archives (the unpack screen), until an archive lays one.
        auto lay = [](const std::string& file) {
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            WriteFile(file, {'x'});
        };
        // With a copy only in the package folder both lookups return that one. Once the data root
        // has its own copy, laid below, that copy wins again.
        lay(path(pkg, ui));
        EXPECT_EQ(VerMgr::Instance()->GetAssetUrl("ui", "prefab/a.vexa3d", pos), path(pkg, ui));
        EXPECT_EQ(VerMgr::Instance()->GetSyncAssetUrl("ui", "prefab/a.vexa3d", pos), path(pkg, ui));
        lay(path(data, ui));
        EXPECT_EQ(VerMgr::Instance()->GetAssetUrl("ui", "prefab/a.vexa3d", pos), path(data, ui));
        Zentho::Sys::LocalConfig::isUnzipRes = false;
    }
    // "lua" is not a sub this lookup knows, and it throws for one instead of returning an empty
    // entry.
    EXPECT_THROW(VerMgr::Instance()->GetVerData("lua", "x"), std::out_of_range);
}

TEST_F(VerMgrTest, RealPathByPositionAndPreparation) {
    auto m = VerMgr::Instance();
    ResPos pos = ResPos::ORIG;
    ClearLog();
    // Before preparation a lookup has no table to ask, so it gives an empty path, resets pos to
    // NULL_ and logs nothing. After preparation a missing entry does log, as the end of the test
    // shows.
    EXPECT_EQ(m->GetRealPath("lua/game/main.lua", pos), "");
    EXPECT_EQ(pos, ResPos::NULL_);
    EXPECT_TRUE(logLines_.empty());
    m->PrepareDb2();
    // python3: md5(b"lua/game/main.lua")
    const std::string id = "33ed906b001cd036395e6f1c291a0392";
    struct Case {
        ResPos stored;
        std::int32_t sub;
        // A sub number other than 0 is appended to the file name, so sub 7 asks for the id
        // followed by "7". The "3" folder is the first character of the id.
        std::string path;
    } cases[] = {{ResPos::ORIG, 0, "jar://3/" + id},
                 {ResPos::LOCAL, 0, root_.string() + "/3/" + id},
                 {ResPos::ORIG, 7, "jar://3/" + id + "7"},
                 {ResPos::LOCAL, 255, root_.string() + "/3/" + id + "255"},
                 {ResPos::REMOTE_DATA, 3, ""},
                 {ResPos::NULL_, 0, ""}};
    for (const auto& c : cases) {
        auto e = Entry("lua/game/main.lua", 1, c.stored);
        e->sub(c.sub);
        ASSERT_EQ(e->id, id);
        // Each case has the same id and replaces the one before, so the table holds a single entry
        // throughout.
        m->UpdateVerDb(e);
        EXPECT_EQ(m->GetRealPath("lua/game/main.lua", pos), c.path);
        EXPECT_EQ(pos, c.stored);
    }
    EXPECT_TRUE(Logged("assetbundle is not in local :lua/game/main.lua,pos:REMOTE_DATA"));
    EXPECT_EQ(m->GetRealPath("lua/none.lua", pos), "");
    EXPECT_EQ(pos, ResPos::NULL_);
    EXPECT_TRUE(Logged("assetbundle is not in ver data :lua/none.lua"));
}

// A video's id keeps 28 characters of the hash and adds ".mp4", which again makes 32 and fits the
// id field. Every lookup must use this form, whether or not another has run before it and filled
// the id cache.
TEST_F(VerMgrTest, AVideoUsesItsVideoIdWhicheverLookupRunsFirst) {
    // python3: md5(b"ui/video/intro.mp4")[:28] + ".mp4"
    const std::string video = std::string("8af5730d193aa95a502b3483e4fe705d").substr(0, 28) + ".mp4";
    for (bool syncFirst : {true, false}) {
        SCOPED_TRACE(syncFirst);
        // A new table for each pass, so that the sync lookup really comes first in one and
        // GetVerData in the other.
        auto m = Fresh();
        auto e = std::make_shared<VerData>(*Entry("x", 1, ResPos::LOCAL));
        e->id = video;
        m->UpdateVerDb(e);
        ResPos pos;
        if (syncFirst) {
            EXPECT_EQ(m->GetSyncAssetUrl("ui", "video/intro.mp4", pos), root_.string() + "/8/" + video);
        }
        EXPECT_EQ(m->GetVerData("ui", "video/intro.mp4")->ToString(), e->ToString());
        EXPECT_EQ(m->GetResPos("ui", "video/intro.mp4"), ResPos::LOCAL);
        EXPECT_EQ(m->GetAssetUrl("ui", "video/intro.mp4", pos), root_.string() + "/8/" + video);
        EXPECT_EQ(m->GetSyncAssetUrl("ui", "video/intro.mp4", pos), root_.string() + "/8/" + video);
    }
}

// Checks the three download lists against one table. LOCAL and ORIG rows appear in none of them,
// the silent list takes the MODEL_DOWN and UI_DOWM kinds, and the UI-first list is narrower still:
// it has r5, which is REMOTE_DATA, but not r6, which is REMOTE_RES.
TEST_F(VerMgrTest, DownloadListsFilterByPositionAndKind) {
    auto m = Fresh();
    struct Row {
        const char* name;
        ResPos pos;
        ResType tp;
        bool hot, silent, uiFirst;
    } rows[] = {
        {"r1", ResPos::REMOTE_RES, ResType::UI, true, false, false},
        {"r2", ResPos::REMOTE_DATA, ResType::LUA, true, false, false},
        {"r3", ResPos::REMOTE_DATA, ResType::DATA2, false, false, false},
        {"r4", ResPos::REMOTE_RES, ResType::MODEL_DOWN, false, true, false},
        {"r5", ResPos::REMOTE_DATA, ResType::UI_DOWM, false, true, true},
        {"r6", ResPos::REMOTE_RES, ResType::UI_DOWM, false, true, false},
        {"r7", ResPos::LOCAL, ResType::UI_DOWM, false, false, false},
        {"r8", ResPos::ORIG, ResType::LUA, false, false, false},
    };
    for (const auto& r : rows) m->UpdateVerDb(Entry(r.name, 1, r.pos, r.tp));
    auto ids = [](const std::vector<VerDataPtr>& list) {
        std::set<std::string> out;
        for (auto& e : list) out.insert(e->id);
        return out;
    };
    std::set<std::string> hot, silent, uiFirst;
    for (const auto& r : rows) {
        if (r.hot) hot.insert(Entry(r.name)->id);
        if (r.silent) silent.insert(Entry(r.name)->id);
        if (r.uiFirst) uiFirst.insert(Entry(r.name)->id);
    }
    // Compared as sets, so the order within a list is left open.
    EXPECT_EQ(ids(m->GetHotDownloadList()), hot);
    EXPECT_EQ(ids(m->GetSilentDownloadList()), silent);
    EXPECT_EQ(ids(m->GetUIFirstDownloadList()), uiFirst);
    EXPECT_TRUE(VerMgr::CheckIsInLocalByPos(ResPos::REMOTE_APP));
    // Entry gives r1, r7 and "absent" the same default position, yet the answers differ: the check
    // goes by what the table stores under the id and not by the entry passed in.
    EXPECT_FALSE(VerMgr::CheckVerDataIsInLocal(Entry("r1")));
    EXPECT_TRUE(VerMgr::CheckVerDataIsInLocal(Entry("r7")));
    EXPECT_FALSE(VerMgr::CheckVerDataIsInLocal(Entry("absent")));
    EXPECT_FALSE(VerMgr::CheckVerDataIsInLocal(nullptr));
}

// WriteVerDb changes the table at once but puts the save off. The file is still absent after 4000
// ms and complete after 5100 ms, with both entries written by the one save. Dispose must not wait
// for the timer: it saves what is pending and removes the timer.
TEST_F(VerMgrTest, DelayedSaveRunsOnTheTimerHeapOrAtDispose) {
    Engine::FakeClock clock(0);
    Engine::Clock::SetCurrent(&clock);
    Zentho::util::TimerManager2::Reset();
    Zentho::util::TimerManager2::Tick();  // starts the heap's stopwatch on the fake clock
    auto m = Fresh();
    m->WriteVerDb(Entry("a"));
    m->WriteVerDb(Entry("b"));
    EXPECT_NE(m->writeTimer(), -1);
    clock.AdvanceMs(4000);
    Zentho::util::TimerManager2::Tick();
    EXPECT_FALSE(std::filesystem::exists(root_ / "ver.ini"));
    clock.AdvanceMs(1100);
    Zentho::util::TimerManager2::Tick();
    EXPECT_EQ(Ini().size(), 142u);
    // A value of -1 means that no save is scheduled. It has to return to that after firing, or the
    // next write would not start a new timer.
    EXPECT_EQ(m->writeTimer(), -1);
    m->WriteVerDb(Entry("c"));
    VerMgr::Dispose();
    EXPECT_EQ(Ini().size(), 213u);
    EXPECT_EQ(Zentho::util::TimerManager2::Count(), 0);
    Zentho::util::TimerManager2::Reset();
    // The fake clock lives on this function's stack, so the global pointer to it must be cleared
    // before the function returns.
    Engine::Clock::SetCurrent(nullptr);
}

// A caller can keep its shared pointer beyond Dispose. Such a table must refuse writes, because a
// save from it could overwrite what its successor has stored, and no timer may later call into a
// table that is gone.
TEST_F(VerMgrTest, AHeldTableAfterDisposeNeitherSavesNorFiresOnFreedMemory) {
    Engine::FakeClock clock(0);
    Engine::Clock::SetCurrent(&clock);
    Zentho::util::TimerManager2::Reset();
    Zentho::util::TimerManager2::Tick();
    ThreeSaved();
    auto before = Ini();
    {
        auto held = VerMgr::Instance();
        VerMgr::Dispose();
        EXPECT_FALSE(held->WriteVerDb(Entry("d")));
        EXPECT_TRUE(Logged("refused: the version table is disposed"));
        // A pending save of a table dropped before it fires.
        auto fresh = VerMgr::Instance();
        fresh->PrepareDb2();
        EXPECT_TRUE(fresh->WriteVerDb(Entry("e")));
        VerMgr::Dispose();  // saves "e" now; the timer is removed
    }
    auto withE = Ini();
    EXPECT_EQ(withE.size(), 284u);
    // Sixty steps of 100 ms make 6000 ms, longer than the save delay, so a timer left behind would
    // have fired by now.
    for (int i = 0; i < 60; ++i) {
        clock.AdvanceMs(100);
        Zentho::util::TimerManager2::Tick();
    }
    EXPECT_EQ(Ini(), withE);
    // The first three records are the same byte for byte and only e was added; the refused d left
    // no trace.
    EXPECT_EQ(std::vector<std::uint8_t>(withE.begin(), withE.begin() + 213), before);
    Zentho::util::TimerManager2::Reset();
    Engine::Clock::SetCurrent(nullptr);
}

// An unprepared table has not read ver.ini, so accepting a change and saving it could put a nearly
// empty table over three good records. Both operations must return false and log, and a following
// save must leave the file as it was.
TEST_F(VerMgrTest, AnUnpreparedTableRefusesWritesAndSaves) {
    ThreeSaved();
    auto before = Ini();
    ASSERT_EQ(before.size(), 213u);
    VerMgr::Dispose();
    auto m = VerMgr::Instance();
    struct Case {
        const char* op;
        std::function<bool()> call;
    } cases[] = {
        {"UpdateVerDb", [&] { return m->UpdateVerDb(Entry("d")); }},
        {"DelVerById", [&] { return m->DelVerById(Entry("a")->id); }},
    };
    for (const auto& c : cases) {
        ClearLog();
        EXPECT_FALSE(c.call()) << c.op;
        EXPECT_TRUE(Logged(std::string(c.op) + " refused: the version table is not prepared")) << c.op;
        m->Save();
        EXPECT_EQ(Ini(), before) << c.op;
    }
    VerMgr::Dispose();
    auto again = VerMgr::Instance();
    again->PrepareDb2();
    EXPECT_EQ(again->GetVerDataCount(), 3);
}

// Lookups return a new object each time, so neither a changed position nor a set dirty flag
// reaches the table. The entries in the full list are copies too, which the last check proves
// after all of them were set to NULL_.
TEST_F(VerMgrTest, LookupsHandOutCopies) {
    auto m = ThreeSaved();
    const std::string id = Entry("a")->id;
    auto one = m->GetVerDataById(id);
    auto two = m->GetVerDataById(id);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    one->pos = ResPos::REMOTE_RES;
    one->dirty = true;
    EXPECT_EQ(m->GetVerDataById(id)->pos, ResPos::ORIG);
    EXPECT_FALSE(m->dirty());
    for (const auto& [key, e] : m->GetVerDataList()) e->pos = ResPos::NULL_;
    EXPECT_EQ(m->GetResPosByRealName(id), ResPos::ORIG);
}

// A record with an unusable field is skipped alone. Since records have a fixed size, the one after
// it is still found at its own offset, so c must load although b is lost.
TEST_F(VerMgrTest, RecordsWithAPositionOrKindOutOfRangeAreSkipped) {
    ThreeSaved();
    auto file = Ini();
    ASSERT_EQ(file.size(), 213u);
    struct Case {
        std::size_t offset;  // within record 1
        // Offset 68 is the position, 69 the kind and 67 the last byte of len, where 0x80 sets the
        // sign bit and makes len negative.
        std::uint8_t value;
    } cases[] = {{68, 0}, {68, 200}, {68, 7}, {69, 12}, {69, 200}, {67, 0x80}};
    for (const auto& c : cases) {
        // Puts offset and value into one number: 67128 in a failure message means offset 67, value
        // 128.
        SCOPED_TRACE(c.offset * 1000 + c.value);
        auto bad = file;
        bad[71 + c.offset] = c.value;
        WriteFile(root_ / "ver.ini", bad);
        ClearLog();
        auto m = Fresh();
        EXPECT_EQ(m->GetVerDataCount(), 2);
        EXPECT_EQ(m->GetVerDataById(Entry("b")->id), nullptr);
        EXPECT_TRUE(Logged("ver.ini record 1 skipped: position, kind or len out of range"));
        EXPECT_TRUE(m->GetVerDataById(Entry("c")->id));
    }
}

// The worker reads, copies and writes b while the main thread saves both directly and through the
// timer. The table must keep each call consistent by itself, as the test takes no lock.
TEST_F(VerMgrTest, AWorkerReadsAndWritesWhileTheMainThreadSavesAndTicks) {
    // Run under TSan too: a lookup's entry is the worker's own copy, never one a save is changing.
    Engine::FakeClock clock(0);
    Engine::Clock::SetCurrent(&clock);
    Zentho::util::TimerManager2::Reset();
    Zentho::util::TimerManager2::Tick();
    auto m = ThreeSaved();
    const std::string id = Entry("b")->id;
    std::thread worker([&] {
        for (int i = 1; i <= 300; ++i) {
            auto e = m->GetVerData("ui", "x");  // a miss goes through the id cache
            auto b = m->GetVerDataById(id);
            ASSERT_TRUE(b);
            auto copy = std::make_shared<VerData>(b->clone());
            // Rising values make a lost update visible: the last one, 300, has to be in the file
            // at the end.
            copy->len = i;
            m->WriteVerDb(copy);
            for (const auto& [key, entry] : m->GetVerDataList()) (void)entry->clone();
        }
    });
    for (int i = 0; i < 300; ++i) {
        clock.AdvanceMs(50);
        Zentho::util::TimerManager2::Tick();
        m->Save();
    }
    // Joining before the final save guarantees that the worker's last write is already in the
    // table.
    worker.join();
    m->Save();
    VerMgr::Dispose();
    auto again = Fresh();
    EXPECT_EQ(again->GetVerDataCount(), 3);
    EXPECT_EQ(again->GetVerDataById(id)->len, 300);
    Zentho::util::TimerManager2::Reset();
    Engine::Clock::SetCurrent(nullptr);
}

// This form puts two bytes in front of the same 71-byte records, so two entries take 2 + 142
// bytes. A missing file, or one whose first byte is not the expected 1, reads as an empty list and
// does not raise an error.
TEST_F(VerMgrTest, OlderFileFormsReadAndWrite) {
    const std::string file = (root_ / "verdb.bin").string();
    Zentho::Sys::VerDataDB db(file);
    EXPECT_TRUE(db.readAll().empty());
    db.Save({Entry("a"), Entry("b")});
    auto bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), 2u + 142u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    auto all = db.readAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->id, Entry("b")->id);
    // The idx is not taken from the entry but follows from the record's place in the file.
    EXPECT_EQ(all[1]->idx, 1);
    bytes[0] = 2;
    WriteFile(file, bytes);
    EXPECT_TRUE(db.readAll().empty());
}

// The oldest form is an SQLite database at the same path as ver.ini. ConvertOldDb reads its rows
// and writes them back as records, leaving the table prepared.
TEST_F(VerMgrTest, TheOldestSqliteTableConvertsToRecords) {
    {
        auto db = Zentho::Sys::DBManager::Instance().GetDB(VerMgr::VerIniPath(), false);
        EXPECT_EQ(db, Zentho::Sys::DBManager::Instance().GetDB(VerMgr::VerIniPath(), false));
        db->ExecuteNonQuery(
            "create table ver (id text, ck text, pos integer, tp text, len integer, sub text, x)");
        auto a = Entry("a");
        // Kind and sub are stored as text here, so the conversion must parse them: "3" becomes UI
        // and "2" becomes sub 2. Position 2 is LOCAL, and the seventh column is not used.
        std::vector<SQLiteWrapper::SqlParam> p{a->id,
                                               a->ck,
                                               std::int64_t{2},
                                               std::string("3"),
                                               std::int64_t{1},
                                               std::string("2"),
                                               std::string("ignored")};
        db->ExecuteNonQuery("insert into ver values (?, ?, ?, ?, ?, ?, ?)", p);
        db->ExecuteNonQuery("insert into ver (id) values ('')");
        // Closed before the conversion, which opens the database anew and puts a file of another
        // form in its place.
        db->CloseDatabase();
    }
    VerMgr::Instance()->ConvertOldDb();
    EXPECT_TRUE(VerMgr::Instance()->isInit());
    auto file = Ini();
    // One record only: the second row, which has no usable id, is left out.
    ASSERT_EQ(file.size(), 71u);
    auto m = Fresh();
    auto a = m->GetVerDataById(Entry("a")->id);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pos, ResPos::LOCAL);
    EXPECT_EQ(a->tp, ResType::UI);
    EXPECT_EQ(a->sub(), 2);
    VerMgr::Dispose();
    // Three bytes are not an SQLite database. The conversion has to log the error and return, so
    // the call is made without expecting an exception.
    WriteFile(root_ / "ver.ini", {1, 2, 3});
    VerMgr::Instance()->ConvertOldDb();
    EXPECT_TRUE(Logged("prepare old db error:"));
}

}  // namespace
