#pragma once
// Background downloader: bundles of the types MODEL_DOWN and UI_DOWM stay on the CDN and are fetched while
// the game runs, one file at a time on one worker thread, by priority level: on demand
// ("ADD_TO_SILENTDOWNLOAD", screens through RemoteAssetMgr) and in bulk once Lua allows it. A file goes
// through the shared install step: checked against its entry's MD5, durable in place and only then marked
// LOCAL in the table and the journal (bulk files in batches that share one sync; a requested one at once).
// Every request is answered once: "DOWNLOAD_COMPLETE" / "DOWNLOAD_UI_COMPLETE" [bundle] on success, [bundle,
// false, reason] when it cannot succeed.
//
// Threads: listeners, requests, Dispose and RemoteAssetMgr run on the main thread; the worker reaches the
// main thread only through CSEventTool::SendMain and TimerManager2::CallNextFrame. Queues, request tables
// and the error list are guarded by `lockobj` (taken before the version database's lock, never after it).
// The worker never changes the version database's shared entries: it installs a clone through WriteVerDb.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "assets/VerData.h"
#include "engine/loop/Clock.h"
#include "foundation/FileInstall.h"
#include "foundation/OutsideText.h"
#include "runtime/BaseClass.h"

namespace Zentho::Sys {

struct SilentDownloadLevel {
    static constexpr int TOP = 1;
    static constexpr int UI = 2;
    static constexpr int RES = 3;
    static constexpr int FIRST = 4;
    static constexpr int NORMAL = 10;
};

// One pending request: the bundle and the names it still waits for.
class FirstLoadData {
  public:
    std::string assetBundleName;
    std::optional<std::vector<std::string>> depends;
    float dependsCount = 0;
    int level = 10;

    void Add2Depends(const std::string& path);
    void DelDepends(const std::string& path);
    // No name missing and the bundle's own "ui" entry local (no entry counts as not local).
    bool IsComplete() const;
    double GetCompleteRate() const;
    void SetLevel(int lv) { level = std::min(level, lv); }
};

// A screen's sub-screen list (kept for Lua; nothing in the client uses it).
class UIAssetLoadData {
  public:
    std::string UIName;
    std::optional<std::vector<std::string>> subUIList;

    void AddSubUI(const std::string& d);
    void CheckAssetLoaded(const std::string& str);
    bool CheckLoadedComplete() const { return !subUIList || subUIList->empty(); }
};

// Paces one transfer's body: once a window holds `limit` bytes within less than 900 ms, sleeps until 1000 ms
// have passed since the window began, then starts a new window. Time comes from the clock, sleeps from the
// caller, so tests run it on a fake clock.
class DownloadThrottle {
  public:
    using Sleep = std::function<void(std::int64_t ms)>;
    DownloadThrottle(double limit, const Engine::Clock& clock, Sleep sleep);
    void OnBytes(std::size_t n);

  private:
    double limit_;
    const Engine::Clock& clock_;
    Sleep sleep_;
    double count_ = 0;
    std::int64_t windowStartMs_;
};

class SilentDownloadMgr : public BaseClass {
  public:
    enum class DownloadResultType : int {
        SUCCESS = 0,
        DECOMPRESS_ERROR = -1,
        NET_404 = -2,
        MD5_ERROR = -3,
        RUNNING_UPDATEDB_ERROR = -4,
        IO_ERROR = -5,
        OTHER_ERROR = -6,
    };
    // Waits `ms` (the clock's milliseconds) or until `stop` fires. Tests install one that moves a fake clock.
    using Sleeper = std::function<void(std::int64_t ms, std::stop_token stop)>;
    using DependsOf = std::function<std::optional<std::vector<std::string>>(const std::string& bundle)>;

    // Most target names tried while the target stays locked by another reader.
    static constexpr int kMaxSubTries = 8;
    // The worker's pause when nothing may be fetched (the clock's milliseconds); a new request or gate ends
    // it early.
    static inline std::int64_t idlePauseMs = 2000;

    static std::mutex lockobj;
    // Defaults: a stop-aware real sleep; AssetLoader2's dependency list.
    static Sleeper sleeper;
    static DependsOf dependsOf;

    static SilentDownloadMgr& Instance();
    // The instance as Lua holds it (weakly), made when missing.
    static std::shared_ptr<SilentDownloadMgr> SharedInstance();
    static bool HasInstance();
    // Main thread: disposes the instance (when there is one) and forgets it.
    static void DisposeClass();

    SilentDownloadMgr();
    ~SilentDownloadMgr() override;

    void Init();
    void Start();
    void AddMainResDownload(const std::string& bundle, int level);
    void AddUIDownload(const std::string& abName, const std::vector<std::string>& subAbNameList);
    // Listeners removed, the worker stopped and joined.
    void Dispose() override;
    void DisposeThread();
    bool GetCanDownloadFirst() const { return canStartDownloadNormal.load(); }
    bool GetCanDownloadAll() const { return canStartDownloadNormalAll.load(); }
    bool CheckDownLoadComplete() const;
    // ck against the file's own MD5.
    bool Checksum(const VerData& data, const std::string& fn);
    // ck against a 16-byte digest; a mismatch or a malformed ck deletes `fn`.
    bool ChecksumNew(const VerData& data, const std::string& fn, const std::uint8_t* checksum,
                     std::size_t size);
    void saveAppInfo(const std::string&) {}

