/*
 * Drives the start-up screen from the URL fetch to the hand-over to the game. StartInitGame
 * requests the URLs; the completion event enters ChangeStatus at Init, and from there each state
 * sends one step request and the matching answer in OnResUpdateResult picks the next state. A
 * failed answer stops that chain until the player confirms the message box. The widgets are
 * resolved from path maps in Awake and stay null when a template lacks them, hence the null checks
 * throughout. Start registers the event listeners, so it has to run before StartInitGame for the
 * answers to be heard.
 */
#include "startup/ResUpdateUI.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <type_traits>

#include "assets/AssetLoader2.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Bundle.h"
#include "engine/ui/Button.h"
#include "engine/ui/ComponentTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "net/CommonSendTracking.h"
#include "platform/HomeMgr.h"
#include "startup/CSPHPCtrl.h"
#include "startup/GameLoader.h"
#include "startup/InitConfig.h"
#include "startup/ResUpdateMgr.h"
#include "startup/ResUpdateResultType.h"
#include "startup/ScreenRefs.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;
using RT = ResUpdateResultType;

// ---- message box and repair panel --------------------------------------------------------------------

void ResUpdateTipsUI::Show(const std::string& str, MessageBoxEvent ok) {
    if (contentText) contentText->text = str;
    okEvent = std::move(ok);
    sceneObject()->transform()->SetLocalPosition({0, 0, 0});
    shown_ = true;
}

void ResUpdateTipsUI::Hide() {
    // Dropping the callback also releases whatever it captured. The box is moved far off screen
    // and its object stays active; Show brings it back by resetting the local position.
    okEvent = nullptr;
    sceneObject()->transform()->SetPosition({100000, 0, 0});
    shown_ = false;
}

void ResUpdateTipsUI::OnClick() {
    // Works on a copy because the action may itself call Show or Hide, which replaces or clears
    // okEvent while the callable is still running.
    auto action = okEvent;
    if (action) action();
    Hide();
}

void RepairAppUI::Start() {
    if (OK_btn) OK_btn->AddListener([] { CSEventTool::Send("REPAIR_CLIENT", ObjectArray{}); });
    if (Cancel_btn) Cancel_btn->AddListener([this] { Hide(); });
    Hide();
}

void RepairAppUI::Show() {
    sceneObject()->SetActive(true);
}

void RepairAppUI::Hide() {
    sceneObject()->SetActive(false);
}

// ---- the screen --------------------------------------------------------------------------------------

void ResUpdateUI::Start() {
    if (arrowMoveGo && !arrowMoveGo->activeSelf()) arrowMoveGo->SetActive(true);
    if (arrawStarPos && arrawStarPos->activeSelf()) arrawStarPos->SetActive(false);
    if (arrawEndPos && arrawEndPos->activeSelf()) arrawEndPos->SetActive(false);
    if (progressBar) progressBar->SetValue(0);
    if (updateTipsText) updateTipsText->text.clear();
    if (tipsText) tipsText->text.clear();
    // Uses world positions, so the arrow lands on the start marker whatever parent each object
    // has.
    if (arrowMoveGo && arrawStarPos)
        arrowMoveGo->transform()->SetPosition(arrawStarPos->transform()->position());
    if (LocalConfig::isQQPC)
        AssetLoader2::Instance()->LoadUI("prefab/unzipcheck/qqtip.vexa3d", "qqtip", "GameObject");
    // On iOS the status line moves up by 60 local units, and the second text line is set to the
    // same local position.
    if (Engine::Application::platform() == Engine::RuntimePlatform::IPhonePlayer && updateTipsText) {
        Engine::Vec3 p = updateTipsText->transform()->localPosition();
        p.y += 60;
        updateTipsText->transform()->SetLocalPosition(p);
        if (tipsText) tipsText->transform()->SetLocalPosition(p);
    }
    if (bg1) bg1->sprite = AssetLoader2::Instance()->LoadUITextureOutSide("texture/loadingUI/beijing1.jpg");
    AddEventListen("GET_ALL_URL_COMPLETE", [this](const ObjectArray& a) { OnGetAllUrlComplete(a); });
    AddEventListen("RESUPDATE_RESULT", [this](const ObjectArray& a) { OnResUpdateResult(a); });
    if (RepairBtn) RepairBtn->AddListener([this] { OnRepairBtnClick(); });
}

void ResUpdateUI::StartInitGame() {
    HomeMgr::SendQQBI(1001);
    HomeMgr::SendQQBI(3001);
    StartGetAllUrl();
}

void ResUpdateUI::StartGetAllUrl() {
    CSPHPCtrl::Instance().GetAllUrl();
    Zentho::net::CommonSendTracking::Send(Zentho::net::SendBIType::gameReqGm);
}

