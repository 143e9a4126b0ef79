#pragma once
// The first-install unpack: the screen component copies every archive named by the package's "resZip.txt"
// into the data root on copy workers, then unpacks each copy there on unpack workers (at most 6 of a phase
// at once) and calls `OnReady` when all succeeded. The screen polls the workers once a frame on the main
// thread; workers share only their result values, each under one lock per property, and stop cooperatively.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "startup/ScreenRefs.h"

namespace Engine {
class Button;
class Image;
class SceneObject;
class Slider;
class Text;
}  // namespace Engine

namespace Zentho::Sys {

class CopyZipThread {
  public:
    CopyZipThread(std::string sourcePath, std::string targetPath);
    ~CopyZipThread() { abortThread(); }

    const std::string sourcePath;
    const std::string targetPath;

    // Starts the worker body on its own thread (once).
    void Run();
    bool started() const { return thisth.joinable() || ran_; }
    // The worker body: streams the archive into a temporary file beside the target, then renames it.
    void Start(std::stop_token stop);
    void abortThread();

    // Called by each worker before its copy starts, on its thread: tests hold a worker there. Empty: none.
    static std::function<void(const std::string& source)>& BeforeCopy();

    std::optional<std::string> ErrorDesc() const;
    bool success() const;
    bool isFinish() const;
    void isFinish(bool v);

  private:
    std::jthread thisth;
    bool ran_ = false;
    std::optional<std::string> errorDesc_;
    bool success_ = false;
    bool isFinish_ = false;
};

class UnZipThread {
  public:
    // Unpacks `path` into `targetRoot` (the data root).
    UnZipThread(std::string path, std::string targetRoot);
    ~UnZipThread() { abortThread(); }

    const std::string path;
    const std::string targetRoot;

    void Run();
    bool started() const { return thisth.joinable() || ran_; }
    // The worker body: every entry (names in GB2312) under the target; escaping entries fail the archive;
    // on success the copy is deleted.
    void Start(std::stop_token stop);
    void abortThread();

    int32_t CurCount() const;
    bool success() const;
    std::optional<std::string> ErrorDesc() const;
    bool isFinish() const;
    void isFinish(bool v);

  private:
    void SetError(const std::string& text);
    std::jthread thisth;
    bool ran_ = false;
    int32_t curCount_ = 0;
    bool success_ = false;
    std::optional<std::string> errorDesc_;
    bool isFinish_ = false;
};

class IOSUnZipUI : public Engine::Component {
  public:
    using Callback = std::function<void()>;

    Engine::Image* bg = nullptr;
    Engine::Text* tipsText = nullptr;
    Engine::Slider* slider = nullptr;
    Engine::SceneObject* alertUI = nullptr;
    Engine::Text* alertContent = nullptr;
    Engine::Button* okBtn = nullptr;
    Engine::Button* cancelBtn = nullptr;
    Engine::Text* okTxt = nullptr;
    Engine::Text* cancelTxt = nullptr;
    Callback sureCB;
    Callback cancelCB;

    std::string initDesc = "正在初始化，不消耗流量";
    std::string copyDesc = "解压中，不消耗流量";
    std::string unZipDesc = "正在解压缩资源，不消耗流量";
    int32_t MaxThread = 6;
    float ManualWidth = 1920, ManualHeight = 1080;
    int32_t lastw = 0, lasth = 0;
    // The package's streaming URL, once asked (GetZipUrl).
    std::string zipUrl;

    // Package archive path -> data-root copy path, in list order.
    std::vector<std::pair<std::string, std::string>> zipPathDic;
    int32_t allResZipCount = 0;
    std::vector<std::unique_ptr<CopyZipThread>> copyZipThreads;
    std::vector<std::unique_ptr<UnZipThread>> unZipThreads;
    Callback OnReady;

    // Wires the alert buttons and shows the initial status.
    void Awake() override;
    // One scan of the running phase per frame.
    void Update() override;
    void OnDestroy() override { AbortThreads(); }

    void StartUnZip();
    void showInfo(const std::string& msg, float percent);
    void ShowTips(const std::string& content, Callback sure, Callback cancel = {});
    void ChangeBgSize();
    void AbortThreads();
    // The package's streaming-assets location as a URL for the running platform, cached.
    const std::string& GetZipUrl();

    // Template references (bundle "prefab/unzipcheck/checkunzip.vexa3d"), resolved in Awake.
    RefPaths refPaths;
    std::shared_ptr<Engine::Component> Clone() const override;
    // The screen's component type and its field map, for the screen's bundle.
    static void RegisterTypes();

    // "jar://" names a package asset, "/" an existing file; anything else gives the empty string.
    static std::string readString(const std::string& path);
    // "resZip.txt": one "name,count" a line; lines that are not, and names that are not one plain file
    // name, are skipped with an error line and counted in `refusedLines` (when given); a count that is not
    // a number counts 0. `lines` counts every line read.
    static std::vector<std::pair<std::string, int32_t>> ParseZipList(const std::string& text, size_t& lines,
                                                                     size_t* refusedLines = nullptr);

    // What the screen shows (also without the text and bar objects).
    const std::string& shownText() const { return shownText_; }
    float shownProgress() const { return shownProgress_; }
    enum class Phase { Idle, Copy, Unzip, Ready, Failed };
    Phase phase() const { return phase_; }

  private:
    void StartCopyPhase();
    void StartUnzipPhase();
    void ScanCopy();
    void ScanUnzip();

    Phase phase_ = Phase::Idle;
    bool lastScanAllFinished_ = false;
    bool phaseError_ = false;
    int32_t copyDone_ = 0;
    std::string shownText_;
    float shownProgress_ = 0;
};

}  // namespace Zentho::Sys
