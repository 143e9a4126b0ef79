// The version check and the resource workers against a hostile loopback CDN: oversized and endless bodies,
// drips, a zlib bomb as the list, lists without a valid record and redirects to another listener. Every
// case ends in the step's failure answer with a line naming the bound, and no log line passes 1 KiB.

#include <map>

#include "StartupTestSupport.h"
#include "engine/net/HttpClient.h"
#include "net/CSWWWMgr.h"
#include "startup/CSPHPCtrl.h"
#include "startup/DownResThread.h"
#include "startup/ResUpdateMgr.h"
#include "tests/engine/HostileHttpPeer.h"

namespace startup_test {
namespace {

using Engine::HttpClientSettings;
using testpeer::HostileHttpPeer;
using testpeer::Reply;
using Zentho::Sys::DownResThread;
using Zentho::Sys::LocalConfig;
using Zentho::Sys::ResUpdateMgr;
using Zentho::Sys::VerData;
using Zentho::Sys::VerMgr;

constexpr std::int64_t kCap = 64 * 1024;
constexpr long kDeadlineMs = 300;
// The deadline of every case that is not about it: a short one would race what the case checks.
constexpr long kNoDeadlineMs = 600000;

Reply Endless() {
    Reply r;
    r.endless = true;
    return r;
}

Reply Announcing(std::int64_t length) {
    Reply r;
    r.head += "Content-Length: " + std::to_string(length) + "\r\n";
    r.filler = length;
    return r;
}

Reply Drip() {
    Reply r = Endless();
    r.dripBytes = 2;
    r.dripEveryMs = 1000;
    return r;
}

Reply Redirect(const std::string& to) {
    Reply r;
    r.head = "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n";
    return r;
}

Reply NotFound() {
    Reply r;
    r.head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
    return r;
}

class HostileCdnTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        savedCap_ = HttpClientSettings::maxReplyBytes();
        savedDeadline_ = HttpClientSettings::textTimeoutMs();
        savedFloor_ = HttpClientSettings::fileTimeoutFloorMs();
        HttpClientSettings::maxReplyBytes() = kCap;
        HttpClientSettings::textTimeoutMs() = kDeadlineMs;
        HttpClientSettings::fileTimeoutFloorMs() = kDeadlineMs;
        LocalConfig::cdnUrl = cdn_.Url("/cdn");
        LocalConfig::cdnNum = 1;
        results_ = &Record("RESUPDATE_RESULT");
    }
    void TearDown() override {
        ResUpdateMgr::DisposeClass();
        player_.Step(0.01);
        HttpClientSettings::maxReplyBytes() = savedCap_;
        HttpClientSettings::textTimeoutMs() = savedDeadline_;
        HttpClientSettings::fileTimeoutFloorMs() = savedFloor_;
        StartupTest::TearDown();
    }

    // Routes by the last path piece; set before any request goes out.
    void Serve(std::map<std::string, Reply> routes) {
        std::lock_guard lock(routesMutex_);
        routes_ = std::move(routes);
    }
    Reply Route(const std::string& path) {
        std::lock_guard lock(routesMutex_);
        const std::string plain = path.substr(0, path.find('?'));
        const std::string last = plain.substr(plain.rfind('/') + 1);
        auto it = routes_.find(last);
        return it == routes_.end() ? NotFound() : it->second;
    }

    // Runs step 5 once and returns its answer (success, message).
    std::pair<bool, std::string> CheckHot() {
        results_->clear();
        ResUpdateMgr::Instance()->OnInit();
        CSEventTool::Send("REQUIRE_RESUPDATE", ObjectArray{5});
        auto answered = [&] {
            for (const auto& a : *results_)
                if (ArgAs<std::int32_t>(a, 0) == 5) return true;
            return false;
        };
        EXPECT_TRUE(StepUntil(answered));
        std::pair<bool, std::string> out{true, "no answer"};
        for (const auto& a : *results_)
            if (ArgAs<std::int32_t>(a, 0) == 5) out = {ArgAs<bool>(a, 1), ArgAs<std::string>(a, 2)};
        ResUpdateMgr::DisposeClass();
        player_.Step(0.01);
        return out;
    }
    std::size_t LongestLogLine() {
        std::lock_guard lock(logMutex_);
        std::size_t n = 0;
        // Per written line: an entry may carry a stack trace below its first line.
        for (const auto& entry : logLines_)
            for (std::size_t at = 0; at <= entry.size();) {
                const std::size_t end = std::min(entry.find('\n', at), entry.size());
                n = std::max(n, end - at);
                at = end + 1;
            }
        return n;
    }
    std::string Info(const std::string& dat) { return Md5(dat) + ",v-00000002-b"; }

    HostileHttpPeer cdn_{[this](const std::string& path) { return Route(path); }};
    HostileHttpPeer elsewhere_{[](const std::string&) { return testpeer::Ok("elsewhere"); }};
    std::vector<ObjectArray>* results_ = nullptr;
    std::mutex routesMutex_;
    std::map<std::string, Reply> routes_;
    std::int64_t savedCap_ = 0;
    long savedDeadline_ = 0;
    long savedFloor_ = 0;
};