void ResUpdateUI::ShowMessageBox(const std::string& info, MessageBoxEvent okEvent, MessageBoxEvent) {
    if (tipsBox) tipsBox->Show(info, std::move(okEvent));
}

void ResUpdateUI::OnRepairBtnClick() {
    if (repairUI) repairUI->Show();
}

// Falls back to the text itself when the lookup yields an empty string, so a message without a
// translation is still shown.
std::string ResUpdateUI::GetCheckVersionTranslate(const std::string& text) const {
    std::string t = InitConfig::GetVersonTranslate(text);
    return t.empty() ? text : t;
}

void ResUpdateUI::OnGetAllUrlComplete(const ObjectArray& args) {
    // The pointer form of any_cast gives null for another type instead of throwing, so an empty
    // argument list or a first value that is no bool counts as a failed fetch.
    const bool ok = !args.empty() && std::any_cast<bool>(&args[0]) && std::any_cast<bool>(args[0]);
    if (ok) {
        needUpdate = LocalConfig::forceUpdate;
        Zentho::net::CommonSendTracking::needForceDown = needDownload;
        // needUpdate has to be set before this call, since the CHECK_VER answer reads it to choose
        // the branch.
        ChangeStatus(Status::Init);
    } else if (getAllUrlFailCount < maxGetAllUrlCount) {
        ++getAllUrlFailCount;
        StartGetAllUrl();
    } else {
        getAllUrlFailCount = 0;
        ShowMessageBox("获取网络配置失败", [this] { StartGetAllUrl(); });
    }
}

namespace {
// The step travels as std::int32_t inside a std::any; a receiver has to cast to exactly that type.
void Require(std::int32_t step) {
    CSEventTool::Send("REQUIRE_RESUPDATE", ObjectArray{step});
}
}  // namespace

// Records the state, then performs its entry action. Init and CheckHotURL move on by calling this
// method again, so checkStatus already holds the later state when the outer call returns; code
// added after such a nested call must not assume the state it was entered with.
void ResUpdateUI::ChangeStatus(Status status) {
    checkStatus = status;
    switch (status) {
        case Status::Init:
            showInfo("准备启动游戏", 0);
            // The manager is initialised before the first step request goes out.
            ResUpdateMgr::Instance()->OnInit();
            ChangeStatus(Status::CheckAppVer);
            break;
        case Status::CheckAppVer:
            showInfo("正在初始化数据", 0);
            Require(RT::CHECK_APP_VER);
            break;
        case Status::CheckVer:
            showInfo("正在创建游戏场景", 0);
            Require(RT::CHECK_VER);
            break;
        case Status::CheckForceHotUpdate:
            showInfo("正在检查版本", 0);
            Require(RT::CHECK_FORCE_HOT);
            break;
        case Status::CheckHotURL:
            // A pure branch with no request: noUpdate skips the CDN check and the download and
            // goes directly to Success.
            ChangeStatus(LocalConfig::noUpdate ? Status::Success : Status::CheckHot);
            break;
        case Status::CheckHot:
            showInfo("正在检查版本", 0);
            Require(RT::CHECK_HOT);
            break;
        case Status::GetDownloadSize:
            Require(RT::GET_DOWNLOAD_SIZE);
            break;
        case Status::Downloading:
            showInfo("正在下载热更新", 0);
            Require(RT::DOWNLOADING);
            break;
        case Status::Success: {
            showInfo("正在进入游戏", 0);
            HomeMgr::SendQQBI(3002);
            // OnReady runs right after the save is requested, without waiting for its answer. A
            // successful answer falls to the default case in OnResUpdateResult; a failed one still
            // opens the error box.
            Require(RT::SAVE_VER_INFO);
            // The copy keeps the callable alive should the callback reassign OnReady.
            auto ready = OnReady;
            if (ready) ready();
            break;
        }
        case Status::Fail:
            ShowMessageBox("获取资源列表失败 ", [this] { StartGetAllUrl(); });
            break;
        default:
            break;
    }
}

