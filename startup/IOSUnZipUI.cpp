/*
 * Unpacks the package's archives into the data root with two rounds of worker threads, driven from
 * the main thread. StartUnZip turns the list text into source and target pairs and opens the copy
 * phase. Update then scans the workers frame by frame; when a scan finds the phase complete, the
 * next frame joins the threads and opens the unpack phase or ends in Ready or Failed. Workers
 * report through a success flag or an error text, read under locks, while the finish flag is set
 * by the scan and marks a result as collected.
 */
#include "startup/IOSUnZipUI.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "assets/PadAssetLoader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Bundle.h"
#include "engine/ui/ComponentTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "foundation/AndroidUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "foundation/ZipArchive.h"

namespace fs = std::filesystem;
using Zentho::util::LoggerHelper;

namespace Zentho::Sys {
namespace {

// One lock per shared property, common to every worker of a class.
std::mutex copyErrorLock, copySuccessLock, copyFinishLock;
std::mutex unzipCountLock, unzipSuccessLock, unzipErrorLock, unzipFinishLock;

// `v` comes by reference so that it is read under the lock, and the returned copy is made before
// the guard lets go.
template <class T>
T Locked(std::mutex& m, const T& v) {
    std::lock_guard g(m);
    return v;
}

// A bounded stop: the worker checks its token between pieces of work.
void StreamCopy(const std::string& source, const std::string& target, const std::stop_token& stop) {
    std::string error;
    Engine::UniqueFd in = Engine::SafeFile::OpenForRead(
        source, Engine::SafeFile::ReadCap(Engine::SafeFile::ReadKind::Asset), &error);
    if (!in) throw std::runtime_error(error.empty() ? "cannot read " + source : error);
    // A temporary beside the target, renamed once whole; no link is followed on the way.
    Engine::SafeFile::AtomicFile out;
    if (!out.Create(target, &error)) throw std::runtime_error("cannot write " + target + ": " + error);
    std::vector<char> buf(1 << 16);
    for (;;) {
        // Asked once per block of up to 65536 bytes, so a stop request waits for the read and
        // write in progress. The throw skips Commit, so the rename does not happen.
        if (stop.stop_requested()) throw std::runtime_error("stopped");
        const ssize_t n = ::read(in.get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("cannot read " + source);
        if (n == 0) break;
        if (!out.Write(std::string_view(buf.data(), static_cast<size_t>(n)), &error))
            throw std::runtime_error(error);
    }
    if (!out.Commit(&error)) throw std::runtime_error(error);
}

}  // namespace

CopyZipThread::CopyZipThread(std::string source, std::string target)
    : sourcePath(std::move(source)), targetPath(std::move(target)) {
    LoggerHelper::Debug("CopyZipThread:" + sourcePath + "," + targetPath);
}

void CopyZipThread::Run() {
    if (started()) return;
    // ran_ stays true after the join, when the thread is no longer joinable, so a worker object
    // runs at most once; another attempt needs a new object.
    ran_ = true;
    thisth = std::jthread([this](std::stop_token st) { Start(st); });
}

std::function<void(const std::string&)>& CopyZipThread::BeforeCopy() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Ends with success_ once the file is in place, or with an error text; a stop request counts as an
// error, "stopped". No exception may leave the body, since one that escapes a thread function ends
// the program.
void CopyZipThread::Start(std::stop_token stop) {
    try {
        if (const auto& hook = BeforeCopy()) hook(sourcePath);
        StreamCopy(sourcePath, targetPath, stop);
        std::lock_guard g(copySuccessLock);
        success_ = true;
    } catch (const std::exception& ex) {
        const fs::path to(targetPath);
        Engine::SafeFile::RemoveEntry(to.parent_path() / ("." + to.filename().string() + ".copy"), false,
                                      nullptr);
        {
            std::lock_guard g(copyErrorLock);
            errorDesc_ = ex.what();
        }
        LoggerHelper::Error(std::string("CopyZipThread:") + ex.what(), false);
    }
}

// Asks for the stop, then blocks until the worker ends. The scans also call it on a worker that
// has succeeded, where it merely joins. Afterwards the thread is not joinable, so a second call
// returns at once.
void CopyZipThread::abortThread() {
    if (!thisth.joinable()) return;
    thisth.request_stop();
    thisth.join();
}

std::optional<std::string> CopyZipThread::ErrorDesc() const {
    return Locked(copyErrorLock, errorDesc_);
}
bool CopyZipThread::success() const {
    return Locked(copySuccessLock, success_);
}
bool CopyZipThread::isFinish() const {
    return Locked(copyFinishLock, isFinish_);
}
void CopyZipThread::isFinish(bool v) {
    std::lock_guard g(copyFinishLock);
    isFinish_ = v;
}

UnZipThread::UnZipThread(std::string p, std::string root) : path(std::move(p)), targetRoot(std::move(root)) {}

void UnZipThread::Run() {
    if (started()) return;
    ran_ = true;
    thisth = std::jthread([this](std::stop_token st) { Start(st); });
}

void UnZipThread::SetError(const std::string& text) {
    {
        std::lock_guard g(unzipErrorLock);
        errorDesc_ = text;
    }
    LoggerHelper::Error("ZipInputStream:" + text, false);
}

void UnZipThread::Start(std::stop_token stop) {
    {
        std::lock_guard g(unzipCountLock);
        curCount_ = 0;
    }
    try {
        std::string target = targetRoot;
        // A root ending in ":/", such as "C:/", is used as it is; others get a slash, so "/data"
        // becomes "/data/" and entry names can be appended. The size test keeps size() - 2 from
        // wrapping on a shorter root.
        if (!(target.size() >= 2 && target.compare(target.size() - 2, 2, ":/") == 0)) target += "/";
        util::ZipReader za(path, util::ZipNameEncoding::Gb2312);
        int32_t refused = 0;
        Zentho::util::RefusalLog refusedLog("zip entries that leave the target folder");
        for (int64_t i = 0, n = za.Count(); i < n; ++i) {
            if (stop.stop_requested()) throw std::runtime_error("stopped");
            {
                std::lock_guard g(unzipCountLock);
                ++curCount_;
            }
            util::ZipReader::MakeFolders(target, {});
            const auto e = za.Stat(i);
            const size_t cut = e.name.find_last_of("/\\");
            if (e.isDir || (cut != std::string::npos && cut + 1 == e.name.size())) continue;
            if (!util::ZipReader::SafeEntryName(e.name)) {
                ++refused;
                if (refusedLog.Note())
                    LoggerHelper::Error("ZipInputStream:entry leaves the target folder, refused: " +
                                            Zentho::util::QuoteOutside(e.name),
                                        false);
                continue;
            }
            // An empty entry is written as an empty file; the archive goes on after it.
            // Its folders are made on the way; a folder link inside the target is refused, not followed.
            const fs::path out(target + e.name);
            za.ExtractTo(i, out, 2048, target);
        }
        if (const std::string s = refusedLog.Summary(); !s.empty()) LoggerHelper::Error(s, false);
        // A refused entry does not stop the loop, but one is enough to fail the archive: with 2
        // refused of 100 the rest are still unpacked, then the error is set and the copy stays.
        if (refused > 0) throw std::runtime_error(std::to_string(refused) + " entries refused in " + path);
    } catch (const std::exception& ex) {
        SetError(ex.what());
        return;
    }
    // Comes before success_ is set, so whoever sees the success finds the delete already
    // attempted. After an error the early return leaves the copy in place.
    Engine::SafeFile::RemoveEntry(path, false, nullptr);
    std::lock_guard g(unzipSuccessLock);
    success_ = true;
}

void UnZipThread::abortThread() {
    if (!thisth.joinable()) return;
    thisth.request_stop();
    thisth.join();
}

int32_t UnZipThread::CurCount() const {
    return Locked(unzipCountLock, curCount_);
}
bool UnZipThread::success() const {
    return Locked(unzipSuccessLock, success_);
}
std::optional<std::string> UnZipThread::ErrorDesc() const {
    return Locked(unzipErrorLock, errorDesc_);
}
bool UnZipThread::isFinish() const {
    return Locked(unzipFinishLock, isFinish_);
}
void UnZipThread::isFinish(bool v) {
    std::lock_guard g(unzipFinishLock);
    isFinish_ = v;
}

void IOSUnZipUI::Awake() {
    Resolve(*this, refPaths, "bg", bg);
    Resolve(*this, refPaths, "tipsText", tipsText);
    Resolve(*this, refPaths, "slider", slider);
    Resolve(*this, refPaths, "alertUI", alertUI);
    Resolve(*this, refPaths, "alertContent", alertContent);
    Resolve(*this, refPaths, "okBtn", okBtn);
    Resolve(*this, refPaths, "cancelBtn", cancelBtn);
    Resolve(*this, refPaths, "okTxt", okTxt);
    Resolve(*this, refPaths, "cancelTxt", cancelTxt);
    // `cb` refers to the member itself, so a click runs the callback that ShowTips stored last,
    // not the one present in Awake. The empty content afterwards makes ShowTips hide the alert and
    // return.
    auto hideAfter = [this](Callback& cb) {
        return [this, &cb] {
            if (cb) cb();
            ShowTips("", {}, {});
        };
    };
    if (okBtn) okBtn->AddListener(Engine::Button::ClickHandler(hideAfter(sureCB)));
    if (cancelBtn) cancelBtn->AddListener(Engine::Button::ClickHandler(hideAfter(cancelCB)));
    showInfo(initDesc, 0);
    if (alertUI) alertUI->SetActive(false);
}

// Failures end as the empty string, so a caller cannot tell an unreadable file from an empty one;
// StartUnZip treats both as a missing list.
std::string IOSUnZipUI::readString(const std::string& path) {
    if (path.rfind("jar://", 0) == 0) {
        const std::string asset = path.substr(6);
        try {
            if (LocalConfig::isPAD) {
                auto bytes = PadAssetLoader::Instance().LoadAssetBytesByPath(asset);
                return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
            }
            auto bytes = util::AndroidUtil::ReadAssetFile(asset);
            return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
        } catch (const std::exception& ex) {
            LoggerHelper::Error("readString " + path + ",error:" + ex.what(), false);
            return {};
        }
    }
    std::error_code ec;
    if (!path.empty() && path.front() == '/' && fs::is_regular_file(path, ec)) {
        std::string error;
        auto text = Engine::SafeFile::ReadAll(path, Engine::SafeFile::ReadKind::Asset, &error);
        if (!error.empty()) LoggerHelper::Error(error, false);
        return text.value_or(std::string());
    }
    return {};
}

void IOSUnZipUI::showInfo(const std::string& msg, float percent) {
    std::string shown = LocalConfig::GetVersionTranslate(msg);
    if (shown.empty()) shown = msg;
    shownText_ = shown;
    shownProgress_ = percent;
    if (tipsText) tipsText->text = shown;
    if (slider) slider->SetValue(percent, false);
}

void IOSUnZipUI::ShowTips(const std::string& content, Callback sure, Callback cancel) {
    if (content.empty()) {
        if (alertUI) alertUI->SetActive(false);
        return;
    }
    if (alertUI) alertUI->SetActive(true);
    std::string shown = LocalConfig::GetVersionTranslate(content);
    if (alertContent) alertContent->text = shown.empty() ? content : shown;
    // Taken before the moves, because a moved-from std::function has no dependable state. Without
    // a cancel callback the cancel button is hidden.
    const bool hasCancel = static_cast<bool>(cancel);
    sureCB = std::move(sure);
    cancelCB = std::move(cancel);
    if (cancelBtn && cancelBtn->sceneObject()) cancelBtn->sceneObject()->SetActive(hasCancel);
}

const std::string& IOSUnZipUI::GetZipUrl() {
    if (!zipUrl.empty()) return zipUrl;
    using P = Engine::RuntimePlatform;
    const std::string& data = Engine::Application::dataPath();
    switch (Engine::Application::platform()) {
        case P::Android:
            zipUrl = "jar:file://" + data + "!/assets";
            break;
        case P::IPhonePlayer:
            zipUrl = "file://" + data + "/Raw";
            break;
        case P::WindowsEditor:
        case P::OSXEditor:
        case P::OSXPlayer:
            zipUrl = "file://" + data + "/StreamingAssets";
            break;
        case P::WindowsPlayer:
            zipUrl = "file://" + Engine::Application::streamingAssetsPath();
            break;
        default:
            zipUrl = Engine::Application::streamingAssetsPath();
            break;
    }
    return zipUrl;
}

void IOSUnZipUI::RegisterTypes() {
    Engine::RegisterUIComponentTypes();
    Engine::ComponentRegistry::Register<IOSUnZipUI>("Zentho.Sys.IOSUnZipUI");
    Engine::Bundle::RegisterFieldSetter(
        "Zentho.Sys.IOSUnZipUI", [](Engine::Component& c, const std::string& json) {
            auto& ui = static_cast<IOSUnZipUI&>(c);
            ReadFields(c, json, ui.refPaths, ManualSize(ui.ManualWidth, ui.ManualHeight));
        });
}

std::shared_ptr<Engine::Component> IOSUnZipUI::Clone() const {
    auto c = WithPaths(*this);
    c->ManualWidth = ManualWidth;
    c->ManualHeight = ManualHeight;
    return c;
}

void IOSUnZipUI::ChangeBgSize() {
    const int w = Engine::Screen::width(), h = Engine::Screen::height();
    if (w == lastw && h == lasth) return;
    lastw = w;
    lasth = h;
    if (w <= 0 || h <= 0) return;
    // The first term comes out as about 1, so the scale does not drop below that, and the second
    // grows on screens taller than the design ratio. For 1024 x 768 against 1920 x 1080, k is
    // 0.533, the height becomes 1440 and the scale 1440 / 1080 = 1.33; for 2400 x 1080 the second
    // term is 0.8 and the scale stays at 1.
    const float k = static_cast<float>(w) / ManualWidth;
    const float scale = std::max(w / k / ManualWidth, h / k / ManualHeight);
    if (bg && bg->transform()) bg->transform()->SetLocalScale({scale, scale, scale});
}

void IOSUnZipUI::AbortThreads() {
    for (auto& t : copyZipThreads) t->abortThread();
    for (auto& t : unZipThreads) t->abortThread();
}

std::vector<std::pair<std::string, int32_t>> IOSUnZipUI::ParseZipList(const std::string& text, size_t& lines,
                                                                      size_t* refusedLines) {
    std::vector<std::pair<std::string, int32_t>> out;
    lines = 0;
    // A list of many bad lines logs a few, then their count.
    util::RefusalLog refused("zip list lines refused");
    auto refuse = [&](const std::string& why, const std::string& line) {
        if (refused.Note())
            LoggerHelper::Error("zip list: refused " + why + ":" + util::QuoteOutside(line), false);
    };
    // `<=` also lets the empty piece after a final newline through, so "a.zip,3\n" makes `lines`
    // 2. `at` moves past the end of the line each time, which ends the loop.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lines;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t comma = line.find(',');
        if (comma == std::string::npos || line.find(',', comma + 1) != std::string::npos) {
            refuse("a line that is not a name and a count", line);
            continue;
        }
        std::string name = line.substr(0, comma);
        // The name becomes a path under the data root: one plain file name only.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
            refuse("name", name);
            continue;
        }
        const std::string count = line.substr(comma + 1);
        int32_t n = 0;
        // Nine digits reach 999999999 at most, which fits int32, so stoi cannot overflow. "12x",
        // "-5", an empty count or ten digits leave n at 0, and the archive is still listed.
        if (!count.empty() && count.size() <= 9 && std::all_of(count.begin(), count.end(), ::isdigit))
            n = std::stoi(count);
        out.emplace_back(std::move(name), n);
    }
    if (auto summary = refused.Summary(); !summary.empty()) LoggerHelper::Error(summary, false);
    if (refusedLines) *refusedLines = refused.Count();
    return out;
}

