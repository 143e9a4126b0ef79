/*
 * Records frame numbers into numbered text files while a capture runs, then zips capture folders
 * and sends them over TCP. The GUI window starts and stops captures and launches the upload;
 * Update picks the current file and has the recorder append to it. StartCapture must set the
 * folder and file before frames are recorded. The upload runs on its own thread and shares the
 * status text, under a mutex, and atomic flags with the main thread. StopThreads raises the abort
 * flag and joins the threads before the object goes away.
 */
#include "foundation/ProfilerCapture.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/gui/Gui.h"
#include "engine/loop/Time.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SafeFile.h"
#include "engine/platform/Screen.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"
#include "foundation/ZipArchive.h"

namespace Zentho::util {
namespace fs = std::filesystem;

// Opens and closes the file on every call, so each line is handed to the system at once and the
// file can change between frames. A failed open or a short write is logged, not thrown, and the
// capture goes on.
void ProfilerRecorder::RecordFrame(std::int64_t frame) {
    if (!enabled || logFile.empty()) return;
    std::string error;
    Engine::UniqueFd fd = Engine::SafeFile::OpenForAppend(logFile, false, &error);
    const std::string line = "frame " + std::to_string(frame) + "\n";
    if (!fd || ::write(fd.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        Engine::Log::Error("profiler log: " + (fd ? logFile : error));
}

// Destroying a joinable std::thread ends the process, so both must be joined first. Running this
// again after OnDestroy is harmless, since joined threads are skipped.
CollectProfilerData::~CollectProfilerData() {
    StopThreads();
}

void CollectProfilerData::Awake() {
    // Under the data root, where every file the client writes lies.
    dataDir = FileUtilNew::GetPersisitPath() + "/profiler/";
    LoggerHelper::Debug("Profiler datadir:" + dataDir);
    devName = Engine::DeviceInfo::Get().deviceModel;
    ip = Engine::PreferenceStore::GetString("PROFILER_IP", "");
}

// The scales are real screen size over the reference size the window is laid out in, so a screen
// twice as wide gives a width scale of 2. The recorder flags are static and are cleared so that no
// capture is on at the start.
void CollectProfilerData::Start() {
    m_fScaleWidth = static_cast<float>(Engine::Screen::width()) / m_fScreenWidth;
    m_fScaleHeight = static_cast<float>(Engine::Screen::height()) / m_fScreenHeight;
    Engine::Log::Info("w:" + std::to_string(m_fScaleHeight) + "," + std::to_string(m_fScaleWidth));
    ProfilerRecorder::enabled = false;
    ProfilerRecorder::enableBinaryLog = false;
}

void CollectProfilerData::Update() {
    if (!collecting) return;
    std::int64_t frame = Engine::Time::frameCount();
    // A new file starts once more than 250 frames have passed. A capture begun at frame 1000
    // writes 1.txt up to frame 1250, and frame 1251 opens 2.txt.
    if (frame > prevFrameCnt + 250) {
        ++curCnt;
        prevFrameCnt = frame;
        ProfilerRecorder::logFile = curProDir + "/" + std::to_string(curCnt) + ".txt";
    }
    ProfilerRecorder::RecordFrame(frame);
}

void CollectProfilerData::OnGUI() {
    Engine::Gui::scale = {m_fScaleWidth, m_fScaleHeight, 1};
    windowRect = Engine::Gui::Window(
        4, {0, 0, 100, 50}, [this](int id) { DoWindow(id); }, "profiler");
    // The GUI scale is global, so it is put back to 1 for whatever draws next.
    Engine::Gui::scale = {1, 1, 1};
}

void CollectProfilerData::DoWindow(int) {
    if (collecting) {
        Engine::Gui::LayoutLabel(std::to_string(Engine::Time::frameCount() - startFrame));
        if (Engine::Gui::LayoutButton("stop")) {
            collecting = false;
            Engine::Log::Info("profiler stop:");
            StopCapture();
        }
    } else if (Engine::Gui::LayoutButton("start")) {
        startFrame = Engine::Time::frameCount();
        collecting = true;
        Engine::Log::Info("profiler start:");
        StartCapture();
    }
    if (Engine::Gui::LayoutButton("upload")) upload = !upload;
    if (upload) {
        Engine::Gui::LayoutLabel("IP:");
        // The upload thread reads the address: it changes only while no upload runs.
        std::string typed = Engine::Gui::LayoutTextField(ip, 100);
        if (!uploadRunning_.load() && typed != ip) ip = std::move(typed);
        Engine::PreferenceStore::SetString("PROFILER_IP", ip);
        if (Engine::Gui::LayoutButton("do") && !uploadRunning_.load()) {
            // An earlier upload may have finished without being joined, and assigning to a
            // joinable std::thread would end the process. The running flag is down here, so the
            // join hardly waits.
            if (uploadThread_.joinable()) uploadThread_.join();
            // Raised before the thread starts, so that a click in a following GUI pass cannot
            // launch a second upload.
            uploadRunning_ = true;
            uploadThread_ = std::thread([this] {
                doUpload();
                uploadRunning_ = false;
            });
        }
        Engine::Gui::LayoutLabel(uploadInfo());
    }
    Engine::Gui::DragWindow({0, 0, 500, 500});
}

// Each capture gets its own folder, named after the local time to the second. A folder that cannot
// be made is only logged; the writes to it then fail one by one in RecordFrame.
void CollectProfilerData::StartCapture() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H_%M_%S", &local);
    Engine::Log::Info(std::string("dt:") + stamp);
    curProDir = dataDir + stamp;
    std::string error;
    if (!Engine::SafeFile::MakeFolders(curProDir, &error)) Engine::Log::Error(error);
    ProfilerRecorder::logFile = curProDir + "/1.txt";
    curCnt = 1;
    prevFrameCnt = Engine::Time::frameCount();
    ProfilerRecorder::enableBinaryLog = true;
    ProfilerRecorder::enabled = true;
    Engine::Log::Info("dt:" + ProfilerRecorder::logFile);
}

void CollectProfilerData::StopCapture() {
    ProfilerRecorder::enabled = false;
    ProfilerRecorder::enableBinaryLog = false;
    // This is a reference to the static path, so the folder has to be cut from it before the clear
    // below. A path ending in "/run/3.txt" queues the folder ending in "/run".
    const std::string& file = ProfilerRecorder::logFile;
    auto slash = file.rfind('/');
    {
        std::lock_guard lock(zipMutex_);
        zipFiles_.push_back(slash == std::string::npos ? file : file.substr(0, slash));
    }
    ProfilerRecorder::logFile.clear();
}

std::vector<std::string> CollectProfilerData::queuedZipFolders() {
    std::lock_guard lock(zipMutex_);
    return zipFiles_;
}

// Returns a copy made under the lock, because the upload thread replaces the text while the GUI
// draws it.
std::string CollectProfilerData::uploadInfo() const {
    std::lock_guard lock(infoMutex_);
    return uploadInfo_;
}

void CollectProfilerData::SetInfo(std::string text) {
    std::lock_guard lock(infoMutex_);
    uploadInfo_ = std::move(text);
}

// Entry names are relative to the folder and use forward slashes; directories themselves get no
// entry. Keep zipPath outside the folder, as the callers do, or the walk could meet the archive
// being written. File system errors are thrown to the caller.
void CollectProfilerData::ZipFolder(const std::string& folder, const std::string& zipPath) {
    // Written by the shared archive writer: a temporary of the safe writer renamed over `zipPath`.
    ZipWriter zw(zipPath, -1);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        zw.AddFile(fs::relative(entry.path(), folder).generic_string(), entry.path());
    }
    zw.Close();
}

// Takes queued folders in order, polling every 100 ms while there are none. The abort flag is
// checked between folders, so a zip already begun is finished first.
void CollectProfilerData::doZipThread() {
    while (!abortThread.load()) {
        std::string folder;
        {
            // The lock covers only taking the name, so StopCapture does not wait on the main
            // thread while a folder is zipped.
            std::lock_guard lock(zipMutex_);
            if (!zipFiles_.empty()) {
                folder = zipFiles_.front();
                zipFiles_.erase(zipFiles_.begin());
            }
        }
        if (folder.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        try {
            ZipFolder(folder, folder + ".zip");
            // Reached only when zipping succeeded. After an error the folder stays on disk, but it
            // has already left the queue and is not tried again by this loop.
            Engine::SafeFile::RemoveEntry(folder, true, nullptr);
        } catch (const std::exception& e) {
            LoggerHelper::Debug(std::string("zip error:") + e.what());
        }
    }
}

namespace {
// send may accept only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a connection closed by the peer into an error return instead of a signal that would end
// the process.
void SendAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) throw std::runtime_error("send failed");
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}
}  // namespace