// Expects [step, ok, text] with an optional fourth value. A short array or a wrong type in the
// first two places is dropped silently, while a text of another type just reads as empty.
void ResUpdateUI::OnResUpdateResult(const ObjectArray& param) {
    if (param.size() < 3) return;
    const auto* typeP = std::any_cast<std::int32_t>(&param[0]);
    const auto* okP = std::any_cast<bool>(&param[1]);
    if (!typeP || !okP) return;
    const std::int32_t type = *typeP;
    std::string text;
    if (const auto* s = std::any_cast<std::string>(&param[2])) text = *s;
    const bool hasValue = param.size() > 3 && param[3].has_value();
    // Handled before the switch, so a failure of any step takes the same path: the bar drops to 0,
    // the step number and text are shown, and no state change follows until the box is confirmed.
    if (!*okP) {
        showInfo("正在初始化数据：" + std::to_string(type) + "," + text, 0);
        ShowErrorTips(text);
        return;
    }
    // Separates "no bool sent" from false, because the cases below choose different defaults for a
    // missing value.
    auto boolValue = [&]() -> std::optional<bool> {
        if (!hasValue) return std::nullopt;
        if (const auto* b = std::any_cast<bool>(&param[3])) return *b;
        return std::nullopt;
    };
    switch (type) {
        case RT::CHECK_APP_VER:
        case RT::UPDATE_VER:
            ChangeStatus(Status::CheckVer);
            break;
        case RT::CHECK_VER:
            // With needUpdate set, the force check is skipped and the hot-update path starts
            // directly; otherwise the CHECK_FORCE_HOT answer decides.
            ChangeStatus(needUpdate ? Status::CheckHotURL : Status::CheckForceHotUpdate);
            break;
        case RT::CHECK_FORCE_HOT:
            // A missing value counts as no forced update and ends in Success.
            ChangeStatus(boolValue().value_or(false) ? Status::CheckHotURL : Status::Success);
            break;
        case RT::CHECK_HOT: {
            // Here a missing value counts as a download being needed. Only an explicit false takes
            // the shortcut to Downloading without asking for the size.
            needDownload = true;
            if (auto v = boolValue()) {
                needDownload = *v;
                if (!needDownload) {
                    ChangeStatus(Status::Downloading);
                    break;
                }
            }
            HomeMgr::SendQQBI(3004);
            ChangeStatus(Status::GetDownloadSize);
            break;
        }
        case RT::GET_DOWNLOAD_SIZE: {
            std::int64_t bytes = 0;
            if (hasValue) {
                // Only an std::int64_t is accepted; a value of another integer type would leave
                // bytes at 0 and be treated as nothing to download. For example, 0 goes to Success
                // and 5000000 goes to Downloading.
                if (const auto* v = std::any_cast<std::int64_t>(&param[3])) bytes = *v;
            }
            if (bytes != 0) {
                Engine::Log::Info("下载热更新容量：" + std::to_string(bytes) + "b");
                ChangeStatus(Status::Downloading);
            } else {
                ChangeStatus(Status::Success);
            }
            break;
        }
        case RT::DOWNLOADING:
            HomeMgr::SendQQBI(3005);
            ChangeStatus(Status::Success);
            break;
        // A progress report, not a finished step: it refreshes the line and bar and leaves
        // checkStatus alone. The value must be a float; a double would show as 0.
        case RT::DOWNLOAD_RATE: {
            float v = 0;
            if (hasValue) {
                if (const auto* f = std::any_cast<float>(&param[3])) v = *f;
            }
            showInfo(text, v);
            break;
        }
        default:
            break;
    }
}

// Whichever step failed, confirming resumes at CheckVer, so the URL fetch and the app version step
// are not repeated.
void ResUpdateUI::ShowErrorTips(const std::string& text) {
    ShowMessageBox(text, [this] { ChangeStatus(Status::CheckVer); });
}

void ResUpdateUI::showInfo(const std::string& msg, float percent) {
    // In auditing mode no status is shown at all: the text is cleared and the bar and arrow are
    // deactivated on the first call. Nothing in this method activates them again.
    if (LocalConfig::isAuditing) {
        if (updateTipsText) updateTipsText->text.clear();
        if (progressBar && progressBar->sceneObject()->activeSelf())
            progressBar->sceneObject()->SetActive(false);
        if (arrowMoveGo && arrowMoveGo->activeSelf()) arrowMoveGo->SetActive(false);
        return;
    }
    if (updateTipsText) updateTipsText->text = GetCheckVersionTranslate(msg);
    if (progressBar) progressBar->SetValue(percent);
    if (arrowMoveGo && arrawStarPos && arrawEndPos) {
        // Interpolates x in local coordinates, so the arrow matches the markers only if all three
        // share a parent space. With the start at -400 and the end at 400, a percent of 0.25 puts
        // it at -200. The percent is not clamped here.
        auto s = arrawStarPos->transform()->localPosition();
        auto e = arrawEndPos->transform()->localPosition();
        arrowMoveGo->transform()->SetLocalPosition({s.x + (e.x - s.x) * percent, s.y, 0});
    }
}