void IOSUnZipUI::StartUnZip() {
    const std::string listPath = "jar://resZip.txt";
    const std::string text = readString(listPath);
    if (text.empty()) {
        LoggerHelper::Error("不存在zip清单列表：" + listPath, false);
        return;
    }
    const std::string streaming = util::FileUtilNew::GetStreamingPath();
    const std::string root = util::FileUtilNew::GetPersisitPath();
    size_t lines = 0;
    size_t refused = 0;
    zipPathDic.clear();
    allResZipCount = 0;
    for (const auto& [name, n] : ParseZipList(text, lines, &refused)) {
        zipPathDic.emplace_back(streaming + "/" + name, root + "/" + name);
        allResZipCount += n;
    }
    LoggerHelper::Debug("allZips :" + util::QuoteOutside(text) + "  zips:" + std::to_string(lines));
    if (refused > 0) {
        // An archive the list names but cannot be read from would be missing after a finished unpack, and
        // its marker would keep every later start from unpacking it: nothing is unpacked, no marker.
        LoggerHelper::Error("zip list: " + std::to_string(refused) + " lines refused; nothing unpacked",
                            false);
        zipPathDic.clear();
        showInfo("解压过程出错", 0);
        phase_ = Phase::Failed;
        return;
    }
    // StartCopyPhase needs a non-empty list, because ScanCopy divides by the number of workers.
    if (zipPathDic.empty()) {
        LoggerHelper::Error("zip列表为空", false);
        return;
    }
    StartCopyPhase();
}

