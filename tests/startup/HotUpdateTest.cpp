// The hot-update manager and its download workers against a loopback CDN.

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

class HotUpdateTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        cdn_ = base_ / "cdn";
        fs::create_directories(cdn_);
        peer_.ServeCdn(cdn_.string(), 1);
        ASSERT_NE(peer_.Listen(0), 0);
        LocalConfig::cdnUrl = "http://127.0.0.1:" + std::to_string(peer_.port()) + "/cdn";
        LocalConfig::cdnNum = 1;
        DownResThread::Settings::readTimeoutMs = 2000;
        results_ = &Record("RESUPDATE_RESULT");
    }
    void TearDown() override {
        ResUpdateMgr::DisposeClass();
        player_.Step(0.01);
        peer_.Stop();
        DownResThread::Settings::readTimeoutMs = 30000;
        StartupTest::TearDown();
    }
    // A file on the CDN; returns its list record.
    std::string CdnFile(const std::string& name, const std::string& bytes, Tp tp = Tp::LUA) {
        const std::string id = Id(name);
        Write(cdn_ / id.substr(0, 1) / id, bytes);
        return id + "," + Md5(bytes) + "," + std::to_string(bytes.size()) + "," +
               std::to_string(static_cast<int>(tp));
    }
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
        std::vector<ObjectArray> out;
        for (const auto& a : *results_)
            if (ArgAs<std::int32_t>(a, 0) == type) out.push_back(a);
        return out;
    }
    bool WaitAnswer(int type) {
        return StepUntil([&] { return !Answers(type).empty(); });
    }

    HttpPeer peer_{""};
    fs::path cdn_;
    std::vector<ObjectArray>* results_ = nullptr;
};

TEST_F(HotUpdateTest, AWorkersFileLife) {
    const std::string data2 = "inflated data";
    std::vector<std::string> recs = {CdnFile("ok", "lua bytes"), CdnFile("bad", "wrong soon"),
                                     CdnFile("d2", Deflate(data2), Tp::DATA2_UPDATE), CdnFile("gone", "x")};
    std::string noCk = Id("nock") + ",,3,2";
    fs::remove(cdn_ / Id("gone").substr(0, 1) / Id("gone"));
    peer_.SetFault(Id("bad").substr(0, 1) + "/" + Id("bad"), HttpPeer::Fault::WrongBytes);
    auto entries = Entries(recs, Pos::REMOTE_DATA);
    auto extra = Entries({noCk, CdnFile("res", "r")}, Pos::REMOTE_DATA);
    extra[1]->pos = Pos::REMOTE_RES;
    entries.insert(entries.end(), extra.begin(), extra.end());
    DownResThread w(entries, root_.string(), LocalConfig::dataBaseUrl());
    w.Down();
    EXPECT_TRUE(w.ready());
    EXPECT_FALSE(w.success());
    EXPECT_EQ(Read(root_ / Id("ok").substr(0, 1) / Id("ok")), "lua bytes");
    EXPECT_EQ(Read(root_ / Id("d2").substr(0, 1) / Id("d2")), data2);
    for (const char* n : {"ok", "bad", "d2", "gone"}) {
        const auto p = root_ / Id(n).substr(0, 1) / Id(n);
        EXPECT_FALSE(fs::exists(p.string() + ".tmp")) << n;
        EXPECT_FALSE(fs::exists(p.string() + ".tmp.dec")) << n;
    }
    EXPECT_FALSE(fs::exists(root_ / Id("bad").substr(0, 1) / Id("bad")));
    EXPECT_EQ(w.failed.size(), 4u);  // wrong bytes, 404, no checksum, REMOTE_RES
    EXPECT_EQ(peer_.CdnRequests(Id("bad").substr(0, 1) + "/" + Id("bad")), 3u);
    EXPECT_TRUE(Logged("checksum error cur:"));
    EXPECT_TRUE(Logged("invalid pos:" + Id("res")));
    EXPECT_TRUE(Logged("no valid checksum for " + Id("nock")));
    EXPECT_EQ(w.getLoaded()->id, Id("d2"));  // the most recent first
    EXPECT_EQ(w.getLoaded()->id, Id("ok"));
    EXPECT_EQ(w.getLoaded(), nullptr);
}

