#pragma once
// The version-check screen: runs the update state machine by asking the hot-update manager for one step at
// a time ("REQUIRE_RESUPDATE") and advancing on its answers ("RESUPDATE_RESULT"); shows a status line, a
// progress bar with an arrow, a message box for failures and a repair panel. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "runtime/BaseClass.h"
#include "startup/ScreenRefs.h"

namespace Engine {
class Button;
class Image;
class SceneObject;
class Slider;
class Text;
}  // namespace Engine

namespace Zentho::Sys {

class ResUpdateTipsUI : public Engine::Component {
  public:
    using MessageBoxEvent = std::function<void()>;
    Engine::Text* contentText = nullptr;
    // The box's button; its clicks run OnClick.
    Engine::Button* button = nullptr;
    MessageBoxEvent okEvent;
    RefPaths refPaths;

    void Awake() override;
    void Start() override { Hide(); }
    std::shared_ptr<Engine::Component> Clone() const override;
    void Show(const std::string& str, MessageBoxEvent ok);
    void Hide();
    void OnClick();
    bool shown() const { return shown_; }

  private:
    bool shown_ = false;
};

class RepairAppUI : public Engine::Component {
  public:
    Engine::Button* OK_btn = nullptr;
    Engine::Button* Cancel_btn = nullptr;
    Engine::Text* contentTxt = nullptr;
    RefPaths refPaths;

    void Awake() override;
    void Start() override;
    std::shared_ptr<Engine::Component> Clone() const override;
    void Show();
    void Hide();
};

class ResUpdateUI : public Zentho::BaseMonoClass {
  public:
    enum class Status : std::int32_t {
        None = 0,
        Init = 1,
        CheckAppVer = 2,
        CheckVer = 3,
        UpdateVer = 4,
        CheckForceHotUpdate = 5,
        CheckHotURL = 6,
        CheckHot = 7,
        GetDownloadSize = 8,
        Downloading = 9,
        Success = 10,
        Fail = 11,
    };
    using MessageBoxEvent = ResUpdateTipsUI::MessageBoxEvent;

    ResUpdateTipsUI* tipsBox = nullptr;
    Engine::Image* bg1 = nullptr;
    Engine::Slider* progressBar = nullptr;
    Engine::SceneObject* arrawStarPos = nullptr;
    Engine::SceneObject* arrawEndPos = nullptr;
    Engine::SceneObject* arrowMoveGo = nullptr;
    Engine::Text* tipsText = nullptr;
    Engine::Text* updateTipsText = nullptr;
    Engine::Button* RepairBtn = nullptr;
    RepairAppUI* repairUI = nullptr;

    bool needDownload = false;
    bool isShowInit = false;
    bool isShowUnzipRate = false;
    float unzipRate = 0;
    float showInitProgress = 0;
    std::function<void()> OnReady;
    bool needUpdate = true;
    std::int32_t getAllUrlFailCount = 0;
    std::int32_t maxGetAllUrlCount = 2;
    Status checkStatus = Status::None;
    int lastw = 0, lasth = 0;
    float ManualWidth = 1920, ManualHeight = 1080;
    RefPaths refPaths;

    void Awake() override;
    void Start() override;
    std::shared_ptr<Engine::Component> Clone() const override;
    void Update() override;

    void StartShowInit() {
        showInitProgress = 0;
        isShowInit = true;
    }
    void StartInitGame();
    void ShowMessageBox(const std::string& info, MessageBoxEvent okEvent, MessageBoxEvent cancelEvent = {});
    void OnRepairBtnClick();
    std::string GetCheckVersionTranslate(const std::string& text) const;
    void ChangeStatus(Status status);
    void OnResUpdateResult(const ObjectArray& param);
    void OnGetAllUrlComplete(const ObjectArray& args);
    void showInfo(const std::string& msg, float percent);

    // Registers the screen's three component types ("Zentho.Sys.ResUpdateUI", "Zentho.Sys.ResUpdateTipsUI",
    // "Zentho.Sys.RepairAppUI") with their field maps, and the engine UI types the screen is made of.
    static void RegisterTypes();

  private:
    void StartGetAllUrl();
    void ShowErrorTips(const std::string& text);
};

}  // namespace Zentho::Sys