void CollectProfilerData::doUpload() {
    SetInfo("start upload");
    // The names are collected first because the sending loop removes folders and creates archives
    // in this same directory. A missing directory leaves the list empty and ends the upload before
    // any connection is made.
    std::vector<std::string> folders;
    std::error_code ec;
    if (fs::is_directory(dataDir, ec)) {
        for (const auto& e : fs::directory_iterator(dataDir, ec)) {
            if (!e.is_directory()) continue;
            Engine::Log::Info("upload fn:" + e.path().string());
            folders.push_back(e.path().string());
        }
    }
    SetInfo("upload file cnt:" + std::to_string(folders.size()));
    if (folders.empty()) {
        SetInfo("no file need upload");
        return;
    }
    SetInfo("begin connect " + ip + ":8100");
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int fd = -1;
    if (::getaddrinfo(ip.c_str(), std::to_string(uploadPort).c_str(), &hints, &res) == 0) {
        // A name can resolve to several addresses; they are tried in order until one connects.
        for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
            if (fd < 0) continue;
            // Published before connect, so that StopThreads can reach the socket while this thread
            // is still blocked in the call.
            socket_ = fd;
            if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
                ::close(fd);
                socket_ = -1;
                fd = -1;
            }
        }
        ::freeaddrinfo(res);
    }
    if (fd < 0 || abortThread.load()) {
        SetInfo("connect server failed");
        return;
    }
    SetInfo("server connected");
    try {
        for (const auto& folder : folders) {
            if (abortThread.load()) throw std::runtime_error("stopped");
            // For each folder the stream carries this byte, the archive size in four bytes, then
            // the archive itself.
            const std::uint8_t marker = 0x89;
            SendAll(fd, &marker, 1);
            SetInfo("zip file:" + folder);
            std::string zipPath = folder + ".zip";
            ZipFolder(folder, zipPath);
            Engine::SafeFile::RemoveEntry(folder, true, nullptr);
            auto size = static_cast<std::uint32_t>(fs::file_size(zipPath));
            // Lowest byte first on any machine: a size of 70000 (0x11170) goes out as 70 11 01 00.
            std::uint8_t len[4] = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                   static_cast<std::uint8_t>(size >> 16),
                                   static_cast<std::uint8_t>(size >> 24)};
            SendAll(fd, len, 4);
            SetInfo("upload " + folder + "(0%)");
            std::ifstream in(zipPath, std::ios::binary);
            std::vector<char> block(65536);
            std::uint64_t sent = 0;
            while (true) {
                in.read(block.data(), static_cast<std::streamsize>(block.size()));
                std::streamsize got = in.gcount();
                if (got > 0) SendAll(fd, block.data(), static_cast<std::size_t>(got));
                sent += static_cast<std::uint64_t>(got);
                // A short read marks the end of the file. For 70000 bytes the first block of 65536
                // reports 93%, then the remaining 4464 are sent and the loop ends without another
                // progress text.
                if (got < static_cast<std::streamsize>(block.size())) break;
                SetInfo("upload " + folder + "(" + std::to_string(size ? sent * 100 / size : 100) + "%)");
            }
            in.close();
            Engine::SafeFile::RemoveEntry(zipPath, false, nullptr);
        }
        ::close(fd);
        socket_ = -1;
        SetInfo("upload success");
    } catch (const std::exception& e) {
        ::close(fd);
        socket_ = -1;
        SetInfo(std::string("upload error:") + e.what());
    }
}

// The flag goes up first so that the loops stop at their next check. The shutdown then makes a
// blocked send on the upload thread fail, so the join need not wait for the peer.
void CollectProfilerData::StopThreads() {
    abortThread = true;
    if (int fd = socket_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (uploadThread_.joinable()) uploadThread_.join();
    if (zipThread_.joinable()) zipThread_.join();
}

void CollectProfilerData::OnDestroy() {
    StopThreads();
}

}  // namespace Zentho::util
