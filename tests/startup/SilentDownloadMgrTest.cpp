// Background downloader: level order and the two gates, retries on the fake clock, the request table,
// entries without an address, the digest check, the screen check and the throttle windows. Files come from
// a loopback server; the worker's pauses go through a sleeper that moves the fake clock.

#include "startup/SilentDownloadMgr.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "assets/VerMgr.h"
#include "engine/loop/Clock.h"
#include "engine/platform/Log.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LogWriter.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "runtime/CSEventType.h"
#include "runtime/TimerManager2.h"

namespace {

namespace fs = std::filesystem;
using Zentho::Sys::DownloadThrottle;
using Zentho::Sys::LocalConfig;
using Zentho::Sys::RemoteAssetMgr;
using Zentho::Sys::SilentDownloadLevel;
using Zentho::Sys::SilentDownloadMgr;
using Zentho::Sys::VerData;
using Zentho::Sys::VerDataPtr;
using Zentho::Sys::VerMgr;
using Zentho::util::CommonUtil;
using Zentho::util::FileUtilNew;
using ResPos = VerData::ResPos;
using ResType = VerData::ResType;

// One completion event as a listener got it. ok stays true when the event carries only the bundle
// name, which is how success is told.
struct Answer {
    std::string event;
    std::string bundle;
    bool ok = true;
    bool operator==(const Answer&) const = default;
};
// GoogleTest finds this by argument lookup and uses it in failure messages, such as
// DOWNLOAD_COMPLETE[l1] or DOWNLOAD_COMPLETE[missing, false].
void PrintTo(const Answer& a, std::ostream* os) {
    *os << a.event << "[" << a.bundle << (a.ok ? "]" : ", false]");
}

// Entries are keyed by the MD5 of the path, so this must build the same text that a table lookup
// with "ui" and the bundle stands for.
std::string IdOf(const std::string& bundle) {
    return CommonUtil::Md5Sum("ui/" + bundle);
}

// Three kinds of thread meet here: the test acts as the main thread, the downloader has its
// worker, and the server has its own. The mutex named lock guards files, hits, pauses and
// disposeDbFor. The worker must be stopped before anything it uses is taken away.
class SilentDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        // Process id and test name keep parallel test processes apart; whatever a crashed run left
        // under the same name is removed first.
        root = fs::temp_directory_path() / ("silentdl-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        FileUtilNew::ResetForTests();
        FileUtilNew::SetDataRootOverride(root.string());
        // From here on time passes only where the sleeper or a test moves this clock, so timed
        // work such as the table's delayed save cannot run by itself.
        Engine::Clock::SetCurrent(&clock);
        Zentho::util::TimerManager2::Reset();
        VerMgr::Dispose();
        VerMgr::Instance()->PrepareDb2();

        // The second group is the file's id; the first is the one-character folder it is stored
        // under. Recording comes before the lookup, so a request that ends in 404 counts as a hit
        // too.
        server.Get(R"(/cdn0/data/(.)/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[2];
            std::lock_guard g(lock);
            hits.push_back(id);
            // The main thread's restart drops the table while this file is on its way.
            if (id == disposeDbFor) {
                // Cleared first, so the table is dropped for one request only and a repeat is
                // served normally.
                disposeDbFor.clear();
                VerMgr::Dispose();
            }
            auto it = files.find(id);
            if (it == files.end()) {
                res.status = 404;
                return;
            }
            res.status = it->second.status;
            if (it->second.endless) {  // a body that never ends, until the client hangs up
                res.set_chunked_content_provider("application/octet-stream",
                                                 [](size_t, httplib::DataSink& sink) {
                                                     static const std::string chunk(65536, 'x');
                                                     // write answers false once the client has hung up,
                                                     // and passing that on ends the body and frees the
                                                     // server thread.
                                                     return sink.write(chunk.data(), chunk.size());
                                                 });
                return;
            }
            res.set_content(it->second.body, "application/octet-stream");
        });
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serverThread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        // The route has /cdn0 while the base ends in /cdn: the digit is added by the code that
        // builds the address.
        LocalConfig::testCdnUrl = "http://127.0.0.1:" + std::to_string(port) + "/cdn";
        LocalConfig::testDataUrl = "data";

