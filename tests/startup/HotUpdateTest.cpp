// The hot-update manager and its download workers against a loopback CDN.

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <set>

#include "StartupTestSupport.h"
#include "app/devserver/DevServer.h"
#include "assets/AssetLoader2.h"
#include "assets/CdnMarker.h"
#include "engine/core/SceneObject.h"
#include "startup/DownResThread.h"
#include "startup/ResUpdateMgr.h"

namespace startup_test {
namespace {

using Zentho::devserver::HttpPeer;
using Zentho::Sys::DownResThread;
using Zentho::Sys::LocalConfig;
using Zentho::Sys::ResUpdateMgr;
using Zentho::Sys::VerData;
using Zentho::Sys::VerMgr;
using Pos = VerData::ResPos;
using Tp = VerData::ResType;

using VerDataPtrs = std::vector<Zentho::Sys::VerDataPtr>;

// Views the characters as bytes without copying. The span owns nothing, so the string has to
// outlive it. The calls below pass a temporary such as Bytes(Deflate(list)), which lives until the
// end of the full call expression and no longer.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Serves the folder cdn_ over loopback HTTP and records the answers the manager sends. Tests use
// it in two ways: they build a DownResThread by hand and call Down() on the test's own thread, or
// they send steps to ResUpdateMgr and pump frames until an answer turns up in results_.
class HotUpdateTest : public StartupTest {
  protected:
    // The base set-up has to come first, because cdn_ is placed under its base_ folder. The CDN
    // address is composed last, since it contains the port the peer got from Listen.
    void SetUp() override {
        StartupTest::SetUp();
        cdn_ = base_ / "cdn";
        fs::create_directories(cdn_);
        peer_.ServeCdn(cdn_.string(), 1);
        // Port 0 leaves the choice of a free port to the system, so parallel runs do not collide;
        // the real number is read back through port().
        ASSERT_NE(peer_.Listen(0), 0);
        LocalConfig::cdnUrl = "http://127.0.0.1:" + std::to_string(peer_.port()) + "/cdn";
        LocalConfig::cdnNum = 1;
        // The default: a short stall bound would race the cases that stop a stalled run themselves; the
        // case about the read time-out sets its own.
        DownResThread::Settings::readTimeoutMs = 30000;
        // Each recorded answer holds the step type at index 0, success at 1 and the message at 2.
        // Tests that repeat a step clear this vector first, or they would see the old answer.
        results_ = &Record("RESUPDATE_RESULT");
    }
    // The manager is disposed and one more frame is run while the peer still answers; only then is
    // the peer stopped. The read time-out is a static setting that outlives the fixture, so it is
    // put back here for the next test.
    void TearDown() override {
        ResUpdateMgr::DisposeClass();
        player_.Step(0.01);
        peer_.Stop();
        DownResThread::Settings::readTimeoutMs = 30000;
        StartupTest::TearDown();
    }
    // A file on the CDN; returns its list record.
    std::string CdnFile(const std::string& name, const std::string& bytes, Tp tp = Tp::LUA) {
        // Files lie in a folder named by the first character of their id, on the CDN and under the
        // data root alike: an id "ab12" would be found at "a/ab12". The paths built throughout the
        // tests repeat this rule.
        const std::string id = Id(name);
        Write(cdn_ / id.substr(0, 1) / id, bytes);
        // The record reads "id,md5,size,type". MD5 and size are those of the bytes as served, so
        // for a packed file they describe the deflated form and not what ends up on disk.
        return id + "," + Md5(bytes) + "," + std::to_string(bytes.size()) + "," +
               std::to_string(static_cast<int>(tp));
    }
    // Makes a fresh entry for each record. A record does not carry the position, so it is set
    // here; REMOTE_DATA is what makes a worker fetch the file from the data address.
    VerDataPtrs Entries(const std::vector<std::string>& records, Pos pos) {
        VerDataPtrs out;
        for (const auto& r : records) {
            auto e = std::make_shared<VerData>();
            e->FromStr(r);
            e->pos = pos;
            out.push_back(e);
        }
        return out;
    }
    // The answers of one type that arrived so far.
    std::vector<ObjectArray> Answers(int type) {
        // Returns copies, so an answer taken from the result stays usable after results_ grows or
        // is cleared.
        std::vector<ObjectArray> out;
        for (const auto& a : *results_)
            if (ArgAs<std::int32_t>(a, 0) == type) out.push_back(a);
        return out;
    }
    // Succeeds at once when an answer of this type is already recorded. A test that sends the same
    // step twice therefore has to clear results_ in between.
    bool WaitAnswer(int type) {
        return StepUntil([&] { return !Answers(type).empty(); });
    }

