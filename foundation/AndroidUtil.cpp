/*
 * Forwards device and app requests to the Android host activity by method name and turns its
 * variant answers into C++ values. A typical call checks UsesEditorAnswers, fetches the current
 * activity, goes through CallHost and hands the HostValue to AsInt, AsLong, AsFloat or AsText. The
 * numeric helpers throw on an answer of the wrong kind, while AsText falls back to the empty text.
 * The data directory, the channel id and _qqAid stay in static caches once a usable answer has
 * come. The last part splits a reminder list into hours and messages and works out today's local
 * time for each.
 */
#include "foundation/AndroidUtil.h"

#include <cctype>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/host/HostActivity.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/SafeFile.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::util {
namespace {

using Engine::HostArgs;
using Engine::HostValue;

std::int32_t AsInt(const HostValue& v, const char* method) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    // A 64-bit answer is accepted too, but narrowed: only its low 32 bits reach the caller.
    if (auto* l = std::get_if<std::int64_t>(&v)) return static_cast<std::int32_t>(*l);
    throw Engine::HostException(std::string(method) + ": the host answered no int");
}

std::int64_t AsLong(const HostValue& v, const char* method) {
    if (auto* l = std::get_if<std::int64_t>(&v)) return *l;
    // A 32-bit answer widens with its sign kept, so -1 stays -1.
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    throw Engine::HostException(std::string(method) + ": the host answered no long");
}

// Takes a float only; an integer answer is not converted but throws, unlike the fallback between
// the two integer kinds in AsInt and AsLong.
float AsFloat(const HostValue& v, const char* method) {
    if (auto* f = std::get_if<float>(&v)) return *f;
    throw Engine::HostException(std::string(method) + ": the host answered no float");
}

// A null Java string arrives as the empty text.
std::string AsText(const HostValue& v) {
    // An answer of another kind, such as a number, also gives the empty text, so callers cannot
    // tell it from a real empty answer.
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

std::optional<std::vector<std::uint8_t>> ReadWhole(const std::filesystem::path& file) {
    std::string error;
    auto bytes = Engine::SafeFile::ReadBytes(file, Engine::SafeFile::ReadKind::Asset, &error);
    // A read that fails without an error text is not logged; the caller just gets no value.
    if (!bytes && !error.empty()) Zentho::util::LoggerHelper::Error(error, false);
    return bytes;
}

// The platform's decimal parse: optional white space around, an optional sign, digits only.
std::int32_t ParseInt32(const std::string& text, const char* what) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::size_t start = b;
    // from_chars accepts a leading '-' but not a '+', so the plus is skipped by hand. For " +42 "
    // the trimmed range is "+42" and parsing starts at the '4'.
    if (start < e && text[start] == '+') ++start;
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(text.data() + start, text.data() + e, v);
    // Three cases are refused: nothing left to parse, a value outside 32 bits such as 2147483648,
    // and trailing characters, as in "12a", where p stops before the 'a'.
    if (start == e || ec != std::errc() || p != text.data() + e)
        throw std::invalid_argument(std::string(what) + ": not a decimal integer: \"" + text + "\"");
    return v;
}

HostValue CallHost(const std::shared_ptr<Engine::HostActivity>& host, const char* method,
                   HostArgs args = {}) {
    // The caller's shared_ptr keeps this activity alive until the call returns, even if the
    // current activity is replaced meanwhile.
    return host->Call(method, args);
}

}  // namespace

bool AndroidUtil::UsesEditorAnswers() {
    return Engine::Application::platform() != Engine::RuntimePlatform::Android;
}

std::shared_ptr<Engine::HostActivity> AndroidUtil::getActivity() {
    return Engine::HostActivity::CurrentShared();
}

// Puts back the same values the header gives these members, so the next getters ask the host
// again.
void AndroidUtil::ResetForTests() {
    _fileDir.reset();
    _channelId = -1;
    _qqAid.clear();
    _isMainGameId = 1;
}

void AndroidUtil::ReportMsg(const std::string& msg) {
    if (UsesEditorAnswers()) return;
    CallHost(getActivity(), "ReportError", {msg});
}