        // These hooks are static and outlive the fixture, so the old values are kept for TearDown.
        // ARequestEndsTheIdlePause also calls the saved sleeper.
        oldSleeper = SilentDownloadMgr::sleeper;
        oldDepends = SilentDownloadMgr::dependsOf;
        // Stands in for the worker's pauses: it notes the length, moves the fake clock by it and
        // returns at once. From pause number blockAtPause on it blocks instead, which freezes the
        // worker at a known point.
        SilentDownloadMgr::sleeper = [this](std::int64_t ms, std::stop_token stop) {
            std::unique_lock g(lock);
            pauses.push_back(ms);
            clock.AdvanceMs(ms);
            // The predicate is never true, so only the stop token ends the wait. The wait lets go
            // of the mutex, so the test can still read the lists while the worker stands here.
            if (blockAtPause > 0 && static_cast<int>(pauses.size()) >= blockAtPause)
                cv.wait(g, stop, [] { return false; });
            else
                std::this_thread::yield();
        };
        SilentDownloadMgr::dependsOf =
            [this](const std::string& b) -> std::optional<std::vector<std::string>> {
            auto it = deps.find(b);
            // No entry answers nullopt, meaning the bundle is unknown, which is not the same as a
            // known bundle with an empty list.
            if (it == deps.end()) return std::nullopt;
            return it->second;
        };
        for (auto ev : {CSEventType::DOWNLOAD_COMPLETE, CSEventType::DOWNLOAD_UI_COMPLETE}) {
            const std::string name(ev);
            listenerIds.emplace_back(name, CSEventTool::Add(ev, [this, name](const ObjectArray& a) {
                                         Answer x{name, std::any_cast<std::string>(a.at(0))};
                                         // Success comes as the bundle alone; a failure comes as
                                         // bundle, false and a reason. Anything longer than one
                                         // value must therefore have exactly three.
                                         if (a.size() > 1) x.ok = std::any_cast<bool>(a.at(1));
                                         if (a.size() > 1) {
                                             EXPECT_EQ(a.size(), 3u);
                                         }
                                         answers.push_back(x);
                                     }));
        }
    }
    // The downloader goes first because its worker still uses the sleeper, the server and the
    // clock. Only then are the hooks restored, the server stopped and the clock taken out.
    void TearDown() override {
        SilentDownloadMgr::DisposeClass();
        RemoteAssetMgr::DisposeClass();
        SilentDownloadMgr::sleeper = oldSleeper;
        SilentDownloadMgr::dependsOf = oldDepends;
        for (auto& [n, id] : listenerIds) CSEventTool::Remove(n, id);
        // Runs events that are still queued after the listeners are gone, so they reach neither
        // this fixture nor a later test.
        CSEventTool::OnUpdate();
        Zentho::util::TimerManager2::Reset();
        VerMgr::Dispose();
        server.stop();
        serverThread.join();
        Engine::Clock::SetCurrent(nullptr);
        LocalConfig::testCdnUrl.clear();
        LocalConfig::testDataUrl.clear();
        FileUtilNew::ResetForTests();
        fs::remove_all(root);
    }

    // A "ui" entry for `bundle`; with a body it is served and `ck` is the body's MD5.
    VerDataPtr Add(const std::string& bundle, ResPos pos, ResType tp = ResType::UI_DOWM,
                   std::optional<std::string> body = "body of ", int status = 200) {
        auto e = std::make_shared<VerData>();
        e->id = IdOf(bundle);
        // The default gives "body of l1" for bundle l1, 10 bytes long. With nullopt the record
        // gets the MD5 of an empty text and length 0, nothing is served, and a fetch would end in
        // 404.
        std::string content = body ? *body + bundle : "";
        e->ck = CommonUtil::Md5Sum(content);
        e->len = static_cast<int>(content.size());
        e->pos = pos;
        e->tp = tp;
        // The entry goes into the table before the server knows the file, so entries have to be
        // added before a worker can ask for them.
        VerMgr::Instance()->UpdateVerDb(e);
        if (body) {
            std::lock_guard g(lock);
            files[e->id] = {status, content};
        }
        return e;
    }
    ResPos PosOf(const std::string& bundle) { return VerMgr::Instance()->GetResPos("ui", bundle); }
    std::vector<std::string> Hits() {
        std::lock_guard g(lock);
        return hits;
    }
    std::vector<std::int64_t> Pauses() {
        std::lock_guard g(lock);
        return pauses;
    }
    // Runs main-thread frames until `done` holds; the cap only guards against a hang.
    template <class Pred>
    bool PumpUntil(Pred done) {
        // Measured in real time: the fake clock jumps with every pause of the worker and could not
        // serve as a time limit.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            Zentho::util::TimerManager2::Tick();
            CSEventTool::OnUpdate();
            // Tested after the frame, so at least one frame always runs. Events raised on the
            // worker reach the listeners only through these frames.
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void Pump() {
        Zentho::util::TimerManager2::Tick();
        CSEventTool::OnUpdate();
    }
    std::vector<std::string> Ids(std::initializer_list<std::string> bundles) {
        std::vector<std::string> out;
        for (const auto& b : bundles) out.push_back(IdOf(b));
        return out;
    }

    fs::path root;
    Engine::FakeClock clock;
    httplib::Server server;
    int port = 0;
    std::thread serverThread;
    std::mutex lock;
    std::condition_variable_any cv;
    // What the server gives for one id. An endless file ignores body and sends filler with no
    // length.
    struct File {
        int status = 200;
        std::string body;
        bool endless = false;
    };
    std::map<std::string, File> files;
    std::vector<std::string> hits;
    std::vector<std::int64_t> pauses;
    // 0 means never block. It is atomic because the test sets it while the worker may be in the
    // sleeper.
    std::atomic<int> blockAtPause{0};
    std::string disposeDbFor;  // under `lock`
    std::map<std::string, std::vector<std::string>> deps;
    std::vector<std::pair<std::string, double>> listenerIds;
    std::vector<Answer> answers;
    SilentDownloadMgr::Sleeper oldSleeper;
    SilentDownloadMgr::DependsOf oldDepends;
};