    HttpPeer peer_{""};
    fs::path cdn_;
    std::vector<ObjectArray>* results_ = nullptr;
};

// One worker gets six entries that each end differently. Two are installed and four fail, which
// shows that a failed file does not keep the others in the same run from being installed.
TEST_F(HotUpdateTest, AWorkersFileLife) {
    const std::string data2 = "inflated data";
    std::vector<std::string> recs = {CdnFile("ok", "lua bytes"), CdnFile("bad", "wrong soon"),
                                     CdnFile("d2", Deflate(data2), Tp::DATA2_UPDATE), CdnFile("gone", "x")};
    // Written by hand because CdnFile fills in a checksum; the empty second field is the point of
    // this entry.
    std::string noCk = Id("nock") + ",,3,2";
    // CdnFile has already returned a well-formed record for this file, so deleting it now leaves
    // an entry whose request is answered with 404.
    fs::remove(cdn_ / Id("gone").substr(0, 1) / Id("gone"));
    peer_.SetFault(Id("bad").substr(0, 1) + "/" + Id("bad"), HttpPeer::Fault::WrongBytes);
    auto entries = Entries(recs, Pos::REMOTE_DATA);
    auto extra = Entries({noCk, CdnFile("res", "r")}, Pos::REMOTE_DATA);
    // Only the second extra entry is moved to REMOTE_RES, a position this worker rejects with the
    // "invalid pos" line checked below.
    extra[1]->pos = Pos::REMOTE_RES;
    entries.insert(entries.end(), extra.begin(), extra.end());
    DownResThread w(entries, root_.string(), LocalConfig::dataBaseUrl());
    w.Down();
    EXPECT_TRUE(w.ready());
    EXPECT_FALSE(w.success());
    EXPECT_EQ(Read(root_ / Id("ok").substr(0, 1) / Id("ok")), "lua bytes");
    // The checksum was compared with the packed bytes, yet the stored file holds the inflated
    // ones.
    EXPECT_EQ(Read(root_ / Id("d2").substr(0, 1) / Id("d2")), data2);
    for (const char* n : {"ok", "bad", "d2", "gone"}) {
        const auto p = root_ / Id(n).substr(0, 1) / Id(n);
        EXPECT_FALSE(fs::exists(p.string() + ".tmp")) << n;
        EXPECT_FALSE(fs::exists(p.string() + ".tmp.dec")) << n;
    }
    EXPECT_FALSE(fs::exists(root_ / Id("bad").substr(0, 1) / Id("bad")));
    EXPECT_EQ(w.failed.size(), 4u);  // wrong bytes, 404, no checksum, REMOTE_RES
    // Wrong bytes count as a failed attempt, so the file is requested again until the three
    // attempts are used up.
    EXPECT_EQ(peer_.CdnRequests(Id("bad").substr(0, 1) + "/" + Id("bad")), 3u);
    EXPECT_TRUE(Logged("checksum error cur:"));
    EXPECT_TRUE(Logged("invalid pos:" + Id("res")));
    EXPECT_TRUE(Logged("no valid checksum for " + Id("nock")));
    std::set<std::string> loaded;  // files are handed over as their batch is put in place
    // Each call hands over one entry and the call after the last gives null. Collecting into a set
    // keeps the test independent of the order in which the two files were put in place.
    for (int i = 0; i < 2; ++i) loaded.insert(w.getLoaded()->id);
    EXPECT_EQ(loaded, (std::set<std::string>{Id("d2"), Id("ok")}));
    EXPECT_EQ(w.getLoaded(), nullptr);
}

TEST_F(HotUpdateTest, PlantedLinksInTheStoreAreNeverFollowed) {
    // Two files whose store folders differ: a link at the first one's temporary name, and the second
    // one's whole folder a link to a folder outside the data root.
    const fs::path outside = base_ / "outside";
    fs::create_directories(outside / "linked");
    Write(outside / "victim", "untouched");
    std::string first = CdnFile("n0", "first bytes"), second;
    // Looks for a name whose id starts with another character than that of "n0". With the same
    // first character both files would share a folder, and the folder link planted for the second
    // would catch the first as well. CdnFile fills `second`, which ends the loop.
    for (int i = 1; second.empty(); ++i)
        if (Id("n" + std::to_string(i))[0] != Id("n0")[0])
            second = CdnFile("n" + std::to_string(i), "second");
    const std::string firstId = first.substr(0, first.find(',')),
                      secondId = second.substr(0, second.find(','));
    const fs::path firstFinal = root_ / firstId.substr(0, 1) / firstId;
    fs::create_directories(firstFinal.parent_path());
    // If the worker opened this name for writing without care, the download would land in the
    // victim file. The first file must still install, so the link has to be removed and replaced
    // by a real file.
    fs::create_symlink(outside / "victim", firstFinal.string() + ".tmp");
    fs::create_directory_symlink(outside / "linked", root_ / secondId.substr(0, 1));
    DownResThread w(Entries({first, second}, Pos::REMOTE_DATA), root_.string(), LocalConfig::dataBaseUrl());
    w.Down();
    // The run as a whole fails because the second file has no folder it may be written to, while
    // the first file is still installed.
    EXPECT_FALSE(w.success());
    EXPECT_EQ(Read(firstFinal), "first bytes");
    EXPECT_FALSE(fs::is_symlink(firstFinal));
    EXPECT_EQ(Read(outside / "victim"), "untouched");
    EXPECT_TRUE(fs::is_empty(outside / "linked"));
    EXPECT_TRUE(Logged("is a link"));
}

// Repeats the planted-link check for the small text files, which are written by CdnMarker::Write
// and ResUpdateMgr::WriteAtomic and not by a download worker. Each case holds the write to run and
// the final name it must produce.
TEST_F(HotUpdateTest, MarkersAndUpdateTextsFollowNoLink) {
    struct Case {
        const char* what;
        std::function<bool()> write;
        fs::path file;
    };
    const std::vector<Case> cases = {
        {"cdn marker", [] { return Zentho::Sys::CdnMarker::Write(3); }, root_ / "cdn" / "cdn.txt"},
        {"version info",
         [this] { return ResUpdateMgr::WriteAtomic((root_ / "ver_data.info").string(), std::string("m,v")); },
         root_ / "ver_data.info"},
        {"version list",
         [this] { return ResUpdateMgr::WriteAtomic((root_ / "ver_data.dat").string(), std::string("list")); },
         root_ / "ver_data.dat"},
    };
    const fs::path outside = base_ / "outside";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The outside folder is rebuilt for each case, so an altered victim can only come from the
        // write under test.
        fs::remove_all(outside);
        fs::create_directories(outside);
        Write(outside / "victim", "untouched");
        fs::remove_all(c.file.string() + ".tmp");
        fs::create_directories(c.file.parent_path());
        fs::create_symlink(outside / "victim", c.file.string() + ".tmp");
        EXPECT_TRUE(c.write()) << "a link at the temporary name is removed, not followed";
        EXPECT_EQ(Read(outside / "victim"), "untouched");
        // Had the link itself been renamed into place, the final name would now be a link; it has
        // to be a file of its own.
        EXPECT_FALSE(fs::is_symlink(c.file));
    }
    // A linked folder under the data root fails the write with a line.
    fs::remove_all(root_ / "cdn");
    fs::create_directory_symlink(outside, root_ / "cdn");
    EXPECT_FALSE(Zentho::Sys::CdnMarker::Write(4));
    EXPECT_TRUE(Logged("is a link"));
    // The folder still holds just the victim from the last case. A second entry would mean the
    // marker had been written through the linked folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
}

// The stall bound is 30 seconds here, so the transfer ends because of Stop and not because of the
// time-out.
TEST_F(HotUpdateTest, StopEndsAStalledTransfer) {
    auto entries = Entries({CdnFile("stall", std::string(100000, 's'))}, Pos::REMOTE_DATA);
    peer_.SetFault(Id("stall").substr(0, 1) + "/" + Id("stall"), HttpPeer::Fault::Stall);
    DownResThread w(entries, root_.string(), LocalConfig::dataBaseUrl());
    // Declared after the worker it refers to. If the assertion below leaves the test early, the
    // thread's destructor requests a stop and joins before the worker is destroyed.
    std::jthread t([&](std::stop_token st) { w.Down(st); });
    // Waits until some bytes have been counted, so that Stop meets a transfer under way and not a
    // worker that has yet to begin.
    ASSERT_TRUE(StepUntil([&] { return w.curDownload() > 0; }));
    w.Stop();
    t.join();
    EXPECT_TRUE(w.ready());
    EXPECT_FALSE(w.success());
    EXPECT_FALSE(fs::exists(root_ / Id("stall").substr(0, 1) / Id("stall")));
}

// Each installed file is in the journal as soon as the worker is done with it, before any collection; a
// file already whole under its final name is recorded without a request.
TEST_F(HotUpdateTest, AWorkerJournalsEachFileAndSkipsFilesWholeInPlace) {
    const std::string packed = Deflate("inflated");
    // Each row gives what the CDN serves, what already lies under the final name, and how many
    // requests that should cost. Only "whole" costs none: "wrongmd5" has the right size of 11
    // bytes but other content, and "short" has 4 bytes where 10 are expected.
    struct Case {
        const char* name;
        std::string cdnBytes;
        std::string inPlace;  // under the final name before the run; "-" for none
        Tp tp;
        size_t requests;
    } cases[] = {
        {"fresh", "fresh bytes", "-", Tp::LUA, 1},
        {"whole", "whole bytes", "whole bytes", Tp::LUA, 0},
        {"wrongmd5", "right bytes", "wrong bytes", Tp::LUA, 1},  // same size, other MD5
        {"short", "long bytes", "long", Tp::LUA, 1},
        {"inflated", packed, "inflated", Tp::DATA2_UPDATE, 1},  // its ck is the download's
    };
    std::vector<std::string> recs;
    for (const auto& c : cases) {
        recs.push_back(CdnFile(c.name, c.cdnBytes, c.tp));
        if (std::string(c.inPlace) != "-") Write(root_ / Id(c.name).substr(0, 1) / Id(c.name), c.inPlace);
    }
    DownResThread w(Entries(recs, Pos::REMOTE_DATA), root_.string(), LocalConfig::dataBaseUrl());
    w.Down();
    ASSERT_TRUE(w.success());
    // Dropping the instance discards the state held in memory, so the entries checked below can
    // only have come from what the worker wrote to disk.
    VerMgr::Dispose();
    auto vm = VerMgr::Instance();
    vm->PrepareDb2();  // the journal alone
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = Id(c.name);
        EXPECT_EQ(peer_.CdnRequests(id.substr(0, 1) + "/" + id), c.requests);
        auto e = vm->GetVerDataById(id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->pos, Pos::LOCAL);
        EXPECT_EQ(Read(root_ / id.substr(0, 1) / id), c.tp == Tp::DATA2_UPDATE ? "inflated" : c.cdnBytes);
    }
}

