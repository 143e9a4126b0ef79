#pragma once
// The component that gives a UI object its Lua class. At creation it loads the class's file, obtains the
// object's table (from the class's "New", from "UIClassManager.GetClassObject" or, for a singleton, the
// module table), writes itself, its scene object, its transform and every named reference into it and
// calls "Awake"; afterwards it forwards "Start", "OnClick", "OnFocus", "OnBlur" and "OnClose" and wires Lua
// click handlers to buttons. Also here: the named-reference record BindItem, the click relay
// uiext.ClickListener, LuaSubItem and LuaFileExtend. Main thread only.

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "bind/LuaFunction.h"
#include "bind/LuaRef.h"
#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "foundation/PrefabReference.h"
#include "runtime/ObjectArray.h"

namespace ZenthoBind {

// One named reference of an object template: written into the object's Lua table under `name`.
struct BindItem {
    std::string name;
    Engine::WeakRef<Engine::Object> obj;
    std::optional<std::vector<Engine::WeakRef<Engine::Object>>> objArr;
};

// References copied with a clone: a target under the holder's own object is kept as its path from it
// (and, for a component, its type and rank) and found again in the copy once the copied tree is
// complete; any other target is kept as it is (a component's clone does not know the copy's root).
class ClonedBindItems {
  public:
    ClonedBindItems() = default;
    ClonedBindItems(const Engine::Component& holder, const std::vector<BindItem>& items);
    bool empty() const { return items_.empty(); }
    std::vector<BindItem> Resolve(const Engine::Component& holder) const;

  private:
    struct Target {
        bool inside = false;
        std::string path;                      // from the holder's object; empty for the object itself
        const std::type_info* type = nullptr;  // null for a scene object
        int rank = 0;                          // among components of the same type on that object
        Engine::WeakRef<Engine::Object> outside;
    };
    struct Item {
        std::string name;
        std::optional<Target> obj;
        std::optional<std::vector<Target>> arr;
    };
    static Target Capture(const Engine::Component& holder, Engine::Object* obj);
    static Engine::Object* Find(const Engine::Component& holder, const Target& t);
    std::vector<Item> items_;
};

class LuaSubItem : public Engine::Component {
  public:
    std::vector<BindItem> bindObjs;
    std::string luaFile;
    std::string field;
    std::shared_ptr<Engine::Component> Clone() const override;
    // The copied references, found again on first use.
    const std::vector<BindItem>& items();

  private:
    ClonedBindItems cloned_;
};

// Settings of the UI authoring tools; nothing reads them at run time.
class LuaFileExtend : public Engine::Component {
  public:
    std::string BaseClassName;
    bool NotWriteRef = false;
    bool NotWriteClick = false;
    std::shared_ptr<Engine::Component> Clone() const override {
        auto c = std::make_shared<LuaFileExtend>();
        c->BaseClassName = BaseClassName;
        c->NotWriteRef = NotWriteRef;
        c->NotWriteClick = NotWriteClick;
        return c;
    }
};

}  // namespace ZenthoBind

namespace uiext {

// The pointer relay that Lua attaches to UI objects: clicks (announced on the bus as "CLICK_UGUI_CHECK"
// then "CLICK_UGUI_JUST" before the callbacks), a press held 1 s (`onPress`, which then swallows the
// click), down, up, enter and exit. The press timer runs on the client clock (TimeCtrl).
class ClickListener : public Engine::Component,
                      public Engine::IPointerClickHandler,
                      public Engine::IPointerDownHandler,
                      public Engine::IPointerUpHandler,
                      public Engine::IPointerEnterHandler,
                      public Engine::IPointerExitHandler {
  public:
    using EventDelegate = Engine::Callback<void(Engine::PointerEventData&)>;
    Engine::Callback<void(Engine::SceneObject*)> onClick;
    Engine::Callback<void(Engine::SceneObject*)> onPress;
    EventDelegate onClickEvent;
    EventDelegate onDown;
    EventDelegate onUp;
    EventDelegate onEnter;
    EventDelegate onExit;
    float downTime = 0;
    float upTime = 0;
    bool ispress = true;
    double TimeID = 0;

    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<ClickListener>(); }
    // Calls onClick with this object directly (no bus events): the relay of LuaBehaviour's click wiring.
    void Click() {
        if (onClick && isActiveAndEnabled()) onClick(sceneObject());
    }
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerEnter(Engine::PointerEventData& eventData) override;
    void OnPointerExit(Engine::PointerEventData& eventData) override;
    // A pending press timer dies with the relay.
    void OnDestroy() override;
};

}  // namespace uiext

