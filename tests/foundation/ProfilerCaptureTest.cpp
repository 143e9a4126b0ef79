/*
 * Drives the profiler window through a player stepped by hand, with real files under a temporary
 * data root and real loopback sockets. Clicks and field texts are queued in the recording GUI and
 * take effect in the frame stepped next. Calling doUpload directly finishes before it returns,
 * while the "do" button leaves the upload running beside the frames. Tests that need a server open
 * their own listener and pass its port to the window.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/SceneObject.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/PreferenceStore.h"
#include "foundation/FileUtilNew.h"
#include "foundation/ProfilerCapture.h"

namespace {

namespace fs = std::filesystem;
using Zentho::util::CollectProfilerData;

// A loopback listener on port 0 that takes one connection and keeps everything it receives.
struct Receiver {
    int fd = -1;
    int port = 0;
    // Filled by the receiver thread without a lock, so read it only after joining that thread.
    std::string received;
    std::thread thread;
    // Port 0 lets the system pick a free port, which getsockname then reads back. The socket
    // already listens when the constructor returns, so a client may connect before the thread
    // reaches accept.
    Receiver() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        ::listen(fd, 1);
        thread = std::thread([this] {
            int c = ::accept(fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            ssize_t r;
            while ((r = ::recv(c, buf, sizeof buf, 0)) > 0) received.append(buf, static_cast<std::size_t>(r));
            ::close(c);
        });
    }
    // The shutdown wakes a thread still waiting in accept, which then gets a negative descriptor
    // and returns; without it the join could wait forever.
    ~Receiver() {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        // A test may have joined the thread already to read the bytes, and joining twice would
        // throw.
        if (thread.joinable()) thread.join();
    }
};

class ProfilerCaptureTest : public ::testing::Test {
  protected:
    // The data root is redirected before the window is created, so that paths it takes from there
    // lie in the temporary directory. The process id keeps parallel runs apart, and leftovers of
    // an earlier run are deleted first.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zentho-profiler-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        Zentho::util::FileUtilNew::ResetForTests();
        Zentho::util::FileUtilNew::SetDataRootOverride(root_.string());
        Engine::PreferenceStore::Reset();
        Engine::RecordingGui::Reset();
        player_ = std::make_unique<Engine::Player>(clock_);
        window_ = Engine::SceneObject::Create("Profiler")->AddComponent<CollectProfilerData>();
    }
    // The player goes first because that joins a running upload, which could otherwise still be
    // using files while the directory is removed.
    void TearDown() override {
        player_.reset();
        Engine::PreferenceStore::Reset();
        Zentho::util::FileUtilNew::ResetForTests();
        fs::remove_all(root_);
    }
    // The click is only queued; the step makes it happen. Each Click therefore costs one frame.
    void Click(const char* caption) {
        Engine::RecordingGui::QueueClick(caption);
        player_->Step(0.02);
    }
    // Declared before player_, so it is destroyed after the player that was given it.
    Engine::FakeClock clock_{0};
    std::unique_ptr<Engine::Player> player_;
    fs::path root_;
    CollectProfilerData* window_ = nullptr;
};

TEST_F(ProfilerCaptureTest, ACaptureChangesItsOutputFileEvery251Frames) {
    player_->Step(0.02);
    Click("start");
    ASSERT_TRUE(window_->collecting);
    // At 251 frames a file, 600 frames fill files 1 and 2 (502 frames) and reach into file 3,
    // which lasts until frame 753. A frame more or less from the clicks does not change the count.
    for (int i = 0; i < 600; ++i) player_->Step(0.02);
    EXPECT_EQ(window_->curCnt, 3);
    for (const char* f : {"1.txt", "2.txt", "3.txt"})
        EXPECT_TRUE(fs::exists(fs::path(window_->curProDir) / f)) << f;
    Click("stop");
    EXPECT_FALSE(window_->collecting);
    EXPECT_EQ(window_->queuedZipFolders(), std::vector<std::string>{window_->curProDir});
}

// The three outcomes build on each other: cap1 is written once, so the failed connection must
// leave its data in place for the successful upload to send.
TEST_F(ProfilerCaptureTest, UploadReportsEachOutcome) {
    window_->doUpload();
    EXPECT_EQ(window_->uploadInfo(), "no file need upload");

    fs::create_directories(fs::path(window_->dataDir) / "cap1");
    std::ofstream(fs::path(window_->dataDir) / "cap1" / "1.txt") << "frame 1\n";
    {
        // A port nobody listens on.
        Receiver closed;
        window_->ip = "127.0.0.1";
        // The port was really free a moment ago, and leaving this block closes its listener, so
        // the next connection is refused.
        window_->uploadPort = closed.port;
    }
    window_->doUpload();
    EXPECT_EQ(window_->uploadInfo(), "connect server failed");

    std::string received;
    {
        Receiver r;
        window_->uploadPort = r.port;
        window_->doUpload();
        EXPECT_EQ(window_->uploadInfo(), "upload success");
        // The client has closed its end: the receiver accepts (if it has not yet) and reads to the end.
        r.thread.join();
        received = r.received;
    }
    ASSERT_GE(received.size(), 5u);
    EXPECT_EQ(static_cast<unsigned char>(received[0]), 0x89);
    // The message is one marker byte, a four-byte length with the lowest byte first, then the
    // archive. A length of 300 would arrive as 2C 01 00 00 and make 305 bytes in all. The casts
    // keep bytes from 0x80 up from turning negative.
    std::uint32_t len =
        static_cast<unsigned char>(received[1]) | static_cast<unsigned char>(received[2]) << 8 |
        static_cast<unsigned char>(received[3]) << 16 | static_cast<unsigned char>(received[4]) << 24;
    EXPECT_EQ(received.size(), 5u + len);
    EXPECT_EQ(received.substr(5, 2), "PK");  // a zip archive
    EXPECT_FALSE(fs::exists(fs::path(window_->dataDir) / "cap1"));
    EXPECT_FALSE(fs::exists(fs::path(window_->dataDir) / "cap1.zip"));
}

TEST_F(ProfilerCaptureTest, TheAddressStaysPutWhileAnUploadRuns) {
    // A listener that never accepts: the upload blocks once the socket buffers are full.
    int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &n);
    // The system completes connections for a listening socket without accept, so the upload gets
    // past connecting and blocks while sending.
    ASSERT_EQ(::listen(lfd, 1), 0);
    fs::create_directories(fs::path(window_->dataDir) / "cap1");
    {
        std::ofstream big(fs::path(window_->dataDir) / "cap1" / "1.txt", std::ios::binary);
        // The fixed seed gives the same 16 MiB in each run. Repetitive data would shrink to a size
        // the socket buffers can swallow, and the upload could end before the checks below.
        std::uint32_t x = 1;
        for (int i = 0; i < (16 << 20) / 4; ++i) {  // incompressible, larger than the loopback buffers
            x = x * 1664525u + 1013904223u;
            big.write(reinterpret_cast<const char*>(&x), 4);
        }
    }
    window_->uploadPort = ntohs(a.sin_port);
    Click("upload");
    Engine::RecordingGui::QueueFieldText("127.0.0.1");
    player_->Step(0.02);
    Click("do");
    ASSERT_TRUE(window_->uploading());
    Engine::RecordingGui::QueueFieldText("10.0.0.9");
    player_->Step(0.02);
    EXPECT_TRUE(window_->uploading());
    EXPECT_EQ(window_->ip, "127.0.0.1");
    // The listener is still open here, so the player has to break off a blocked upload itself;
    // closing lfd first would end it from the other side.
    player_.reset();  // stops and joins the upload
    ::close(lfd);
}

TEST_F(ProfilerCaptureTest, TheWindowKeepsTheAddressInThePreferences) {
    Click("upload");
    Engine::RecordingGui::QueueFieldText("10.0.0.9");
    player_->Step(0.02);
    // Typing alone stores the address, no upload has to be started.
    EXPECT_EQ(Engine::PreferenceStore::GetString("PROFILER_IP"), "10.0.0.9");
    bool sawWindow = false;
    for (const auto& c : Engine::RecordingGui::LastPass())
        if (c.kind == Engine::GuiCall::Kind::Window && c.label == "profiler" && c.windowId == 4)
            sawWindow = true;
    EXPECT_TRUE(sawWindow);
}

}  // namespace