TEST_F(HostileCdnTest, EveryHostileCheckFailsWithItsBound) {
    const std::string record = Id("a") + "," + Md5("a") + ",1,2";
    // Sixteen MiB of zeros deflate to about sixteen KiB: far past sixty-four times that.
    const std::string bomb = Deflate(std::string(16 << 20, '\0'));
    const std::string noRecord = Deflate("not,a|record");
    struct Case {
        const char* name;
        std::map<std::string, Reply> routes;
        std::string error;  // in the step's answer
        std::string line;   // in some log line
        int marker = -1;    // a list whose MD5 matched leaves its update pending ("cdn/cdn.txt")
    } cases[] = {
        {"endless info", {{"ver_data.info", Endless()}}, Engine::OverCapError(kCap), "ver_data.info"},
        {"info announcing too much",
         {{"ver_data.info", Announcing(kCap + 1)}},
         Engine::OverCapError(kCap),
         ""},
        {"info drip", {{"ver_data.info", Drip()}}, Engine::DeadlineError(kDeadlineMs), "ver_data.info"},
        {"info redirected",
         {{"ver_data.info", Redirect(elsewhere_.Url("/cdn/ver_data.info"))}},
         "HTTP 302",
         ""},
        {"endless list",
         {{"ver_data.info", testpeer::Ok(Info("x"))}, {"ver_data.dat", Endless()}},
         Engine::OverCapError(kCap),
         "ver_data.dat"},
        {"zlib bomb list",
         {{"ver_data.info", testpeer::Ok(Info(bomb))}, {"ver_data.dat", testpeer::Ok(bomb)}},
         "no valid record",
         "does not inflate within " + std::to_string(bomb.size() * 64) + " bytes",
         1},
        {"list without a valid record",
         {{"ver_data.info", testpeer::Ok(Info(noRecord))}, {"ver_data.dat", testpeer::Ok(noRecord)}},
         "no valid record",
         "ver list record skipped",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.routes);
        HttpClientSettings::textTimeoutMs() =
            c.error == Engine::DeadlineError(kDeadlineMs) ? kDeadlineMs : kNoDeadlineMs;
        auto [ok, message] = CheckHot();
        EXPECT_FALSE(ok);
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
        EXPECT_TRUE(Logged(c.error));
        if (!c.line.empty()) {
            EXPECT_TRUE(Logged(c.line));
        }
        EXPECT_EQ(ResUpdateMgr::GetDownloadCDN(), c.marker);
        EXPECT_FALSE(fs::exists(root_ / "ver_data.dat"));
        EXPECT_LE(LongestLogLine(), 1024u);
    }
    EXPECT_EQ(elsewhere_.requests(), 0);

    // The honest list after all that goes through.
    const std::string honest = Deflate(record);
    HttpClientSettings::textTimeoutMs() = kNoDeadlineMs;
    Serve({{"ver_data.info", testpeer::Ok(Info(honest))}, {"ver_data.dat", testpeer::Ok(honest)}});
    auto [ok, message] = CheckHot();
    EXPECT_TRUE(ok) << message;
}

TEST_F(HostileCdnTest, AResourcePastItsRecordsLengthFailsLikeAWrongChecksum) {
    struct Case {
        const char* name;
        Reply reply;
        std::string line;
    } cases[] = {
        {"announced longer", Announcing(4 << 20), Engine::OverCapError(3000)},
        {"endless", Endless(), Engine::OverCapError(3000)},
        {"drip", Drip(), Engine::DeadlineError(HttpClientSettings::FileDeadlineMs(3000))},
        {"redirected", Redirect(elsewhere_.Url("/x")), "HTTP 302"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = Id(c.name);
        Serve({{id, c.reply}});
        HttpClientSettings::fileTimeoutFloorMs() = c.reply.dripEveryMs > 0 ? kDeadlineMs : kNoDeadlineMs;
        auto e = std::make_shared<VerData>();
        e->FromStr(id + "," + Md5("wanted") + ",3000,2");
        e->pos = VerData::ResPos::REMOTE_DATA;
        const std::int64_t before = cdn_.bodyBytesSent();
        const int asked = cdn_.requests();
        DownResThread w({e}, root_.string(), LocalConfig::dataBaseUrl());
        w.Down();
        EXPECT_TRUE(w.ready());
        EXPECT_FALSE(w.success());
        EXPECT_EQ(cdn_.requests() - asked, DownResThread::Settings::attempts);
        EXPECT_TRUE(Logged(c.line));
        EXPECT_TRUE(Logged("down loaded failed"));
        const auto path = root_ / id.substr(0, 1) / id;
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
        // What the peer could push into socket buffers, not what a body without a bound would take.
        EXPECT_LT(cdn_.bodyBytesSent() - before, std::int64_t{64} << 20);
    }
    EXPECT_EQ(elsewhere_.requests(), 0);
}

TEST_F(HostileCdnTest, TheUrlListReplyIsCappedAndQuotedInTheLog) {
    using Zentho::Sys::CSPHPCtrl;
    auto& done = Record("GET_ALL_URL_COMPLETE");
    // A reply within the cap but far longer than a log line: quoted, with its byte count.
    const std::string junk = "{" + std::string(60000, 'j');
    CSPHPCtrl::Instance().OnGetAllUrlCallBack("", junk);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(ArgAs<bool>(done[0], 0));
    EXPECT_TRUE(Logged("(60001 bytes)"));
    EXPECT_LE(LongestLogLine(), 1024u);

    // An endless reply ends at the cap with the step's failure answer and a line naming the bound and URL.
    Serve({{"php", Endless()}});
    LocalConfig::testPhpUrl = cdn_.Url("/php");
    done.clear();
    CSPHPCtrl::Instance().GetAllUrl();
    ASSERT_TRUE(StepUntil([&] { return !done.empty(); }));
    EXPECT_FALSE(ArgAs<bool>(done[0], 0));
    EXPECT_TRUE(Logged("GetAllUrl failed: " + Engine::OverCapError(kCap) + ", url: " + cdn_.Url("/php")));
    EXPECT_LE(LongestLogLine(), 1024u);
    CSPHPCtrl::DisposeClass();
    Zentho::net::CSWWWMgr::Reset();
}

}  // namespace
}  // namespace startup_test