TEST_F(SilentDownloadTest, LevelsInOrderGatesHoldFirstAndBulkThenRetiresOnMainThread) {
    // This type puts the entry into the bulk queue, which has a gate of its own. Its presence also
    // keeps the worker alive after the requests are done.
    Add("bulk", ResPos::REMOTE_DATA, ResType::MODEL_DOWN);
    for (const char* n : {"l1", "l2", "l3", "l4"}) Add(n, ResPos::REMOTE_DATA);
    auto& mgr = SilentDownloadMgr::Instance();
    mgr.Init();
    // Queued in reverse; served lowest level first.
    mgr.AddMainResDownload("l4", SilentDownloadLevel::FIRST);
    mgr.AddMainResDownload("l3", SilentDownloadLevel::RES);
    mgr.AddMainResDownload("l2", SilentDownloadLevel::UI);
    mgr.AddMainResDownload("l1", SilentDownloadLevel::TOP);
    CSEventTool::Send(CSEventType::CHECK_SILENT_DOWNLOAD);
    EXPECT_FALSE(mgr.HasWorker());  // started on the next frame
    // Two pauses are waited for: after the second one the worker has gone through its queues again
    // and still left l4 alone, so l4 is held by the gate and not just late.
    ASSERT_TRUE(PumpUntil([&] { return answers.size() == 3 && Pauses().size() >= 2; }));
    EXPECT_EQ(Hits(), Ids({"l1", "l2", "l3"}));
    EXPECT_EQ(answers,
              (std::vector<Answer>{
                  {"DOWNLOAD_COMPLETE", "l1"}, {"DOWNLOAD_COMPLETE", "l2"}, {"DOWNLOAD_COMPLETE", "l3"}}));
    EXPECT_EQ(Pauses().front(), 2000);  // idle: nothing may be served
    EXPECT_EQ(PosOf("l4"), ResPos::REMOTE_DATA);

    CSEventTool::Send(CSEventType::SET_CAN_DOWNLOAD_FIRST, {true});
    ASSERT_TRUE(PumpUntil([&] { return answers.size() == 4; }));
    // The count is taken after l4 arrived, and two more idle pauses prove that the worker had the
    // chance to take the bulk entry and did not.
    const auto idle = Pauses().size();
    ASSERT_TRUE(PumpUntil([&] { return Pauses().size() >= idle + 2; }));
    EXPECT_EQ(Hits().size(), 4u);  // the bulk queue waits for its own gate
    EXPECT_EQ(PosOf("bulk"), ResPos::REMOTE_DATA);

    CSEventTool::Send(CSEventType::SET_CAN_DOWNLOAD_ALL, {});
    // The bulk queue also holds l1..l4, already local: skipped without a fetch. Then the worker retires and
    // the instance is dropped by a main-thread frame.
    ASSERT_TRUE(PumpUntil([&] { return !SilentDownloadMgr::HasInstance(); }));
    EXPECT_EQ(Hits(), Ids({"l1", "l2", "l3", "l4", "bulk"}));
    for (const char* n : {"l1", "l2", "l3", "l4", "bulk"}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(PosOf(n), ResPos::LOCAL);
        auto e = VerMgr::Instance()->GetVerData("ui", n);
        // Reads the file under its stored name; the finished download must also have left no
        // temporary behind.
        std::ifstream in(root / e->StoredName(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("body of ") + n);
        EXPECT_FALSE(fs::exists(root / (e->StoredName() + ".tmp")));
    }
}

// Each case runs with a fresh table and a fresh downloader. A 404 or a bad address fails for good,
// while a server error keeps the request for later.
TEST_F(SilentDownloadTest, NotFoundOnceOtherFailuresThreeTimesTwoSecondsApart) {
    struct Case {
        const char* name;
        int status;
        bool badBody;
        ResPos pos;
        std::size_t hits;
        // The pauses of the retries alone. Three attempts are each followed by one of 2000 ms,
        // also the last.
        std::vector<std::int64_t> pauses;
        bool failed;  // on the error list, answered [bundle, false, reason]
        bool endless = false;
        const char* line = nullptr;  // the failure's line, with its status
    } cases[] = {
        {"404", 404, false, ResPos::REMOTE_DATA, 1, {}, true, false, "HTTP 404,url:"},
        {"500", 500, false, ResPos::REMOTE_DATA, 3, {2000, 2000, 2000}, false, false, "HTTP 500,url:"},
        {"md5", 200, true, ResPos::REMOTE_DATA, 3, {2000, 2000, 2000}, true},
        // Past the record's length the transfer stops and fails as a wrong digest does.
        {"endless", 200, false, ResPos::REMOTE_DATA, 3, {2000, 2000, 2000}, true, true},
        // No address: never fetched, never LOCAL.
        {"noaddr", 200, false, ResPos::REMOTE_RES, 0, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SilentDownloadMgr::DisposeClass();
        {
            std::lock_guard g(lock);
            hits.clear();
            pauses.clear();
            files.clear();
        }
        answers.clear();
        VerMgr::Dispose();
        VerMgr::Instance()->PrepareDb2();
        Add("keep", ResPos::REMOTE_DATA, ResType::MODEL_DOWN, std::nullopt);  // keeps the worker running
        auto e = Add(c.name, c.pos, ResType::UI, "body of ", c.status);
        if (c.badBody) {
            std::lock_guard g(lock);
            // Replaced after Add took the MD5 of the real body, so the record and the served bytes
            // disagree.
            files[e->id].body = "tampered";
        }
        if (c.endless) {
            std::lock_guard g(lock);
            files[e->id].endless = true;
        }
        // The pause after the retries blocks until the stop: a re-queued name would be tried again and again,
        // a failed one leaves the worker idle.
        auto expected = c.pauses;
        // A failed name leaves the worker with nothing to do, which adds one idle pause. So 404
        // blocks at pause 1, 500 at pause 3 and md5 at pause 4.
        if (c.failed) expected.push_back(2000);
        blockAtPause = static_cast<int>(expected.size());
        const auto start = clock.NowMs();
        // Made anew for each case, so a line logged by an earlier one cannot satisfy the checks.
        Engine::LogCapture console;
        auto& mgr = SilentDownloadMgr::Instance();
        mgr.AddMainResDownload(c.name, SilentDownloadLevel::TOP);
        mgr.Start();
        if (c.failed) {
            ASSERT_TRUE(PumpUntil([&] { return !answers.empty(); }));
            EXPECT_EQ(answers, (std::vector<Answer>{{"DOWNLOAD_COMPLETE", c.name, false}}));
            EXPECT_EQ(mgr.ErrorList(), std::vector<std::string>{c.name});
            EXPECT_FALSE(mgr.PendingRequest(c.name));
        } else {
        }
        ASSERT_TRUE(PumpUntil([&] { return Pauses().size() == expected.size(); }));
        // The worker is frozen in its last expected pause; it is stopped before the counts are
        // compared.
        mgr.DisposeThread();
        EXPECT_EQ(Hits().size(), c.hits);
        EXPECT_EQ(Pauses(), expected);
        if (!c.failed) {
            // 3 pauses of 2000 ms on the fake clock. Failed names are left out because their idle
            // pause is added on top.
            EXPECT_EQ(clock.NowMs() - start, 6000);
        }
        EXPECT_EQ(PosOf(c.name), c.pos);
        EXPECT_FALSE(fs::exists(root / e->StoredName()));
        if (c.line) {
            // Log lines may still be with the writer, so they are pushed out before the console is
            // searched.
            if (auto* w = Zentho::util::LoggerHelper::logWriter()) w->Flush();
            EXPECT_TRUE(console.Contains(c.line));
            if (!c.failed) {
                EXPECT_TRUE(console.Contains("; tried again later"));
            }
        }
        blockAtPause = 0;
        Pump();
    }
}

TEST_F(SilentDownloadTest, RequestTableAnswersEachRequestOnce) {
    // No bulk entries: Start starts no worker, requests are only recorded.
    Add("local", ResPos::LOCAL);
    // ORIG counts as present just like LOCAL: dlocal never appears among the files waited for.
    Add("dlocal", ResPos::ORIG);
    Add("remote", ResPos::REMOTE_DATA, ResType::UI);
    Add("dremote", ResPos::REMOTE_DATA, ResType::UI);
    // nodep has no table entry. It is dropped from the dependencies instead of holding the bundle
    // back.
    deps["local"] = {"dlocal", "nodep"};
    deps["remote"] = {"dlocal", "dremote", "nodep"};
    auto& mgr = SilentDownloadMgr::Instance();
    mgr.Init();
    mgr.Start();
    Pump();
    EXPECT_FALSE(mgr.HasWorker());

    CSEventTool::Send(CSEventType::ADD_TO_SILENTDOWNLOAD, {std::string("local")});
    // The level may come as text or as a number: "3" is taken as 3, and the repeat's 1.9 is cut to
    // 1. Requests without a level are accepted as well.
    CSEventTool::Send(CSEventType::ADD_TO_SILENTDOWNLOAD, {std::string("remote"), std::string("3")});
    CSEventTool::Send(CSEventType::ADD_TO_SILENTDOWNLOAD, {std::string("remote"), 1.9});
    CSEventTool::Send(CSEventType::ADD_TO_SILENTDOWNLOAD, {std::string("missing")});
    CSEventTool::Send(CSEventType::ADD_TO_SILENTDOWNLOAD, {std::string("missing")});
    CSEventTool::Send(CSEventType::ADD_TO_SILENTDOWNLOAD, {std::string("")});
    Pump();
    // The local bundle is answered without a worker, the unknown one fails once per request, and
    // the empty name gets no answer. The request for remote stays open, so it is not in the list.
    EXPECT_EQ(answers, (std::vector<Answer>{{"DOWNLOAD_COMPLETE", "local"},
                                            {"DOWNLOAD_COMPLETE", "missing", false},
                                            {"DOWNLOAD_COMPLETE", "missing", false}}));
    auto req = mgr.PendingRequest("remote");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->level, 1);  // lowered by the repeat; the names stay where they were queued
    EXPECT_EQ(*req->depends, std::vector<std::string>{"dremote"});
    // The dependency is queued ahead of the bundle that needs it, and the repeated request has not
    // added either name a second time.
    EXPECT_EQ(mgr.QueueOf(3), (std::vector<std::string>{"dremote", "remote"}));
    EXPECT_TRUE(mgr.QueueOf(1).empty());
    EXPECT_EQ(mgr.ErrorList(), std::vector<std::string>{"missing"});

    // A dependency on the error list is not waited for.
    deps["other"] = {"missing", "dremote"};
    Add("other", ResPos::REMOTE_DATA, ResType::UI);
    mgr.AddMainResDownload("other", SilentDownloadLevel::RES);
    EXPECT_EQ(*mgr.PendingRequest("other")->depends, std::vector<std::string>{"dremote"});
}

TEST_F(SilentDownloadTest, DependencyFailureStillCompletesBundle) {
    Add("keep", ResPos::REMOTE_DATA, ResType::MODEL_DOWN, std::nullopt);
    Add("screen", ResPos::REMOTE_DATA, ResType::UI);
    Add("gone", ResPos::REMOTE_DATA, ResType::UI, std::nullopt);  // 404
    // The dependency has an entry but no served file, so it ends in a 404 while its bundle can be
    // fetched.
    deps["screen"] = {"gone"};
    auto& mgr = SilentDownloadMgr::Instance();
    mgr.AddMainResDownload("screen", SilentDownloadLevel::UI);
    mgr.Start();
    ASSERT_TRUE(PumpUntil([&] { return !answers.empty(); }));
    // One answer, for the bundle that was asked for, and it is a success. The dependency was never
    // requested by name, so its failure shows only on the error list.
    EXPECT_EQ(answers, (std::vector<Answer>{{"DOWNLOAD_COMPLETE", "screen"}}));
    EXPECT_EQ(mgr.ErrorList(), std::vector<std::string>{"gone"});
}

TEST_F(SilentDownloadTest, AFileTheTableRefusesCountsAsNotInstalled) {
    Add("keep", ResPos::REMOTE_DATA, ResType::MODEL_DOWN, std::nullopt);
    auto screen = Add("screen", ResPos::REMOTE_DATA, ResType::UI);
    auto& mgr = SilentDownloadMgr::Instance();
    mgr.AddMainResDownload("screen", SilentDownloadLevel::UI);
    {
        std::lock_guard g(lock);
        // Armed before the worker starts, so the request for this very file drops the table. The
        // bytes then arrive in full but have no record to be entered in.
        disposeDbFor = screen->id;
    }
    mgr.Start();
    ASSERT_TRUE(PumpUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(mgr.ErrorList(), std::vector<std::string>{"screen"});
    EXPECT_FALSE(answers.front().ok);
    // The fresh table was never written: it still loads what was saved before.
    EXPECT_FALSE(VerMgr::Instance()->dirty());
}

TEST_F(SilentDownloadTest, PlantedLinksAreNeverWrittenThrough) {
    // Lies beside the data root and not below it, so TearDown does not clear it and the test has
    // to do that itself.
    const fs::path outside = root.parent_path() / (root.filename().string() + "-outside");
    fs::remove_all(outside);
    fs::create_directories(outside);
    struct Case {
        const char* what;
        bool installs;  // a link at the temporary's name is removed; a folder link fails the attempt
    } cases[] = {{"link at the temporary", true}, {"store folder linked outside", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VerMgr::Dispose();
        VerMgr::Instance()->PrepareDb2();
        answers.clear();
        {
            std::lock_guard g(lock);
            hits.clear();
            pauses.clear();
        }
        Add("keep", ResPos::REMOTE_DATA, ResType::MODEL_DOWN, std::nullopt);
        auto screen = Add("screen", ResPos::REMOTE_DATA, ResType::UI);
        // The store folder is the first character of the id, the same one-character part the
        // server's route expects.
        const fs::path folder = root / screen->id.substr(0, 1);
        fs::remove_all(folder);
        // Written anew for each case, so the check at the end compares against known content.
        std::ofstream(outside / "victim") << "outside";
        if (c.installs) {
            fs::create_directories(folder);
            // The temporary is named after the id with ".tmp" added. Opening that name for writing
            // without removing the link first would overwrite victim.
            fs::create_symlink(outside / "victim", folder / (screen->id + ".tmp"));
        } else {
            // Here the whole folder leads outside, so any file created in the store folder would
            // appear next to victim.
            fs::create_directory_symlink(outside, folder);
        }
        auto& mgr = SilentDownloadMgr::Instance();
        mgr.AddMainResDownload("screen", SilentDownloadLevel::UI);
        mgr.Start();
        if (c.installs) {
            ASSERT_TRUE(PumpUntil([&] { return !answers.empty(); }));
            EXPECT_TRUE(answers.front().ok);
        } else {
            // Refused before any request, and tried again as any failure that is no 404 or checksum.
            ASSERT_TRUE(PumpUntil([&] {
                // pauses is shared with the sleeper, so it is read under the lock. Two pauses show
                // that the worker went on trying after the first refusal.
                std::lock_guard g(lock);
                return pauses.size() >= 2;
            }));
            std::lock_guard g(lock);
            EXPECT_TRUE(hits.empty());
        }
        std::ifstream in(outside / "victim");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "outside");
        // victim must be the only entry: a download written through the folder link would have
        // added a second one even with victim unchanged.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        // The worker has to be gone before the folder is removed, or a retry could create it
        // again.
        SilentDownloadMgr::DisposeClass();
        fs::remove_all(folder);  // a link is removed, not followed
    }
    fs::remove_all(outside);
}

TEST_F(SilentDownloadTest, DigestNeedsAWellFormedChecksum) {
    const std::string body = "payload";
    const std::string md5 = CommonUtil::Md5Sum(body);
    std::uint8_t digest[16];
    // Each pair of hex digits becomes one byte, so "0a" gives 10; 32 digits fill the 16 bytes.
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<std::uint8_t>(std::stoi(md5.substr(2 * i, 2), nullptr, 16));
    std::string upper = md5;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        // Upper case is accepted. Refused are an empty text, 31 digits, letters that are not hex,
        // and 32 zeros, which are well formed but belong to other content.
        std::string ck;
        bool ok;
    } cases[] = {{md5, true},
                 {upper, true},
                 {"", false},
                 {md5.substr(0, 31), false},
                 {std::string(32, 'z'), false},
                 {std::string(32, '0'), false}};
    auto& mgr = SilentDownloadMgr::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ck);
        const auto fn = root / "f.tmp";
        std::ofstream(fn) << body;
        VerData d;
        d.id = IdOf("x");
        d.ck = c.ck;
        EXPECT_EQ(mgr.ChecksumNew(d, fn.string(), digest, 16), c.ok);
        EXPECT_EQ(fs::exists(fn), c.ok);  // a refused file is deleted
        // Written again because a refusal in the call before has deleted the file, and Checksum
        // hashes the file itself.
        std::ofstream(fn) << body;
        EXPECT_EQ(mgr.Checksum(d, fn.string()), c.ok);
    }
}