// An inflated resource stops at the file inflate cap (64 MiB): a bomb from the CDN is refused, not written
// out whole, and nothing of it is installed.
TEST_F(HotUpdateTest, AnInflatedResourceStopsAtItsCap) {
    // The output would be 67108865 bytes, one more than the cap of 67108864. Zeros pack very well,
    // so the download itself stays small and it is the inflating that gets refused.
    const std::string bomb = Deflate(std::string((std::size_t{64} << 20) + 1, '\0'));
    const std::string rec = CdnFile("bomb", bomb, Tp::DATA2_UPDATE);
    DownResThread w(Entries({rec}, Pos::REMOTE_DATA), root_.string(), LocalConfig::dataBaseUrl());
    w.Down();
    EXPECT_FALSE(w.success());
    EXPECT_TRUE(Logged("output over 67108864 bytes"));
    const std::string id = Id("bomb");
    EXPECT_FALSE(fs::exists(root_ / id.substr(0, 1) / id));
    // The download and its inflated form have separate temporary names, and both have to be gone
    // after the refusal.
    for (const char* left : {".tmp", ".tmp.dec"})
        EXPECT_FALSE(fs::exists(root_ / id.substr(0, 1) / (id + left))) << left;
}

// A link planted under a final name is no file whole in place, even when what it points at has the right
// bytes: the file is fetched and installed as a file of its own, and what the link pointed at stays as it
// was.
TEST_F(HotUpdateTest, ALinkAtTheFinalNameIsNotWholeInPlace) {
    const fs::path outside = base_ / "outside";
    fs::create_directories(outside);
    // The victim has exactly the bytes the record asks for, so a check that followed the link
    // would find size and MD5 correct and skip the download.
    Write(outside / "victim", "linked bytes");
    const std::string rec = CdnFile("linked", "linked bytes");
    const std::string id = Id("linked");
    const fs::path finalName = root_ / id.substr(0, 1) / id;
    fs::create_directories(finalName.parent_path());
    fs::create_symlink(outside / "victim", finalName);
    DownResThread w(Entries({rec}, Pos::REMOTE_DATA), root_.string(), LocalConfig::dataBaseUrl());
    w.Down();
    ASSERT_TRUE(w.success());
    // One request shows that the link was not accepted as a finished file.
    EXPECT_EQ(peer_.CdnRequests(id.substr(0, 1) + "/" + id), 1u);
    EXPECT_FALSE(fs::is_symlink(finalName));
    EXPECT_EQ(Read(finalName), "linked bytes");
    EXPECT_EQ(Read(outside / "victim"), "linked bytes");
}

