// Step 7 of the hot-update manager: the download run (five workers, each journaling its files as they
// land), the per-frame collection, and the commit of every fetched entry on a thread of its own.

#include <algorithm>
#include <chrono>

#include "assets/VerMgr.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/TimeCtrl.h"
#include "startup/ResUpdateMgr.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;
using RT = ResUpdateResultType;

namespace {
std::string T(const std::string& text) {
    return LocalConfig::GetVersionTranslate(text);
}
}  // namespace

// DownRemoteFile calls this while it polls the workers. The commit thread starts only after the
// last call of the run, which is why UpdateVerDataAll can read loadedVerData without a lock.
void ResUpdateMgr::AddUpdateDB(const VerDataPtr& data) {
    // The worker journaled the entry when its file landed; this only gathers it for the commit.
    loadedVerData.push_back(data);
    LoggerHelper::Info("hot update fetched " + data->id + " (" + std::to_string(data->len) + " bytes), " +
                       std::to_string(loadedVerData.size()) + "/" + std::to_string(totalDownCount));
}

// Runs in two phases: it polls the workers once a frame until all are ready or isStop is set, then
// starts UpdateVerDataAll on its own thread and polls that. Progress goes out as DOWNLOAD_RATE,
// and a single DOWNLOADING answer ends the run.
Engine::Routine ResUpdateMgr::DownRemoteFile() {
    auto list = VerMgr::Instance()->GetHotDownloadList();
    if (list.empty()) {
        SendResult(RT::DOWNLOADING, true, "");
        co_return;
    }
    loadedVerData.clear();
    startT = Zentho::util::TimeCtrl::Instance().GetNowTimeMs();
    totalDownCount = static_cast<int>(list.size());
    AbortThreads();
    auto slices = Deal(list, threadNum);
    const std::string root = Zentho::util::FileUtilNew::GetPersisitPath();
    const std::string base = LocalConfig::dataBaseUrl();
    for (std::size_t i = 0; i < slices.size(); ++i) {
        auto w = std::make_shared<DownResThread>(std::move(slices[i]), root, base);
        w->index = static_cast<int>(i);
        downResThreads.push_back(w);
        // The lambda keeps its own reference, so a worker object lives as long as its thread needs
        // it, even after AbortThreads clears downResThreads.
        ths.emplace_back([w](std::stop_token st) { w->Down(st); });
    }
    const std::string progressText = T("本次更新") + HotUpdateSizeStr() + T("，请稍等");
    auto workers = downResThreads;  // AbortThreads forgets the manager's list
    bool allReady = false;
    while (!allReady && !isStop) {
        int sum = 0;
        for (const auto& w : workers) sum += w->curIdx();
        // With 40 files and curIdx values 3, 2, 2, 2 and 1 the sum is 10 and the rate 0.25.
        const float progress = totalDownCount ? static_cast<float>(sum) / totalDownCount : 0.f;
        SendResult(RT::DOWNLOAD_RATE, true, progressText, progress);
        allReady = true;
        for (const auto& w : workers) {
            if (auto e = w->getLoaded()) AddUpdateDB(e);
            allReady = allReady && w->ready();
        }
        if (!allReady) co_await Engine::NextFrame{};
    }
    if (isStop) AbortThreads();
    // The loop above takes at most one entry per worker and frame, so some can be left when it
    // ends. This repeats until a whole pass finds nothing; otherwise fetched files would miss the
    // commit.
    for (bool any = true; any;) {
        any = false;
        for (const auto& w : workers)
            if (auto e = w->getLoaded()) {
                AddUpdateDB(e);
                any = true;
            }
    }
    LoggerHelper::Debug("Total Down Time:" +
                        std::to_string(static_cast<std::int64_t>(
                            Zentho::util::TimeCtrl::Instance().GetNowTimeMs() - startT)));

    // The commit, after a stop too: what was fetched becomes LOCAL in "ver.ini".
    downloadSuccess = false;
    updateVerComplete = false;
    commitError.clear();
    if (UpdateVerThread.joinable()) {
        UpdateVerThread.request_stop();
        UpdateVerThread.join();
    }
    curVerId = 0;
    UpdateVerThread = std::jthread([this] { UpdateVerDataAll(); });
    LoggerHelper::Debug("start init");
    const std::string status = T("正在初始化配置，请稍后");
    const int count = static_cast<int>(loadedVerData.size());
    while (!updateVerComplete) {
        // With 4 entries and curVerId at 1 this gives 0.25; with nothing to commit the rate is 1
        // instead of a division by zero.
        const float progress = count ? static_cast<float>(curVerId.load()) / count : 1.f;
        SendResult(RT::DOWNLOAD_RATE, true, status, progress);
        co_await Engine::NextFrame{};
    }
    UpdateVerThread.join();
    // One worker without success() is enough to fail the answer, although the entries that did
    // arrive are already committed.
    bool ok = downloadSuccess.load();
    for (const auto& w : workers) ok = ok && w->success();
    if (!commitError.empty())
        SendResult(RT::DOWNLOADING, false, commitError);
    else if (ok)
        SendResult(RT::DOWNLOADING, true, "");
    else
        SendResult(RT::DOWNLOADING, false, T("资源下载失败,请检查网络"));
    AbortThreads();
    LoggerHelper::Debug("Total Down Time2:" +
                        std::to_string(static_cast<std::int64_t>(
                            Zentho::util::TimeCtrl::Instance().GetNowTimeMs() - startT)));
}