TEST_F(SilentDownloadTest, ScreenCheckSkipsArmySelectWidgetAndQueuesTheRestAtTop) {
    std::vector<std::string> asked;
    auto oldLocal = RemoteAssetMgr::isLocal;
    std::set<std::string> local = {"sub_local", "screen_ok"};
    // Notes the order of the questions as well as answering them, which is how a skipped name can
    // be told from one found local.
    RemoteAssetMgr::isLocal = [&](const std::string& b) {
        asked.push_back(b);
        return local.count(b) > 0;
    };
    Add("screen", ResPos::REMOTE_DATA, ResType::UI);
    Add("sub_remote", ResPos::REMOTE_DATA, ResType::UI);
    Add("armyselectwidget_a", ResPos::REMOTE_DATA, ResType::UI);
    auto& remote = RemoteAssetMgr::Instance();
    EXPECT_TRUE(remote.CheckUIIsInLocal("screen_ok", "sub_local|ui_armyselectwidget_x"));
    // The widget's name is never looked up, whatever stands before or after "armyselectwidget" in
    // it. The parts are asked before the screen itself.
    EXPECT_EQ(asked, (std::vector<std::string>{"sub_local", "screen_ok"}));
    asked.clear();
    EXPECT_FALSE(remote.CheckUIIsInLocal("screen", "sub_local|armyselectwidget_a|sub_remote"));
    EXPECT_EQ(asked, (std::vector<std::string>{"sub_local", "sub_remote", "screen"}));
    auto req = SilentDownloadMgr::Instance().PendingUIRequest("screen");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->level, SilentDownloadLevel::TOP);
    // The screen waits for itself too, as the last entry after its remote part. Neither the local
    // part nor the skipped widget is in the list, though the widget is remote.
    EXPECT_EQ(*req->depends, (std::vector<std::string>{"sub_remote", "screen"}));
    EXPECT_EQ(SilentDownloadMgr::Instance().QueueOf(1), (std::vector<std::string>{"sub_remote", "screen"}));
    RemoteAssetMgr::isLocal = oldLocal;
}

