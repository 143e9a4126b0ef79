#pragma once
// The in-house UI behaviours: pointer relays (drags, guided clicks, rich-text link clicks) and the data
// components of a layered UI root (root, layers, Lua-driven panels and their outlets). They are placed in
// UI templates and called by the event system; nothing in the client refers to them. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace InHouse {

class UIDragBehaviour : public Engine::UIBehaviour,
                        public Engine::IBeginDragHandler,
                        public Engine::IDragHandler,
                        public Engine::IEndDragHandler,
                        public Engine::IPointerClickHandler,
                        public Engine::IPointerDownHandler,
                        public Engine::IPointerUpHandler {
  public:
    using PointerCallback = Engine::Callback<void(Engine::PointerEventData&)>;
    PointerCallback BeginDragEvent, DragEvent, EndDragEvent, ClickEvent, DownEvent, UpEvent;
    void OnBeginDrag(Engine::PointerEventData& e) override { Raise(BeginDragEvent, e); }
    void OnDrag(Engine::PointerEventData& e) override { Raise(DragEvent, e); }
    void OnEndDrag(Engine::PointerEventData& e) override { Raise(EndDragEvent, e); }
    void OnPointerClick(Engine::PointerEventData& e) override { Raise(ClickEvent, e); }
    void OnPointerDown(Engine::PointerEventData& e) override { Raise(DownEvent, e); }
    void OnPointerUp(Engine::PointerEventData& e) override { Raise(UpEvent, e); }

  private:
    static void Raise(const PointerCallback& c, Engine::PointerEventData& e) {
        if (c) c(e);
    }
};

// The click filter of a guide overlay: the click goes on to what lies under the overlay, inside the area.
class UIGuideClickBehaviour : public Engine::UIBehaviour, public Engine::IPointerClickHandler {
  public:
    Engine::WeakRef<Engine::SceneObject> ClickArea;
    Engine::Callback<void(Engine::SceneObject*)> OnClickObjInArea;
    Engine::Callback<void()> OnClickOutArea;
    bool OnlyRaycastArea = false;
    Engine::Callback<void(Engine::SceneObject*)> OnClickAnyObj;  // declared for templates; never raised
    void OnPointerClick(Engine::PointerEventData& e) override;
};

// A click on a link of its rich-text label calls OnLinkClick(label id, link id); a click beside the links
// goes on to what lies under the label.
class UITMPLinkBehaviour : public Engine::UIBehaviour, public Engine::IPointerClickHandler {
  public:
    Engine::WeakRef<Engine::Text> label;
    Engine::WeakRef<Engine::Canvas> canvas;
    Engine::WeakRef<Engine::Object> camera;  // none for a screen-overlay canvas
    Engine::Callback<void(int, std::string)> OnLinkClick;
    void Awake() override;
    void OnPointerClick(Engine::PointerEventData& e) override;
};

class UILuaBehavior;

class UILayerNode : public Engine::UIBehaviour {
  public:
    std::string LayerName;
    Engine::WeakRef<Engine::RectTransform> RectTransform;
    Engine::WeakRef<Engine::Canvas> Canvas;
    Engine::WeakRef<Engine::CanvasGroup> CanvasGroup;
    std::vector<Engine::WeakRef<UILuaBehavior>> ChildBehaviors;
    int ChildMaxOrder = 0;
    void Awake() override;
};

struct UIOutletInfo {
    std::string FieldName;
    Engine::WeakRef<Engine::SceneObject> TargetObject;
    Engine::WeakRef<Engine::Component> TargetComponent;
};

class UILuaBehavior : public Engine::UIBehaviour {
  public:
    int SortingLayerID = 0;
    int SortingOrder = 0;
    std::vector<UIOutletInfo> OutletInfos;
    std::vector<Engine::WeakRef<Engine::Button>> BtnClickAudio;
    std::string AssetBundlePath;
    std::string AssetPath;
    Engine::WeakRef<Engine::RectTransform> RectTransform;
    Engine::WeakRef<Engine::Canvas> Canvas;
    Engine::WeakRef<Engine::CanvasGroup> CanvasGroup;
    Engine::WeakRef<UILayerNode> ParentNode;
    void Awake() override;
};

// The root of the layered UI, one per process; it stays across scene loads.
class UIRoot : public Engine::UIBehaviour {
  public:
    static UIRoot* Instance() { return instance_.get(); }
    Engine::WeakRef<Engine::RectTransform> UITransform2D;
    Engine::WeakRef<Engine::Canvas> RootCanvas;
    std::vector<Engine::WeakRef<UILayerNode>> UILayerNodes;
    std::map<std::string, Engine::WeakRef<UILayerNode>> LayerTrans;
    // Becomes the instance and maps the layers by name; a second layer of a name is logged and left out.
    void Awake() override;

  private:
    static inline Engine::WeakRef<UIRoot> instance_;
};

}  // namespace InHouse
