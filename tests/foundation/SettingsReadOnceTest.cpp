// The foundation's settings read once (at start-up or first use), each set in a fresh process and seen in
// what the code then does: the error-report choices the logger uses, a log line cut and a day file capped,
// a dictionary past the inflate cap refused, and a download of no announced length stopped at its cap.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoggerTestSupport.h"
#include "UtilsTestSupport.h"
#include "engine/net/HttpClient.h"
#include "foundation/CommonUtil.h"
#include "foundation/DownThread.h"
#include "foundation/LogWriter.h"
#include "foundation/LoggerHelper.h"
#include "foundation/WordFilter.h"
#include "foundation/ZlibUtil.h"
#include "tests/SettingChild.h"

namespace {

using Zentho::util::LogLevel;
using Zentho::util::LogWriter;

std::string Missing(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos ? std::string() : "no \"" + part + "\" in: " + text;
}

// What a writer of its own puts in its file for `lines`, under a temporary data root (release mode off, so
// it keeps lines below errors).
std::string LogFileOf(const std::vector<std::string>& lines) {
    utils_test::LogCapture root;
    Zentho::Sys::LocalConfig::noDebug = false;
    LogWriter w("settings", "settings.txt", true);
    for (const auto& l : lines) w.WriteLog(l, LogLevel::INFO, false);
    w.Release();
    return zentho_logger_test::ReadAll(w.dayLogFile());
}

// Whether the word filter takes a dictionary that inflates to `bytes` bytes.
bool DictionaryLoads(std::size_t bytes) {
    utils_test::TempDir dir;
    const auto z = *CommonLib::zlib::ZlibUtil::Compress(std::vector<uint8_t>(bytes, 0));
    utils_test::WriteFile(dir / "dict.bytes", std::string(z.begin(), z.end()));
    auto& f = Zentho::game::wordfilter::WordFilter::Instance();
    f.loadComplete = false;
    f.LoadDataPath(dir / "dict.bytes");
    const bool loaded = f.loadComplete;
    Zentho::game::wordfilter::WordFilter::Dispose();
    return loaded;
}

// A background download of a body of no announced length, 3000 bytes with the right checksum: "" when it
// stopped at the 1000-byte cap and said so.
std::string DownloadStopsAtTheCap() {
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    const std::string body(3000, 'd');
    httplib::Server server;
    server.Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
            sink.write(body.data(), body.size());
            sink.done();
            return true;
        });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return "no loopback port";
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    utils_test::TempDir dir;
    utils_test::LogCapture log;
    Zentho::util::DownThread down;
    std::thread worker([&] { down.Down(); });
    auto t = std::make_shared<Zentho::util::DownThread::DownTask>();
    t->name = dir / "body.bin";
    t->url = "http://127.0.0.1:" + std::to_string(port) + "/chunked";
    t->checksum = Zentho::util::CommonUtil::Md5Sum(body);
    down.AddTask(t);
    // Only guards against a hang; the outcome does not depend on timing.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!t->isReady && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    down.Stop();
    worker.join();
    server.stop();
    serving.join();
    if (!t->isReady) return "the download never ended";
    if (t->success) return "the whole body was taken";
    if (log.Count(Engine::OverCapError(1000)) != 1) return "no line naming the 1000-byte cap";
    return t->downloaded.load() <= 1000 ? std::string() : "took " + std::to_string(t->downloaded.load());
}

std::vector<settingtest::Row> Rows() {
    using Zentho::util::LoggerHelper;
    return {
        {"ZENTHO_ERROR_REPORTS", "1",
         [] { return LoggerHelper::errorReportsOn ? std::string() : "error reports stay off"; }},
        {"ZENTHO_ERROR_REPORT_URL", "http://127.0.0.1:9/report",
         [] {
             return LoggerHelper::reportUrl == "http://127.0.0.1:9/report"
                        ? std::string()
                        : "reports go to " + LoggerHelper::reportUrl;
         }},
        {"ZENTHO_LOG_LINE_BYTES", "64",
         [] {
             const std::string file = LogFileOf({std::string(64, 'k'), std::string(200, 'c')});
             if (auto m = Missing(file, "\n" + std::string(64, 'k') + "\n"); !m.empty()) return m;
             return Missing(file, "\n" + std::string(64, 'c') + "... (200 bytes)\n");
         }},
        {"ZENTHO_LOG_DAY_BYTES", "4096",
         [] {
             const std::string file = LogFileOf(std::vector<std::string>(200, std::string(99, 'i')));
             if (file.size() > 4096) return "the day file holds " + std::to_string(file.size()) + " bytes";
             return Missing(file, "bytes) dropped past the day log's cap of 4096 bytes");
         }},
        {"ZENTHO_FILE_MAX_INFLATE", "4096",
         [] {
             if (!DictionaryLoads(4096)) return std::string("a dictionary at the cap is refused");
             utils_test::LogCapture log;
             if (DictionaryLoads(4097)) return std::string("a dictionary past the cap is loaded");
             return log.Count("output over 4096 bytes") == 1 ? std::string() : "no line naming the cap";
         }},
        {"ZENTHO_DOWN_MAX_BYTES", "1000", DownloadStopsAtTheCap},
    };
}

}  // namespace

ZENTHO_TEST_CHILD(FoundationSettingChild) {
    return settingtest::RunRow(Rows());
}

TEST(SettingsReadOnce, EachFoundationSettingTakesEffect) {
    settingtest::ExpectEachTakesEffect("FoundationSettingChild", Rows());
}