// A server that holds the connection silent meets the read time-out; it is not a closed transfer.
TEST_F(HotUpdateTest, AStalledFileFailsAtTheReadTimeOut) {
    // A short body: the first bytes barely count in the transfer rate the time-out watches.
    auto entries = Entries({CdnFile("stall", "ssss")}, Pos::REMOTE_DATA);
    peer_.SetFault(Id("stall").substr(0, 1) + "/" + Id("stall"), HttpPeer::Fault::Stall);
    // Lowered from the fixture's 30 seconds so that the time-out comes soon; TearDown puts the
    // value back.
    DownResThread::Settings::readTimeoutMs = 3000;
    // With one attempt the test waits for a single time-out and not for three in a row.
    DownResThread::Settings::attempts = 1;
    DownResThread w(entries, root_.string(), LocalConfig::dataBaseUrl());
    w.Down();
    DownResThread::Settings::attempts = 3;
    EXPECT_FALSE(w.success());
    EXPECT_TRUE(Logged("Operation too slow"));
    EXPECT_FALSE(Logged("transfer closed"));
}

// A final name that cannot be replaced (a folder stands there) makes the worker install under the next sub
// number, up to its bound; the entry it hands over and journals carries that sub. Both roads: a file
// staged in place and an inflated one moved there.
TEST_F(HotUpdateTest, ABusyTargetIsInstalledUnderTheNextSubNumber) {
    // With `busy` names blocked, the file should go in under sub number `busy`: two folders block
    // subs 0 and 1, so it lands at sub 2. In the "bound" rows only two names are allowed and both
    // are blocked, so the install fails.
    struct Case {
        const char* name;
        int busy;  // folders at sub 0 .. busy-1
        int maxRenames;
        bool ok;
        bool inflated = false;
    } cases[] = {{"one", 1, 8, true},
                 {"two", 2, 8, true},
                 {"bound", 2, 2, false},
                 {"inflated one", 1, 8, true, true},
                 {"inflated two", 2, 8, true, true},
                 {"inflated bound", 2, 2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = std::string("bytes of ") + c.name;
        auto entries =
            Entries({c.inflated ? CdnFile(c.name, Deflate(bytes), Tp::DATA2_UPDATE) : CdnFile(c.name, bytes)},
                    Pos::REMOTE_DATA);
        for (int sub = 0; sub < c.busy; ++sub) {
            // Works on a clone, so that asking for the stored name at another sub number leaves
            // the entry given to the worker unchanged.
            VerData named = entries[0]->clone();
            named.sub(sub);
            // The extra "inside" level makes the blocking folder non-empty, so neither renaming a
            // file onto it nor a plain remove can clear the name.
            fs::create_directories(root_ / named.StoredName() / "inside");
        }
        DownResThread::Settings::maxRenames = c.maxRenames;
        DownResThread::Settings::attempts = 1;
        DownResThread w(entries, root_.string(), LocalConfig::dataBaseUrl());
        w.Down();
        DownResThread::Settings::maxRenames = 8;
        DownResThread::Settings::attempts = 3;
        ASSERT_EQ(w.success(), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(Logged("cannot install " + Id(c.name) + " after 2 names"));
            continue;
        }
        auto got = w.getLoaded();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->sub(), c.busy);
        EXPECT_EQ(Read(root_ / got->StoredName()), bytes);
        // A new instance reads the entry back from disk, which shows that the journal carries the
        // sub number too. Without it, a later start would look for the file under the blocked
        // name.
        VerMgr::Dispose();
        auto vm = VerMgr::Instance();
        vm->PrepareDb2();
        ASSERT_NE(vm->GetVerDataById(Id(c.name)), nullptr);
        EXPECT_EQ(vm->GetVerDataById(Id(c.name))->sub(), c.busy);
        VerMgr::Dispose();
    }
}

// Drives the whole update through events. Package writes what ships with the program and Cdn what
// the server offers; Step sends a request and WaitAnswer pumps frames until its reply. Step 1
// registers the package and is answered as type 3. Step 5 checks the CDN list, 6 gives the
// download size and 7 downloads, with progress as type 8; these and step 2 answer under their own
// number.
class UpdateRunTest : public HotUpdateTest {
  protected:
    // Package: ver_data.dat/.info with `records`; CDN: the same for `cdnRecords` under version `cdnVer`.
    void Package(const std::vector<std::string>& records, const std::string& ver) {
        // Records are joined by "|" with none at the end, so two records a and b give "a|b". The
        // info file holds the MD5 of the deflated list, not of its text, followed by the version.
        std::string list;
        for (const auto& r : records) list += (list.empty() ? "" : "|") + r;
        const std::string dat = Deflate(list);
        Write(package_ / "ver_data.dat", dat);
        Write(package_ / "ver_data.info", Md5(dat) + "," + ver);
    }
    void Cdn(const std::vector<std::string>& records, const std::string& ver) {
        std::string list;
        for (const auto& r : records) list += (list.empty() ? "" : "|") + r;
        const std::string dat = Deflate(list);
        Write(cdn_ / "ver_data.dat", dat);
        Write(cdn_ / "ver_data.info", Md5(dat) + " , " + ver + "\n");  // trimmed like the local one
    }
    // Runs OnInit on every call, also when the instance already exists, so a loop can call this
    // again to begin its next case.
    ResUpdateMgr* Mgr() {
        auto* m = ResUpdateMgr::Instance();
        m->OnInit();
        return m;
    }
    // Only sends the request. For steps answered in later frames, follow it with WaitAnswer before
    // looking at results.
    void Step(int step) { CSEventTool::Send("REQUIRE_RESUPDATE", ObjectArray{step}); }
};