void IOSUnZipUI::StartCopyPhase() {
    LoggerHelper::Debug("DoCopyZip()");
    AbortThreads();
    copyZipThreads.clear();
    for (const auto& [from, to] : zipPathDic)
        copyZipThreads.push_back(std::make_unique<CopyZipThread>(from, to));
    // The lower bound of 1 matters: further workers start only when a scan collects a finished
    // one, so with none running the phase would not end. With MaxThread 6, 4 archives start 4
    // workers; 10 archives start 6 and leave 4 waiting.
    const size_t first = std::min<size_t>(static_cast<size_t>(std::max(MaxThread, 1)), copyZipThreads.size());
    for (size_t i = 0; i < first; ++i) copyZipThreads[i]->Run();
    copyDone_ = 0;
    phaseError_ = false;
    lastScanAllFinished_ = false;
    phase_ = Phase::Copy;
    ScanCopy();
}

// Walks the workers in list order and collects each success once. The bar shows what earlier scans
// collected: with 1 of 4 copies done it stands at 0.25.
void IOSUnZipUI::ScanCopy() {
    const float progress = static_cast<float>(copyDone_) / static_cast<float>(copyZipThreads.size());
    showInfo(copyDesc, progress);
    bool all = true;
    for (size_t i = 0; i < copyZipThreads.size(); ++i) {
        auto& w = *copyZipThreads[i];
        if (w.isFinish()) continue;
        // An error ends the walk. If a worker earlier in the list is still copying, `all` is
        // already false and the scans go on; once those before it are collected, `all` stays true
        // and Update ends the phase as failed.
        if (auto err = w.ErrorDesc()) {
            showInfo(copyDesc + ":fail," + *err, 0);
            phaseError_ = true;
            break;
        }
        if (!w.success()) {
            all = false;
            continue;
        }
        w.abortThread();
        w.isFinish(true);
        // One collected worker starts one waiting worker, which keeps the number running within
        // the limit. The new one stands later in the list, so this same pass still reaches it and
        // clears `all` unless it is already done.
        for (auto& next : copyZipThreads)
            if (!next->started()) {
                next->Run();
                break;
            }
        ++copyDone_;
    }
    lastScanAllFinished_ = all;
}