float AndroidUtil::getScreenBrightness() {
    if (UsesEditorAnswers()) return 0;
    return AsFloat(CallHost(getActivity(), "getScreenBrightness"), "getScreenBrightness");
}

// The float brightness pair is separate from GetScreenBrightness and SetScreenBrightness below,
// which work with integers and call other host methods. The names differ only in the case of the
// first letter.
void AndroidUtil::setScreenBrightness(float val) {
    if (UsesEditorAnswers()) return;
    CallHost(getActivity(), "PSMScreenBrightness", {val});
}

void AndroidUtil::PSMDelayTime(float tm) {
    if (UsesEditorAnswers()) return;
    CallHost(getActivity(), "PSMDelayTime", {tm});
}

float AndroidUtil::PSMGetDelayTime() {
    if (UsesEditorAnswers()) return 0;
    // The host method is spelled with PSW here, unlike its PSM neighbours; the string is the name
    // passed to the host, so renaming the C++ method must not change it.
    return AsFloat(CallHost(getActivity(), "PSWGetDelayTime"), "PSWGetDelayTime");
}

void AndroidUtil::PSMStart() {
    if (UsesEditorAnswers()) return;
    CallHost(getActivity(), "PSMStart");
}

void AndroidUtil::PSMEnd() {
    if (UsesEditorAnswers()) return;
    CallHost(getActivity(), "PSMEnd");
}

std::int64_t AndroidUtil::getUnixTimeByCalendar() {
    if (UsesEditorAnswers()) return 0;
    return AsLong(CallHost(getActivity(), "getUnixTimeByCalendar"), "getUnixTimeByCalendar");
}

float AndroidUtil::getElectricValue() {
    if (UsesEditorAnswers()) return 0;
    return AsFloat(CallHost(getActivity(), "getElectricValue"), "getElectricValue");
}

std::string AndroidUtil::getPackageName() {
    if (UsesEditorAnswers()) return {};
    return AsText(CallHost(getActivity(), "getPackageName"));
}

std::string AndroidUtil::GetDownLoadPath() {
    if (UsesEditorAnswers()) return {};
    return AsText(CallHost(getActivity(), "GetDownloadPath"));
}

void AndroidUtil::CopyLabelText(const std::string& msg) {
    if (UsesEditorAnswers()) return;
    // The second argument is the activity itself; the host side knows it as its own object.
    CallHost(getActivity(), "CopyLabelText", {msg, HostValue{}});
}

void AndroidUtil::ShowExit() {
    if (UsesEditorAnswers()) return;
    CallHost(getActivity(), "ShowExit");
}

void AndroidUtil::ExitGame() {
    CallHost(getActivity(), "ExitGame");
}
void AndroidUtil::ScanQrCode() {
    CallHost(getActivity(), "ScanQrCode");
}

std::string AndroidUtil::GetMemInfo() {
    if (UsesEditorAnswers()) return {};
    return AsText(CallHost(getActivity(), "GetMemInfo"));
}

std::int32_t AndroidUtil::GetUSS() {
    if (UsesEditorAnswers()) return 0;
    return AsInt(CallHost(getActivity(), "GetUss"), "GetUss");
}

void AndroidUtil::TestCrash() {
    if (UsesEditorAnswers()) return;
    CallHost(getActivity(), "TestCrash");
}

std::string AndroidUtil::GetVersionName() {
    if (UsesEditorAnswers()) return {};
    return AsText(CallHost(getActivity(), "GetVersionName"));
}

std::int32_t AndroidUtil::GetVersionCode() {
    if (UsesEditorAnswers()) return 0;
    return AsInt(CallHost(getActivity(), "GetVersionCode"), "GetVersionCode");
}

void AndroidUtil::Restart() {
    CallHost(getActivity(), "Restart");
}

std::string AndroidUtil::getFileDir() {
    // An empty answer is stored but does not count as cached, so the next call asks again; a
    // non-empty one is kept until ResetForTests.
    if (!_fileDir || _fileDir->empty()) _fileDir = AsText(CallHost(getActivity(), "getFileDir"));
    return *_fileDir;
}

