/*
 * Keeps one shared slot for the current host activity and fills it with a table-driven fake when
 * it is empty. A call on the fake is logged, its name is looked up in a table of callables, and
 * the callable found gives the answer; an unlisted name raises HostException. The constructor
 * loads the desktop answers, which can be replaced or removed at run time. The slot, the answer
 * tables with the call log, and the meta-data have separate locks. Delayed replies go through
 * tasks posted to the Player.
 */
#include "engine/host/HostActivity.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"

namespace Engine {
namespace {

std::mutex& CurrentLock() {
    static std::mutex m;
    return m;
}
std::shared_ptr<HostActivity>& CurrentSlot() {
    static std::shared_ptr<HostActivity> current;
    return current;
}

}  // namespace

HostActivity& HostActivity::Current() {
    std::lock_guard lock(CurrentLock());
    auto& slot = CurrentSlot();
    // Filled while the lock is held, so two threads that ask first at the same moment get the same
    // fake.
    if (!slot) slot = std::make_shared<FakeHostActivity>();
    return *slot;
}

std::shared_ptr<HostActivity> HostActivity::CurrentShared() {
    std::lock_guard lock(CurrentLock());
    auto& slot = CurrentSlot();
    if (!slot) slot = std::make_shared<FakeHostActivity>();
    return slot;
}

// Passing null empties the slot, and the next Current or CurrentShared then installs a fresh fake
// with the desktop answers.
void HostActivity::SetCurrent(std::shared_ptr<HostActivity> activity) {
    std::lock_guard lock(CurrentLock());
    CurrentSlot() = std::move(activity);
}

std::shared_ptr<FakeHostActivity> InstallFakeHost() {
    auto fake = std::make_shared<FakeHostActivity>();
    HostActivity::SetCurrent(fake);
    return fake;
}

FakeHostActivity::FakeHostActivity() {
    auto nothing = [](const HostArgs&) { return HostValue{}; };
    // These names are listed so that calling them gives monostate; a name absent from the table
    // throws instead.
    for (const char* m : {"ReportError",     "PSMScreenBrightness",
                          "PSMDelayTime",    "PSMStart",
                          "PSMEnd",          "CopyLabelText",
                          "ShowExit",        "ExitGame",
                          "ScanQrCode",      "TestCrash",
                          "Restart",         "RefreshFile",
                          "hideSplash",      "SetScreenBrightness",
                          "doInit",          "doLogin",
                          "doLogout",        "doPay",
                          "doExit",          "setExtData",
                          "doSendBIData",    "OpenGallery",
                          "releaseResource", "setBIData",
                          "setQZExtData",    "CallExtMethodQZ",
                          "ReportException", "SetFaceImageSize",
                          "saveImgToGallery"})
        answers_[m] = nothing;
    // The desktop has no channel SDK: no publisher ids, and every run-time permission is granted.
    answers_["GetQZGameId"] = [](const HostArgs&) { return HostValue{std::string()}; };
    answers_["GetQZSubGameId"] = [](const HostArgs&) { return HostValue{std::string()}; };
    answers_["GetPermission"] = [](const HostArgs&) { return HostValue{true}; };
    answers_["GetVersionName"] = [](const HostArgs&) { return HostValue{Application::version()}; };
    answers_["GetCpuInfo"] = [](const HostArgs&) { return HostValue{std::string()}; };
    answers_["getFileDir"] = [](const HostArgs&) { return HostValue{Application::persistentDataPath()}; };
    // The key is looked up at call time, so SetMetaData takes effect after construction. An
    // unknown key, a missing argument or a non-string argument gives monostate, not an exception.
    answers_["GetMetaDataValue"] = [this](const HostArgs& args) -> HostValue {
        if (args.empty() || !std::holds_alternative<std::string>(args[0])) return {};
        std::lock_guard lock(metaMutex_);
        auto it = metaData_.find(std::get<std::string>(args[0]));
        if (it == metaData_.end()) return {};
        return it->second;
    };
    // Desktop: the package is the streaming-assets folder; names are checked before they become paths.
    answers_["getFromAssetss"] = [](const HostArgs& args) -> HostValue {
        if (args.empty() || !std::holds_alternative<std::string>(args[0]))
            throw HostException("getFromAssetss: missing file name");
        const auto& name = std::get<std::string>(args[0]);
        if (!SafeFile::IsSafeRelativePath(name))
            throw HostException("java.io.FileNotFoundException: " + name);
        std::filesystem::path file = std::filesystem::path(Application::streamingAssetsPath()) / name;
        auto bytes = SafeFile::ReadBytes(file, SafeFile::ReadKind::Asset, nullptr);
        if (!bytes) throw HostException("java.io.FileNotFoundException: " + name);
        return std::move(*bytes);
    };
}

void FakeHostActivity::SetAnswer(std::string method, HostValue value) {
    // The explicit Answer type selects the callable overload; the lambda keeps its own copy of the
    // value and returns a copy per call.
    SetAnswer(std::move(method), Answer([value](const HostArgs&) { return value; }));
}

void FakeHostActivity::SetAnswer(std::string method, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[std::move(method)] = std::move(answer);
}

void FakeHostActivity::SetStaticAnswer(std::string className, std::string method, Answer answer) {
    std::lock_guard lock(mutex_);
    // CallStatic builds the same key: class "A" and method "b" meet at "A|b".
    staticAnswers_[className + "|" + method] = std::move(answer);
}

void FakeHostActivity::SetStaticAnswer(std::string className, std::string method, HostValue value) {
    SetStaticAnswer(std::move(className), std::move(method),
                    Answer([value](const HostArgs&) { return value; }));
}

void FakeHostActivity::SetMetaData(std::string key, std::string value) {
    std::lock_guard lock(metaMutex_);
    metaData_[std::move(key)] = std::move(value);
}

void FakeHostActivity::ClearMetaData(std::string_view key) {
    std::lock_guard lock(metaMutex_);
    if (auto it = metaData_.find(key); it != metaData_.end()) metaData_.erase(it);
}

void FakeHostActivity::RemoveAnswer(std::string_view method) {
    std::lock_guard lock(mutex_);
    if (auto it = answers_.find(method); it != answers_.end()) answers_.erase(it);
}

HostValue FakeHostActivity::Call(std::string_view method, const HostArgs& args) {
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        // Logged before the lookup, so a call that ends in an exception is counted too. The empty
        // class name marks an activity method.
        calls_.push_back({{}, std::string(method), args});
        auto it = answers_.find(method);
        if (it == answers_.end()) throw HostException("java.lang.NoSuchMethodError: " + std::string(method));
        // Copied out so that the answer runs unlocked: it may itself use Call or SetAnswer, which
        // would otherwise lock the non-recursive mutex twice.
        answer = it->second;
    }
    return answer(args);
}

