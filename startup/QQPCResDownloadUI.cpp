/*
 * Runs the resource-pack screen as a state machine: step_ names the stage, and Update polls the
 * single request_ that belongs to it. StartDownload asks for the URL list and the bus answers
 * OnGetAllUrl; BeginDownload, OnMd5Text, BreakpointResume and PollDownload then follow, each
 * started by the result before it. A complete file goes to OnDownloadComplete, whose worker thread
 * posts its outcome back to OnUnzipComplete. Update has nothing to do in the Unzip, Ready and
 * Stopped steps, so there the screen moves on through bus events or not at all.
 */
#include "startup/QQPCResDownloadUI.h"

#include <any>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/EnvSetting.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/media/MediaPlayer.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"
#include "engine/resources/Bundle.h"
#include "engine/ui/ComponentTypes.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "foundation/StringUtils.h"
#include "runtime/CSEventTool.h"
#include "scene/VideoPlayCtrl.h"
#include "startup/CSPHPCtrl.h"
#include "startup/ZipMgr.h"

namespace fs = std::filesystem;
using Zentho::util::FileUtilNew;
using Zentho::util::LoggerHelper;

namespace Zentho::Sys {
namespace {

// Either case of hex digit passes, which is why OnDownloadComplete lowers both sums before
// comparing them. The cast is needed because isxdigit is undefined for a negative char.
bool IsMd5Hex(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An unreadable file and an empty one both come back as an empty string; OnMd5Text takes that to
// mean that no earlier pack is recorded.
std::string ReadText(const std::string& path) {
    std::string error;
    auto text = Engine::SafeFile::ReadAll(path, Engine::SafeFile::ReadKind::Settings, &error);
    if (!error.empty()) LoggerHelper::Error(error, false);
    return text.value_or(std::string());
}

// Written under a temporary name and renamed, so a kill never leaves half a text.
bool WriteText(const std::string& path, const std::string& text) {
    std::string error;
    if (Engine::SafeFile::WriteAtomic(path, text, &error)) return true;
    LoggerHelper::Error(error, false);
    return false;
}

// The sum is kept in the persistent folder while the pack lies in the streaming folder. It records
// which pack the partial bytes over there belong to.
std::string Md5Path() {
    return FileUtilNew::GetPersisitPath() + "/config/qqpcMd5.txt";
}

}  // namespace

std::string QQPCResDownloadUI::PackPath() {
    return FileUtilNew::GetStreamingPath() + "/pack.zip";
}

QQPCResDownloadUI::~QQPCResDownloadUI() {
    StopWorker();
}

void QQPCResDownloadUI::Start() {
    AddListen();
}

// Also run by StartDownload: the boot starts the download in the frame that created the screen.
void QQPCResDownloadUI::AddListen() {
    // A name already in eventDict is skipped, so Start running after StartDownload does not
    // register the same handler twice. The stored id is what OnDestroy needs to remove the handler
    // again.
    auto add = [this](const std::string& name, void (QQPCResDownloadUI::*method)(const ObjectArray&)) {
        if (eventDict.count(name)) return;
        eventDict[name] = CSEventTool::Add(name, CSEventTool::EventBack(this, method));
    };
    add("ON_VIDEO_SUBTITLE_CHANGE", &QQPCResDownloadUI::OnSubtitle);
    add("UNZIP_PCRES_PROGRESS", &QQPCResDownloadUI::OnUnzipProgress);
    add("UNZIP_PCRES_COMPLETE", &QQPCResDownloadUI::OnUnzipComplete);
    add("GET_ALL_URL_COMPLETE", &QQPCResDownloadUI::OnGetAllUrl);
}

void QQPCResDownloadUI::OnSubtitle(const ObjectArray& args) {
    // The pointer form of any_cast gives null for another type instead of throwing, so a payload
    // that is not a std::string leaves the subtitle as it was.
    if (subTitle && !args.empty())
        if (const auto* text = std::any_cast<std::string>(&args[0])) subTitle->text = *text;
}

void QQPCResDownloadUI::OnDestroy() {
    if (stopVideo)
        stopVideo();
    else if (auto* player = ctrl.get())
        player->Stop();
    // The listeners go before the worker is joined, so a result it posts while join waits no
    // longer has a handler on this screen.
    for (const auto& [name, id] : eventDict) CSEventTool::Remove(name, id);
    eventDict.clear();
    StopRequests();
    StopWorker();
}

void QQPCResDownloadUI::StopRequests() {
    // The step leaves Head and Download together with the request, because PollDownload
    // dereferences request_ without a null check. Ready is kept, since it records a finished pack
    // and not pending work.
    request_.reset();
    if (step_ != Step::Ready) step_ = Step::Stopped;
}

// The join waits for the worker's hashing and unpacking to run to their end, and blocks the caller
// meanwhile. A thread that was never started, or was joined before, is not joinable and costs
// nothing, so repeated calls are fine.
void QQPCResDownloadUI::StopWorker() {
    if (!unzipThread.joinable()) return;
    unzipThread.request_stop();
    unzipThread.join();
}

void QQPCResDownloadUI::StartDownload() {
    AddListen();
    getAllUrlFailCount = 0;
    RequestUrlList();
}

void QQPCResDownloadUI::RequestUrlList() {
    // Set before the call: a requestUrlList hook may raise the answer at once, and OnGetAllUrl
    // drops answers while this flag is false.
    awaitingUrls_ = true;
    if (requestUrlList)
        requestUrlList();
    else
        CSPHPCtrl::Instance().GetAllUrl();
}

void QQPCResDownloadUI::Play(const std::string& path, const std::string& subtitleStr, int w, int h,
                             bool isLoop) {
    if (playVideo)
        playVideo(path, subtitleStr, w, h, isLoop);
    else if (auto* player = ctrl.get())
        player->PlayByUrl(path, subtitleStr, w, h, isLoop);
}

void QQPCResDownloadUI::ShowTip(const std::string& text) {
    // The text is stored as well as shown, so tip() works when no text component is bound.
    // ShowProgress does the same for its two values.
    tip_ = text;
    if (tipTxt) tipTxt->text = text;
}

void QQPCResDownloadUI::ShowProgress(float value, const std::string& text) {
    progress_ = value;
    range_ = text;
    if (slider) slider->SetValue(value, false);
    if (rangeTxt) rangeTxt->text = text;
}

void QQPCResDownloadUI::OnGetAllUrl(const ObjectArray& args) {
    // Answers nobody here asked for are the version check's: by then the pack is under way or in.
    if (!awaitingUrls_) return;
    // Cleared before the retry below, because RequestUrlList sets it again; clearing it afterwards
    // would throw away the retry's answer.
    awaitingUrls_ = false;
    const auto* ok = args.empty() ? nullptr : std::any_cast<bool>(&args[0]);
    if (ok && *ok) {
        ShowProgress(0, "");
        const std::string streaming = FileUtilNew::GetStreamingPath();
        Play(streaming + "/openCG.mp4", ReadText(streaming + "/openCG.txt"), 1920, 1080, true);
        BeginDownload();
        return;
    }
    // With the default limit of 3, the first three failures raise the count to 1, 2 and 3 and ask
    // again. The fourth finds 3 < 3 false and gives up, which makes four requests in all.
    if (getAllUrlFailCount < maxGetAllUrlCount) {
        ++getAllUrlFailCount;
        RequestUrlList();
        return;
    }
    getAllUrlFailCount = 0;
    ShowTip("获取网络配置失败");
}

void QQPCResDownloadUI::BeginDownload() {
    if (LocalConfig::downloadResUrl.empty()) {
        ShowTip("下载资源Url获取失败");
        return;
    }
    fileMd5.clear();
    // The configured URL carries no extension: the sum is fetched from it with ".txt" added, the
    // pack with ".zip".
    request_ = Engine::WebRequest::Get(LocalConfig::downloadResUrl + ".txt");
    step_ = Step::Md5Text;
}

std::int64_t& QQPCResDownloadUI::maxPackBytes() {
    // Read once into a static and returned by reference, so a write through it changes the bound
    // PollDownload applies. The shift is done in 64 bits because 4 << 30 is 4294967296, more than
    // a 32-bit int holds.
    static std::int64_t v = Engine::PositiveEnvSetting("ZENTHO_PC_PACK_MAX_BYTES", std::int64_t{4} << 30);
    return v;
}

bool QQPCResDownloadUI::ParseMd5Text(const std::string& text, std::string& md5, int32_t& entries) {
    // "<md5>,<entries>": anything else is refused before it names a pack.
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    std::string sum = util::StringUtils::Trim(text.substr(0, comma));
    const std::string count = util::StringUtils::Trim(text.substr(comma + 1));
    // With nine digits at most, the largest count is 999999999, below the int32_t limit of
    // 2147483647, so stoi cannot overflow. Only the first comma splits: a text "<md5>,12,3" leaves
    // "12,3" as the count and fails the digit test. On refusal neither output is touched.
    if (!IsMd5Hex(sum) || count.empty() || count.size() > 9 ||
        !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    md5 = std::move(sum);
    entries = std::stoi(count);
    return true;
}

void QQPCResDownloadUI::OnMd5Text() {
    // Both texts are copied out first, because the reset destroys the request they come from.
    const std::string error = request_->error();
    const std::string text = request_->text();
    request_.reset();
    if (!error.empty()) {
        ShowTip("下载md5文件错误");
        step_ = Step::Stopped;
        return;
    }
    std::string md5;
    int32_t count = 0;
    if (!ParseMd5Text(text, md5, count)) {
        LoggerHelper::Error("pack md5 text is malformed: " + util::QuoteOutside(text), false);
        ShowTip("下载md5文件错误");
        step_ = Step::Stopped;
        return;
    }
    fileMd5 = md5;
    totalFileNum = count;
    const std::string stored = ReadText(Md5Path());
    // The old pack is removed before the new sum is written. In the other order, a kill in between
    // would leave the new sum beside old bytes, and the next start would append the new pack to
    // them. An equal sum keeps the partial file for resuming.
    if (stored.empty() || stored != fileMd5) {
        if (!stored.empty()) Engine::SafeFile::RemoveEntry(PackPath(), false, nullptr);
        if (!WriteText(Md5Path(), fileMd5)) {
            ShowTip("下载md5文件错误");
            step_ = Step::Stopped;
            return;
        }
    }
    BreakpointResume();
}

// Entered from OnMd5Text, and again from PollDownload after each piece that was cut off. It only
// asks for the length; PollDownload then measures the file on disk afresh, so no offset is carried
// from one piece to the next.
void QQPCResDownloadUI::BreakpointResume() {
    // The pack is written into the package's own folder: stop with a tip when that is not writable.
    {
        std::string error;
        if (!Engine::SafeFile::OpenForAppend(PackPath(), false, &error)) {
            ShowTip("资源目录不可写：" + FileUtilNew::GetStreamingPath());
            step_ = Step::Stopped;
            return;
        }
    }
    request_ = Engine::WebRequest::Head(LocalConfig::downloadResUrl + ".zip");
    step_ = Step::Head;
}

void QQPCResDownloadUI::PollDownload() {
    if (step_ == Step::Head) {
        if (!request_->isDone()) return;
        const std::string error = request_->error();
        totalLength_ = request_->contentLength();
        request_.reset();
        // A negative length counts as a failure even without an error, since the resume test and
        // the progress both need the total.
        if (!error.empty() || totalLength_ < 0) {
            Engine::Log::Error("获取不到资源文件");
            if (error.empty()) ShowTip("获取不到资源文件");
            step_ = Step::Stopped;
            return;
        }
        if (totalLength_ > maxPackBytes()) {
            // The server's own length is no bound: a pack past ours would only fill the disk.
            LoggerHelper::Error("the pack's announced length " + std::to_string(totalLength_) +
                                    " passes the bound of " + std::to_string(maxPackBytes()) +
                                    " bytes; not downloaded",
                                false);
            ShowTip("获取不到资源文件");
            step_ = Step::Stopped;
            return;
        }
        LoggerHelper::Debug("获取大小" + std::to_string(totalLength_));
        std::error_code ec;
        // A missing file sets the error code and counts as 0 bytes, so the transfer starts at the
        // beginning.
        const auto size = fs::file_size(PackPath(), ec);
        fileLength_ = ec ? 0 : static_cast<int64_t>(size);
        // Past this test totalLength_ is greater than fileLength_, which is at least 0, so the
        // progress division below never has a zero divisor. A pack that is already complete, for
        // instance after a failed unpack, goes on without a transfer.
        if (fileLength_ >= totalLength_) {
            ShowProgress(1, "100%");
            OnDownloadComplete();
            return;
        }
        // No body may pass the pack's announced length; the deadline grows with what is left.
        request_ = Engine::WebRequest::GetToFile(
            LocalConfig::downloadResUrl + ".zip", PackPath(), fileLength_,
            {totalLength_, Engine::HttpClientSettings::FileDeadlineMs(totalLength_ - fileLength_)});
        step_ = Step::Download;
    }
    // A finished Head step falls through to here in the same call, with request_ now holding the
    // file transfer.
    if (step_ != Step::Download) return;
    const bool done = request_->isDone();
    // The bytes on disk before this request are added to its own: 250 new bytes after 500 resumed
    // ones, of 1000, give 0.75 and the text "75% ".
    const int64_t got = request_->downloadedBytes();
    const float p =
        static_cast<float>(static_cast<double>(got + fileLength_) / static_cast<double>(totalLength_));
    ShowProgress(p, std::to_string(static_cast<int>(std::floor(p * 100))) + "% ");
    // One request carries about loadedBytes before it is cut and resumed from the file's size.
    // With the default 1e9, a pack of 2500000000 bytes takes three requests, the last one for the
    // remainder. The test runs once per Update, so a piece may run somewhat over.
    if (!done && static_cast<double>(got) >= loadedBytes) {
        request_->Abort();
        request_.reset();
        BreakpointResume();
        return;
    }
    if (!done) return;
    const std::string error = request_->error();
    request_.reset();
    if (!error.empty()) {
        // The partial pack stays: the next start asks for the rest.
        LoggerHelper::Error("下载失败" + error + ",url:" + LocalConfig::downloadResUrl + ".zip", false);
        ShowTip("下载失败" + error);
        step_ = Step::Stopped;
        return;
    }
    LoggerHelper::Debug("下载成功" + PackPath());
    ShowProgress(1, "100%");
    OnDownloadComplete();
}

void QQPCResDownloadUI::OnDownloadComplete() {
    StopWorker();
    ShowTip("解压缩，请稍等");
    ShowProgress(0, "");
    step_ = Step::Unzip;
    const std::string pack = PackPath(), target = FileUtilNew::GetStreamingPath(), md5 = Lower(fileMd5);
    // The worker holds its strings by value and reports through the bus, so it shares no member
    // with the main thread. Success is posted without arguments and failure as false plus a
    // reason; OnUnzipComplete tells them apart by whether the list is empty.
    unzipThread = std::jthread([pack, target, md5](std::stop_token) {
        std::string failure;
        try {
            // The word "md5" is a code that OnUnzipComplete matches to delete the pack, so both
            // places must change together. An exception while hashing reports its own text
            // instead, and either failure skips the unpacking.
            if (Lower(util::CommonUtil::Md5File(pack)) != md5) failure = "md5";
        } catch (const std::exception& ex) {
            failure = ex.what();
        }
        if (failure.empty()) ZipMgr::ZipHelper::UnZip(pack, target, util::ZipNameEncoding::Utf8, &failure);
        if (failure.empty())
            CSEventTool::SendMain("UNZIP_PCRES_COMPLETE");
        else
            CSEventTool::SendMain("UNZIP_PCRES_COMPLETE", {false, failure});
    });
}

void QQPCResDownloadUI::OnUnzipProgress(const ObjectArray& args) {
    const auto* n = args.empty() ? nullptr : std::any_cast<int32_t>(&args[0]);
    if (!n) return;
    // With 30 entries done of 120 the ratio is 0.25 and the text "25%". The total comes from the
    // server's text, so a count above it is capped at 100% below, and a total of 0 shows 0%.
    const float ratio = totalFileNum > 0 ? static_cast<float>(*n) / static_cast<float>(totalFileNum) : 0.0f;
    LoggerHelper::Debug(std::to_string(*n) + "/" + std::to_string(totalFileNum) + "/" +
                        std::to_string(ratio));
    ShowProgress(std::min(ratio, 1.0f),
                 std::to_string(static_cast<int>(std::floor(std::min(ratio, 1.0f) * 100))) + "%");
}

void QQPCResDownloadUI::OnUnzipComplete(const ObjectArray& args) {
    // Posting the result is the worker's last act, so this join has little left to wait for.
    StopWorker();
    if (!args.empty()) {
        const auto* why = args.size() > 1 ? std::any_cast<std::string>(&args[1]) : nullptr;
        const std::string reason = why ? *why : std::string();
        if (reason == "md5") {
            // A pack that is not the one named: gone, so the next start downloads it again.
            Engine::SafeFile::RemoveEntry(PackPath(), false, nullptr);
            ShowTip("资源包校验失败，请重新启动");
        } else {
            // The pack stays on disk here. Its length is already complete, so the next start with
            // the same sum skips the transfer and tries the unpack again.
            ShowTip("解压失败：" + reason);
        }
        step_ = Step::Stopped;
        return;
    }
    // The marker first: a kill between the two never fetches the whole pack again.
    if (MarkDone && !MarkDone()) {
        ShowTip("无法写入资源包完成标记，请检查磁盘空间后重新启动");
        step_ = Step::Stopped;
        return;
    }
    Engine::SafeFile::RemoveEntry(PackPath(), false, nullptr);
    // The step is Ready before the callback runs, and no member is used after it. A callback that
    // tears the screen down therefore finds StopRequests leaving the step at Ready.
    step_ = Step::Ready;
    if (OnReady) OnReady();
}

void QQPCResDownloadUI::RegisterTypes() {
    Engine::RegisterUIComponentTypes();
    Engine::ComponentRegistry::Register<Engine::MediaPlayer>("Engine.MediaPlayer");
    Engine::ComponentRegistry::Register<Zentho::VideoPlayCtrl>("Zentho.VideoPlayCtrl");
    Engine::ComponentRegistry::Register<QQPCResDownloadUI>("Zentho.Sys.QQPCResDownloadUI");
    // The setter fills refPaths from the bundle's JSON; Awake later looks the paths up there under
    // the member names, so a renamed reference must change in Awake and in the bundle.
    Engine::Bundle::RegisterFieldSetter("Zentho.Sys.QQPCResDownloadUI",
                                        [](Engine::Component& c, const std::string& json) {
                                            ReadFields(c, json, static_cast<QQPCResDownloadUI&>(c).refPaths);
                                        });
}

std::shared_ptr<Engine::Component> QQPCResDownloadUI::Clone() const {
    return WithPaths(*this);
}

void QQPCResDownloadUI::Awake() {
    Resolve(*this, refPaths, "ctrl", ctrl);
    Resolve(*this, refPaths, "subTitle", subTitle);
    Resolve(*this, refPaths, "slider", slider);
    Resolve(*this, refPaths, "rangeTxt", rangeTxt);
    Resolve(*this, refPaths, "tipTxt", tipTxt);
    // The video plane's player sits beside its control.
    if (auto* player = ctrl.get(); player && !player->mediaPlayer.get())
        player->mediaPlayer = player->sceneObject()->GetComponent<Engine::MediaPlayer>();
}

void QQPCResDownloadUI::Update() {
    // This branch returns even when OnMd5Text has just started the length request, which is then
    // first polled on the next Update.
    if (step_ == Step::Md5Text) {
        if (request_ && request_->isDone()) OnMd5Text();
        return;
    }
    if (step_ == Step::Head || step_ == Step::Download) PollDownload();
}

}  // namespace Zentho::Sys