std::string AndroidUtil::GetDCIMPath() {
    // Off Android callers get the four-letter word "null", not an empty text, so a check for
    // emptiness does not detect this case.
    if (UsesEditorAnswers()) return "null";
    return AsText(CallHost(getActivity(), "GetDCIMPath"));
}

void AndroidUtil::RefreshFile(const std::string& filename) {
    if (UsesEditorAnswers()) return;
    CallHost(getActivity(), "RefreshFile", {filename});
}

std::int32_t AndroidUtil::batteryLevel() {
    if (UsesEditorAnswers()) return 0;
    return AsInt(CallHost(getActivity(), "batterylevel"), "batterylevel");
}

std::int32_t AndroidUtil::isbatteryCharge() {
    if (UsesEditorAnswers()) return 0;
    return AsInt(CallHost(getActivity(), "batteryChargeing"), "batteryChargeing");
}

std::int32_t AndroidUtil::isWifiNet() {
    if (UsesEditorAnswers()) return 1;
    return AsInt(CallHost(getActivity(), "wifiBo"), "wifiBo");
}

std::int32_t AndroidUtil::wifiLevel() {
    if (UsesEditorAnswers()) return 1;
    return AsInt(CallHost(getActivity(), "wifiRssi"), "wifiRssi");
}

std::int32_t AndroidUtil::netWorkType() {
    if (UsesEditorAnswers()) return 2;
    return AsInt(CallHost(getActivity(), "getNetworkClass"), "getNetworkClass");
}

std::string AndroidUtil::getIP() {
    if (UsesEditorAnswers()) return {};
    return AsText(CallHost(getActivity(), "GetIP"));
}

std::string AndroidUtil::GetCpuInfo() {
    return AsText(CallHost(getActivity(), "GetCpuInfo"));
}
void AndroidUtil::HideSplashScreen() {
    CallHost(getActivity(), "hideSplash");
}

std::int32_t AndroidUtil::GetScreenBrightness() {
    // The editor answer here is 1, while the float getter getScreenBrightness answers 0.
    if (UsesEditorAnswers()) return 1;
    return AsInt(CallHost(getActivity(), "GetScreenBrightness"), "GetScreenBrightness");
}

void AndroidUtil::SetScreenBrightness(std::int32_t val) {
    if (UsesEditorAnswers()) return;
    LoggerHelper::Debug("idletest " + std::to_string(val), false);
    CallHost(getActivity(), "SetScreenBrightness", {val});
}

std::string AndroidUtil::imeiStr() {
    return Engine::DeviceInfo::Get().deviceUniqueIdentifier;
}

std::optional<AndroidUtil::Bytes> AndroidUtil::LoadByteByFile(const std::string& path) {
    return ReadWhole(path);
}

// On Android the host delivers the asset. Elsewhere the path is taken relative to the streaming
// assets folder and read as a plain file.
std::optional<AndroidUtil::Bytes> AndroidUtil::GetStreamAssetByte(const std::string& path) {
    if (Engine::Application::platform() == Engine::RuntimePlatform::Android) {
        try {
            auto v = CallHost(getActivity(), "getFromAssetss", {path});
            if (auto* b = std::get_if<Bytes>(&v)) return *b;
            // An answer that is not a byte array gives none without a log entry; ReadAssetFile
            // logs the same case.
            return std::nullopt;
        } catch (const std::exception& e) {
            LoggerHelper::Error(e.what(), true);
            return std::nullopt;
        }
    }
    return ReadWhole(Engine::Application::streamingAssetsPath() + "/" + path);
}

std::optional<AndroidUtil::Bytes> AndroidUtil::ReadAssetFile(const std::string& filename) {
    try {
        auto v = CallHost(getActivity(), "getFromAssetss", {filename});
        auto* b = std::get_if<Bytes>(&v);
        // Thrown only to reach the handler below, so a wrong answer and a failed call are logged
        // alike, with the file name.
        if (!b) throw Engine::HostException("the host answered no byte array");
        return Bytes(b->begin(), b->end());
    } catch (const std::exception& e) {
        LoggerHelper::Error("ReadAssetFile " + filename + ",error:" + e.what(), true);
        return std::nullopt;
    }
}