// Takes the same steps as Call, but against a separate table that the constructor leaves empty, so
// a static method throws until SetStaticAnswer adds it.
HostValue FakeHostActivity::CallStatic(std::string_view className, std::string_view method,
                                       const HostArgs& args) {
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back({std::string(className), std::string(method), args});
        auto it = staticAnswers_.find(std::string(className) + "|" + std::string(method));
        if (it == staticAnswers_.end())
            throw HostException("java.lang.NoSuchMethodError: " + std::string(className) + "." +
                                std::string(method));
        answer = it->second;
    }
    return answer(args);
}

std::vector<FakeHostActivity::CallRecord> FakeHostActivity::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Compares the method name alone, so an activity call and a static call of the same name both
// count.
int FakeHostActivity::CallCount(std::string_view method) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& c : calls_)
        if (c.method == method) ++n;
    return n;
}

void FakeHostActivity::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// Counts down by posting itself again: with frames = 2 it posts tasks holding 2, 1 and 0, and the
// last one sends the message. Throws std::logic_error when no Player is current.
void FakeHostActivity::ScheduleReply(std::string objectName, std::string method, std::string text,
                                     int frames) {
    Player* player = Player::Current();
    if (!player) throw std::logic_error("ScheduleReply needs a running Player");
    player->Post([this, objectName = std::move(objectName), method = std::move(method),
                  text = std::move(text), frames]() mutable {
        if (frames > 0) {
            ScheduleReply(std::move(objectName), std::move(method), std::move(text), frames - 1);
            return;
        }
        // The object is looked up only now, so it may be created after scheduling; if none has the
        // name, the reply is dropped silently. The text travels as a std::string inside std::any.
        if (SceneObject* obj = SceneObject::Find(objectName)) obj->SendMessage(method, std::any(text), false);
    });
}

}  // namespace Engine