namespace ZenthoBind {

class LuaBehaviour : public Engine::Component, public Zentho::util::PrefabRefHolder {
  public:
    LuaBehaviour();

    std::string luaFile;
    std::vector<BindItem> bindObjs;
    bool singleton = false;
    bool instantiate = true;
    std::string luaClass;
    bool hasAwake = false;
    Engine::Callback<void()> closeAct;
    std::string data;
    std::any bundle;
    Engine::WeakRef<Engine::Transform> LogTf;
    std::string LogStr;
    std::shared_ptr<Engine::Object> prefabRef;

    void SetPrefabRef(std::shared_ptr<Engine::Object> prefab) override { prefabRef = std::move(prefab); }
    void SetLuaFile(std::string file) { luaFile = std::move(file); }
    void SetBindObjsInfo(std::vector<BindItem> items) { bindObjs = std::move(items); }

    // The binding; does nothing when `instantiate` is false or no Lua host exists.
    void OnAwake();
    // Binds this component's references, then "transform", "gameObject" and "lb", into `table` (at idx).
    void bindAsSubItem(int tableIdx);
    // Calls a method of the object's table; none when there is no table or no such function, or when the
    // call fails (logged as "call method error:").
    std::optional<ObjectArray> CallMethod(const std::string& name, const ObjectArray& args = {});
    // As CallMethod, with the lookup (or its miss) cached per name.
    std::optional<ObjectArray> CacheCallMethod(const std::string& name, const ObjectArray& args = {});
    void Call(const std::string& name) { CallMethod(name); }
    void Call(const std::string& name, bool flag) { CallMethod(name, {flag}); }

    // Click binding. `fn` and `extra` are stack indices of a Lua function and of the params / table.
    void AddClick(Engine::SceneObject* obj, int fnIdx, int paramsIdx);
    void AddClick2(Engine::SceneObject* obj, int fnIdx, int paramsIdx);
    void AddSelfClick(Engine::SceneObject* obj, int fnIdx, int tableIdx);
    void AddSpecialDesc(Engine::SceneObject* obj, std::string text);
    void ClearClick();
    void SetCloseBt(Engine::Button& button);
    void OnClose();
    void OnInit(std::any bundleValue, std::string text);
    Engine::SceneObject* GetGameObject(const std::string& name);
    // The object's table (pushes nil when unbound).
    void PushSelf(lua_State* L) const;
    const LuaRef& self() const { return self_; }
    int buttonCount() const { return static_cast<int>(buttons_.size()); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // A copy for Instantiate: the settings and the references (found again in the copied tree).
    std::shared_ptr<Engine::Component> Clone() const override;

  private:
    using FunctionPtr = std::shared_ptr<LuaFunctionRef>;
    LuaState* State() const;
    void BindItemsInto(int tableIdx, const std::vector<BindItem>& items);
    void SetKey(int tableIdx, const std::string& key, void (*pushValue)(lua_State*, void*), void* ctx);
    void Record(int tableIdx, const std::string& key);
    std::optional<ObjectArray> Invoke(int fnStackIdx, const ObjectArray& args);
    void WireClick(Engine::SceneObject* obj, Engine::Callback<void(Engine::SceneObject*)> handler,
                   bool viaButton);
    // The handler of AddClick and AddClick2: the params table when it has entries, else the clicked object.
    void WireParamsClick(LuaState& s, Engine::SceneObject* obj, int fnIdx, int paramsIdx, bool viaButton);

    ClonedBindItems cloned_;
    LuaRef self_;
    std::unordered_map<std::string, FunctionPtr> funcCache_;  // null entries are cached misses
    std::vector<std::pair<LuaRef, std::vector<std::string>>> bindedItems_;
    std::vector<FunctionPtr> buttons_;
    std::map<int, bool> clickDict_;
    std::string _btnDesc;
    Engine::WeakRef<Engine::SceneObject> _btnGo;
};

// Registers LuaBehaviour, LuaSubItem, LuaFileExtend and uiext.ClickListener under their type names, so
// object templates and AddComponent-by-name can make them. Safe to call more than once.
void RegisterLuaComponentTypes();

}  // namespace ZenthoBind
