#pragma once
// The PC resource-pack screen: after the server URL list it plays the opening video, fetches the pack's MD5
// text, downloads "pack.zip" into the streaming-assets folder with ranged requests that resume across starts,
// checks the finished pack against that MD5, unpacks it there on one worker thread and calls `OnReady`.
// Main thread only, except the unpack worker, which reaches the screen through the bus's main-thread queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Component.h"
#include "engine/net/WebRequest.h"
#include "runtime/ObjectArray.h"
#include "startup/ScreenRefs.h"

namespace Engine {
class SceneObject;
class Slider;
class Text;
}  // namespace Engine
namespace Zentho {
class VideoPlayCtrl;
}

namespace Zentho::Sys {

class QQPCResDownloadUI : public Engine::Component {
  public:
    using Callback = std::function<void()>;
    using PlayVideo =
        std::function<void(const std::string& path, const std::string& subtitle, int w, int h, bool loop)>;

    // The screen's video player.
    Engine::WeakRef<Zentho::VideoPlayCtrl> ctrl;
    // Replace the player's `PlayByUrl` and `Stop` when set (tests).
    PlayVideo playVideo;
    Callback stopVideo;
    // Asks for the server URL list, answered by "GET_ALL_URL_COMPLETE"; unset:
    // `CSPHPCtrl.Instance.GetAllUrl`.
    Callback requestUrlList;

    Engine::Text* subTitle = nullptr;
    Engine::Slider* slider = nullptr;
    Engine::Text* rangeTxt = nullptr;
    Engine::Text* tipTxt = nullptr;
    // Writes the pack's done-marker durably once its content is unpacked, before the pack is deleted; false
    // when it could not, and the pack then stays for the next start (which unpacks it without a download).
    std::function<bool()> MarkDone;
    Callback OnReady;
    int32_t getAllUrlFailCount = 0;
    int32_t maxGetAllUrlCount = 3;
    std::string fileMd5;
    int32_t totalFileNum = 0;
    double loadedBytes = 1e9;
    // The longest pack fetched, whatever the server announces (ZENTHO_PC_PACK_MAX_BYTES, read at first use;
    // default 4 GiB); it bounds the body and so the transfer's deadline. Tests lower it.
    static std::int64_t& maxPackBytes();
    std::map<std::string, double> eventDict;

    ~QQPCResDownloadUI() override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void StartDownload();
    void Play(const std::string& path, const std::string& subtitleStr, int w, int h, bool isLoop);

    // State seen by tests and the boot.
    enum class Step { Idle, Md5Text, Head, Download, Unzip, Ready, Stopped };
    Step step() const { return step_; }
    const std::string& tip() const { return tip_; }
    float progress() const { return progress_; }
    const std::string& rangeText() const { return range_; }
    static std::string PackPath();
    // The pack's md5 text "<md5>,<entries>" (32 hex digits, a count of at most 9 digits); false otherwise.
    static bool ParseMd5Text(const std::string& text, std::string& md5, int32_t& entries);

    // Template references (bundle "prefab/unzipcheck/qqpcresdownloadui.vexa3d"), resolved in Awake.
    RefPaths refPaths;
    std::shared_ptr<Engine::Component> Clone() const override;
    // The screen's component types (with the video player's) and its field map, for the screen's bundle.
    static void RegisterTypes();

  private:
    void AddListen();
    void RequestUrlList();
    void OnSubtitle(const ObjectArray& args);
    void OnGetAllUrl(const ObjectArray& args);
    void OnUnzipProgress(const ObjectArray& args);
    void OnUnzipComplete(const ObjectArray& args);
    void BeginDownload();
    void OnMd5Text();
    void BreakpointResume();
    void PollDownload();
    void OnDownloadComplete();
    void StopWorker();
    void ShowTip(const std::string& text);
    void ShowProgress(float value, const std::string& text);
    void StopRequests();

    Step step_ = Step::Idle;
    bool awaitingUrls_ = false;
    std::unique_ptr<Engine::WebRequest> request_;
    int64_t totalLength_ = 0;
    int64_t fileLength_ = 0;
    std::jthread unzipThread;
    std::string tip_;
    std::string range_;
    float progress_ = 0;
};

}  // namespace Zentho::Sys