void IOSUnZipUI::StartUnzipPhase() {
    LoggerHelper::Debug("DoUnZip()");
    unZipThreads.clear();
    const std::string root = util::FileUtilNew::GetPersisitPath();
    for (const auto& entry : zipPathDic)
        unZipThreads.push_back(std::make_unique<UnZipThread>(entry.second, root));
    const size_t first = std::min<size_t>(static_cast<size_t>(std::max(MaxThread, 1)), unZipThreads.size());
    for (size_t i = 0; i < first; ++i) unZipThreads[i]->Run();
    phaseError_ = false;
    lastScanAllFinished_ = false;
    phase_ = Phase::Unzip;
    ScanUnzip();
}

void IOSUnZipUI::ScanUnzip() {
    int64_t entries = 0;
    // Waiting workers count 0 and finished ones keep their final count, so the sum does not fall
    // back. With 75 entries done of 150 listed the bar stands at 0.5; a listed total of 0 keeps it
    // empty.
    for (const auto& w : unZipThreads) entries += w->CurCount();
    // The list's counts may be lower than the real ones: the bar stops at full.
    const float progress =
        allResZipCount > 0 ? std::min(1.0f, static_cast<float>(entries) / static_cast<float>(allResZipCount))
                           : 0.0f;
    showInfo(unZipDesc, progress);
    bool all = true;
    for (auto& wp : unZipThreads) {
        auto& w = *wp;
        if (w.isFinish()) continue;
        if (auto err = w.ErrorDesc()) {
            showInfo(unZipDesc + ":fail," + *err, 0);
            phaseError_ = true;
            break;
        }
        // Unlike in ScanCopy, the walk stops at the first worker still unpacking. A later worker
        // that is done or has failed is noticed only when those before it are collected, and its
        // slot is refilled only then.
        if (!w.success()) {
            all = false;
            break;
        }
        w.abortThread();
        w.isFinish(true);
        for (auto& next : unZipThreads)
            if (!next->started()) {
                next->Run();
                break;
            }
    }
    lastScanAllFinished_ = all;
}

// Takes one step a frame: a scan or, when the last scan found nothing outstanding, the change of
// phase, which thus comes a frame after the last result. Idle, Ready and Failed do nothing.
void IOSUnZipUI::Update() {
    switch (phase_) {
        case Phase::Copy:
            if (!lastScanAllFinished_) {
                ScanCopy();
                return;
            }
            // An error can end the scan while later workers still run, so they are stopped and
            // joined before the phase changes. After a failed copy the message from ScanCopy stays
            // on screen.
            AbortThreads();
            if (phaseError_) {
                phase_ = Phase::Failed;
                return;
            }
            StartUnzipPhase();
            return;
        case Phase::Unzip:
            if (!lastScanAllFinished_) {
                ScanUnzip();
                return;
            }
            AbortThreads();
            if (phaseError_ || !OnReady) {
                showInfo("解压过程出错", 0);
                phase_ = Phase::Failed;
                return;
            }
            // Set before the call, so OnReady already sees Ready and a later Update does not call
            // it again.
            phase_ = Phase::Ready;
            OnReady();
            return;
        default:
            return;
    }
}

}  // namespace Zentho::Sys
