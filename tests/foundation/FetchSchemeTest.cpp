// Every road that fetches a URL takes only http and https: a local file, a pipe behind a file URL or another
// protocol fails at once with one line, before anything is read or opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Log.h"
#include "foundation/LoggerHelper.h"

namespace fs = std::filesystem;

namespace {

// The environment variable wins over the path compiled in through the macro of the same name, so a
// built test can be pointed at another source tree.
std::string SourceDir() {
    const char* env = std::getenv("ZENTHO_SOURCE_DIR");
    return env ? env : ZENTHO_SOURCE_DIR;
}

// The common shape every road's result is brought into, so one set of checks serves them all. The
// body also carries side effects: anything in it means the refusal came too late.
struct Outcome {
    bool ok = false;
    std::string error;
    std::string body;
};

// Takes over the request and drives it by calling Poll until it is done. There is no time limit
// here; the caller's wait supplies one. Success is read from an empty error text.
Outcome Polled(std::unique_ptr<Engine::WebRequest> req) {
    while (!req->isDone()) {
        Engine::WebRequest::Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {req->error().empty(), req->error(), req->text()};
}

// Runs the whole transfer on the calling thread. The body is gathered piece by piece, so bytes
// delivered before a failure still show up in the outcome.
Outcome Blocking(Engine::HttpRequest::Method method, const std::string& url) {
    Engine::HttpRequest req;
    req.url = url;
    req.method = method;
    std::string body;
    auto r = Engine::HttpClient::Perform(req, [&](const char* p, std::size_t n) {
        body.append(p, n);
        return true;
    });
    return {r.ok, r.error, body};
}

class FetchSchemeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zentho-fetch-" + std::to_string(::getpid()));
        // A folder left by an earlier run with the same process id would make mkfifo fail because
        // the name exists.
        fs::remove_all(root);
        fs::create_directories(root);
        std::ofstream(root / "secret.txt") << "local secret";
        // Opening a pipe for reading blocks while nobody has it open for writing, so a road that
        // opens it hangs instead of returning an error.
        ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(FetchSchemeTest, EveryRoadRefusesEveryOtherSchemeAtOnceWithALine) {
    struct Road {
        const char* name;
        std::function<Outcome(const std::string&, const fs::path&)> fetch;
    };
    const std::vector<Road> roads = {
        {"WebRequest GET",
         [](const std::string& u, const fs::path&) { return Polled(Engine::WebRequest::Get(u)); }},
        {"WebRequest HEAD",
         [](const std::string& u, const fs::path&) { return Polled(Engine::WebRequest::Head(u)); }},
        {"WebRequest POST",
         [](const std::string& u, const fs::path&) {
             return Polled(Engine::WebRequest::Post(u, "a=b", "application/x-www-form-urlencoded"));
         }},
        {"WebRequest to a file",
         [](const std::string& u, const fs::path& root) {
             Outcome o = Polled(Engine::WebRequest::GetToFile(u, (root / "out.bin").string(), 0));
             std::error_code ec;
             // A refused download must not even create its target. A file found here is reported
             // through the body, which the shared check wants empty.
             if (fs::exists(root / "out.bin", ec)) o.body = "file made";
             return o;
         }},
        {"HttpClient GET",
         [](const std::string& u, const fs::path&) { return Blocking(Engine::HttpRequest::Method::Get, u); }},
        {"HttpClient HEAD", [](const std::string& u,
                               const fs::path&) { return Blocking(Engine::HttpRequest::Method::Head, u); }},
        {"HttpClient POST",
         [](const std::string& u, const fs::path&) {
             return Blocking(Engine::HttpRequest::Method::PostForm, u);
         }},
        {"error report",
         [](const std::string& u, const fs::path&) {
             std::string reply = Zentho::util::LoggerHelper::PostWebRequest(u, "a=b");
             // This road hands back only a reply text, so the error line is taken from SchemeError
             // directly and the reply goes into the body.
             return Outcome{false, Engine::SchemeError(u), reply};
         }},
    };
    const std::string secret = "file://" + (root / "secret.txt").string();
    const std::string pipe = "file://" + (root / "pipe").string();
    // The upper-case entry shows that the scheme is compared without regard to case. The last two
    // name no scheme, where libcurl would guess a protocol by itself. The network addresses are
    // loopback, so nothing leaves the machine.
    const std::vector<std::string> urls = {
        secret,
        "FILE://" + (root / "secret.txt").string(),
        pipe,
        "ftp://127.0.0.1:1/x",
        "gopher://127.0.0.1:1/x",
        "dict://127.0.0.1:1/d:x",
        "telnet://127.0.0.1:1",
        "scp://127.0.0.1:1/x",
        "127.0.0.1:1/x",
        "",
    };
    for (const Road& road : roads) {
        for (const std::string& url : urls) {
            SCOPED_TRACE(std::string(road.name) + " " + url);
            // Made anew for each pair and before the fetch starts, so the count below covers
            // exactly one refusal.
            Engine::LogCapture log;
            // The fetch runs on its own thread so that a hang can be noticed here. The references
            // it captures stay valid because get() below waits for it.
            auto done = std::async(std::launch::async, [&] { return road.fetch(url, root); });
            if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
                ADD_FAILURE() << "hangs";
                // Lets a reader blocked on the pipe go.
                int fd = ::open((root / "pipe").c_str(), O_WRONLY);
                // Closing the write end gives the released reader an end of file, so get() below
                // can return.
                if (fd >= 0) ::close(fd);
            }
            const Outcome o = done.get();
            EXPECT_FALSE(o.ok);
            EXPECT_EQ(o.body, "");
            EXPECT_NE(o.error.find("only http and https are fetched"), std::string::npos) << o.error;
            if (std::string(road.name) != "error report") {
                // Exactly one line: a refusal is neither silent nor logged twice on its way up.
                EXPECT_EQ(log.entries().size(), 1u);
                EXPECT_TRUE(log.Contains("only http and https are fetched"));
            }
        }
    }
    // The counterpart to the refusals: an empty text means accepted, again whatever the case of
    // the scheme.
    EXPECT_EQ(Engine::SchemeError("http://127.0.0.1/x"), "");
    EXPECT_EQ(Engine::SchemeError("HTTPS://127.0.0.1/x"), "");
}

// A new road to the network goes through the checked ones: only these files start a libcurl transfer.
TEST(FetchRoads, OnlyTheCheckedRoadsStartATransfer) {
    // Kept in sorted order, because it is compared with the sorted list of what was found.
    const std::vector<std::string> allowed = {"engine/net/HttpClient.cpp", "engine/net/WebRequest.cpp",
                                              "foundation/LoggerHelper.cpp"};
    const fs::path src = SourceDir();
    std::vector<std::string> found;
    // The tests folder is not listed: this very file contains the searched names and would be
    // found. A listed folder that does not exist makes the iterator throw and the test fail.
    for (const char* top : {"app", "assets", "bind", "engine", "foundation", "mapeditor", "mapgrid", "net",
                            "platform", "proto", "runtime", "scene", "startup", "ui"}) {
        for (auto& e : fs::recursive_directory_iterator(src / top)) {
            if (!e.is_regular_file()) continue;
            const auto ext = e.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            // A plain text search, so a mention in a comment counts as well.
            if (s.find("curl_easy_init") == std::string::npos &&
                s.find("curl_easy_perform") == std::string::npos)
                continue;
            const std::string rel = fs::relative(e.path(), src).generic_string();
            found.push_back(rel);
            EXPECT_NE(s.find("SchemeError("), std::string::npos) << rel << " starts a transfer unchecked";
        }
    }
    // Directory iteration has no fixed order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, allowed);
}

}  // namespace