// A kill in the seconds after a file arrives must not lose it: the store's files say LOCAL as soon as the
// file is in place, without the delayed save.
TEST_F(SilentDownloadTest, AnInstalledFileIsJournaledAtOnce) {
    struct Case {
        const char* what;
        bool requested;  // else fetched in bulk
    } cases[] = {{"requested", true}, {"bulk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VerMgr::Dispose();
        VerMgr::Instance()->PrepareDb2();
        answers.clear();
        blockAtPause = 1;  // the worker waits at its first pause: the clock never reaches the save
        auto keep = SilentDownloadMgr::SharedInstance();  // a bulk run retires the instance
        auto& mgr = *keep;
        mgr.Init();
        const std::string name = std::string("file-") + c.what;
        if (c.requested) {
            // A request is served by the worker, and without a bulk entry no worker would start.
            // The bulk case needs no such helper because its file is the bulk entry.
            Add("keep", ResPos::REMOTE_DATA, ResType::MODEL_DOWN, std::nullopt);
            Add(name, ResPos::REMOTE_DATA, ResType::UI);
            mgr.AddMainResDownload(name, SilentDownloadLevel::UI);
        } else {
            Add(name, ResPos::REMOTE_DATA, ResType::MODEL_DOWN);
            CSEventTool::Send(CSEventType::SET_CAN_DOWNLOAD_ALL, {});
        }
        mgr.Start();
        // A bulk file is not announced by an event, so that case waits for the end of the worker
        // instead of an answer.
        ASSERT_TRUE(PumpUntil([&] { return c.requested ? !answers.empty() : mgr.WorkerEnded(); }));
        EXPECT_NE(VerMgr::Instance()->writeTimer(), -1);  // the delayed save has not run
        // A second table object that loads from disk, so it sees only what was really written and
        // nothing the live table holds in memory.
        VerMgr fresh;                                     // what a start after a kill now would read
        fresh.PrepareDb2();
        auto e = fresh.GetVerDataById(IdOf(name));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->pos, ResPos::LOCAL);
        SilentDownloadMgr::DisposeClass();
        blockAtPause = 0;
    }
}