// Deals round-robin, so slice sizes differ by at most one: 12 entries over 5 workers give 3, 3, 2,
// 2 and 2. At least one slice is made, which keeps the modulo valid when n is 0 or less.
std::vector<std::vector<VerDataPtr>> ResUpdateMgr::Deal(const std::vector<VerDataPtr>& list, int n) {
    // Workers get copies: the table's own entries change only through the commit.
    std::vector<std::vector<VerDataPtr>> slices(static_cast<std::size_t>(std::max(1, n)));
    for (std::size_t i = 0; i < list.size(); ++i)
        slices[i % slices.size()].push_back(std::make_shared<VerData>(list[i]->clone()));
    return slices;
}

void ResUpdateMgr::UpdateVerDataAll() {
    try {
        if (!loadedVerData.empty()) {
            auto vm = VerMgr::Instance();
            vm->BeginTrans();
            for (std::size_t i = 0; i < loadedVerData.size(); ++i) {
                // Set before the entry is handled, so the value is the number of entries already
                // passed; the full count is set only after Save returns.
                curVerId = static_cast<int>(i);
                const auto& e = loadedVerData[i];
                if (e->id.empty()) continue;
                auto c = std::make_shared<VerData>(e->clone());
                c->pos = VerData::ResPos::LOCAL;
                vm->UpdateVerDb(c);
            }
            vm->EndTrans();
            vm->Save();
            curVerId = static_cast<int>(loadedVerData.size());
        }
        // Reached only when Save did not throw, or when there was nothing to commit.
        downloadSuccess = true;
    } catch (const std::exception& e) {
        // The journal stays: the next start replays what was fetched.
        commitError = std::string("commit failed: ") + e.what();
        LoggerHelper::Error(commitError, false);
    }
    // Set last on both paths, because DownRemoteFile stops polling on it and then reads
    // downloadSuccess and commitError.
    updateVerComplete = true;
}

// Tells every worker to stop before joining the first, so they wind down side by side. The joins
// block the caller until the threads have ended, a running commit included, since UpdateVerDataAll
// takes no stop token and runs to its end.
void ResUpdateMgr::AbortThreads() {
    for (const auto& w : downResThreads) w->Stop();
    downResThreads.clear();
    for (auto& t : ths) t.request_stop();
    ths.clear();  // jthread joins
    if (UpdateVerThread.joinable()) {
        UpdateVerThread.request_stop();
        UpdateVerThread.join();
    }
}

void ResUpdateMgr::Dispose() {
    // Set before the joins, so DownRemoteFile also leaves its polling loop when it next resumes.
    isStop = true;
    AbortThreads();
}

}  // namespace Zentho::Sys
