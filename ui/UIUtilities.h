#pragma once
// UI helpers for Lua and the scene helpers (UGUICSUtil: the UI root and its scaler, world-to-canvas points,
// terrain height, components by type name, reparenting), the sorting-order components that lift nested
// canvases and effect renderers above their canvas, the background that covers any aspect ratio, and the
// chat link kinds. Type names resolve only through the engine's fixed component registry. Main thread only.

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Zentho::util {

class UGUICSUtil {
  public:
    static inline bool isPlayingOrWillChangePlaymode = true;

    static Engine::SceneObject* GetRoot();
    static Engine::CanvasScaler* GetCanvasScaler();
    static void ClearCommonRoot();
    static void SetCanvasWidthHeightMatch();
    static Engine::Vec2 WorldPossToUguiPosByCam(const Engine::Camera* camera, Engine::Vec3 worldPosition,
                                                const Engine::CanvasScaler* canvasScaler);
    static Engine::Vec2 WorldPossToUguiPos(Engine::Vec3 worldPosition,
                                           const Engine::CanvasScaler* canvasScaler);
    static Engine::Vec2 ScreenPointToLocalPoint(const Engine::RectTransform* rectTransform,
                                                Engine::Vec2 screenPoint, const Engine::Camera* camera);
    static Engine::Vec3 GetFingerPos(double fingerID);
    static float GetTerrainHeight(float x, float z);
    // Get-or-add by type name; the module names the type's home ("module.class" is tried as well).
    static Engine::Component* AddComponent(std::string_view typeName, std::string_view moduleName,
                                           Engine::SceneObject* obj);
    static Engine::Component* AddComponent(std::string_view typeName, Engine::SceneObject* obj);
    static Engine::Component* AddComponentByCustom(std::string_view typeName, Engine::SceneObject* obj);
    static Engine::Component* AddComponentByType(Engine::SceneObject* obj, std::string_view typeName);
    static Engine::Component* GetComponent(Engine::SceneObject* obj, std::string_view typeName);
    static Engine::Component* GetComponentInChildren(Engine::SceneObject* obj, std::string_view typeName,
                                                     bool includeInactive);
    static bool CheckHasAnimatorState(const Engine::Animator* animator, std::string_view stateName);
    static Engine::UICharInfo GetCharactersEle(const std::vector<Engine::UICharInfo>* infos, int index);
    static Engine::UILineInfo GetLinesEle(const std::vector<Engine::UILineInfo>* infos, int index);
    static int GetByte(std::string_view s) { return static_cast<int>(s.size()); }
    static void SetParentTranform(Engine::Transform* parent, Engine::SceneObject* obj);
    static void SetParentTranform(Engine::SceneObject* parent, Engine::SceneObject* obj);
    static void appendAbConent(std::string_view) {}

  private:
    static Engine::Component* Resolve(std::string_view typeName, std::string_view moduleName,
                                      Engine::SceneObject* obj, bool getFirst);
};

struct ChatEvtClickConstants {
    static constexpr std::string_view PET = "pets";
    static constexpr std::string_view ITEM = "items";
    static constexpr std::string_view HORSE = "horse";
    static constexpr std::string_view FABAO = "fabao";
    static constexpr std::string_view WING = "wing";
    static constexpr std::string_view HUNYU = "hunyu";
};

class UIListCameraBigposNum {};

}  // namespace Zentho::util

namespace Zentho::ui {

// Lifts the object's own canvas to the parent canvas's order + addOrder whenever it is enabled.
class UISortOrderCtrl : public Engine::Component {
  public:
    int addOrder = 0;
    void OnEnable() override;
    std::shared_ptr<Engine::Component> Clone() const override;
};

// Puts every renderer below the object (inactive ones too) at the canvas's order + addOrder.
class UIEffectDepthCtrl : public Engine::Component {
  public:
    int addOrder = 0;
    void RefreshDepth(int value);
    std::shared_ptr<Engine::Component> Clone() const override;
};

class UIEffectAutoSortOrder : public Engine::Component {
  public:
    int addOrder = 0;
    void OnEnable() override;
    std::shared_ptr<Engine::Component> Clone() const override;
};

// Resizes (or scales) a background to cover the canvas at any screen aspect ratio.
class AutoChangeBgSize : public Engine::Component {
  public:
    bool fitWidth = true;
    bool fitHeight = true;
    bool isUseOriSize = false;
    float ManualWidth = 1920;
    float ManualHeight = 1080;
    Engine::WeakRef<Engine::RectTransform> rect;
    int lastw = 0, lasth = 0;
    float lastOriW = 0, lastOriH = 0;

    void Start() override;
    void Update() override;
    std::shared_ptr<Engine::Component> Clone() const override;
};

}  // namespace Zentho::ui
