/*
 * Serves real HTTP replies to the code under test while the test thread steps its frames, then
 * lets the test inspect what was posted, logged and sent as events. The request handler runs off
 * the test thread, so posts and log lines are shared under one mutex; events are recorded and read
 * without it and must therefore arrive on the test thread. A test fills answers before it triggers
 * the request they serve. A derived fixture calls the base SetUp before it uses base, and the base
 * TearDown last.
 */
#pragma once
// Fixture of the hall edition tests: a Player on a fake clock, a temporary data root, a loopback form
// server that records every POST (fields in order) and answers by the request's "method" field, and a
// pump that steps frames until a condition holds (bounded by real time: the peers are real sockets).

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferenceStore.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"

namespace hall_test {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Undoes form encoding: a plus becomes a blank and %41 becomes A. A percent sign with fewer than
// two characters after it is kept as it stands, while two that are not hex digits make stoi throw.
inline std::string Decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i] == '+' ? ' ' : s[i]);
        }
    }
    return out;
}

inline Fields ParseForm(const std::string& body) {
    Fields out;
    std::size_t start = 0;
    // The bound includes the end of the body, so an empty body gives one pair of empty strings and
    // a trailing ampersand adds another. Only the first equals sign splits a piece: a=b=c gives a
    // and b=c.
    while (start <= body.size()) {
        std::size_t amp = body.find('&', start);
        std::string piece = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        std::size_t eq = piece.find('=');
        out.emplace_back(Decode(piece.substr(0, eq)),
                         eq == std::string::npos ? "" : Decode(piece.substr(eq + 1)));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

// The first match wins when a key is repeated. The marker lets a test tell a missing field from an
// empty one.
inline std::string Field(const Fields& f, const std::string& key) {
    for (const auto& [k, v] : f)
        if (k == key) return v;
    return "<absent>";
}

inline std::vector<std::string> Keys(const Fields& f) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : f) keys.push_back(k);
    return keys;
}

class HallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart; leftovers of an earlier run under the
        // same name are removed next.
        root = std::filesystem::temp_directory_path() /
               ("zentho-hall-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        Zentho::util::FileUtilNew::ResetForTests();
        Zentho::util::FileUtilNew::SetDataRootOverride(root.string());
        Engine::Application::Reset();
        Engine::PreferenceStore::Reset();
        Engine::PreferenceStore::Open(root / "prefs.json");
        Zentho::Sys::LocalConfig::ResetForTests();
        // The callback captures this, so TearDown has to clear it before the fixture is destroyed.
        // It locks because lines may come from other threads.
        Zentho::util::LoggerHelper::OnLog = [this](const std::string& line, Zentho::util::LogLevel) {
            std::lock_guard lock(mutex);
            logLines.push_back(line);
        };
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Fields f = ParseForm(req.body);
            std::string answer = R"({"errorCode":0,"data":{}})";
            {
                std::lock_guard lock(mutex);
                posts.push_back({req.path, f});
                auto it = answers.find(Field(f, "method"));
                // The answer function runs with the mutex held. It must not call Logged or
                // PostsOf, nor log through LoggerHelper, as each would lock the same mutex again.
                if (it != answers.end()) answer = it->second(f);
            }
            res.set_header("Connection", "close");
            res.set_content(answer, "application/json");
        };
        server.Post("/", handler);
        server.Post("/open/filterWordqqgame", handler);
        // Called from SetUp and not from a constructor, so the override of a derived fixture is
        // the one that runs.
        Routes(server);
        port = server.bind_to_any_port("127.0.0.1");
        serverThread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        base = "http://127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override {
        // Stopping makes the listening call return, which lets the join finish. Both come before
        // the members go, since the handler uses them and destroying a joinable thread ends the
        // program.
        server.stop();
        serverThread.join();
        CSEventTool::Dispose();
        player.reset();
        Zentho::util::LoggerHelper::OnLog = nullptr;
        Zentho::Sys::LocalConfig::ResetForTests();
        Engine::Application::Reset();
        Engine::PreferenceStore::Reset();
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(root, ec);
    }

    // More routes of a derived fixture, added before the server listens.
    virtual void Routes(httplib::Server&) {}

    // Steps frames until `done` holds; false after 10 s of real time.
    bool PumpUntil(const std::function<bool()>& done) {
        // The limit is 60 seconds on the real clock, while the fake clock moves 16 ms per round.
        // The condition is tested before the first step, so one that already holds costs no frame.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            clock.AdvanceMs(16);
            player->Step(0.016);
            CSEventTool::OnUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Records the events' argument lists by name.
    void Record(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            std::string name = n;
            // The name is captured as a string copy, so events of several names can share one list
            // and Seen can sort them out, in order of arrival.
            CSEventTool::Add(name, CSEventTool::EventBack(
                                       [this, name](const ObjectArray& a) { events.emplace_back(name, a); }));
        }
    }
    std::vector<ObjectArray> Seen(const std::string& name) const {
        std::vector<ObjectArray> out;
        for (const auto& [n, a] : events)
            if (n == name) out.push_back(a);
        return out;
    }
    bool Logged(const std::string& text) {
        std::lock_guard lock(mutex);
        for (const auto& l : logLines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<Fields> PostsOf(const std::string& method) {
        std::lock_guard lock(mutex);
        std::vector<Fields> out;
        for (const auto& [path, f] : posts)
            if (Field(f, "method") == method) out.push_back(f);
        return out;
    }

    // Declared ahead of player, which is constructed from it; members are initialised in this
    // order and destroyed in reverse.
    Engine::FakeClock clock{0};
    std::unique_ptr<Engine::Player> player = std::make_unique<Engine::Player>(clock);
    std::filesystem::path root;
    httplib::Server server;
    std::thread serverThread;
    int port = 0;
    std::string base;
    std::mutex mutex;
    std::vector<std::string> logLines;
    std::vector<std::pair<std::string, Fields>> posts;
    std::map<std::string, std::function<std::string(const Fields&)>> answers;
    std::vector<std::pair<std::string, ObjectArray>> events;
};

}  // namespace hall_test