TEST_F(UpdateRunTest, RegistrationMarkingDownloadAndCommit) {
    const std::string d2plain = "table";
    const std::string d2id = Id("d2");
    Write(package_ / d2id.substr(0, 1) / d2id, Deflate(d2plain));
    const std::string keep = Id("keep") + "," + Md5("k") + ",1,2";
    const std::string dropped = Id("dropped") + "," + Md5("x") + ",1,2";
    Package({keep, dropped, d2id + "," + Md5(Deflate(d2plain)) + ",5,8"}, "v-00000001-a");
    Mgr();
    Step(1);
    ASSERT_TRUE(WaitAnswer(3));
    EXPECT_TRUE(ArgAs<bool>(Answers(3)[0], 1));
    // Registration unpacks the DATA2 file into the data root and marks it LOCAL. Ordinary package
    // entries such as "keep" are not copied and stay ORIG.
    EXPECT_EQ(Read(root_ / d2id.substr(0, 1) / d2id), d2plain);
    EXPECT_EQ(VerMgr::Instance()->GetVerDataById(d2id)->pos, Pos::LOCAL);
    EXPECT_EQ(VerMgr::Instance()->GetVerDataById(Id("keep"))->pos, Pos::ORIG);
    // This copy of the package's info text is left only by a registration that succeeded; after a
    // failed one it is absent and step 1 does the work again.
    EXPECT_EQ(Read(root_ / "config" / "VerUnzip.txt"), Read(package_ / "ver_data.info"));
    Step(2);
    ASSERT_TRUE(WaitAnswer(2));

    // Twelve changed files, one of them failing: dealt i mod 5, the rest still committed.
    std::vector<std::string> cdnRecs = {keep, d2id + "," + Md5("other") + ",5,8"};
    // Sizes run from 3000 to 3011 bytes, so every file has its own length and content.
    for (int i = 0; i < 12; ++i)
        cdnRecs.push_back(CdnFile("f" + std::to_string(i), std::string(3000 + i, 'a' + i)));
    cdnRecs.push_back(Zentho::Sys::ResUpdateMgr::dbhash + "," + Md5("db") + ",2,1");
    peer_.SetFault(Id("f7").substr(0, 1) + "/" + Id("f7"), HttpPeer::Fault::Cut);
    Cdn(cdnRecs, "v-00000002-b");
    Step(5);
    ASSERT_TRUE(WaitAnswer(5));
    auto hot = Answers(5)[0];
    ASSERT_TRUE(ArgAs<bool>(hot, 1)) << ArgAs<std::string>(hot, 2);
    EXPECT_TRUE(ArgAs<bool>(hot, 3));
    auto vm = VerMgr::Instance();
    EXPECT_EQ(vm->GetVerDataById(Id("dropped")), nullptr);         // removed after a clean walk
    EXPECT_EQ(vm->GetVerDataById(Id("keep"))->pos, Pos::ORIG);     // same MD5: not marked
    EXPECT_EQ(vm->GetVerDataById(d2id)->pos, Pos::LOCAL);          // DATA2 never marked
    EXPECT_EQ(vm->GetVerDataById(ResUpdateMgr::dbhash), nullptr);  // never marked
    EXPECT_EQ(vm->GetVerDataById(Id("f0"))->pos, Pos::REMOTE_DATA);
    EXPECT_EQ(ResUpdateMgr::GetDownloadCDN(), 1);
    Step(6);
    ASSERT_TRUE(WaitAnswer(6));
    std::int64_t total = 0;
    // Twelve times 3000 plus 0 to 11 makes 36066 bytes, about 35.2 KiB, which the text below shows
    // as "35kb".
    for (int i = 0; i < 12; ++i) total += 3000 + i;
    EXPECT_EQ(ArgAs<std::int64_t>(Answers(6)[0], 3), total);
    EXPECT_EQ(ResUpdateMgr::Instance()->HotUpdateSizeStr(), "35kb");
    Step(7);
    ASSERT_TRUE(WaitAnswer(7));
    auto done = Answers(7)[0];
    EXPECT_FALSE(ArgAs<bool>(done, 1));
    EXPECT_EQ(ArgAs<std::string>(done, 2), "资源下载失败,请检查网络");
    for (const auto& p : Answers(8)) EXPECT_LE(ArgAs<float>(p, 3), 1.f);
    for (int i = 0; i < 12; ++i) {
        // The file whose transfer was cut keeps its remote position; that is how the next run
        // knows to fetch it again.
        auto e = vm->GetVerDataById(Id("f" + std::to_string(i)));
        EXPECT_EQ(e->pos, i == 7 ? Pos::REMOTE_DATA : Pos::LOCAL) << i;
    }
    EXPECT_FALSE(fs::exists(VerMgr::TempVerPath()));  // the commit saved and dropped the journal

    // The next run fetches only what failed.
    peer_.SetFault(Id("f7").substr(0, 1) + "/" + Id("f7"), HttpPeer::Fault::None);
    // The peer's counter runs on through the whole test, so the requests of the second run are
    // taken as a difference.
    const size_t before = peer_.CdnRequests();
    // Without this the wait for type 7 would be met by the answer of the first run.
    results_->clear();
    Step(7);
    ASSERT_TRUE(WaitAnswer(7));
    EXPECT_TRUE(ArgAs<bool>(Answers(7)[0], 1));
    EXPECT_EQ(peer_.CdnRequests() - before, 1u);
    Step(9);
    // The file is read with no frame in between, so step 9 has to write it while the event is
    // being sent. The CDN text had blanks around the comma and a line end; the stored one has
    // neither.
    EXPECT_EQ(Read(root_ / "ver_data.info"), Md5(Read(cdn_ / "ver_data.dat")) + ",v-00000002-b");
}

