// The engine's settings read once, each set in a fresh process and seen where it bounds something: a text
// reply past the cap, headers past theirs, a drip past the text deadline, a file's deadline, and the hall's
// per-frame budget.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/HallWebSocket.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WebRequest.h"
#include "tests/SettingChild.h"
#include "tests/engine/HostileHttpPeer.h"

namespace {

using testpeer::HostileHttpPeer;
using testpeer::Reply;

// The error of one text request (the default limits, so the settings') against a peer giving `reply`.
std::string TextError(Reply reply) {
    HostileHttpPeer peer([&](const std::string&) { return reply; });
    auto req = Engine::WebRequest::Get(peer.Url("/x"));
    while (!req->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return req->error();
}

std::string Expect(const std::string& got, const std::string& want) {
    return got == want ? std::string() : "got \"" + got + "\", want \"" + want + "\"";
}

std::vector<settingtest::Row> Rows() {
    return {
        {"ZENTHO_HTTP_MAX_REPLY", "1000",
         [] {
             Reply r;
             r.filler = 2000;
             return Expect(TextError(r), Engine::OverCapError(1000));
         }},
        {"ZENTHO_HTTP_MAX_HEADERS", "2048",
         [] {
             Reply r = testpeer::Ok("small");
             r.head += "X-Long: " + std::string(4096, 'h') + "\r\n";
             return Expect(TextError(r), Engine::HeaderOverCapError(2048));
         }},
        {"ZENTHO_HTTP_TEXT_TIMEOUT_MS", "300",
         [] {
             Reply r;
             r.endless = true;
             r.dripBytes = 2;
             r.dripEveryMs = 1000;
             return Expect(TextError(r), Engine::DeadlineError(300));
         }},
        {"ZENTHO_HTTP_FILE_TIMEOUT_MS", "1234",
         [] {
             // 16384 bytes at the default 16384 bytes a second add one second.
             const long got = Engine::HttpClientSettings::FileDeadlineMs(16384);
             return got == 2234 ? std::string() : "a 16 KiB file's deadline is " + std::to_string(got);
         }},
        {"ZENTHO_HTTP_FILE_MIN_RATE", "1000",
         [] {
             const long got = Engine::HttpClientSettings::FileDeadlineMs(5000);
             return got == 65000 ? std::string() : "a 5000-byte file's deadline is " + std::to_string(got);
         }},
        {"ZENTHO_HALL_FRAME_MESSAGES", "3",
         [] {
             const auto got = Engine::HallWebSocket::Limits::FromSettings().messagesPerFrame;
             return got == 3 ? std::string() : "hall messages a frame: " + std::to_string(got);
         }},
    };
}

}  // namespace

ZENTHO_TEST_CHILD(EngineSettingChild) {
    return settingtest::RunRow(Rows());
}

TEST(SettingsReadOnce, EachEngineBoundTakesEffect) {
    settingtest::ExpectEachTakesEffect("EngineSettingChild", Rows());
}