    // Lua reads and writes these.
    int curIdx = 0;
    std::atomic<std::int64_t> curContLen{0};
    std::atomic<std::int64_t> curDownload{0};
    double maxDownRate = 2097152;
    std::atomic<double> ResponsedownSpeedLimit{4194304};
    std::atomic<bool> ResponseforceDown{true};

    std::atomic<bool> isDownloading{false};
    std::atomic<bool> isDisposed{false};
    std::atomic<bool> isDownloadComplete{false};
    std::atomic<bool> canStartDownloadNormal{false};
    std::atomic<bool> canStartDownloadNormalAll{false};

    // Snapshots for the screens' progress and for tests.
    std::vector<std::string> QueueOf(int level) const;
    std::vector<std::string> ErrorList() const;
    std::optional<FirstLoadData> PendingRequest(const std::string& bundle) const;
    std::optional<FirstLoadData> PendingUIRequest(const std::string& bundle) const;
    bool HasWorker() const { return static_cast<bool>(downloadThread); }
    // True once the worker thread has left its loop (or there is none).
    bool WorkerEnded() const { return !downloadThread || workerEnded_.load(); }

  private:
    struct Item {
        VerDataPtr entry;
        std::string name;  // the bundle name it was queued under; empty for the bulk queue
        int level = 0;
    };

    void OnCheckSilentDownload(const ObjectArray& args);
    void OnAddToDownloadList(const ObjectArray& args);
    void OnSetCanDownloadFirst(const ObjectArray& args);
    void OnSetCanDownloadAll(const ObjectArray& args);
    void StartWorker();

    void DoDownload(std::stop_token stop);
    std::optional<Item> GetNextItem();
    std::optional<std::string> GetDownloadItemByLevel(int level);
    void DownloadFile(const Item& item, std::stop_token stop);
    DownloadResultType downFile(const Item& item, std::stop_token stop, VerDataPtr& installed);
    DownloadResultType Install(VerData& work, const std::string& root, std::string& target,
                               const std::string& tmp);
    // The file is durable in place: the entry goes LOCAL in the table and the journal, waiting requests
    // are answered. Worker thread; takes lockobj.
    void Recorded(const Item& item, const VerDataPtr& installed);
    void RecordedLocked(const Item& item, const VerDataPtr& installed);  // takes lockobj; answers wait
    // Sends the answers CheckTable collected, after lockobj is released.
    void SendAnswers();
    void NotInstalled(const Item& item, const std::string& reason);
    // Ends the worker's idle pause (a new request or gate).
    void WakeWorker();
    void WakeLocked();  // under lockobj

    // Under lockobj.
    bool OnErrorList(const std::string& name) const;
    void AddError(const std::string& name, const std::string& reason);
    void Enqueue(int level, const std::string& name);
    void CheckMainResLoadComplete(const std::string& name);
    void CheckUIMainResLoadComplete(const std::string& name);
    // Answers the completed requests into `answers_` (SendAnswers sends them).
    void CheckTable(std::map<std::string, FirstLoadData>& table, const std::string& name,
                    std::string_view event);

    std::map<int, std::deque<std::string>> downloadListDict;
    std::vector<VerDataPtr> normalList;
    std::vector<std::string> errorDownLoadList;
    std::map<std::string, std::string> errorReasons_;
    std::map<std::string, FirstLoadData> mainResDict;
    std::map<std::string, FirstLoadData> UIMainResDict;
    std::unique_ptr<std::jthread> downloadThread;
    std::atomic<bool> workerEnded_{false};
    std::weak_ptr<SilentDownloadMgr> self_;  // set before the worker starts
    std::vector<std::uint8_t> nbytes;
    std::string baseUrl_;                          // the CDN data address, read by Start on the main thread
    std::string lastReason_;                       // worker only: why the last transfer failed
    std::string lastLine_;                         // worker only: the last failed transfer with its status
    std::string lastKind_;                         // worker only: its kind ("HTTP 500", "transfer error 28")
    std::map<std::string, std::size_t> failures_;  // worker only: failed fetches of a name, for its lines
    std::map<std::string, Zentho::util::RefusalLog> failedKinds_;  // worker only: failures of a run by kind
    Zentho::util::InstallBatch* batch_ = nullptr;                  // worker only: the bulk files' batch
    std::uint64_t requests_ = 0;                                   // under lockobj: requests and gates so far
    std::stop_source idleWake_{std::nostopstate};               // under lockobj: ends the pause in progress
    std::vector<std::pair<std::string, ObjectArray>> answers_;  // under lockobj: waiting to be sent

    static std::shared_ptr<SilentDownloadMgr> instance_;
};

// What the Lua scripts ask before opening a screen.
class RemoteAssetMgr {
  public:
    // Default: AssetLoader2's CheckUIInLocal.
    using IsLocal = std::function<bool(const std::string& bundle)>;
    static IsLocal isLocal;

    static RemoteAssetMgr& Instance();
    static std::shared_ptr<RemoteAssetMgr> SharedInstance();
    static void DisposeClass();
    void Dispose() {}
    // True when the screen and its sub-screens ("|"-separated; "armyselectwidget" ones ignored) are local;
    // otherwise queues the missing ones at level TOP and answers false.
    bool CheckUIIsInLocal(const std::string& uiABName, const std::string& subUIListStr);

  private:
    static std::shared_ptr<RemoteAssetMgr> instance_;
};

}  // namespace Zentho::Sys