TEST_F(UpdateRunTest, PackageDataFilesAreUnscrambledWithTheResourceKeyBeforeInflating) {
    // python: p = zlib.compress(b"DATA2 table, scrambled in the package");
    //         bytes(b ^ b"r3sK"[i % 4] for i, b in enumerate(p)).hex()
    const std::string hex =
        "0aaf003a7e4247195a7a3f813be622633c1d39877781215f40c067014061664160a0c058a16072aeeb3fc1";
    std::string scrambled;
    // Every two hex digits make one byte, hence the step of two.
    for (std::size_t i = 0; i < hex.size(); i += 2)
        scrambled.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    const std::string id = Id("d2key");
    Write(package_ / id.substr(0, 1) / id, scrambled);
    // The MD5 is that of the scrambled bytes as they lie in the package, not of the unscrambled or
    // inflated data.
    Package({id + "," + Md5(scrambled) + ",37,8"}, "v-00000001-a");
    struct Case {
        std::string key;
        bool ok;
    } cases[] = {{"", false}, {"r3sK", true}};  // without the key the bytes do not inflate
    // The order matters: the failing case runs first and leaves nothing registered, so the second
    // case does the registration anew with the key set.
    for (const auto& c : cases) {
        Zentho::Sys::AssetLoader2::resEncryptKey = c.key;
        results_->clear();
        Mgr();
        Step(1);
        ASSERT_TRUE(WaitAnswer(3)) << c.key;
        EXPECT_EQ(ArgAs<bool>(Answers(3)[0], 1), c.ok) << c.key;
        if (c.ok) {
            EXPECT_EQ(Read(root_ / id.substr(0, 1) / id), "DATA2 table, scrambled in the package");
        }
    }
    // The key is static and would otherwise carry over into later tests, whose package files are
    // not scrambled.
    Zentho::Sys::AssetLoader2::resEncryptKey.clear();
}

