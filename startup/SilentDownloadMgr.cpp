/*
 * Downloads missing asset files on one background thread and reports the outcome to the main
 * thread as events. Requests arrive by event or from RemoteAssetMgr, become names in per-level
 * queues, and wait in a request table until their dependencies and the bundle itself are settled.
 * The worker takes the most urgent name, or a bulk entry when allowed, fetches it with retries,
 * compares its MD5, installs it, and records it in the version table before the waiting requests
 * are checked. The queues, request tables, error list and pending answers are shared by both
 * threads under lockobj, which must be released before answers are sent. A restart has to stop and
 * join the old worker before Start runs again.
 */
#include "startup/SilentDownloadMgr.h"

#include <fcntl.h>
#include <nettle/md5.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <shared_mutex>
#include <system_error>

#include "assets/AssetLoader2.h"
#include "assets/VerMgr.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/SafeFile.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileInstall.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/ZlibUtil.h"
#include "runtime/CSEventTool.h"
#include "runtime/CSEventType.h"
#include "runtime/TimerManager2.h"

namespace fs = std::filesystem;
using Zentho::util::LoggerHelper;

namespace Zentho::Sys {

namespace {

constexpr std::int64_t kRetryPauseMs = 2000;
// One mebibyte. The worker sizes nbytes to this once per run and reuses it both to check files
// already in place and to inflate archives.
constexpr std::size_t kBufferSize = 1048576;

// Sleeps for ms but returns early when stop is requested. The mutex and condition variable are
// local, so nothing notifies them, and the predicate that stays false sends a spurious wakeup back
// to waiting; only the timeout or the stop token ends the wait.
void RealSleep(std::int64_t ms, std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
}

// Gives nullopt when no loader exists. The request methods then queue the bundle without
// dependencies instead of failing.
std::optional<std::vector<std::string>> LoaderDepends(const std::string& bundle) {
    if (!AssetLoader2::HasInstance()) return std::nullopt;
    return AssetLoader2::Instance()->GetUIDepends(bundle);
}

// Without a loader the answer is false, so the bundle counts as missing and gets requested.
bool LoaderIsLocal(const std::string& bundle) {
    if (!AssetLoader2::HasInstance()) return false;
    return AssetLoader2::Instance()->CheckUIInLocal(bundle);
}

bool IsLocalEntry(const VerDataPtr& e) {
    return e && VerMgr::CheckVerDataIsInLocal(e);
}

// Accepts exactly 32 hex digits in either case, the text form of a 16-byte MD5. ChecksumNew uses
// it to refuse a record whose checksum could not match anything.
bool IsHex32(const std::string& s) {
    if (s.size() != 32) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Writes two lower-case digits per byte, high half first: 0x0f becomes "0f" and 0xa3 becomes "a3".
std::string HexStr(const std::uint8_t* d, std::size_t n) {
    static constexpr char lookup[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(lookup[d[i] >> 4]);
        out.push_back(lookup[d[i] & 15]);
    }
    return out;
}

// Folds ASCII letters only, so the result does not depend on the locale. Recorded checksums may be
// upper case while HexStr writes lower case.
std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// ---- FirstLoadData / UIAssetLoadData

void FirstLoadData::Add2Depends(const std::string& path) {
    // The list stays disengaged until the first dependency arrives, so a request without any is
    // told apart cheaply by the other methods.
    if (!depends) depends.emplace();
    if (std::find(depends->begin(), depends->end(), path) != depends->end()) return;
    depends->push_back(path);
    // dependsCount grows only for a new path and is not lowered by DelDepends. It is the fixed
    // total that GetCompleteRate measures the shrinking list against.
    dependsCount += 1;
}

void FirstLoadData::DelDepends(const std::string& path) {
    if (!depends) return;
    auto it = std::find(depends->begin(), depends->end(), path);
    if (it != depends->end()) depends->erase(it);
}

// Both conditions are needed: no dependency is still awaited, and the version table itself says
// the bundle is local. The table must therefore be written before this is asked.
bool FirstLoadData::IsComplete() const {
    if (depends && !depends->empty()) return false;
    return IsLocalEntry(VerMgr::Instance()->GetVerData("ui", assetBundleName));
}

// Share of the dependencies already settled, from 0 to 1. With four added and one still listed it
// is (4 - 1) / 4 = 0.75. It is 1 once the list is empty, even if the bundle itself has yet to
// arrive, so it does not replace IsComplete.
double FirstLoadData::GetCompleteRate() const {
    if (!depends || depends->empty() || dependsCount <= 0) return 1;
    return (dependsCount - static_cast<double>(depends->size())) / dependsCount;
}

void UIAssetLoadData::AddSubUI(const std::string& d) {
    if (!subUIList) subUIList.emplace();
    if (std::find(subUIList->begin(), subUIList->end(), d) == subUIList->end()) subUIList->push_back(d);
}

void UIAssetLoadData::CheckAssetLoaded(const std::string& str) {
    if (!subUIList) return;
    auto it = std::find(subUIList->begin(), subUIList->end(), str);
    if (it != subUIList->end()) subUIList->erase(it);
}

// ---- DownloadThrottle

DownloadThrottle::DownloadThrottle(double limit, const Engine::Clock& clock, Sleep sleep)
    : limit_(limit), clock_(clock), sleep_(std::move(sleep)), windowStartMs_(clock.NowMs()) {}

// Counts bytes in windows of about a second. If the limit is reached 400 ms into a window, it
// sleeps 600 ms to fill the second; from 900 ms on it skips the pause as too short to matter. The
// count restarts at zero, so bytes beyond the limit are not carried into the next window.
void DownloadThrottle::OnBytes(std::size_t n) {
    count_ += static_cast<double>(n);
    if (count_ < limit_) return;
    const std::int64_t elapsed = clock_.NowMs() - windowStartMs_;
    if (elapsed < 900 && sleep_) sleep_(1000 - elapsed);
    count_ = 0;
    // The clock is read again because the sleep has moved it; reusing the earlier reading would
    // charge the pause to the next window.
    windowStartMs_ = clock_.NowMs();
}

// ---- SilentDownloadMgr

std::mutex SilentDownloadMgr::lockobj;
// The pause and the dependency lookup are replaceable static hooks. Every wait of the worker goes
// through sleeper, so a replacement must honour the stop token or DisposeThread would have to wait
// the pause out.
SilentDownloadMgr::Sleeper SilentDownloadMgr::sleeper = RealSleep;
SilentDownloadMgr::DependsOf SilentDownloadMgr::dependsOf = LoaderDepends;
std::shared_ptr<SilentDownloadMgr> SilentDownloadMgr::instance_;

SilentDownloadMgr& SilentDownloadMgr::Instance() {
    return *SharedInstance();
}

// Creates the instance on first use and takes no lock, so the first call must not run beside
// another one.
std::shared_ptr<SilentDownloadMgr> SilentDownloadMgr::SharedInstance() {
    if (!instance_) instance_ = std::make_shared<SilentDownloadMgr>();
    return instance_;
}

bool SilentDownloadMgr::HasInstance() {
    return static_cast<bool>(instance_);
}

void SilentDownloadMgr::DisposeClass() {
    if (!instance_) return;
    // The extra reference keeps the object alive through its own Dispose and the reset of
    // instance_, even if a callback run meanwhile lets go of the other one.
    auto keep = instance_;
    keep->Dispose();
    instance_.reset();
}

SilentDownloadMgr::SilentDownloadMgr() = default;

SilentDownloadMgr::~SilentDownloadMgr() {
    DisposeThread();
}

void SilentDownloadMgr::Init() {
    // Old registrations go first, so that calling Init again does not leave each handler listening
    // twice.
    RemoveAllEvent();
    AddEventListen(CSEventType::CHECK_SILENT_DOWNLOAD,
                   [this](const ObjectArray& a) { OnCheckSilentDownload(a); });
    AddEventListen(CSEventType::ADD_TO_SILENTDOWNLOAD,
                   [this](const ObjectArray& a) { OnAddToDownloadList(a); });
    AddEventListen(CSEventType::SET_CAN_DOWNLOAD_FIRST,
                   [this](const ObjectArray& a) { OnSetCanDownloadFirst(a); });
    AddEventListen(CSEventType::SET_CAN_DOWNLOAD_ALL,
                   [this](const ObjectArray& a) { OnSetCanDownloadAll(a); });
    if (LocalConfig::isLowMemroy) maxDownRate = 307200;
}

// Rebuilds the bulk list from the version table and forgets earlier failures, which gives failed
// names a new chance. Requests already waiting and their queues are kept. The previous worker must
// have been joined, since baseUrl_ and the flags are set here without lockobj.
void SilentDownloadMgr::Start() {
    auto list = VerMgr::Instance()->GetSilentDownloadList();
    // Read here: the configuration belongs to the main thread.
    baseUrl_ = LocalConfig::dataBaseUrl();
    bool empty = false;
    {
        std::lock_guard g(lockobj);
        normalList = std::move(list);
        errorDownLoadList.clear();
        errorReasons_.clear();
        empty = normalList.empty();
    }
    isDownloading = false;
    isDisposed = false;
    // With no bulk files there is nothing to start a thread for, so the run counts as complete at
    // once.
    if (empty) {
        isDownloadComplete = true;
        return;
    }
    isDownloadComplete = false;
    // The delayed call holds only a weak reference, so it neither keeps a disposed instance alive
    // nor touches a dead one. For an object that is not the shared instance the reference is empty
    // and the call does nothing.
    std::weak_ptr<SilentDownloadMgr> weak = instance_.get() == this ? instance_ : nullptr;
    Zentho::util::TimerManager2::CallNextFrame(Engine::Callback<void()>([weak] {
        if (auto self = weak.lock()) self->StartWorker();
    }));
}

void SilentDownloadMgr::StartWorker() {
    // A frame has passed since Start, so the object may have been disposed, or a second Start may
    // already have produced the worker. One thread at a time is the rule, because nbytes, batch_
    // and the last-error fields are not locked.
    if (isDisposed || downloadThread) return;
    workerEnded_ = false;
    self_ = instance_.get() == this ? instance_ : nullptr;
    downloadThread = std::make_unique<std::jthread>([this](std::stop_token st) { DoDownload(st); });
}

// Raises the flag, then requests a stop to cut short any pause or transfer, then joins. Do not
// call it with lockobj held, because the worker may need that lock to finish, nor from the worker
// itself, which cannot join its own thread. Calling it twice is harmless, as the thread pointer is
// cleared.
void SilentDownloadMgr::DisposeThread() {
    isDisposed = true;
    if (downloadThread) {
        downloadThread->request_stop();
        if (downloadThread->joinable()) downloadThread->join();
        downloadThread.reset();
    }
}

void SilentDownloadMgr::Dispose() {
    BaseClass::Dispose();
    DisposeThread();
}

bool SilentDownloadMgr::CheckDownLoadComplete() const {
    std::lock_guard g(lockobj);
    return normalList.empty();
}

// ---- events

void SilentDownloadMgr::OnCheckSilentDownload(const ObjectArray&) {
    // The old worker must be gone first: Start clears isDisposed, and a worker still running would
    // take that as leave to go on.
    DisposeThread();
    Start();
}

// Takes the bundle name and an optional level from an untyped event. A missing or empty name is
// ignored; a level of an unsupported type falls back to UI.
void SilentDownloadMgr::OnAddToDownloadList(const ObjectArray& args) {
    if (args.empty()) return;
    const auto* bundle = std::any_cast<std::string>(&args[0]);
    if (!bundle || bundle->empty()) return;
    int level = SilentDownloadLevel::UI;
    if (args.size() > 1) {
        const std::any& a = args[1];
        if (const auto* i = std::any_cast<std::int32_t>(&a)) {
            level = *i;
        } else if (const auto* d = std::any_cast<double>(&a)) {
            // Fractions are cut off towards zero, so 2.9 becomes 2.
            level = static_cast<int>(*d);
        } else if (const auto* f = std::any_cast<float>(&a)) {
            level = static_cast<int>(*f);
        } else if (const auto* s = std::any_cast<std::string>(&a)) {
            int v = 0;
            auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
            // The whole text must be a number: "3" gives 3, while "3x" stops before the end and
            // keeps the default level.
            if (ec == std::errc() && p == s->data() + s->size()) level = v;
        }
    }
    AddMainResDownload(*bundle, level);
}

// A missing argument or one that is not a bool means true, so a bare event switches the download
// on.
static bool FlagArg(const ObjectArray& args) {
    if (args.empty()) return true;
    if (const auto* b = std::any_cast<bool>(&args[0])) return *b;
    return true;
}

void SilentDownloadMgr::OnSetCanDownloadFirst(const ObjectArray& args) {
    canStartDownloadNormal = FlagArg(args);
    // An idle worker would otherwise notice the new flag only after its pause ran out.
    WakeWorker();
}
void SilentDownloadMgr::OnSetCanDownloadAll(const ObjectArray& args) {
    canStartDownloadNormalAll = FlagArg(args);
    WakeWorker();
}

// ---- requests (main thread)

bool SilentDownloadMgr::OnErrorList(const std::string& name) const {
    return std::find(errorDownLoadList.begin(), errorDownLoadList.end(), name) != errorDownLoadList.end();
}

// Keeps the list free of duplicates but replaces the reason, so the latest failure is the one
// reported. The caller holds lockobj.
void SilentDownloadMgr::AddError(const std::string& name, const std::string& reason) {
    if (!OnErrorList(name)) errorDownLoadList.push_back(name);
    errorReasons_[name] = reason;
}

// Looks for duplicates in this level's queue only. The same name may also wait at another level;
// the worker then finds it local on the second turn and skips the transfer. The caller holds
// lockobj.
void SilentDownloadMgr::Enqueue(int level, const std::string& name) {
    auto& q = downloadListDict[level];
    if (std::find(q.begin(), q.end(), name) == q.end()) q.push_back(name);
}

void SilentDownloadMgr::AddMainResDownload(const std::string& bundle, int level) {
    // Asked before lockobj is taken, so the loader's own work never runs under this lock.
    const auto deps = dependsOf ? dependsOf(bundle) : std::nullopt;
    auto vm = VerMgr::Instance();
    std::unique_lock g(lockobj);
    if (auto it = mainResDict.find(bundle); it != mainResDict.end()) {
        // A bundle already waiting only has its level changed. Its names stay in the queues they
        // were put in, and the one answer still to come serves both calls.
        it->second.SetLevel(level);
        return;
    }
    FirstLoadData req;
    req.assetBundleName = bundle;
    // Levels are capped at 10, so 25 is stored as 10, and the capped value also picks the queue.
    req.level = std::min(10, level);
    std::vector<std::string> toQueue;
    if (deps) {
        for (const auto& d : *deps) {
            // Dependencies that failed earlier in this run, have no entry or are already local are
            // left out. Waiting for them would hold the request open, as no download of theirs
            // would follow to release it.
            if (OnErrorList(d)) continue;
            auto e = vm->GetVerData("ui", d);
            if (!e || IsLocalEntry(e)) continue;
            req.Add2Depends(d);
            toQueue.push_back(d);
        }
    }
    if (!OnErrorList(bundle)) {
        auto e = vm->GetVerData("ui", bundle);
        if (!e) {
            AddError(bundle, "no version entry");
            LoggerHelper::Debug("请求检查的资源找不到：" + bundle);
        } else if (!IsLocalEntry(e)) {
            // Pushed after its dependencies, so the queue fetches those first. The bundle is not
            // listed in depends; IsComplete looks it up in the version table instead.
            toQueue.push_back(bundle);
        }
    }
    // A bundle that cannot be fetched is answered now: its request could never complete.
    if (OnErrorList(bundle)) {
        answers_.emplace_back(CSEventType::DOWNLOAD_COMPLETE,
                              ObjectArray{bundle, false, errorReasons_[bundle]});
        // SendAnswers takes lockobj itself, and a std::mutex cannot be locked twice by one thread,
        // so it is released first.
        g.unlock();
        SendAnswers();
        return;
    }
    // Everything is already here, so the request is answered without entering the table. Nothing
    // would ever come along later to complete it.
    if (toQueue.empty()) {
        answers_.emplace_back(CSEventType::DOWNLOAD_COMPLETE, ObjectArray{bundle});
        g.unlock();
        SendAnswers();
        return;
    }
    // Read before req is moved into the table.
    const int at = req.level;
    mainResDict.emplace(bundle, std::move(req));
    for (const auto& n : toQueue) Enqueue(at, n);
    WakeLocked();
}

// Like AddMainResDownload, but for a UI with its sub-bundles: everything goes to the TOP queue and
// the answer is DOWNLOAD_UI_COMPLETE. While a request for abName is waiting, a further call for it
// is dropped whatever its list holds.
void SilentDownloadMgr::AddUIDownload(const std::string& abName,
                                      const std::vector<std::string>& subAbNameList) {
    std::vector<std::pair<std::string, std::optional<std::vector<std::string>>>> subs;
    for (const auto& s : subAbNameList) subs.emplace_back(s, dependsOf ? dependsOf(s) : std::nullopt);
    auto vm = VerMgr::Instance();
    std::unique_lock g(lockobj);
    if (UIMainResDict.count(abName)) return;
    FirstLoadData req;
    req.assetBundleName = abName;
    req.level = SilentDownloadLevel::TOP;
    std::vector<std::string> toQueue;
    // Registers a name as awaited and queues it, in step, so that each entry in depends has a
    // download that will later remove it.
    auto consider = [&](const std::string& n) {
        if (OnErrorList(n)) return;
        auto e = vm->GetVerData("ui", n);
        if (!e || IsLocalEntry(e)) return;
        req.Add2Depends(n);
        toQueue.push_back(n);
    };
    for (const auto& [sub, deps] : subs) {
        if (deps)
            for (const auto& d : *deps) consider(d);
        consider(sub);
    }
    if (!OnErrorList(abName)) {
        auto e = vm->GetVerData("ui", abName);
        if (!e) {
            AddError(abName, "no version entry");
            LoggerHelper::Debug("请求检查的资源找不到：" + abName);
        } else if (!IsLocalEntry(e)) {
            // The name may already be here, because CheckUIIsInLocal puts the main bundle into the
            // list it passes. Enqueue drops the second copy, and the dependency on itself is
            // removed when its download settles.
            toQueue.push_back(abName);
        }
    }
    if (OnErrorList(abName)) {
        answers_.emplace_back(CSEventType::DOWNLOAD_UI_COMPLETE,
                              ObjectArray{abName, false, errorReasons_[abName]});
        g.unlock();
        SendAnswers();
        return;
    }
    if (toQueue.empty()) {
        answers_.emplace_back(CSEventType::DOWNLOAD_UI_COMPLETE, ObjectArray{abName});
        g.unlock();
        SendAnswers();
        return;
    }
    UIMainResDict.emplace(abName, std::move(req));
    for (const auto& n : toQueue) Enqueue(SilentDownloadLevel::TOP, n);
    WakeLocked();
}

// The caller holds lockobj. The counter catches a request made before the worker has published its
// idle stop source, and the stop request ends a pause already under way. Outside a pause idleWake_
// has no stop state and is left alone.
void SilentDownloadMgr::WakeLocked() {
    ++requests_;
    if (idleWake_.stop_possible()) idleWake_.request_stop();
}

void SilentDownloadMgr::WakeWorker() {
    std::unique_lock g(lockobj);
    WakeLocked();
}

// ---- completion (under lockobj)

void SilentDownloadMgr::CheckTable(std::map<std::string, FirstLoadData>& table, const std::string& name,
                                   std::string_view event) {
    for (auto it = table.begin(); it != table.end();) {
        FirstLoadData& req = it->second;
        req.DelDepends(name);
        // A failed bundle is reported only when none of its dependencies is pending any more, so
        // the request stays in the table until its last download has settled.
        const bool waiting = req.depends && !req.depends->empty();
        if (OnErrorList(req.assetBundleName) && !waiting) {
            answers_.emplace_back(
                event, ObjectArray{req.assetBundleName, false, errorReasons_[req.assetBundleName]});
            it = table.erase(it);
        } else if (req.IsComplete()) {
            answers_.emplace_back(event, ObjectArray{req.assetBundleName});
            it = table.erase(it);
        } else {
            ++it;
        }
    }
}

void SilentDownloadMgr::SendAnswers() {
    std::vector<std::pair<std::string, ObjectArray>> out;
    {
        std::lock_guard g(lockobj);
        // The swap hands each answer to exactly one caller, even if both threads send at the same
        // moment.
        out.swap(answers_);
    }
    // Sent without lockobj: the main thread takes the event queue's lock before lockobj.
    for (auto& [event, args] : out) CSEventTool::SendMain(event, std::move(args));
}

void SilentDownloadMgr::CheckMainResLoadComplete(const std::string& name) {
    CheckTable(mainResDict, name, CSEventType::DOWNLOAD_COMPLETE);
}

void SilentDownloadMgr::CheckUIMainResLoadComplete(const std::string& name) {
    CheckTable(UIMainResDict, name, CSEventType::DOWNLOAD_UI_COMPLETE);
}

// ---- worker

std::optional<std::string> SilentDownloadMgr::GetDownloadItemByLevel(int level) {
    auto it = downloadListDict.find(level);
    if (it == downloadListDict.end() || it->second.empty()) return std::nullopt;
    auto& q = it->second;
    std::string name = q.front();
    q.pop_front();
    while (OnErrorList(name) && !q.empty()) {
        name = q.front();
        q.pop_front();
    }
    if (OnErrorList(name)) return std::nullopt;
    return name;
}

// Picks by urgency: TOP, UI and RES are always open, FIRST and the bulk list each wait for their
// flag. The item leaves its queue here, so whoever handles it must put it back if it is to be
// tried again.
std::optional<SilentDownloadMgr::Item> SilentDownloadMgr::GetNextItem() {
    auto vm = VerMgr::Instance();
    std::lock_guard g(lockobj);
    for (int lv : {SilentDownloadLevel::TOP, SilentDownloadLevel::UI, SilentDownloadLevel::RES}) {
        auto name = GetDownloadItemByLevel(lv);
        if (!name) continue;
        if (auto e = vm->GetVerData("ui", *name)) return Item{e, *name, lv};
        break;  // a name without an entry is dropped
    }
    if (canStartDownloadNormal) {
        if (auto name = GetDownloadItemByLevel(SilentDownloadLevel::FIRST))
            if (auto e = vm->GetVerData("ui", *name)) return Item{e, *name, SilentDownloadLevel::FIRST};
    }
    if (canStartDownloadNormalAll && !normalList.empty()) {
        // The pointer is copied before the erase, which would otherwise take the entry away with
        // its slot.
        VerDataPtr e = normalList.front();
        normalList.erase(normalList.begin());
        return Item{e, e->assetBundleName, SilentDownloadLevel::NORMAL};
    }
    return std::nullopt;
}

void SilentDownloadMgr::DoDownload(std::stop_token stop) {
    nbytes.resize(kBufferSize);
    // Temporaries of roads killed earlier go first (a live road's stay).
    Zentho::util::SweepInstallTemporaries(Zentho::util::FileUtilNew::GetPersisitPath());
    // Bulk files are put in place and recorded in batches; a requested one at once.
    Zentho::util::InstallBatch batch;
    // Points at a local object, so it is valid only inside this function and is cleared before the
    // return.
    batch_ = &batch;
    while (!isDisposed && !stop.stop_requested()) {
        std::uint64_t seen = 0;
        {
            std::lock_guard g(lockobj);
            if (normalList.empty()) {
                isDownloadComplete = true;
                break;
            }
            // Noted before the queues are searched. A request that slips in after the search but
            // before the pause is then seen as a changed count.
            seen = requests_;
        }
        auto item = GetNextItem();
        if (!item) {
            // Nothing more is coming for now, so the files gathered so far are placed and recorded
            // instead of waiting through the pause. Flushing can run Recorded, which locks
            // lockobj, so the lock must not be held here.
            batch.Flush();
            // A new request ends the idle pause.
            std::stop_source idle;
            {
                std::lock_guard g(lockobj);
                idleWake_ = idle;
                // If a request arrived since seen was read, the pause is cancelled before it
                // begins. Later ones reach it through idleWake_, as both happen under lockobj.
                if (requests_ != seen) idle.request_stop();
            }
            // Passes a stop of the thread on to the pause. If the stop has already been requested,
            // the callback runs right here, so it cannot be missed.
            std::stop_callback relay(stop, [&idle] { idle.request_stop(); });
            sleeper(idlePauseMs, idle.get_token());
            {
                std::lock_guard g(lockobj);
                // Back to a source without state, so that WakeLocked does not signal a pause that
                // is over.
                idleWake_ = std::stop_source(std::nostopstate);
            }
            continue;
        }
        if (IsLocalEntry(item->entry)) {
            // Installed by someone else meanwhile: its waiting requests still need their answer.
            if (!item->name.empty()) {
                {
                    std::lock_guard g(lockobj);
                    CheckMainResLoadComplete(item->name);
                    CheckUIMainResLoadComplete(item->name);
                }
                SendAnswers();
            }
            continue;
        }
        DownloadFile(*item, stop);
    }
    // The last partial batch must be placed and recorded while batch_ and the instance are still
    // in use.
    batch.Flush();
    batch_ = nullptr;
    for (const auto& [kind, log] : failedKinds_)
        if (auto line = log.Summary(); !line.empty()) LoggerHelper::Warning(line, false);
    failedKinds_.clear();
    workerEnded_ = true;
    if (!isDisposed && isDownloadComplete) {
        // Retiring disposes the instance; that joins this thread, so it runs on the main thread.
        Zentho::util::TimerManager2::CallNextFrame(Engine::Callback<void()>([weak = self_] {
            // A frame lies between, so the instance may have been replaced or disposed; only the
            // current, live one is retired.
            auto self = weak.lock();
            if (self && self == instance_ && !self->isDisposed) DisposeClass();
        }));
    }
}

// Tries one item up to three times and decides what becomes of its name. Success and NET_404 end
// the tries at once, other results lead to another attempt. MD5_ERROR and NET_404 then put the
// name on the error list, while the remaining failures send a requested name to the back of its
// queue.
void SilentDownloadMgr::DownloadFile(const Item& item, std::stop_token stop) {
    isDownloading = true;
    auto result = DownloadResultType::OTHER_ERROR;
    VerDataPtr installed;
    lastLine_.clear();
    for (int attempt = 0; attempt < 3; ++attempt) {
        curContLen = 0;
        curDownload = 0;
        // An exception counts as a failed attempt: result keeps the value it had before, which is
        // OTHER_ERROR on the first try, and the loop goes on.
        try {
            result = downFile(item, stop, installed);
        } catch (const std::exception& ex) {
            LoggerHelper::Error(std::string("silent download: ") + ex.what());
        }
        if (result == DownloadResultType::SUCCESS || result == DownloadResultType::NET_404) break;
        if (isDisposed || stop.stop_requested()) {
            isDownloading = false;
            return;
        }
        // Verified files go in place before the pause: a kill while it waits would lose them.
        if (batch_) batch_->Flush();
        // Also runs after the third failure, so an item that keeps failing costs about 6 seconds
        // of pauses. That holds back a requested name that returns to its queue straight away.
        sleeper(kRetryPauseMs, stop);
    }
    if (result == DownloadResultType::MD5_ERROR || result == DownloadResultType::NET_404) {
        if (!item.name.empty()) {
            {
                std::lock_guard g(lockobj);
                AddError(item.name, lastReason_.empty() ? "download failed" : lastReason_);
                // The waiting requests must be checked after AddError, because CheckTable reads
                // the error list to tell a failure from a name still on its way.
                CheckMainResLoadComplete(item.name);
                CheckUIMainResLoadComplete(item.name);
            }
            SendAnswers();
        }
    } else if (result == DownloadResultType::SUCCESS) {
        // Recorded when the install step has it durable in place (now, or with the bulk batch).
    } else if (item.level != SilentDownloadLevel::NORMAL && !item.name.empty()) {
        std::lock_guard g(lockobj);
        downloadListDict[item.level].push_back(item.name);
    }
    if (result != DownloadResultType::SUCCESS && !lastLine_.empty()) {
        // A few failures of each kind a run are logged with their status, then counted; a requested name,
        // tried again and again, gets one more line each time its count doubles.
        const bool requested = !item.name.empty();
        const std::size_t n = requested ? ++failures_[item.name] : 1;
        // Worked out before the condition below, so that Note counts every failure, including
        // those the doubling rule would print anyway.
        const bool shown =
            failedKinds_.try_emplace(lastKind_, "background downloads failing with " + lastKind_)
                .first->second.Note();
        const bool retried = requested && item.level != SilentDownloadLevel::NORMAL &&
                             result != DownloadResultType::MD5_ERROR && result != DownloadResultType::NET_404;
        // n & (n - 1) is zero just for powers of two: 4 & 3 = 0 prints, 6 & 5 = 4 does not, so the
        // lines come at 1, 2, 4, 8 and so on. Each count stands for a whole round of attempts.
        if (shown || (requested && (n & (n - 1)) == 0))
            LoggerHelper::Warning(lastLine_ +
                                      (n > 1 ? " (failed " + std::to_string(n) + " times)" : std::string()) +
                                      (retried ? "; tried again later" : ""),
                                  false);
    }
    isDownloading = false;
}

void SilentDownloadMgr::Recorded(const Item& item, const VerDataPtr& installed) {
    // The lock is taken and released inside this call, which leaves SendAnswers free to take it
    // again.
    RecordedLocked(item, installed);
    SendAnswers();
}

void SilentDownloadMgr::RecordedLocked(const Item& item, const VerDataPtr& installed) {
    auto vm = VerMgr::Instance();
    std::lock_guard g(lockobj);
    // Marked local before the write, so the table receives the final state. The checks further
    // down ask the table, so they must follow the write.
    installed->pos = VerData::ResPos::LOCAL;
    vm->BeginTrans();
    bool recorded = vm->WriteVerDb(installed);
    vm->EndTrans();
    // Journaled now, not only by the delayed save: a kill before it must not fetch the file again.
    if (recorded) {
        try {
            // A failed journal write is only logged: the table already holds the entry, so the
            // waiting requests can still be completed.
            vm->SaveTempVerFile(installed);
        } catch (const std::exception& e) {
            LoggerHelper::Error(std::string("silent download: journal error:") + e.what());
        }
    }
    // A table that refuses the write (disposed, not prepared) leaves the file not installed.
    if (!recorded && !item.name.empty()) AddError(item.name, "version table refused the entry");
    if (!item.name.empty()) {
        CheckMainResLoadComplete(item.name);
        CheckUIMainResLoadComplete(item.name);
    }
}

// The failure side of the install step, which may run well after the download returned SUCCESS.
// The log gets the full reason, while waiting requests get a fixed short one. A nameless entry has
// no request to answer.
void SilentDownloadMgr::NotInstalled(const Item& item, const std::string& reason) {
    LoggerHelper::Error("silentDownloadx except:" + reason);
    if (item.name.empty()) return;
    {
        std::lock_guard g(lockobj);
        AddError(item.name, "cannot install");
        CheckMainResLoadComplete(item.name);
        CheckUIMainResLoadComplete(item.name);
    }
    SendAnswers();
}

// Makes one attempt, from a copied record to a file handed to the install step. Failures that
// another attempt could not cure, such as a bad id or a missing address, return NET_404 so that
// DownloadFile gives up at once.
SilentDownloadMgr::DownloadResultType SilentDownloadMgr::downFile(const Item& item, std::stop_token stop,
                                                                  VerDataPtr& installed) {
    lastReason_.clear();
    VerDataPtr work;
    {
        // The table's entry is written by saves on the main thread.
        std::shared_lock g(VerMgr::lockobj);
        // Works on a private copy, so the lock is held only for the copying and not through the
        // whole transfer.
        work = std::make_shared<VerData>(item.entry->clone());
    }
    work->sub(0);
    // The id becomes a path below.
    if (!VerData::IsValidId(work->id)) {
        lastReason_ = "bad resource id";
        LoggerHelper::Error("silent download: bad resource id \"" + work->id + "\"");
        return DownloadResultType::NET_404;
    }
    if (work->pos != VerData::ResPos::REMOTE_DATA) {
        // Without an address nothing can be installed: the name fails this run, the entry stays remote.
        lastReason_ = "no download address";
        LoggerHelper::Warning("silent download: no address for " + work->id + " at " +
                              std::string(VerData::PosName(work->pos)));
        return DownloadResultType::NET_404;
    }
    const std::string url = baseUrl_ + "/" + work->GetUrlName();
    const std::string root = Zentho::util::FileUtilNew::GetPersisitPath();
    if (root.empty()) {
        lastReason_ = "no data root";
        return DownloadResultType::IO_ERROR;
    }
    const bool isApp = work->tp == VerData::ResType::APP;
    // An app archive is staged as app/<id>.tmp.z and later inflated to app/<id>; every other kind
    // is staged directly for its final name.
    std::string target = isApp ? root + "/app/" + work->id : root + "/" + work->GetFileName(true);
    const std::string tmp = target + ".tmp";
    // A file already whole under its name (put in place by a run that ended before recording it) is only
    // recorded, once its bytes are durable.
    if (!isApp && Zentho::util::WholeInPlace(target, work->len, Lower(work->ck), nbytes)) {
        Engine::UniqueFd fd =
            Engine::SafeFile::OpenForRead(target, static_cast<std::size_t>(work->len), nullptr, root);
        if (fd && ::fdatasync(fd.get()) == 0) {
            installed = work;
            Recorded(item, work);
            return DownloadResultType::SUCCESS;
        }
    }
    // Made afresh without following a link, neither at the name nor on a folder below the data root.
    Zentho::util::StagedFile staged;
    std::string createError;
    if (!staged.Create(isApp ? fs::path(tmp + ".z") : fs::path(target), root, &createError)) {
        LoggerHelper::Error("silentDownloadx except:cannot create " + tmp +
                            (createError.empty() ? std::string() : " (" + createError + ")"));
        lastReason_ = "cannot write";
        return DownloadResultType::IO_ERROR;
    }

    curDownload = 0;
    curContLen = work->len;
    // Forced downloading leaves this empty and runs at full speed. The limit is read once per
    // file, so a change takes effect with the next one.
    std::optional<DownloadThrottle> throttle;
    if (!ResponseforceDown)
        throttle.emplace(ResponsedownSpeedLimit.load(), Engine::Clock::Current(),
                         [stop](std::int64_t ms) { sleeper(ms, stop); });
    Engine::HttpRequest req;
    req.url = url;
    req.stop = stop;
    // The record's length bounds the body; a record without one gets the text-reply cap.
    req.maxBodyBytes = work->len > 0 ? work->len : Engine::HttpClientSettings::maxReplyBytes();
    // The deadline takes the throttle's rate into account, because a deliberately slowed transfer
    // needs more time; 0.0 stands for no throttle.
    req.totalTimeoutMs = Engine::HttpClientSettings::FileDeadlineMs(
        req.maxBodyBytes, throttle ? ResponsedownSpeedLimit.load() : 0.0);
    auto fetched = staged.Fetch(
        req,
        [&](std::size_t n) {
            curDownload += static_cast<std::int64_t>(n);
            if (throttle) throttle->OnBytes(n);
        },
        batch_);
    Engine::HttpResult& res = fetched.http;
    // The server's 200 says nothing about the local write. Clearing ok sends this case through the
    // transfer-error branch below instead of on to the checksum.
    if (fetched.writeFailed && res.status == 200) {
        res.ok = false;
        res.error = fetched.writeError.empty() ? "write failed" : fetched.writeError;
    }
    // Tested before the general error branch, which would return OTHER_ERROR and send the name
    // back to its queue for the same oversized reply.
    if (res.overCap) {
        // Longer than its record says: the file is refused as a wrong checksum is.
        LoggerHelper::Error("download file :" + res.error + " (the record's length),url:" + url);
        lastReason_ = res.error;
        return DownloadResultType::MD5_ERROR;
    }
    if (res.status == 0 || (res.status == 200 && !res.ok) || res.aborted) {
        const std::string text = res.error;
        // Logged once the attempts for the name are over: a name retried for ever must not flood the log.
        if (text.find("aborted") == std::string::npos && !res.aborted) {
            lastLine_ = "download file :" + text + ",status:" + std::to_string(res.curlCode) + ",url:" + url;
            lastKind_ = "transfer error " + std::to_string(res.curlCode);
        } else
            LoggerHelper::Debug(text);
        // Kept for aborted transfers as well, but those leave lastLine_ untouched, so a stop does
        // not show up as a download warning.
        lastReason_ = text;
        return text.find("404") != std::string::npos ? DownloadResultType::NET_404
                                                     : DownloadResultType::OTHER_ERROR;
    }
    if (res.status != 200) {
        lastReason_ = "HTTP " + std::to_string(res.status);
        lastLine_ = "download file :HTTP " + std::to_string(res.status) + ",url:" + url;
        lastKind_ = "HTTP " + std::to_string(res.status);
        return res.status == 404 ? DownloadResultType::NET_404 : DownloadResultType::OTHER_ERROR;
    }
    if (isDisposed || stop.stop_requested()) return DownloadResultType::OTHER_ERROR;
    std::uint8_t digest[16] = {};
    // Turns each pair of hex digits back into a byte, for example "a3" into 163, because
    // ChecksumNew compares from raw bytes.
    for (int i = 0; i < 16 && fetched.md5.size() == 32; ++i)
        digest[i] = static_cast<std::uint8_t>(
            std::stoi(fetched.md5.substr(static_cast<std::size_t>(2 * i), 2), nullptr, 16));
    if (!ChecksumNew(*work, tmp, digest, sizeof digest)) {
        lastReason_ = "md5 mismatch";
        return DownloadResultType::MD5_ERROR;
    }
    if (isApp) {
        // Inflated into place from the checked download.
        std::string error;
        // Puts the compressed file under its .tmp.z name, where Install expects to read it.
        if (!staged.file().Commit(&error)) {
            LoggerHelper::Error("silentDownloadx except:" + error);
            lastReason_ = "cannot write";
            return DownloadResultType::IO_ERROR;
        }
        auto r = Install(*work, root, target, tmp + ".z");
        if (r == DownloadResultType::SUCCESS) {
            installed = work;
            // An app is recorded at once whatever its level, since it does not pass through the
            // batch.
            Recorded(item, work);
        }
        return r;
    }
    installed = work;
    // Both callbacks copy item and work, because a batch may run them long after this call has
    // returned. The captured this stays valid, as the batch is flushed before the worker ends.
    auto record = [this, item, work] { Recorded(item, work); };
    auto failed = [this, item](const std::string& why) { NotInstalled(item, why); };
    // A file a request waits for is recorded at once; bulk files share their batch's sync.
    const bool waited = item.level != SilentDownloadLevel::NORMAL;
    if (batch_ && !waited) {
        batch_->Add(std::move(staged), std::move(record), std::move(failed));
    } else {
        Zentho::util::InstallBatch now(1);
        now.Add(std::move(staged), std::move(record), std::move(failed));
    }
    // For a bulk file this means accepted, not yet in place. A later install failure arrives
    // through NotInstalled.
    return DownloadResultType::SUCCESS;
}

// Inflates an app archive beside its target and moves it over in one step, so a broken or
// interrupted inflate does not leave a half-written file under the final name.
SilentDownloadMgr::DownloadResultType SilentDownloadMgr::Install(VerData& work, const std::string& root,
                                                                 std::string& target,
                                                                 const std::string& tmp) {
    std::error_code ec;
    if (work.tp == VerData::ResType::APP) {
        const std::string part = target + ".part";
        const bool ok = CommonLib::zlib::ZlibUtil::DecompressThread(
            tmp, part, nbytes, CommonLib::zlib::ZlibUtil::FileInflateCap());
        // The archive goes whether or not it could be inflated: either it has served its purpose
        // or the next attempt downloads it again.
        Engine::SafeFile::RemoveEntry(tmp, false, nullptr);
        if (!ok) {
            Engine::SafeFile::RemoveEntry(part, false, nullptr);
            lastReason_ = "inflate failed";
            return DownloadResultType::DECOMPRESS_ERROR;
        }
        std::string why;
        // errno is read in the same expression, before logging or clean-up can overwrite it.
        ec = Engine::SafeFile::MoveEntry(part, target, &why, root)
                 ? std::error_code()
                 : std::error_code(errno, std::generic_category());
        if (ec) {
            LoggerHelper::Error("silentDownloadx except:" + ec.message());
            Engine::SafeFile::RemoveEntry(part, false, nullptr);
            lastReason_ = "cannot install";
            return DownloadResultType::IO_ERROR;
        }
        return DownloadResultType::SUCCESS;
    }
    // Every other kind goes through the install step.
    lastReason_ = "cannot install";
    return DownloadResultType::IO_ERROR;
}

// Compares 16 raw bytes with the recorded hex text, ignoring case. A mismatch or an unusable
// recorded checksum also deletes fn, so the caller must not count on the file after a false. A
// null or short checksum argument returns false and deletes nothing.
bool SilentDownloadMgr::ChecksumNew(const VerData& data, const std::string& fn, const std::uint8_t* checksum,
                                    std::size_t size) {
    if (!IsHex32(data.ck)) {
        LoggerHelper::Error("silent download: no valid checksum for " + data.id + ", deleting file:" + fn);
        Engine::SafeFile::RemoveEntry(fn, false, nullptr);
        return false;
    }
    if (!checksum || size < 16) return false;
    const std::string hex = HexStr(checksum, 16);
    if (hex == Lower(data.ck)) return true;
    LoggerHelper::Error("cur:" + hex + ",expect:" + data.ck + ",begin to delete file:" + fn);
    Engine::SafeFile::RemoveEntry(fn, false, nullptr);
    return false;
}

// Hashes a file on disk and passes the result to ChecksumNew, with its deletion on mismatch. A
// file that cannot be hashed gives false and is left where it is.
bool SilentDownloadMgr::Checksum(const VerData& data, const std::string& fn) {
    std::string md5;
    try {
        md5 = Zentho::util::CommonUtil::Md5File(fn);
    } catch (const std::exception& ex) {
        LoggerHelper::Error(std::string("silent download: ") + ex.what());
        return false;
    }
    std::uint8_t bytes[16] = {};
    if (md5.size() < 32) return false;
    for (int i = 0; i < 16; ++i) {
        // Setting bit 0x20 makes a letter lower case, so 'B' and 'b' both give 11, and "b7"
        // becomes 11 * 16 + 7 = 183.
        auto v = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        bytes[i] = static_cast<std::uint8_t>(v(md5[2 * i]) * 16 + v(md5[2 * i + 1]));
    }
    return ChecksumNew(data, fn, bytes, 16);
}

// ---- snapshots

std::vector<std::string> SilentDownloadMgr::QueueOf(int level) const {
    std::lock_guard g(lockobj);
    auto it = downloadListDict.find(level);
    if (it == downloadListDict.end()) return {};
    return {it->second.begin(), it->second.end()};
}

std::vector<std::string> SilentDownloadMgr::ErrorList() const {
    std::lock_guard g(lockobj);
    return errorDownLoadList;
}

// Empty both for a bundle never requested and for one already answered, since a request leaves the
// table when its answer is made.
std::optional<FirstLoadData> SilentDownloadMgr::PendingRequest(const std::string& bundle) const {
    std::lock_guard g(lockobj);
    auto it = mainResDict.find(bundle);
    if (it == mainResDict.end()) return std::nullopt;
    return it->second;
}

std::optional<FirstLoadData> SilentDownloadMgr::PendingUIRequest(const std::string& bundle) const {
    std::lock_guard g(lockobj);
    auto it = UIMainResDict.find(bundle);
    if (it == UIMainResDict.end()) return std::nullopt;
    return it->second;
}

// ---- RemoteAssetMgr

RemoteAssetMgr::IsLocal RemoteAssetMgr::isLocal = LoaderIsLocal;
std::shared_ptr<RemoteAssetMgr> RemoteAssetMgr::instance_;

RemoteAssetMgr& RemoteAssetMgr::Instance() {
    return *SharedInstance();
}

std::shared_ptr<RemoteAssetMgr> RemoteAssetMgr::SharedInstance() {
    if (!instance_) instance_ = std::make_shared<RemoteAssetMgr>();
    return instance_;
}

void RemoteAssetMgr::DisposeClass() {
    instance_.reset();
}

// Returns true when the UI and its listed sub-bundles are all present. Otherwise it requests the
// missing ones and returns false, and the caller learns the outcome from DOWNLOAD_UI_COMPLETE.
bool RemoteAssetMgr::CheckUIIsInLocal(const std::string& uiABName, const std::string& subUIListStr) {
    std::vector<std::string> missing;
    std::size_t start = 0;
    while (start <= subUIListStr.size()) {
        std::size_t bar = subUIListStr.find('|', start);
        // The last part has no bar after it, so the end of the text stands in. For "a|b" the first
        // turn takes "a" and sets start to 2; the second takes "b" and sets start to 4, past the
        // length of 3, which ends the loop.
        if (bar == std::string::npos) bar = subUIListStr.size();
        std::string part = subUIListStr.substr(start, bar - start);
        start = bar + 1;
        // Names containing this text are passed over, so their absence neither holds the UI back
        // nor starts a download.
        if (part.find("armyselectwidget") != std::string::npos) continue;
        if (!isLocal(part)) missing.push_back(part);
    }
    if (!isLocal(uiABName)) missing.push_back(uiABName);
    if (missing.empty()) return true;
    SilentDownloadMgr::Instance().AddUIDownload(uiABName, missing);
    return false;
}

}  // namespace Zentho::Sys