TEST_F(HotUpdateTest, PlantedLinksInTheStoreAreNeverFollowed) {
    // Two files whose store folders differ: a link at the first one's temporary name, and the second
    // one's whole folder a link to a folder outside the data root.
    const fs::path outside = base_ / "outside";
    fs::create_directories(outside / "linked");
    Write(outside / "victim", "untouched");
    std::string first = CdnFile("n0", "first bytes"), second;
    for (int i = 1; second.empty(); ++i)
        if (Id("n" + std::to_string(i))[0] != Id("n0")[0]) second = CdnFile("n" + std::to_string(i), "second");
    const std::string firstId = first.substr(0, first.find(',')), secondId = second.substr(0, second.find(','));
    const fs::path firstFinal = root_ / firstId.substr(0, 1) / firstId;
    fs::create_directories(firstFinal.parent_path());
    fs::create_symlink(outside / "victim", firstFinal.string() + ".tmp");
    fs::create_directory_symlink(outside / "linked", root_ / secondId.substr(0, 1));
    DownResThread w(Entries({first, second}, Pos::REMOTE_DATA), root_.string(), LocalConfig::dataBaseUrl());
    w.Down();
    EXPECT_FALSE(w.success());
    EXPECT_EQ(Read(firstFinal), "first bytes");
    EXPECT_FALSE(fs::is_symlink(firstFinal));
    EXPECT_EQ(Read(outside / "victim"), "untouched");
    EXPECT_TRUE(fs::is_empty(outside / "linked"));
    EXPECT_TRUE(Logged("is a link"));
}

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
        fs::remove_all(outside);
        fs::create_directories(outside);
        Write(outside / "victim", "untouched");
        fs::remove_all(c.file.string() + ".tmp");
        fs::create_directories(c.file.parent_path());
        fs::create_symlink(outside / "victim", c.file.string() + ".tmp");
        EXPECT_TRUE(c.write()) << "a link at the temporary name is removed, not followed";
        EXPECT_EQ(Read(outside / "victim"), "untouched");
        EXPECT_FALSE(fs::is_symlink(c.file));
    }
    // A linked folder under the data root fails the write with a line.
    fs::remove_all(root_ / "cdn");
    fs::create_directory_symlink(outside, root_ / "cdn");
    EXPECT_FALSE(Zentho::Sys::CdnMarker::Write(4));
    EXPECT_TRUE(Logged("is a link"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
}

TEST_F(HotUpdateTest, StopEndsAStalledTransfer) {
    auto entries = Entries({CdnFile("stall", std::string(100000, 's'))}, Pos::REMOTE_DATA);
    peer_.SetFault(Id("stall").substr(0, 1) + "/" + Id("stall"), HttpPeer::Fault::Stall);
    DownResThread w(entries, root_.string(), LocalConfig::dataBaseUrl());
    std::jthread t([&](std::stop_token st) { w.Down(st); });
    ASSERT_TRUE(StepUntil([&] { return w.curDownload() > 0; }));
    w.Stop();
    t.join();
    EXPECT_TRUE(w.ready());
    EXPECT_FALSE(w.success());
    EXPECT_FALSE(fs::exists(root_ / Id("stall").substr(0, 1) / Id("stall")));
}

class UpdateRunTest : public HotUpdateTest {
  protected:
    // Package: ver_data.dat/.info with `records`; CDN: the same for `cdnRecords` under version `cdnVer`.
    void Package(const std::vector<std::string>& records, const std::string& ver) {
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
    ResUpdateMgr* Mgr() {
        auto* m = ResUpdateMgr::Instance();
        m->OnInit();
        return m;
    }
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
    EXPECT_EQ(Read(root_ / d2id.substr(0, 1) / d2id), d2plain);
    EXPECT_EQ(VerMgr::Instance()->GetVerDataById(d2id)->pos, Pos::LOCAL);
    EXPECT_EQ(VerMgr::Instance()->GetVerDataById(Id("keep"))->pos, Pos::ORIG);
    EXPECT_EQ(Read(root_ / "config" / "VerUnzip.txt"), Read(package_ / "ver_data.info"));
    Step(2);
    ASSERT_TRUE(WaitAnswer(2));

    // Twelve changed files, one of them failing: dealt i mod 5, the rest still committed.
    std::vector<std::string> cdnRecs = {keep, d2id + "," + Md5("other") + ",5,8"};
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
        auto e = vm->GetVerDataById(Id("f" + std::to_string(i)));
        EXPECT_EQ(e->pos, i == 7 ? Pos::REMOTE_DATA : Pos::LOCAL) << i;
    }
    EXPECT_FALSE(fs::exists(VerMgr::TempVerPath()));  // the commit saved and dropped the journal

    // The next run fetches only what failed.
    peer_.SetFault(Id("f7").substr(0, 1) + "/" + Id("f7"), HttpPeer::Fault::None);
    const size_t before = peer_.CdnRequests();
    results_->clear();
    Step(7);
    ASSERT_TRUE(WaitAnswer(7));
    EXPECT_TRUE(ArgAs<bool>(Answers(7)[0], 1));
    EXPECT_EQ(peer_.CdnRequests() - before, 1u);
    Step(9);
    EXPECT_EQ(Read(root_ / "ver_data.info"), Md5(Read(cdn_ / "ver_data.dat")) + ",v-00000002-b");
}

TEST_F(UpdateRunTest, PackageDataFilesAreUnscrambledWithTheResourceKeyBeforeInflating) {
    // python: p = zlib.compress(b"DATA2 table, scrambled in the package");
    //         bytes(b ^ b"r3sK"[i % 4] for i, b in enumerate(p)).hex()
    const std::string hex =
        "0aaf003a7e4247195a7a3f813be622633c1d39877781215f40c067014061664160a0c058a16072aeeb3fc1";
    std::string scrambled;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        scrambled.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    const std::string id = Id("d2key");
    Write(package_ / id.substr(0, 1) / id, scrambled);
    Package({id + "," + Md5(scrambled) + ",37,8"}, "v-00000001-a");
    struct Case {
        std::string key;
        bool ok;
    } cases[] = {{"", false}, {"r3sK", true}};  // without the key the bytes do not inflate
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
    Zentho::Sys::AssetLoader2::resEncryptKey.clear();
}

TEST_F(UpdateRunTest, FailedRegistrationIsRedoneAndCheckFailuresAreCounted) {
    Package({Id("a") + "," + Md5("a") + ",1,8"}, "v-00000001-a");  // its DATA2 file is missing
    Mgr();
    Step(1);
    ASSERT_TRUE(WaitAnswer(3));
    EXPECT_FALSE(ArgAs<bool>(Answers(3)[0], 1));
    EXPECT_FALSE(fs::exists(root_ / "config" / "VerUnzip.txt"));
    EXPECT_EQ(VerMgr::Instance()->GetVerDataById(Id("a")), nullptr);  // never LOCAL without its file
    results_->clear();
    Step(1);
    ASSERT_TRUE(WaitAnswer(3));  // asked again, not answered "registered already"

    // A list whose MD5 does not match fails all attempts; the marker is not written.
    Cdn({Id("b") + "," + Md5("b") + ",1,2"}, "v-00000002-b");
    peer_.SetFault("ver_data.dat", HttpPeer::Fault::WrongBytes);
    Step(5);
    ASSERT_TRUE(WaitAnswer(5));
    auto a = Answers(5)[0];
    EXPECT_FALSE(ArgAs<bool>(a, 1));
    EXPECT_NE(ArgAs<std::string>(a, 2).find("MD5 error:"), std::string::npos);
    EXPECT_EQ(peer_.CdnRequests("ver_data.dat"), 3u);
    EXPECT_EQ(ResUpdateMgr::GetDownloadCDN(), -1);
}

TEST_F(UpdateRunTest, AListThatNeverArrivesTimesOut) {
    Cdn({Id("b") + "," + Md5("b") + ",1,2"}, "v-00000002-b");
    peer_.SetFault("ver_data.dat", HttpPeer::Fault::Stall);
    ResUpdateMgr::Settings::listTimeoutSeconds = 1;  // thirty frames of fake time
    Mgr();
    Step(5);
    ASSERT_TRUE(WaitAnswer(5));
    ResUpdateMgr::Settings::listTimeoutSeconds = 60;
    EXPECT_NE(ArgAs<std::string>(Answers(5)[0], 2).find("download Error:timeout"), std::string::npos);
}

TEST_F(UpdateRunTest, DealingIsByIndexModFiveOnCopies) {
    VerDataPtrs list;
    for (int i = 1; i <= 12; ++i) {
        auto e = std::make_shared<VerData>();
        e->id = Id("d" + std::to_string(i));
        e->len = i;
        list.push_back(e);
    }
    auto slices = ResUpdateMgr::Deal(list, 5);
    ASSERT_EQ(slices.size(), 5u);
    std::vector<std::size_t> sizes;
    for (const auto& s : slices) sizes.push_back(s.size());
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
    for (auto [kb, text] : {std::pair{9.0, "9kb"}, {1.0, "1kb"}, {3072.0, "3M"}}) {
        m->_HotUpdateSize = kb;
        EXPECT_EQ(m->HotUpdateSizeStr(), text);
    }
}

}  // namespace
}  // namespace startup_test