TEST_F(UpdateRunTest, AFailedRegistrationSaysWhy) {
    struct Case {
        const char* what;
        bool fullDisk;  // files cannot grow past 1 KiB
        std::string reason;
    } cases[] = {
        {"a DATA2 file missing from the package", false, "failed to readfile:"},
        {"a full disk", true, "save ver error:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops both the instance and its saved table, so that each case registers from nothing
        // and not on top of the case before.
        VerMgr::Dispose();
        fs::remove(root_ / "ver.ini");
        results_->clear();
        std::vector<std::string> recs;
        // Enough records to push the saved table past the 1 KiB limit: their MD5s alone come to 64
        // times 32, or 2048, hex digits.
        for (int i = 0; i < 64; ++i) recs.push_back(Id("r" + std::to_string(i)) + "," + Md5("r") + ",1,2");
        // The file named here is not written to the package. It is left out of the full-disk case,
        // where it would cause a failure of its own before the save is reached.
        if (!c.fullDisk) recs.push_back(Id("a") + "," + Md5("a") + ",1,8");
        Package(recs, "v-00000001-a");
        Mgr();
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process when a file would grow past the limit. Once it is
        // ignored, the write fails with an error the code can report. It has to be set before the
        // limit is lowered.
        auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered. The hard one keeps its value, so the process can raise
        // the limit again without special rights.
        if (c.fullDisk) small.rlim_cur = 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        Step(1);
        // The outcome is kept and asserted only after the limit and the signal handler are
        // restored; an assertion here would leave the small limit in force for all later tests.
        const bool answered = WaitAnswer(3);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        ASSERT_TRUE(answered);
        auto a = Answers(3)[0];
        EXPECT_FALSE(ArgAs<bool>(a, 1));
        EXPECT_NE(ArgAs<std::string>(a, 2).find(c.reason), std::string::npos) << ArgAs<std::string>(a, 2);
    }
}

TEST_F(UpdateRunTest, FailedRegistrationIsRedoneAndCheckFailuresAreCounted) {
    Package({Id("a") + "," + Md5("a") + ",1,8"}, "v-00000001-a");  // its DATA2 file is missing
    Mgr();
    Step(1);
    ASSERT_TRUE(WaitAnswer(3));
    EXPECT_FALSE(ArgAs<bool>(Answers(3)[0], 1));
    EXPECT_FALSE(fs::exists(root_ / "config" / "VerUnzip.txt"));
    EXPECT_EQ(VerMgr::Instance()->GetVerDataById(Id("a")), nullptr);  // never LOCAL without its file
    // Clears the first failure so that the wait below is for a new answer.
    results_->clear();
    Step(1);
    ASSERT_TRUE(WaitAnswer(3));  // asked again, not answered "registered already"

    // A list whose MD5 does not match fails all attempts; the marker is not written.
    Cdn({Id("b") + "," + Md5("b") + ",1,2"}, "v-00000002-b");
    peer_.SetFault("ver_data.dat", HttpPeer::Fault::WrongBytes);
    Step(5);
    ASSERT_TRUE(WaitAnswer(5));
    // The info file is served correctly and only the list is altered, so the failure comes from
    // comparing the two. All three attempts are spent on the list, and the marker still reads -1,
    // meaning no update is pending.
    auto a = Answers(5)[0];
    EXPECT_FALSE(ArgAs<bool>(a, 1));
    EXPECT_NE(ArgAs<std::string>(a, 2).find("MD5 error:"), std::string::npos);
    EXPECT_EQ(peer_.CdnRequests("ver_data.dat"), 3u);
    EXPECT_EQ(ResUpdateMgr::GetDownloadCDN(), -1);
}

TEST_F(UpdateRunTest, AMarkerThatCannotBeWrittenFailsTheCheckBeforeAnyMark) {
    Cdn({CdnFile("b", "b")}, "v-00000002-b");
    // A plain file at this path keeps the folder from being created, so the marker cannot be
    // written.
    Write(root_ / "cdn", "a file where the marker's folder belongs");
    Mgr();
    Step(5);
    ASSERT_TRUE(WaitAnswer(5));
    auto a = Answers(5)[0];
    EXPECT_FALSE(ArgAs<bool>(a, 1));
    EXPECT_NE(ArgAs<std::string>(a, 2).find("save file error:" + ResUpdateMgr::GetSaveCdnPath()),
              std::string::npos);
    // The marker has to be saved before entries are marked. Otherwise the table would name remote
    // files with no record of which CDN they belong to.
    EXPECT_EQ(VerMgr::Instance()->GetVerDataById(Id("b")), nullptr);  // nothing marked remote
}

TEST_F(UpdateRunTest, AStoppedRunCommitsWhatItFetched) {
    std::vector<std::string> recs;
    // Six files over five workers means that one worker gets two. Different sizes keep the
    // contents, and so the MD5s, apart.
    for (int i = 0; i < 6; ++i) recs.push_back(CdnFile("s" + std::to_string(i), std::string(2000 + i, 'q')));
    peer_.SetFault(Id("s0").substr(0, 1) + "/" + Id("s0"), HttpPeer::Fault::Stall);  // the first worker waits
    Cdn(recs, "v-00000002-b");
    auto* m = Mgr();
    Step(5);
    ASSERT_TRUE(WaitAnswer(5));
    ASSERT_TRUE(ArgAs<bool>(Answers(5)[0], 1));
    Step(7);
    auto installed = [&](int i) {
        const std::string id = Id("s" + std::to_string(i));
        return fs::exists(root_ / id.substr(0, 1) / id);
    };
    // The stalled file's worker may have one more file behind it; the other four finish.
    ASSERT_TRUE(StepUntil([&] {
        int n = 0;
        for (int i = 1; i < 6; ++i) n += installed(i);
        // Also waits until the stalled file has been requested, so that the run is stopped with a
        // transfer still open.
        return n >= 4 && peer_.CdnRequests(Id("s0").substr(0, 1) + "/" + Id("s0")) > 0;
    }));
    // Disposing in the middle of the run still yields the type 7 answer, reporting failure, and
    // what was fetched by then is saved.
    m->Dispose();
    ASSERT_TRUE(WaitAnswer(7));
    EXPECT_FALSE(ArgAs<bool>(Answers(7)[0], 1));
    EXPECT_FALSE(fs::exists(VerMgr::TempVerPath()));  // committed to "ver.ini"
    VerMgr::Dispose();
    auto vm = VerMgr::Instance();
    vm->PrepareDb2();
    for (int i = 0; i < 6; ++i) {
        auto e = vm->GetVerDataById(Id("s" + std::to_string(i)));
        ASSERT_NE(e, nullptr) << i;
        // The file that shares a worker with the stalled one may or may not have arrived. The
        // table must agree with the disk in either case: LOCAL if the file is there, REMOTE_DATA
        // if not.
        EXPECT_EQ(e->pos, i > 0 && installed(i) ? Pos::LOCAL : Pos::REMOTE_DATA) << i;
    }
}

// Removal of the entries a fetched list no longer names: by kind, and only after a clean walk.
TEST_F(UpdateRunTest, DroppedEntriesAreRemovedByKindAfterACleanWalkOnly) {
    // The table covers both questions at once: which kinds may be removed, and whether a list
    // still names the entry. DATA, APP and DATA_UPDATE entries stay even when no list names them.
    struct Entry {
        const char* name;
        Tp tp;
        bool listed;  // named by its list (model kinds: the resource list; others: the data list)
        bool removedIfClean;
    } entries[] = {
        {"lua", Tp::LUA, false, true},
        {"ui", Tp::UI, false, true},
        {"init", Tp::MODEL_INIT, false, true},
        {"down", Tp::MODEL_DOWN, false, true},
        {"plain", Tp::DATA, false, false},
        {"app", Tp::APP, false, false},
        {"dataupd", Tp::DATA_UPDATE, false, false},
        {"kept", Tp::LUA, true, false},
        {"keptmodel", Tp::MODEL_INIT, true, false},
    };
    struct Walk {
        const char* name;
        bool malformed;  // the data list carries one record with a bad id
    } walks[] = {{"clean", false}, {"malformed", true}};
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.name);
        VerMgr::Dispose();
        fs::remove(root_ / "ver.ini");
        auto vm = VerMgr::Instance();
        vm->PrepareDb2();
        std::string dataList, resList;
        for (const auto& e : entries) {
            const std::string rec =
                Id(e.name) + "," + Md5(e.name) + ",1," + std::to_string(static_cast<int>(e.tp));
            auto v = std::make_shared<VerData>();
            v->FromStr(rec);
            v->pos = Pos::LOCAL;
            vm->UpdateVerDb(v);
            // Model kinds are looked up in the resource list and all others in the data list, so a
            // listed entry has to go into the matching one.
            const bool model = e.tp == Tp::MODEL_INIT || e.tp == Tp::MODEL_DOWN;
            if (e.listed) (model ? resList : dataList) += rec + "|";
        }
        if (walk.malformed) dataList += "not-an-id," + Md5("x") + ",1,2|";
        // Closes the list after the trailing "|" of the entries before it, and keeps the list from
        // being empty. The same holds for the resource list below.
        dataList += Id("other") + "," + Md5("other") + ",1,2";
        resList += Id("othermodel") + "," + Md5("othermodel") + ",1,4";
        auto* m = Mgr();
        const bool resClean = m->UpdateChangeFile(Bytes(Deflate(resList)), Pos::REMOTE_RES);
        const bool dataClean = m->UpdateChangeFile(Bytes(Deflate(dataList)), Pos::REMOTE_DATA);
        EXPECT_TRUE(resClean);
        EXPECT_EQ(dataClean, !walk.malformed);
        // CheckDelVer depends on this flag. It must cover both walks, because a damaged record in
        // either list could be the one that names an entry about to be removed.
        m->lastWalkClean = resClean && dataClean;
        m->CheckDelVer();
        for (const auto& e : entries) {
            SCOPED_TRACE(e.name);
            // For example, "lua" goes after the clean walk but stays after the malformed one,
            // where the bad record blocks removal for every kind.
            const bool removed = !walk.malformed && e.removedIfClean;
            EXPECT_EQ(vm->GetVerDataById(Id(e.name)) == nullptr, removed);
        }
        EXPECT_EQ(Logged("the CDN list had malformed records; no entries removed"), walk.malformed);
    }
}

