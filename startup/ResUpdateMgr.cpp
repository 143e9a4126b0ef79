/*
 * Carries out the steps of the hot update that arrive as REQUIRE_RESUPDATE events, and answers
 * through SendResult with RESUPDATE_RESULT. The package's own list is first registered in VerMgr's
 * table; CheckHot then compares the CDN's version with the local one, marks changed entries as
 * remote and drops entries the CDN no longer lists. The marked entries become the download list
 * that GetDownloadSize sums up. The steps share needDownLoad, the remote and local version pairs
 * and errorCode, so CheckHot needs the local version loaded before it, and SaveVerInfo belongs
 * after the download.
 */
#include "startup/ResUpdateMgr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "assets/AssetLoader2.h"
#include "assets/PadAssetLoader.h"
#include "assets/VerMgr.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/SafeFile.h"
#include "foundation/AndroidUtil.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "foundation/ZlibUtil.h"
#include "net/CommonSendTracking.h"
#include "runtime/CSEventTool.h"
#include "runtime/TimeCtrl.h"
#include "startup/GameLoader.h"

namespace Zentho::Sys {

namespace fs = std::filesystem;
using Zentho::net::CommonSendTracking;
using Zentho::net::SDKUpdateCheckType;
using Zentho::util::CommonUtil;
using Zentho::util::LoggerHelper;
using RT = ResUpdateResultType;

namespace {

std::string Root() {
    return Zentho::util::FileUtilNew::GetPersisitPath();
}

// Text made only of white space, or empty, gives an empty string.
std::string Trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

std::string T(const std::string& text) {
    return LocalConfig::GetVersionTranslate(text);
}

}  // namespace

// Takes the first two comma-separated fields, trimmed, and ignores later ones: "abc , 1.2 ,x"
// gives md5 "abc" and ver "1.2". Without a comma it answers false and leaves both outputs as they
// were.
bool SplitVerInfo(const std::string& text, std::string& md5, std::string& ver) {
    auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    auto rest = std::string_view(text).substr(comma + 1);
    md5 = Trim(std::string_view(text).substr(0, comma));
    ver = Trim(rest.substr(0, rest.find(',')));
    return true;
}

namespace {

void SetUiVer(const std::string& ver) {
    // Skips the first two characters and keeps the next eight, so "ABCDEFGHIJ" becomes "CDEFGHIJ".
    // Shorter versions leave uiVer unchanged.
    if (ver.size() >= 10) LocalConfig::uiVer = ver.substr(2, 8);
}

// A value read from a server reply, as a log line shows it: whole when short, else quoted.
std::string Shown(const std::string& v) {
    return v.size() <= 64 ? v : Zentho::util::QuoteOutside(v, 64);
}

// Only a view: the string must outlive the span and stay unmodified meanwhile.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

// Appends without searching, so duplicates are kept; they do not disturb the lookup. A shorter id
// is padded with zeros. The set stays marked as sorted while ids arrive in ascending order, which
// spares count() the sort.
void HotIdSet::insert(std::string_view id) {
    Key k{};
    std::copy_n(id.data(), std::min(id.size(), k.size()), k.begin());
    if (!ids_.empty() && k < ids_.back()) sorted_ = false;
    ids_.push_back(k);
}

// Sorts on the first lookup after an out-of-order insert, then searches by halves. Though const,
// it may reorder the stored ids, so two threads must not call it at once. An id that is not 32
// characters long is never found, even when insert stored a padded form of it.
bool HotIdSet::count(std::string_view id) const {
    if (!sorted_) {
        std::sort(ids_.begin(), ids_.end());
        sorted_ = true;
    }
    if (id.size() != 32) return false;
    Key k{};
    std::copy_n(id.data(), k.size(), k.begin());
    return std::binary_search(ids_.begin(), ids_.end(), k);
}

// Finds or creates the scene object on first use and keeps the component in _instance. The dbhash
// is filled here as well, before UpdateChangeFile compares record ids with it.
ResUpdateMgr* ResUpdateMgr::Instance() {
    if (_instance) return _instance;
    if (dbhash.empty()) dbhash = CommonUtil::Md5Sum(std::string_view("data/data.db"));
    Engine::SceneObject* go = Engine::SceneObject::Find("ResUpdateMgr");
    if (!go) {
        go = Engine::SceneObject::Create("ResUpdateMgr");
        go->DontDestroyOnLoad();
    }
    _instance = go->GetOrAddComponent<ResUpdateMgr>();
    return _instance;
}

// Forgets the instance first, then joins the threads before the object is destroyed, because the
// commit thread works on this object's members.
void ResUpdateMgr::DisposeClass() {
    if (!_instance) return;
    ResUpdateMgr* mgr = _instance;
    _instance = nullptr;
    mgr->RemoveAllEvent();
    mgr->isStop = true;
    mgr->AbortThreads();
    Engine::Object::Destroy(mgr->sceneObject());
}

void ResUpdateMgr::OnDestroy() {
    BaseMonoClass::OnDestroy();
    isStop = true;
    AbortThreads();
    // After DisposeClass a new manager may already be registered; the late OnDestroy of the old
    // one must not clear it.
    if (_instance == this) _instance = nullptr;
}

void ResUpdateMgr::InitPath() {
    insideVerDataPath = "jar://ver_data.dat";
    insideVerDataInfoPath = "jar://ver_data.info";
    localVerDataInfoPath = Root() + "/ver_data.info";
}

void ResUpdateMgr::OnInit() {
    AddEventListen("REQUIRE_RESUPDATE", [this](const ObjectArray& p) { OnRequireResupdate(p); });
    isStop = false;
    InitPath();
    insiderDataVer.clear();
    _localDataVer.clear();
    // A table that cannot be read (a folder or a FIFO at its name) fails the CDN check step, which reads
    // it again and answers with the reason on the screen.
    try {
        VerMgr::Instance()->PrepareDb2();
    } catch (const std::exception& e) {
        LoggerHelper::Error(std::string("ver db error:") + e.what(), false);
    }
}

// The step number may come as an int32 or as a double, which is cut to its whole part (3.0 becomes
// 3). An empty list or another type is dropped without an answer, and so is an unknown step.
void ResUpdateMgr::OnRequireResupdate(const ObjectArray& param) {
    if (param.empty()) return;
    std::int32_t step = 0;
    if (auto* i = std::any_cast<std::int32_t>(&param[0]))
        step = *i;
    else if (auto* d = std::any_cast<double>(&param[0]))
        step = static_cast<std::int32_t>(*d);
    else
        return;
    LoggerHelper::Debug("OnRequireResupdate " + std::to_string(step));
    // Every step stands on the version table: one that cannot be read (a folder or a FIFO at "ver.ini")
    // fails the step with the reason, which the screen shows, instead of steps that write nowhere.
    if (!VerMgr::Instance()->isInit()) {
        try {
            VerMgr::Instance()->PrepareDb2();
        } catch (const std::exception& e) {
            SendResult(step, false, std::string("ver db error:") + e.what());
            return;
        }
    }
    switch (step) {
        case RT::CHECK_APP_VER:
            OnCheckAppVer();
            break;
        case RT::CHECK_VER:
            CheckVer();
            break;
        case RT::CHECK_FORCE_HOT:
            CheckForceHot();
            break;
        case RT::CHECK_HOT:
            StartRoutine(CheckHot());
            break;
        case RT::GET_DOWNLOAD_SIZE:
            GetDownloadSize();
            break;
        case RT::DOWNLOADING:
            StartRoutine(DownRemoteFile());
            break;
        case RT::SAVE_VER_INFO:
            SaveVerInfo();
            break;
        default:
            break;
    }
}

void ResUpdateMgr::LoadLocalVerAndCheckHot() {
    InitPath();
    // CheckHot compares the remote version with _localDataVer, so the local info has to be read
    // before the routine starts.
    LoadLocalVerInfo();
    StartRoutine(CheckHot());
}

// ---- files -------------------------------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> ResUpdateMgr::readFile(const std::string& fn) {
    if (fn.rfind("jar://", 0) == 0) {
        const std::string name = fn.substr(6);
        if (LocalConfig::isPAD) return PadAssetLoader::Instance().LoadAssetBytesByPath(name);
        return Zentho::util::AndroidUtil::ReadAssetFile(name);
    }
    std::string error;
    auto bytes = Engine::SafeFile::ReadBytes(fn, Engine::SafeFile::ReadKind::Table, &error);
    if (!bytes && !error.empty()) LoggerHelper::Error(error, false);
    return bytes;
}

// Accepts only package paths and absolute paths; a relative one gives an empty string without
// touching the disk. A file that cannot be read and an empty file look the same to the caller.
std::string ResUpdateMgr::readString(const std::string& fn) {
    if (fn.rfind("jar://", 0) != 0 && fn.rfind("/", 0) != 0) return {};
    auto bytes = readFile(fn);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

bool ResUpdateMgr::WriteAtomic(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (Engine::SafeFile::WriteAtomic(path, text, &error)) return true;
    LoggerHelper::Error("save file " + path + " error:" + error, false);
    return false;
}

bool ResUpdateMgr::WriteAtomic(const std::string& path, const std::string& text) {
    return WriteAtomic(path, Bytes(text));
}

std::string ResUpdateMgr::GetSaveCdnPath() {
    return Root() + "/cdn/cdn.txt";
}

// The whole trimmed text must be one number that fits an int32: "12\n" gives 12, while "12x", an
// empty or missing file and an overflowing number give -1.
std::int32_t ResUpdateMgr::GetDownloadCDN() {
    const std::string text = Trim(readString(GetSaveCdnPath()));
    std::int32_t n = -1;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return -1;
    return n;
}

// The file is the marker of a pending update: CheckHot writes it before marking entries,
// CheckForceHot looks for it, and SaveVerInfo schedules its removal.
bool ResUpdateMgr::SetDownloadCDN() {
    return WriteAtomic(GetSaveCdnPath(), std::to_string(LocalConfig::GetCdnNum()));
}

void ResUpdateMgr::ClearDownloadCDN() {
    // The callback captures nothing, so it does not depend on this manager still existing when the
    // countdown fires.
    Zentho::util::TimeCtrl::Instance().SetCountDown(5, [](double tid) { DelLastCDNFile(tid); });
}

void ResUpdateMgr::DelLastCDNFile(double) {
    Engine::SafeFile::RemoveEntry(GetSaveCdnPath(), false, nullptr);
}

// ---- answers -----------------------------------------------------------------------------------------

void ResUpdateMgr::SendResult(std::int32_t type, bool ok, const std::string& text,
                              std::optional<std::any> param) {
    ObjectArray args{type, ok, text};
    if (param) args.push_back(*param);
    // DOWNLOAD_RATE goes out every frame during a download and would flood the log.
    if (type != RT::DOWNLOAD_RATE)
        LoggerHelper::Debug("RESUPDATE_RESULT " + std::to_string(type) + (ok ? " ok " : " failed ") + text);
    CSEventTool::SendMain("RESUPDATE_RESULT", std::move(args));
    // A successful check that needs a download reports nothing here; its outcome is tracked when
    // the DOWNLOADING answer goes out.
    if (type == RT::CHECK_HOT) {
        if (!ok)
            CommonSendTracking::SendUpdateCheck(SDKUpdateCheckType::fail);
        else if (!needDownLoad)
            CommonSendTracking::SendUpdateCheck(SDKUpdateCheckType::ok);
    } else if (type == RT::GET_DOWNLOAD_SIZE && !ok) {
        CommonSendTracking::SendUpdateCheck(SDKUpdateCheckType::fail);
    } else if (type == RT::DOWNLOADING) {
        if (needDownLoad && ok) CSEventTool::SendMain("CHECK_MAX_WINDOW");
        CommonSendTracking::SendUpdateCheck(ok ? SDKUpdateCheckType::ok : SDKUpdateCheckType::fail);
    }
}

std::string ResUpdateMgr::HotUpdateSizeStr() const {
    // The size is in kilobytes, and fractions are cut off: 2560 shows as "2M", while exactly 1024
    // is not above the limit and shows as "1024kb".
    if (_HotUpdateSize > 1024) return std::to_string(static_cast<std::int64_t>(_HotUpdateSize / 1024)) + "M";
    return std::to_string(static_cast<std::int64_t>(_HotUpdateSize)) + "kb";
}

// ---- step 1: registration of the package list --------------------------------------------------------

void ResUpdateMgr::OnCheckAppVer() {
    insiderDataVerStr = readString("jar://ver_data.info");
    const std::string marker = readString(Root() + "/config/VerUnzip.txt");
    // A marker equal to the package's info text means this package is already registered, so the
    // step ends at once. Otherwise RegisterRoutine does the work and its answer carries
    // UPDATE_VER, not CHECK_APP_VER.
    if (!marker.empty() && marker == insiderDataVerStr) {
        SendResult(RT::CHECK_APP_VER, true, "");
        return;
    }
    // A non-empty marker that differs was left by another package version. With no marker there is
    // no earlier registration, and nothing is deleted.
    if (!marker.empty() && !LocalConfig::isUnzipRes) GameLoader::DelLocalFileFolder();
    // SaveAppVer. The marker waits for the registration's success, so a failed one is redone.
    WriteAtomic(localVerDataInfoPath.empty() ? Root() + "/ver_data.info" : localVerDataInfoPath,
                insiderDataVerStr);
    _localDataVer = insiderDataVer;
    localDataMd5 = insiderDataMd5;
    StartRoutine(RegisterRoutine());
}

Engine::Routine ResUpdateMgr::RegisterRoutine() {
    errorCode.clear();
    if (!ExtractOrig("ver_data")) {
        // The answer says why (a full disk, a missing package file), never nothing.
        SendResult(RT::UPDATE_VER, false, errorCode.empty() ? std::string("registration failed") : errorCode);
        co_return;
    }
    co_await Engine::NextFrame{};
    // The order matters: VerUnzip.txt is the marker OnCheckAppVer compares, so it is written last.
    // If ver_data.info cannot be written, the routine ends without a marker and the registration
    // is repeated next time.
    for (const std::string& path : {Root() + "/ver_data.info", Root() + "/config/VerUnzip.txt"}) {
        if (!WriteAtomic(path, insiderDataVerStr)) {
            SendResult(RT::UPDATE_VER, false, "save file error:" + path);
            co_return;
        }
        _localDataVer = insiderDataVer;
        localDataMd5 = insiderDataMd5;
    }
    SendResult(RT::UPDATE_VER, true, "");
}

// Registers the package's list in two passes: first all records except DATA2, saved at once, then
// each DATA2 file as it is unpacked to disk. On failure it answers false and leaves the reason in
// errorCode, which RegisterRoutine and CheckHot read.
bool ResUpdateMgr::ExtractOrig(const std::string& verName) {
    const std::string listPath = "jar://" + verName + ".dat";
    auto bytes = readFile(listPath);
    if (!bytes) {
        errorCode = "failed to load dat:" + listPath;
        LoggerHelper::Error(errorCode, false);
        return false;
    }
    auto vm = VerMgr::Instance();
    std::vector<VerDataPtr> extract;
    vm->BeginTrans();
    VerData::WalkResult walk;
    try {
        walk = VerData::WalkList(*bytes, [&](VerData& r) {
            auto c = std::make_shared<VerData>(r.clone());
            switch (c->tp) {
                case VerData::ResType::MODEL_DOWN:
                    // Only an entry without a position gets the remote one; a position given in
                    // the list is kept.
                    if (c->pos == VerData::ResPos::NULL_) c->pos = VerData::ResPos::REMOTE_RES;
                    break;
                case VerData::ResType::UI_DOWM:
                    if (c->pos == VerData::ResPos::NULL_) c->pos = VerData::ResPos::REMOTE_DATA;
                    break;
                case VerData::ResType::DATA2:
                    // Registered only once its file is extracted: LOCAL never names a missing file.
                    extract.push_back(c);
                    return;
                default:
                    // With isUnzipRes these entries count as local files, otherwise they are read
                    // from the package.
                    c->pos = LocalConfig::isUnzipRes ? VerData::ResPos::LOCAL : VerData::ResPos::ORIG;
            }
            vm->UpdateVerDb(c);
        });
    } catch (const std::exception& e) {
        LoggerHelper::Error(std::string("get extract:") + e.what(), false);
        extract.clear();
    }
    vm->EndTrans();
    if (!walk.inflated) {
        errorCode = "failed to inflate " + listPath;
        LoggerHelper::Error(errorCode, false);
        return false;
    }
    // Saved before any extraction, so the plain records persist even when a DATA2 file fails
    // later.
    try {
        vm->Save();
    } catch (const std::exception& e) {
        errorCode = std::string("save ver error:") + e.what();
        LoggerHelper::Error(errorCode, false);
        return false;
    }
    if (extract.empty()) return true;
    vm->BeginTrans();
    bool ok = true;
    // The first failure ends the loop, but entries finished before it stay registered and are
    // saved below. The false answer keeps RegisterRoutine from writing the marker, so the whole
    // pass is redone.
    for (const auto& e : extract) {
        // Checked first because the entry's stored name is used to build both the package path and
        // the path written under the root.
        if (!VerData::IsValidId(e->id)) {
            errorCode = "invalid resource id refused: " + Zentho::util::QuoteOutside(e->id);
            LoggerHelper::Error(errorCode, false);
            ok = false;
            break;
        }
        const std::string name = e->StoredName();
        auto packed = readFile("jar://" + name);
        if (!packed) {
            errorCode = "failed to readfile:" + name;
            LoggerHelper::Debug(errorCode);
            ok = false;
            break;
        }
        // Decoding has to come before decompression, since the packed file was compressed first
        // and encoded afterwards.
        if (!AssetLoader2::resEncryptKey.empty())
            packed = AssetLoader2::Instance()->decodeRes(std::move(*packed));
        auto plain =
            CommonLib::zlib::ZlibUtil::Decompress(*packed, CommonLib::zlib::ZlibUtil::FileInflateCap());
        if (!plain) {
            errorCode = "decompress extract file failed";
            LoggerHelper::Error("failed to extract file:" + name, false);
            ok = false;
            break;
        }
        if (!WriteAtomic(Root() + "/" + name, *plain)) {
            errorCode = "save file error:" + Root() + "/" + name;
            ok = false;
            break;
        }
        e->pos = VerData::ResPos::LOCAL;
        vm->UpdateVerDb(e);
    }
    vm->EndTrans();
    try {
        vm->Save();
    } catch (const std::exception& e) {
        errorCode = std::string("save ver error:") + e.what();
        LoggerHelper::Error(errorCode, false);
        return false;
    }
    return ok;
}

// ---- steps 2 and 4 -----------------------------------------------------------------------------------

void ResUpdateMgr::LoadLocalVerInfo() {
    // A missing or malformed file leaves the version fields as they were.
    const std::string text = readString(Root() + "/ver_data.info");
    std::string md5, ver;
    if (!text.empty() && SplitVerInfo(text, md5, ver)) {
        _localDataVer = ver;
        SetUiVer(ver);
        localDataMd5 = md5;
    }
}

void ResUpdateMgr::CheckVer() {
    insiderDataVerStr = readString("jar://ver_data.info");
    if (insiderDataVerStr.empty()) {
        errorCode = T("读取内部ver_data.info失败：");
        SendResult(RT::CHECK_VER, false, errorCode);
        return;
    }
    std::string md5, ver;
    if (SplitVerInfo(insiderDataVerStr, md5, ver)) {
        insiderDataVer = ver;
        SetUiVer(ver);
        insiderDataMd5 = md5;
    }
    // Runs after the package's version was applied, so a readable local version replaces it in
    // uiVer.
    LoadLocalVerInfo();
    SendResult(RT::CHECK_VER, true, "");
}

void ResUpdateMgr::CheckForceHot() {
    const std::int32_t n = GetDownloadCDN();
    // Any number from 0 up means an update was begun and its marker not yet removed; -1 stands for
    // no usable marker.
    CommonSendTracking::needForceDown = n >= 0;
    SendResult(RT::CHECK_FORCE_HOT, true, "", n >= 0);
}

// ---- step 5: the CDN check ---------------------------------------------------------------------------

Engine::Routine ResUpdateMgr::CheckHot() {
    CommonSendTracking::SendUpdateCheck(SDKUpdateCheckType::start);
    isCheckHotSuccess = false;
    for (int attempt = 0; attempt < Settings::checkAttempts; ++attempt) {
        errorCode.clear();
        try {
            VerMgr::Instance()->PrepareDb2();
        } catch (const std::exception& e) {
            errorCode = std::string("ver db error:") + e.what();
            continue;
        }
        const std::string base = LocalConfig::dataBaseUrl();
        const std::string infoUrl = base + "/ver_data.info";
        std::shared_ptr<Engine::WebRequest> info = Engine::WebRequest::Get(infoUrl);
        // Named first: a temporary awaitable holding a lambda is destroyed twice by GCC 12.
        Engine::WaitUntil infoDone{[req = info.get()] { return req->isDone(); }};
        // The lambda holds a raw pointer; info stays in the coroutine's frame across the wait and
        // keeps the request alive.
        co_await infoDone;
        if (!info->error().empty() || info->text().empty()) {
            errorCode =
                "load ver file error:" + (info->error().empty() ? std::string("null") : info->error()) +
                ",file:" + infoUrl;
            LoggerHelper::Error(errorCode, false);
            continue;
        }
        std::string md5, ver;
        if (!SplitVerInfo(info->text(), md5, ver)) {
            errorCode = "malformed version info from " + infoUrl;
            LoggerHelper::Error(errorCode, false);
            continue;
        }
        remoteDataMd5 = md5;
        remoteDataVer = ver;
        LoggerHelper::Debug("remoteDataVer:" + Shown(remoteDataVer) + ",localDataVer:" + _localDataVer +
                            ",remoteDataMd5:" + Shown(remoteDataMd5) + ",localDataMd5:" + localDataMd5);
        // Versions are compared for inequality only, so a CDN that goes back to an older version
        // also starts an update. When they match, the list is not fetched and the attempt succeeds
        // as it stands.
        needDownLoad = remoteDataVer != _localDataVer;
        if (needDownLoad) {
            const std::string listUrl = base + "/ver_data.dat";
            LoggerHelper::Debug("ver file url:" + listUrl);
            // The list has its own deadline below, on the engine's clock.
            std::shared_ptr<Engine::WebRequest> list =
                Engine::WebRequest::Get(listUrl, {Engine::HttpClientSettings::maxReplyBytes(), 0});
            const double start = Engine::Time::realtimeSinceStartup();
            Engine::WaitUntil listDone{[req = list.get(), start] {
                return req->isDone() ||
                       Engine::Time::realtimeSinceStartup() - start >= Settings::listTimeoutSeconds;
            }};
            co_await listDone;
            const std::string listPath = Root() + "/ver_data.dat";
            // The wait ends on completion or on the deadline, so this must be ruled out before
            // error and text are read. The MD5 of the full list is then compared before any record
            // is parsed.
            if (!list->isDone()) {
                list->Abort();
                errorCode = "download Error:timeout after " +
                            std::to_string(std::llround(Settings::listTimeoutSeconds * 1000)) + " ms";
            } else if (!list->error().empty()) {
                errorCode = list->error();
            } else if (CommonUtil::Md5Sum(Bytes(list->text())) != remoteDataMd5) {
                errorCode = "MD5 error:" + listPath;
            } else if (!SetDownloadCDN()) {
                // The pending marker comes before any mark: a start after a kill must still see the update.
                errorCode = "save file error:" + GetSaveCdnPath();
            } else {
                Saved(GetSaveCdnPath());
                // With an empty table every listed record would look new and be marked for
                // download, so the package's list goes in first. If that fails, its reason stays
                // in errorCode and this attempt does not count as a success.
                if (VerMgr::Instance()->GetVerDataCount() == 0) {
                    ExtractOrig("ver_data");
                    Saved(VerMgr::VerIniPath());
                    co_await Engine::NextFrame{};
                }
                // The marks are saved before the list file is written, and each result is checked
                // in that order.
                lastWalkClean = UpdateChangeFile(Bytes(list->text()), VerData::ResPos::REMOTE_DATA);
                Saved(VerMgr::VerIniPath());
                if (!lastSaveError.empty())
                    errorCode = "save file error:" + lastSaveError;  // the marks did not reach the store
                else if (lastWalkRecords == 0)
                    errorCode = "no valid record in the version list";  // an empty list is no update
                else if (!WriteAtomic(listPath, Bytes(list->text())))
                    errorCode = "save file error:" + listPath;
                else
                    Saved(listPath);
            }
            if (!errorCode.empty()) LoggerHelper::Error(listUrl + ":" + errorCode, false);
        }
        if (errorCode.empty()) isCheckHotSuccess = true;
        if (isCheckHotSuccess) {
            // Without a fetched list there are no id sets, and this answers true at once.
            if (!CheckDelVer()) {
                errorCode = "save file error:" + lastSaveError;
                isCheckHotSuccess = false;
                break;  // the store is as the last save left it; another attempt would fail alike
            }
            Saved(VerMgr::VerIniPath());
            SendResult(RT::CHECK_HOT, true, "", needDownLoad);
            co_return;
        }
    }
    SendResult(RT::CHECK_HOT, false, T("获取资源列表失败 ") + errorCode);
}

// Walks the CDN's list and marks the entries that must be fetched with remoteType. Results beyond
// the return value go into lastWalkRecords and lastSaveError, which CheckHot checks, while the
// collected ids wait in the id set for CheckDelVer. After a failed attempt the set keeps its ids,
// which can only preserve entries, not remove more.
bool ResUpdateMgr::UpdateChangeFile(std::span<const std::uint8_t> bytes, VerData::ResPos remoteType) {
    auto vm = VerMgr::Instance();
    bool clean = true;
    lastWalkRecords = 0;
    lastSaveError.clear();
    // A list of many records the table would refuse logs a few of them, then their count.
    Zentho::util::RefusalLog refused("ver list records the table refuses");
    vm->BeginTrans();
    try {
        auto& dict = remoteType == VerData::ResPos::REMOTE_RES ? resHotVerDict : dataHotVerDict;
        if (!dict) {
            dict.emplace();
            dict->reserve(static_cast<std::size_t>(vm->GetVerDataCount()) + 1024);
        }
        // The walk refuses records with malformed ids (and then reports itself unclean).
        std::size_t hint = 0;
        auto walk = VerData::WalkList(bytes, [&](VerData& r) {
            // Inserted before the filters below, so a record that is unchanged, skipped or refused
            // still counts as listed and CheckDelVer does not drop its entry.
            dict->insert(r.id);
            if (r.id == dbhash || r.tp == VerData::ResType::DATA2) return;
            auto local = vm->GetVerDataById(r.id, hint);
            // The same ck with position ORIG or LOCAL means the content is already on the device.
            // The same ck with a remote position is still waiting for its download and is marked
            // again.
            if (local && local->ck == r.ck &&
                (local->pos == VerData::ResPos::ORIG || local->pos == VerData::ResPos::LOCAL))
                return;
            if (r.ck.size() != 32 || !r.InRange()) {
                if (refused.Note())
                    LoggerHelper::Error("ver list record refused, malformed ck or out of range:" +
                                            Zentho::util::QuoteOutside(r.ToString()),
                                        false);
                return;
            }
            auto c = std::make_shared<VerData>(r.clone());
            c->pos = remoteType;
            vm->UpdateVerDb(c);
        });
        clean = clean && walk.clean && walk.inflated;
        // Set before Save, so after a failed save the count can be above zero; CheckHot therefore
        // tests lastSaveError first.
        lastWalkRecords = walk.records;
        vm->Save();
    } catch (const std::exception& e) {
        LoggerHelper::Error(std::string("error:") + e.what(), false);
        lastSaveError = e.what();
        clean = false;
    }
    if (auto s = refused.Summary(); !s.empty()) LoggerHelper::Error(s, false);
    // Placed after the catch, so the transaction is closed whether or not the walk or the save
    // threw.
    vm->EndTrans();
    return clean;
}

bool ResUpdateMgr::CheckDelVer() {
    lastSaveError.clear();
    if (!resHotVerDict && !dataHotVerDict) return true;
    if (!lastWalkClean) {
        // A list that lost records cannot say which entries were dropped.
        LoggerHelper::Warning("the CDN list had malformed records; no entries removed", false);
    } else {
        auto vm = VerMgr::Instance();
        using TP = VerData::ResType;
        for (const auto& [id, e] : vm->GetVerDataList()) {
            const TP t = e->tp;
            const bool dataKind =
                t == TP::LUA || t == TP::UI || t == TP::UI_DOWM || t == TP::DATA2 || t == TP::DATA2_UPDATE;
            const bool modelKind = t == TP::MODEL_INIT || t == TP::MODEL_DOWN;
            // An entry is judged only against the id set of its own kind. When just the data list
            // was walked, resHotVerDict is empty and model entries all stay.
            if ((dataKind && dataHotVerDict && !dataHotVerDict->count(id)) ||
                (modelKind && resHotVerDict && !resHotVerDict->count(id)))
                vm->DelVerById(id);
        }
        try {
            vm->Save();
        } catch (const std::exception& ex) {
            LoggerHelper::Error(std::string("error:") + ex.what(), false);
            lastSaveError = ex.what();
        }
    }
    // Dropped even when the save failed, so the next check collects its ids afresh.
    resHotVerDict.reset();
    dataHotVerDict.reset();
    return lastSaveError.empty();
}

void ResUpdateMgr::Saved(const std::string& path) {
    if (afterSave) afterSave(path);
}

// ---- steps 6 and 9 -----------------------------------------------------------------------------------

void ResUpdateMgr::GetDownloadSize() {
    auto list = VerMgr::Instance()->GetHotDownloadList();
    if (list.empty()) {
        SendResult(RT::GET_DOWNLOAD_SIZE, true, "", std::int64_t{0});
        return;
    }
    // Summed in 64 bits, so a large list does not overflow; the answer carries bytes, while
    // _HotUpdateSize holds kilobytes.
    std::int64_t sum = 0;
    for (const auto& e : list) sum += e->len;
    const std::int64_t kb = sum / 1024;
    // Less than one kilobyte counts as 1, so the text does not read "0kb": 512 bytes give "1kb",
    // and 3000000 bytes give 2929, shown as "2M".
    _HotUpdateSize = kb == 0 ? 1.0 : static_cast<double>(kb);
    SendResult(RT::GET_DOWNLOAD_SIZE, true, "", sum);
}

// Makes the remote version the local one, so the next CheckHot finds both equal. The text keeps
// the order SplitVerInfo reads, MD5 before version. This step sends no answer.
void ResUpdateMgr::SaveVerInfo() {
    if (needDownLoad) {
        WriteAtomic(Root() + "/ver_data.info", remoteDataMd5 + "," + remoteDataVer);
        _localDataVer = remoteDataVer;
        localDataMd5 = remoteDataMd5;
    }
    try {
        VerMgr::Instance()->Save();
    } catch (const std::exception& e) {
        LoggerHelper::Error(std::string("save ver error:") + e.what(), false);
    }
    // Comes last, so a kill before this point leaves the marker in place and the next start still
    // sees a pending update.
    ClearDownloadCDN();
}

}  // namespace Zentho::Sys