// While either display flag is set, a timed progress runs and the background scaling below is
// skipped, even after the progress has reached 1. isShowInit wins when both are set.
void ResUpdateUI::Update() {
    float* var = nullptr;
    const char* text = nullptr;
    if (isShowInit) {
        var = &showInitProgress;
        text = "正在初始化，不消耗流量";
    } else if (isShowUnzipRate) {
        var = &unzipRate;
        text = "解压中,不消耗流量";
    }
    if (var) {
        // Rises by twice the frame time, so a full run takes half a second, and min stops it at
        // exactly 1. After that showInfo is no longer called from here, and other messages stay
        // visible.
        if (*var < 1) {
            *var = std::min(1.f, *var + static_cast<float>(Engine::Time::deltaTime()) * 2);
            showInfo(text, *var);
        }
        return;
    }
    if (bg1) {
        const int w = Engine::Screen::width(), h = Engine::Screen::height();
        // Recomputes only when the screen size changes; w > 0 also guards the division below. A
        // change of ManualWidth or ManualHeight alone is not noticed.
        if (w > 0 && (w != lastw || h != lasth)) {
            lastw = w;
            lasth = h;
            // Enlarges the background when the screen is narrower in proportion than the reference
            // size. With 1920 x 1080 as reference, 1024 x 768 gives 768 * 1920 / (1024 * 1080),
            // about 1.33; a wider 2340 x 1080 gives 0.82, which max raises to 1.
            const float s =
                std::max(1.f, (static_cast<float>(h) * ManualWidth) / (static_cast<float>(w) * ManualHeight));
            bg1->sceneObject()->transform()->SetLocalScale({s, s, s});
        }
    }
}

// ---- templates ---------------------------------------------------------------------------------------

void ResUpdateUI::RegisterTypes() {
    using Engine::Bundle;
    using Engine::ComponentRegistry;
    Engine::RegisterUIComponentTypes();
    ComponentRegistry::Register<ResUpdateUI>("Zentho.Sys.ResUpdateUI");
    ComponentRegistry::Register<ResUpdateTipsUI>("Zentho.Sys.ResUpdateTipsUI");
    ComponentRegistry::Register<RepairAppUI>("Zentho.Sys.RepairAppUI");
    Bundle::RegisterFieldSetter("Zentho.Sys.ResUpdateUI", [](Engine::Component& c, const std::string& json) {
        // The cast relies on this setter being registered under the same type name as the
        // component; the names here and in Register must stay in step.
        auto& ui = static_cast<ResUpdateUI&>(c);
        // The handler holds references to this component's size fields, which is fine as it is
        // used only during this call.
        ReadFields(c, json, ui.refPaths, ManualSize(ui.ManualWidth, ui.ManualHeight));
    });
    Bundle::RegisterFieldSetter("Zentho.Sys.ResUpdateTipsUI",
                                [](Engine::Component& c, const std::string& json) {
                                    // No number handler is passed, so a numeric field in this map
                                    // is logged and ignored.
                                    ReadFields(c, json, static_cast<ResUpdateTipsUI&>(c).refPaths);
                                });
    Bundle::RegisterFieldSetter("Zentho.Sys.RepairAppUI", [](Engine::Component& c, const std::string& json) {
        ReadFields(c, json, static_cast<RepairAppUI&>(c).refPaths);
    });
}

// Each key must match the field name used in the template's map. A key without a path leaves its
// pointer null.
void ResUpdateUI::Awake() {
    Resolve(*this, refPaths, "tipsBox", tipsBox);
    Resolve(*this, refPaths, "bg1", bg1);
    Resolve(*this, refPaths, "progressBar", progressBar);
    Resolve(*this, refPaths, "arrawStarPos", arrawStarPos);
    Resolve(*this, refPaths, "arrawEndPos", arrawEndPos);
    Resolve(*this, refPaths, "arrowMoveGo", arrowMoveGo);
    Resolve(*this, refPaths, "tipsText", tipsText);
    Resolve(*this, refPaths, "updateTipsText", updateTipsText);
    Resolve(*this, refPaths, "RepairBtn", RepairBtn);
    Resolve(*this, refPaths, "repairUI", repairUI);
}

std::shared_ptr<Engine::Component> ResUpdateUI::Clone() const {
    // WithPaths carries only refPaths, so the reference size is copied by hand; without that, a
    // template set to 1280 x 720 would scale its copies against the default 1920 x 1080. Run
    // state, OnReady and listeners start fresh.
    auto c = WithPaths(*this);
    c->ManualWidth = ManualWidth;
    c->ManualHeight = ManualHeight;
    return c;
}

void ResUpdateTipsUI::Awake() {
    Resolve(*this, refPaths, "contentText", contentText);
    Resolve(*this, refPaths, "button", button);
    // Attached after the button is resolved, so each copy listens to the button in its own object
    // tree.
    if (button) button->AddListener([this] { OnClick(); });
}

std::shared_ptr<Engine::Component> ResUpdateTipsUI::Clone() const {
    return WithPaths(*this);
}

void RepairAppUI::Awake() {
    Resolve(*this, refPaths, "OK_btn", OK_btn);
    Resolve(*this, refPaths, "Cancel_btn", Cancel_btn);
    Resolve(*this, refPaths, "contentTxt", contentTxt);
}

std::shared_ptr<Engine::Component> RepairAppUI::Clone() const {
    return WithPaths(*this);
}

}  // namespace Zentho::Sys