TEST_F(UpdateRunTest, AListOfManyBadRecordsLogsAFewOfEachPassThenTheirCount) {
    // Each row makes records that are bad in a different way, numbered so that no two are alike
    // and repeats cannot be what keeps the log short.
    struct Case {
        const char* what;
        std::function<std::string(int)> record;
    } cases[] = {
        {"too few fields", [](int i) { return "x" + std::to_string(i); }},
        {"bad id", [](int i) { return "not-an-id-" + std::to_string(i) + "," + Md5("x") + ",1,2"; }},
        {"negative length", [](int i) { return Id("n" + std::to_string(i)) + "," + Md5("x") + ",-5,2"; }},
        {"short ck", [](int i) { return Id("c" + std::to_string(i)) + ",abc,1,2"; }},
    };
    VerMgr::Instance()->PrepareDb2();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string list;
        for (int i = 0; i < 2000; ++i) list += c.record(i) + "|";
        list += Id("good") + "," + Md5("good") + ",1,2";
        {
            // The lock covers only the clearing and is released before the walk, which writes log
            // lines of its own.
            std::lock_guard lock(logMutex_);
            logLines_.clear();
        }
        Mgr()->UpdateChangeFile(Bytes(Deflate(list)), Pos::REMOTE_DATA);
        std::lock_guard lock(logMutex_);
        // Two thousand bad records may leave eight lines at most: a few samples and a line with
        // the full count.
        EXPECT_LE(logLines_.size(), 8u);
        bool counted = false;
        for (const auto& l : logLines_) counted = counted || l.find("(2000 in all)") != std::string::npos;
        EXPECT_TRUE(counted);
    }
    // The one good record stands last, so the walk has to go past all the bad ones and still take
    // it.
    EXPECT_NE(VerMgr::Instance()->GetVerDataById(Id("good")), nullptr);
}

TEST_F(UpdateRunTest, TheCheckFailsWithItsTextWhenTheMarksCannotBeSaved) {
    std::vector<std::string> recs;
    // Sixty-four entries make the table larger than the 2 KiB allowed below, while the marker file
    // easily fits.
    for (int i = 0; i < 64; ++i) recs.push_back(CdnFile("m" + std::to_string(i), "x"));
    Cdn(recs, "v-00000002-b");
    Mgr();
    // Files past 2 KiB cannot grow: the table's save fails, the small marker does not.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 2048;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Step(5);
    // Kept for later, so that the limit and the handler are back in place before the assertion can
    // end the test.
    const bool answered = WaitAnswer(5);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_TRUE(answered);
    auto a = Answers(5)[0];
    EXPECT_FALSE(ArgAs<bool>(a, 1));
    EXPECT_NE(ArgAs<std::string>(a, 2).find("save file error:"), std::string::npos)
        << ArgAs<std::string>(a, 2);
}

TEST_F(UpdateRunTest, AListThatNeverArrivesTimesOut) {
    Cdn({Id("b") + "," + Md5("b") + ",1,2"}, "v-00000002-b");
    // Only the list stalls; the info file arrives normally, so the time-out reported is that of
    // the list download.
    peer_.SetFault("ver_data.dat", HttpPeer::Fault::Stall);
    ResUpdateMgr::Settings::listTimeoutSeconds = 1;  // thirty frames of fake time
    Mgr();
    Step(5);
    ASSERT_TRUE(WaitAnswer(5));
    // Static, so it is set back to 60 before the check on the text.
    ResUpdateMgr::Settings::listTimeoutSeconds = 60;
    EXPECT_NE(ArgAs<std::string>(Answers(5)[0], 2).find("download Error:timeout"), std::string::npos);
}

TEST_F(UpdateRunTest, DealingIsByIndexModFiveOnCopies) {
    VerDataPtrs list;
    for (int i = 1; i <= 12; ++i) {
        auto e = std::make_shared<VerData>();
        e->id = Id("d" + std::to_string(i));
        // The length doubles as a label: the entry at index i has length i + 1, which lets the
        // checks below tell where each one went.
        e->len = i;
        list.push_back(e);
    }
    auto slices = ResUpdateMgr::Deal(list, 5);
    ASSERT_EQ(slices.size(), 5u);
    std::vector<std::size_t> sizes;
    for (const auto& s : slices) sizes.push_back(s.size());
    // Twelve entries over five slices leave two over, so the first two slices get three and the
    // rest two. Slice 0 holds indexes 0, 5 and 10, that is lengths 1, 6 and 11; slice 1 ends with
    // index 11, length 12.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 2, 2, 2}));
    EXPECT_EQ(slices[0][0]->len, 1);
    EXPECT_EQ(slices[0][1]->len, 6);
    EXPECT_EQ(slices[0][2]->len, 11);
    EXPECT_EQ(slices[1][2]->len, 12);
    slices[0][0]->sub(3);
    EXPECT_EQ(list[0]->sub(), 0);  // a worker's change stays on its copy
}

TEST_F(UpdateRunTest, SizeText) {
    auto* m = ResUpdateMgr::Instance();
    // The size is held in KiB. Small values are shown as "kb", and 3072 is divided by 1024 to give
    // "3M".
    for (auto [kb, text] : {std::pair{9.0, "9kb"}, {1.0, "1kb"}, {3072.0, "3M"}}) {
        m->_HotUpdateSize = kb;
        EXPECT_EQ(m->HotUpdateSizeStr(), text);
    }
}

}  // namespace
}  // namespace startup_test