// A bulk file already verified is in place and recorded before the worker pauses to retry a failing one,
// not held in its batch until a next file arrives.
TEST_F(SilentDownloadTest, AVerifiedFileIsInPlaceBeforeARetryPause) {
    Add("held", ResPos::REMOTE_DATA, ResType::MODEL_DOWN);
    // The server error is no final failure, so the worker pauses for a retry, and that pause is
    // the moment to look at the first file.
    Add("failing", ResPos::REMOTE_DATA, ResType::MODEL_DOWN, "body of ", 500);
    blockAtPause = 1;  // the worker waits in its first retry pause
    auto keep = SilentDownloadMgr::SharedInstance();
    auto& mgr = *keep;
    mgr.Init();
    CSEventTool::Send(CSEventType::SET_CAN_DOWNLOAD_ALL, {});
    mgr.Start();
    ASSERT_TRUE(PumpUntil([&] { return Pauses().size() == 1; }));
    // One request each: held has been fetched, and failing has had just its first attempt.
    ASSERT_EQ(Hits(), Ids({"held", "failing"}));
    VerMgr fresh;  // what a start after a kill now would read
    fresh.PrepareDb2();
    auto e = fresh.GetVerDataById(IdOf("held"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pos, ResPos::LOCAL);
    EXPECT_TRUE(fs::is_regular_file(root / e->StoredName()));
    SilentDownloadMgr::DisposeClass();
    blockAtPause = 0;
}

// A file already whole under its final name is recorded without a fetch; a link planted there is not the
// file in place: it is fetched and the link replaced, what it pointed to untouched.
TEST_F(SilentDownloadTest, AFileWholeInPlaceIsRecordedAndALinkThereIsNot) {
    const fs::path outside = root.parent_path() / (root.filename().string() + "-outside");
    fs::remove_all(outside);
    fs::create_directories(outside);
    struct Case {
        const char* what;
        // link plants a symbolic link at the final name instead of a file; fetched tells whether
        // the server may see a request.
        bool link;
        bool fetched;
    } cases[] = {{"whole in place", false, false}, {"a link to the right bytes", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VerMgr::Dispose();
        VerMgr::Instance()->PrepareDb2();
        answers.clear();
        {
            std::lock_guard g(lock);
            hits.clear();
        }
        Add("keep", ResPos::REMOTE_DATA, ResType::MODEL_DOWN, std::nullopt);
        auto e = Add("screen", ResPos::REMOTE_DATA, ResType::UI);
        const fs::path at = root / e->StoredName();
        fs::remove_all(at.parent_path());
        fs::create_directories(at.parent_path());
        if (c.link) {
            // The bytes behind the link are the right ones, so the digest would match. Only the
            // fact that it is a link can make the worker fetch the file.
            std::ofstream(outside / "copy") << "body of screen";
            fs::create_symlink(outside / "copy", at);
        } else {
            std::ofstream(at) << "body of screen";
        }
        auto& mgr = SilentDownloadMgr::Instance();
        mgr.AddMainResDownload("screen", SilentDownloadLevel::UI);
        mgr.Start();
        ASSERT_TRUE(PumpUntil([&] { return !answers.empty(); }));
        EXPECT_TRUE(answers.front().ok);
        EXPECT_EQ(Hits().size(), c.fetched ? 1u : 0u);
        EXPECT_EQ(PosOf("screen"), ResPos::LOCAL);
        // symlink_status does not follow links, so a link left at the final name would fail here
        // even though its target is a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
        SilentDownloadMgr::DisposeClass();
    }
    // The copy must be untouched: the link itself was replaced, not written through.
    std::ifstream in(outside / "copy");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "body of screen");
    fs::remove_all(outside);
}

// The idle pause is the real one and as long as an hour here: a request made while the worker sleeps in
// it must still be fetched (the hang guard of PumpUntil is far shorter than the pause).
TEST_F(SilentDownloadTest, ARequestEndsTheIdlePause) {
    // Counted on the worker's thread and read by the test, hence atomic.
    std::atomic<int> idle{0};
    SilentDownloadMgr::sleeper = [&](std::int64_t ms, std::stop_token stop) {
        // Counted before the real sleep begins, so a value of 1 means the worker has found nothing
        // to do and is going to sleep.
        ++idle;
        oldSleeper(ms, stop);
    };
    const auto oldPause = SilentDownloadMgr::idlePauseMs;
    // One hour in milliseconds, against the 30 seconds PumpUntil waits. An answer in time can only
    // come from the pause being cut short.
    SilentDownloadMgr::idlePauseMs = 3600 * 1000;
    Add("keep", ResPos::REMOTE_DATA, ResType::MODEL_DOWN, std::nullopt);
    Add("screen", ResPos::REMOTE_DATA, ResType::UI);
    auto& mgr = SilentDownloadMgr::Instance();
    mgr.Start();
    ASSERT_TRUE(PumpUntil([&] { return idle.load() == 1; }));  // asleep: nothing may be served
    mgr.AddMainResDownload("screen", SilentDownloadLevel::UI);
    const bool answered = PumpUntil([&] { return !answers.empty(); });
    SilentDownloadMgr::DisposeClass();  // the worker reads the pause
    SilentDownloadMgr::idlePauseMs = oldPause;
    // Asserted only after the pause length is restored, so a failure here cannot leave the hour
    // set for later tests.
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answers.front().ok);
    EXPECT_EQ(Hits(), Ids({"screen"}));
}

