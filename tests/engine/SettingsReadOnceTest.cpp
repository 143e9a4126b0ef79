// The engine's settings read once, each set in a fresh process and seen where it bounds something: a text
// reply past the cap, headers past theirs, a drip past the text deadline, a file's deadline, the hall's
// per-frame budgets, and a file read past its kind's cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/HallWebSocket.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/SafeFile.h"
#include "tests/SettingChild.h"
#include "tests/engine/HostileHttpPeer.h"
#include "tests/engine/TempDir.h"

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

// The most hall messages of `size` bytes one frame handles, `count` of them all waiting before the first
// frame, under the limits the settings give.
std::size_t MostHallMessagesAFrame(int count, std::size_t size) {
    Engine::FakeClock clock{0};
    Engine::Player player(clock);
    Engine::LoopbackHallServer hall;
    std::string all;
    for (int i = 0; i < count; ++i) all += Engine::LoopbackHallServer::Frame(0x1, std::string(size, 'x'));
    hall.ScriptRaw({.next = [all](int i) -> std::optional<std::string> {
        if (i == 0) return all;
        return std::nullopt;
    }});
    int got = 0;
    Engine::HallWebSocket::Handlers h;
    h.onText = [&](const std::string&) { ++got; };
    auto socket =
        Engine::HallWebSocket::Create("ws://localhost:" + std::to_string(hall.port()) + "/websocket/me", h);
    socket->Connect();
    // Only guards against a hang (0: they never all arrived); the outcome does not depend on timing.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (socket->queuedBytes() < static_cast<std::size_t>(count) * size) {
        if (std::chrono::steady_clock::now() > giveUp) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::size_t most = 0;
    while (got < count) {
        if (std::chrono::steady_clock::now() > giveUp) return 0;
        const int before = got;
        player.Step(0.016);
        most = std::max(most, static_cast<std::size_t>(got - before));
    }
    return most;
}

using Engine::SafeFile::ReadKind;

// Whether a file of `bytes` bytes is read as `kind` (an archive is opened, not read whole), with the
// refusal's line.
bool ReadsAs(ReadKind kind, std::size_t bytes, std::string& error) {
    Engine::testing::TempDir dir;
    const auto file = dir.path() / "f";
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'r');
    error.clear();
    if (kind == ReadKind::Archive)
        return static_cast<bool>(
            Engine::SafeFile::OpenForRead(file, Engine::SafeFile::ReadCap(kind), &error));
    return Engine::SafeFile::ReadAll(file, kind, &error).has_value();
}

// A read cap of `kind` lowered to 1000: a file of 1000 bytes is read, one of 1001 refused, and the other
// kinds keep their own caps.
settingtest::Row ReadCapRow(const char* setting, ReadKind kind) {
    return {
        setting, "1000", [kind] {
            std::string error;
            if (!ReadsAs(kind, 1000, error)) return "a file at the cap is refused: " + error;
            if (ReadsAs(kind, 1001, error)) return std::string("a file past the cap is read");
            if (error.find("over the 1000 its kind may") == std::string::npos) return "refused with " + error;
            for (ReadKind other : {ReadKind::Settings, ReadKind::Table, ReadKind::Asset, ReadKind::Archive})
                if (other != kind && !ReadsAs(other, 1001, error))
                    return "another kind's cap moved too: " + error;
            return std::string();
        }};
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
        {"ZENTHO_HALL_FRAME_BYTES", "2048",
         [] {
             // Each message costs more than the budget: one a frame, where the default takes all eight.
             const auto most = MostHallMessagesAFrame(8, 2000);
             return most == 1 ? std::string()
                              : "hall messages of 2000 bytes a frame: " + std::to_string(most);
         }},
        ReadCapRow("ZENTHO_READ_MAX_SETTINGS", ReadKind::Settings),
        ReadCapRow("ZENTHO_READ_MAX_TABLE", ReadKind::Table),
        ReadCapRow("ZENTHO_READ_MAX_ASSET", ReadKind::Asset),
        ReadCapRow("ZENTHO_READ_MAX_ARCHIVE", ReadKind::Archive),
    };
}

}  // namespace

ZENTHO_TEST_CHILD(EngineSettingChild) {
    return settingtest::RunRow(Rows());
}

TEST(SettingsReadOnce, EachEngineBoundTakesEffect) {
    settingtest::ExpectEachTakesEffect("EngineSettingChild", Rows());
}
