#pragma once
// The profiler capture window: "start"/"stop" record frame data into numbered files of a capture folder
// under the data root's "profiler/" (a new file every 251 frames); "upload" sends every capture folder,
// zipped, to a receiver at the entered address, port 8100, on a thread of its own. The zip worker exists
// but nothing starts it. The headless engine has no profiler of its own: ProfilerRecorder stands in and
// writes one line per frame into its current output file.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Zentho::util {

class ProfilerRecorder {
  public:
    static inline bool enabled = false;
    static inline bool enableBinaryLog = false;
    static inline std::string logFile;
    // Appends this frame's line to the output file while enabled.
    static void RecordFrame(std::int64_t frame);
};

class CollectProfilerData : public Engine::Component {
  public:
    static constexpr float m_fScreenWidth = 480;
    static constexpr float m_fScreenHeight = 320;
    float m_fScaleWidth = 1;
    float m_fScaleHeight = 1;
    Engine::Rect windowRect{0, 0, 100, 60};
    bool collecting = false;
    std::int64_t startFrame = 0;
    std::string dataDir;
    std::string curProDir;
    int curCnt = 0;
    std::int64_t prevFrameCnt = 0;
    std::string devName;
    std::string ip;
    bool upload = false;
    int uploadPort = 8100;  // the receiver's fixed port; tests point it at a loopback listener

    ~CollectProfilerData() override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;
    void OnDestroy() override;

    std::string uploadInfo() const;
    bool uploading() const { return uploadRunning_.load(); }
    std::vector<std::string> queuedZipFolders();
    // The upload, run on the calling thread (the "do" button runs it on the upload thread).
    void doUpload();
    // The zip worker's loop; returns once abortThread is set.
    void doZipThread();
    std::atomic<bool> abortThread{false};

    // Zips every file under `folder` (recursively) into `zipPath`; throws std::runtime_error on failure.
    static void ZipFolder(const std::string& folder, const std::string& zipPath);

  private:
    void DoWindow(int id);
    void StartCapture();
    void StopCapture();
    void SetInfo(std::string text);
    void StopThreads();

    mutable std::mutex infoMutex_;
    std::string uploadInfo_;
    std::mutex zipMutex_;
    std::vector<std::string> zipFiles_;
    std::thread uploadThread_;
    std::thread zipThread_;
    std::atomic<bool> uploadRunning_{false};
    std::atomic<int> socket_{-1};
};

}  // namespace Zentho::util