// The meta-data reads fetch the current activity afresh each time, as every call does.
std::int32_t AndroidUtil::GetChannelID() {
    // Any negative value means "not read yet". A missing or malformed entry throws before the
    // assignment, so the cache stays unset and the next call asks again.
    if (_channelId < 0) {
        auto v = CallHost(getActivity(), "GetMetaDataValue", {std::string("game_php_channel_id")});
        auto* text = std::get_if<std::string>(&v);
        if (!text) throw std::invalid_argument("GetChannelID: no meta-data value game_php_channel_id");
        _channelId = ParseInt32(*text, "GetChannelID");
    }
    return _channelId;
}

std::string AndroidUtil::GetQQAid() {
    if (_qqAid.empty()) {
        auto v = CallHost(getActivity(), "GetMetaDataValue", {std::string("game_qq_aid")});
        std::string text = AsText(v);
        // Only a non-empty text is kept, so while the entry is missing each call returns the empty
        // text and queries the host again.
        if (!text.empty()) _qqAid = text;
    }
    return _qqAid;
}

std::int32_t AndroidUtil::GetIsMainGame() {
    auto v = CallHost(getActivity(), "GetMetaDataValue", {std::string("get_is_main_game")});
    std::string text = AsText(v);
    // A missing entry counts as 1. The member does not spare a query, since the host is asked on
    // each call; if the parse throws, it keeps its earlier value.
    _isMainGameId = text.empty() ? 1 : ParseInt32(text, "GetIsMainGame");
    return _isMainGameId;
}

std::int32_t ChannelConstant::appPtid() {
    return Zentho::Sys::LocalConfig::testPTID != 0 ? Zentho::Sys::LocalConfig::testPTID : _appPtid;
}

iOSNotificationMessage& iOSNotificationMessage::Instance() {
    static iOSNotificationMessage instance;
    return instance;
}

void iOSNotificationMessage::resetiOSNotificationMessages(const std::string& messages) {
    // Stored before parsing so that a later pause can replay the text. On that path the argument
    // is the stored string itself, and this assignment leaves it unchanged.
    o_messages_ = messages;
    std::size_t start = 0;
    while (true) {
        // For "8:Hello;20:Bye" the first pass finds the semicolon at 7 and takes "8:Hello"; the
        // next starts at 8, finds none, takes "20:Bye" and ends the loop. A trailing ";" leaves an
        // empty last item, which throws after the earlier items were handed on.
        std::size_t semi = messages.find(';', start);
        std::string item =
            messages.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        std::size_t colon = item.find(':');
        if (colon == std::string::npos)
            throw std::invalid_argument("reminder item without ':': \"" + item + "\"");
        // A second colon ends the message: "9:a:b" gives hour 9 and message "a".
        std::size_t next = item.find(':', colon + 1);
        std::string message =
            item.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
        NotificationMessage(message, ParseInt32(item.substr(0, colon), "reminder hour"), true);
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
}

void iOSNotificationMessage::NotificationMessage(const std::string& message, int hour, bool isRepeatDay) {
    if (hour < 0 || hour > 23)
        throw std::out_of_range("reminder hour outside 0..23: " + std::to_string(hour));
    // Runs after the range check, so the observer sees only hours from 0 to 23.
    if (observer) observer(message, hour);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Only the time of day is replaced; the date stays today's. At 15:30 an hour of 8 gives
    // 08:00:00 this morning, a moment already past, and is not moved to tomorrow.
    local.tm_hour = hour;
    local.tm_min = 0;
    local.tm_sec = 0;
    // The cast selects the std::int64_t overload; an int argument would choose this hour form
    // again and recurse.
    NotificationMessage(message, static_cast<std::int64_t>(std::mktime(&local)), isRepeatDay);
}

void iOSNotificationMessage::NotificationMessage(const std::string&, std::int64_t, bool) {}

void iOSNotificationMessage::OnApplicationPause(bool paused) {
    // Acts when the app pauses, not when it resumes, and only once a list has been given.
    if (paused && o_messages_) resetiOSNotificationMessages(*o_messages_);
}

}  // namespace Zentho::util