// The limit is 100 bytes per second. 60 bytes and, 300 ms later, 60 more fill the window, so 1000
// - 300 = 700 ms are slept. 50 and 50 bytes 900 ms apart fill one without a sleep, and the 99
// bytes after it stay below the limit.
TEST(DownloadThrottleTest, WindowsOnTheFakeClock) {
    struct Step {
        std::int64_t advanceMs;  // before the bytes arrive
        std::size_t bytes;
        std::vector<std::int64_t> sleeps;  // all sleeps so far
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"fast window sleeps to one second", {{0, 60, {}}, {300, 60, {700}}}},
        {"a full window at 900 ms or later does not sleep", {{0, 50, {}}, {900, 50, {}}, {10, 99, {}}}},
        {"each window starts after the sleep", {{0, 100, {1000}}, {100, 100, {1000, 900}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 5000 shows that a window is timed from its own start: measured from zero,
        // 100 bytes at once would seem slow enough and not sleep 1000 ms.
        Engine::FakeClock clock(5000);
        std::vector<std::int64_t> sleeps;
        DownloadThrottle t(100, clock, [&](std::int64_t ms) {
            sleeps.push_back(ms);
            // The sleep has to move the clock. In the last case the second window opens after the
            // 1000 ms, so 100 ms later 900 are left.
            clock.AdvanceMs(ms);
        });
        for (const auto& s : c.steps) {
            clock.AdvanceMs(s.advanceMs);
            t.OnBytes(s.bytes);
            // Compares the whole list so far, so a step that must not sleep repeats the list of
            // the step before.
            EXPECT_EQ(sleeps, s.sleeps);
        }
    }
}

}  // namespace
