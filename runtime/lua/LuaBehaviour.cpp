/*
 * Ties a UI component to a Lua table, fills that table with engine references and carries calls
 * between the two. Awake settles copied references and runs OnAwake, which obtains the table, has
 * bindAsSubItem fill it and then calls the Lua "Awake". Method calls go through CallMethod or
 * CacheCallMethod and end in Invoke; clicks come back through the handlers that WireClick
 * attaches. Record notes the keys written, so that OnDestroy can set them to nil again. State is
 * asked anew on each entry, because the Lua host may have closed in the meantime.
 */
#include "runtime/lua/LuaBehaviour.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "runtime/lua/LuaManager.h"
#include "runtime/lua/LuaUtil.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoBind {

using Zentho::util::LoggerHelper;

namespace {

// Restores the Lua stack on every exit, so each key write leaves it as it was.
struct StackGuard {
    lua_State* L;
    int top;
    explicit StackGuard(lua_State* l) : L(l), top(lua_gettop(l)) {}
    ~StackGuard() { lua_settop(L, top); }
};

}  // namespace

// Climbs from the target's transform towards the holder's, collecting names on the way. An object
// that is neither a scene object nor a component, such as an asset, keeps only its outside
// reference, and so does one whose climb runs off the top of the tree.
ClonedBindItems::Target ClonedBindItems::Capture(const Engine::Component& holder, Engine::Object* obj) {
    Target t;
    t.outside = obj;
    if (!obj) return t;
    Engine::SceneObject* target = dynamic_cast<Engine::SceneObject*>(obj);
    auto* comp = dynamic_cast<Engine::Component*>(obj);
    if (comp) target = comp->sceneObject();
    if (!target) return t;
    std::vector<std::string> names;
    Engine::Transform* root = holder.transform();
    Engine::Transform* at = target->transform();
    while (at && at != root) {
        names.push_back(at->sceneObject()->name());
        at = at->parent();
    }
    if (!at) return t;  // not inside the template
    t.inside = true;
    // The names were collected from the bottom up, so they are joined in reverse: "Ok" then
    // "Panel" becomes "Panel/Ok". When the target is the holder's own object the path stays empty.
    for (auto it = names.rbegin(); it != names.rend(); ++it) t.path += (t.path.empty() ? "" : "/") + *it;
    if (comp) {
        t.type = &typeid(*comp);
        for (auto& c : target->components()) {
            if (c.get() == comp) break;
            const Engine::Component& other = *c;
            // Counts the components of exactly this type that stand before the target: the second
            // of three buttons gets rank 1.
            if (typeid(other) == *t.type) ++t.rank;
        }
    }
    return t;
}

// The reverse of Capture, run against the copy's holder. It gives null when the path leads nowhere
// or when the object has too few components of the type.
Engine::Object* ClonedBindItems::Find(const Engine::Component& holder, const Target& t) {
    if (!t.inside) return t.outside.get();
    Engine::Transform* at = t.path.empty() ? holder.transform() : holder.transform()->Find(t.path);
    if (!at) return nullptr;
    if (!t.type) return at->sceneObject();
    int rank = 0;
    for (auto& c : at->sceneObject()->components()) {
        const Engine::Component& other = *c;
        if (typeid(other) != *t.type || other.destroyed()) continue;
        // The rank rises on each match, whether or not it is the one sought: for rank 1 the first
        // match compares 0 and the second compares 1 and is returned.
        if (rank++ == t.rank) return c.get();
    }
    return nullptr;
}

ClonedBindItems::ClonedBindItems(const Engine::Component& holder, const std::vector<BindItem>& items) {
    for (const auto& b : items) {
        Item item{b.name, std::nullopt, std::nullopt};
        if (Engine::Object* o = b.obj.get()) item.obj = Capture(holder, o);
        if (b.objArr) {
            item.arr.emplace();
            // Null elements are captured too, so that the later ones keep their positions in the
            // array.
            for (const auto& e : *b.objArr) item.arr->push_back(Capture(holder, e.get()));
        }
        items_.push_back(std::move(item));
    }
}

std::vector<BindItem> ClonedBindItems::Resolve(const Engine::Component& holder) const {
    std::vector<BindItem> out;
    for (const auto& item : items_) {
        BindItem b;
        b.name = item.name;
        if (item.obj) b.obj = Find(holder, *item.obj);
        if (item.arr) {
            b.objArr.emplace();
            for (const auto& t : *item.arr) b.objArr->push_back(Find(holder, t));
        }
        out.push_back(std::move(b));
    }
    return out;
}

std::shared_ptr<Engine::Component> LuaSubItem::Clone() const {
    auto c = std::make_shared<LuaSubItem>();
    c->luaFile = luaFile;
    c->field = field;
    // A copy that has not yet resolved its references has them in cloned_ and not in bindObjs, so
    // a clone of it must take the captured form over as it is.
    c->cloned_ = cloned_.empty() ? ClonedBindItems(*this, bindObjs) : cloned_;
    return c;
}

const std::vector<BindItem>& LuaSubItem::items() {
    if (!cloned_.empty()) {
        bindObjs = cloned_.Resolve(*this);
        // Emptying the captured form makes this happen once; later calls return bindObjs directly.
        cloned_ = {};
    }
    return bindObjs;
}

std::shared_ptr<Engine::Component> LuaBehaviour::Clone() const {
    auto c = std::make_shared<LuaBehaviour>();
    c->luaFile = luaFile;
    c->singleton = singleton;
    c->instantiate = instantiate;
    c->LogStr = LogStr;
    c->cloned_ = cloned_.empty() ? ClonedBindItems(*this, bindObjs) : cloned_;
    return c;
}

// Publishes the methods that can be called by name. "OnClick" and "OnClickEvent" both reach the
// Lua "OnClick", the second with its argument. Focus and blur use the cached lookup, while
// "OnClose" runs the C++ OnClose and not the Lua function of that name.
LuaBehaviour::LuaBehaviour() {
    BindMethod("OnClick", [this](const std::any&) { CallMethod("OnClick"); });
    BindMethod("OnClickEvent", [this](const std::any& arg) { CallMethod("OnClick", {arg}); });
    BindMethod("OnFocus", [this](const std::any&) {
        CacheCallMethod("OnFocus", {static_cast<Engine::Component*>(this)});
    });
    BindMethod("OnBlur", [this](const std::any&) {
        CacheCallMethod("OnBlur", {static_cast<Engine::Component*>(this)});
    });
    BindMethod("OnClose", [this](const std::any&) { OnClose(); });
}

// Null means that Lua can't be used now, either because there is no host or because its state is
// closed. Callers must test for it before they touch the stack.
LuaState* LuaBehaviour::State() const {
    auto* host = ZenthoLua::LuaManager::Instance();
    if (!host || !host->lua() || host->lua()->closed()) return nullptr;
    return host->lua();
}

void LuaBehaviour::Awake() {
    // A clone wakes once its whole tree exists: its references are found again now.
    if (!cloned_.empty()) {
        bindObjs = cloned_.Resolve(*this);
        cloned_ = {};
    }
    // OnAwake is public and may already have run; the flag keeps the table from being made and
    // bound a second time.
    if (!hasAwake) OnAwake();
}

void LuaBehaviour::Start() {
    CallMethod("Start");
}

// Needs a live Lua state. Keys are grouped by the table's identity, so writing "transform" and
// then "lb" into one table gives one entry with two keys, even though the table is pushed afresh
// each time.
void LuaBehaviour::Record(int tableIdx, const std::string& key) {
    LuaState* s = State();
    const void* id = lua_topointer(s->L(), tableIdx);
    for (auto& [ref, keys] : bindedItems_) {
        if (ref.identity() == id) {
            keys.push_back(key);
            return;
        }
    }
    bindedItems_.emplace_back(LuaRef(*s, tableIdx), std::vector<std::string>{key});
}

void LuaBehaviour::OnAwake() {
    auto* host = ZenthoLua::LuaManager::Instance();
    if (!instantiate || !host || !State()) return;
    if (luaFile.empty()) {
        LoggerHelper::Error("luaFile is empty", true);
        return;
    }
    // The file has to be prepared first, since the class lookups below expect its globals to
    // exist. A failure is logged and leaves the component unbound.
    try {
        host->PrepareFile(luaFile);
    } catch (const std::exception& e) {
        LoggerHelper::Error(e.what(), true);
        return;
    }
    auto slash = luaFile.rfind('/');
    std::string base = slash == std::string::npos ? luaFile : luaFile.substr(slash + 1);
    auto dot = base.rfind('.');
    // Only the last extension is cut off: "ui/shop/ShopPanel.lua" gives "ShopPanel", and "a.b.lua"
    // gives "a.b".
    luaClass = dot == std::string::npos ? base : base.substr(0, dot);

    LuaState* s = State();
    lua_State* L = s->L();
    if (singleton) {
        LuaRef obj = host->GetObject(luaClass);
        // A singleton uses the module table itself. Anything other than a table leaves self_
        // empty, which is reported below.
        self_ = obj.type() == LUA_TTABLE ? obj : LuaRef();
    } else {
        LuaRef made;
        // "New" is tried first; UIClassManager is asked only when that yields nothing. The
        // reference keeps the result, so its stack slot can be popped at once.
        if (s->PushFunction(luaClass + ".New") && s->TryCall(0, 1, "LuaBehaviour.New")) {
            made = LuaRef(*s, -1);
            lua_pop(L, 1);
        }
        if (!made && s->PushFunction("UIClassManager.GetClassObject")) {
            lua_pushstring(L, luaClass.c_str());
            if (s->TryCall(1, 1, "UIClassManager.GetClassObject")) {
                made = LuaRef(*s, -1);
                lua_pop(L, 1);
            }
        }
        if (!made) {
            LoggerHelper::Error("new class failed:" + luaFile, true);
            return;
        }
        self_ = made;
    }
    if (!self_) {
        LoggerHelper::Error("get class failed:" + luaFile, true);
        return;
    }
    {
        StackGuard g(L);
        self_.Push(L);
        bindAsSubItem(lua_gettop(L));
    }
    CallMethod("Awake", {static_cast<Engine::Component*>(this)});
    // Set last, so any early return above leaves the flag false and a later OnAwake can try again.
    hasAwake = true;
}

void LuaBehaviour::bindAsSubItem(int tableIdx) {
    LuaState* s = State();
    if (!s) return;
    lua_State* L = s->L();
    // A relative index would shift with the pushes below, so it is made absolute: with five slots
    // in use, -1 becomes 5 - 1 + 1 = 5.
    int t = tableIdx > 0 ? tableIdx : lua_gettop(L) + tableIdx + 1;
    // The named references go in first, so one that is itself called "transform", "gameObject" or
    // "lb" is overwritten by the built-in value.
    BindItemsInto(t, bindObjs);
    StackGuard g(L);
    ZenthoBind::PushObject(L, transform());
    lua_setfield(L, t, "transform");
    Record(t, "transform");
    ZenthoBind::PushObject(L, sceneObject());
    lua_setfield(L, t, "gameObject");
    Record(t, "gameObject");
    ZenthoLua::PushEngineObject(L, this);
    lua_setfield(L, t, "lb");
    Record(t, "lb");
}

// Writes each reference into the table at t, which must be an absolute index. An item whose object
// is gone and which has no array writes nothing; when both are present the object wins.
void LuaBehaviour::BindItemsInto(int t, const std::vector<BindItem>& items) {
    lua_State* L = State()->L();
    for (const auto& item : items) {
        StackGuard g(L);
        if (Engine::Object* obj = item.obj.get()) {
            if (auto* sub = dynamic_cast<LuaSubItem*>(obj)) {
                // A sub-item gets no table of its own: its references land in the same table, and
                // the name of the item that led here isn't used.
                BindItemsInto(t, sub->items());
            } else if (auto* lb = dynamic_cast<LuaBehaviour*>(obj)) {
                // A table already under this name is kept and added to; otherwise a new one is
                // made and recorded here, by the parent.
                lua_getfield(L, t, item.name.c_str());
                if (!lua_istable(L, -1)) {
                    lua_pop(L, 1);
                    lua_newtable(L);
                    lua_pushvalue(L, -1);
                    lua_setfield(L, t, item.name.c_str());
                    Record(t, item.name);
                }
                // The nested component records the keys it writes in its own list, so its own
                // OnDestroy clears them.
                lb->bindAsSubItem(lua_gettop(L));
            } else {
                ZenthoLua::PushEngineObject(L, obj);
                lua_setfield(L, t, item.name.c_str());
                Record(t, item.name);
            }
        } else if (item.objArr) {
            lua_createtable(L, static_cast<int>(item.objArr->size()), 0);
            for (std::size_t i = 0; i < item.objArr->size(); ++i) {
                ZenthoLua::PushEngineObject(L, (*item.objArr)[i].get());
                // Lua arrays start at 1, so element 0 goes to index 1.
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            lua_setfield(L, t, item.name.c_str());
            Record(t, item.name);
        }
    }
}

// Calls the function at fnIdx, which must be an absolute index, and puts the stack back to its
// height on entry. A failed call gives nullopt, whereas a function that returns nothing gives an
// empty array. Callers must have checked the state and self_.
std::optional<ObjectArray> LuaBehaviour::Invoke(int fnIdx, const ObjectArray& args) {
    LuaState* s = State();
    lua_State* L = s->L();
    int base = lua_gettop(L);
    lua_pushvalue(L, fnIdx);
    int n = 0;
    // Methods of an instance take the table as their first argument, as with Lua's colon call;
    // functions of a singleton module get only the given arguments.
    if (!singleton) {
        self_.Push(L);
        ++n;
    }
    for (const auto& a : args) {
        ZenthoLua::PushAny(L, a);
        ++n;
    }
    if (!s->TryCall(n, LUA_MULTRET, "LuaBehaviour.CallMethod")) {
        lua_settop(L, base);
        return std::nullopt;
    }
    // The call has consumed the function and its arguments, so the results fill the slots from
    // base + 1 to the top.
    ObjectArray results = ZenthoLua::ToObjectArray(*s, base + 1, lua_gettop(L));
    lua_settop(L, base);
    return results;
}

std::optional<ObjectArray> LuaBehaviour::CallMethod(const std::string& name, const ObjectArray& args) {
    LuaState* s = State();
    if (!s || !self_) return std::nullopt;
    lua_State* L = s->L();
    StackGuard g(L);
    self_.Push(L);
    lua_getfield(L, -1, name.c_str());
    if (!lua_isfunction(L, -1)) return std::nullopt;
    return Invoke(lua_gettop(L), args);  // the function reference goes with the guard
}

std::optional<ObjectArray> LuaBehaviour::CacheCallMethod(const std::string& name, const ObjectArray& args) {
    LuaState* s = State();
    if (!s || !self_) return std::nullopt;
    lua_State* L = s->L();
    StackGuard g(L);
    auto it = funcCache_.find(name);
    if (it == funcCache_.end()) {
        self_.Push(L);
        lua_getfield(L, -1, name.c_str());
        // A missing function is stored as null. A function added to or replaced in the table
        // afterwards isn't noticed until OnDestroy empties the cache; CallMethod looks it up each
        // time.
        FunctionPtr fn = lua_isfunction(L, -1) ? std::make_shared<LuaFunctionRef>(*s, -1) : nullptr;
        it = funcCache_.emplace(name, std::move(fn)).first;
    }
    if (!it->second || !it->second->Push()) return std::nullopt;
    return Invoke(lua_gettop(L), args);
}

// Button listeners are added to those already there, while the relay has a single onClick, so
// wiring an object again that way replaces its former handler.
void LuaBehaviour::WireClick(Engine::SceneObject* obj, Engine::Callback<void(Engine::SceneObject*)> handler,
                             bool viaButton) {
    if (viaButton) {
        if (auto* button = obj->GetComponent<Engine::Button>()) {
            Engine::WeakRef<Engine::SceneObject> target(obj);
            button->AddListener(Engine::Callback<void()>([target, handler] {
                if (auto* o = target.get()) handler(o);
            }));
            return;
        }
    }
    obj->GetOrAddComponent<uiext::ClickListener>()->onClick = std::move(handler);
}

namespace {
// Click handlers are guarded: a Lua error is logged and the click ends.
void GuardedCall(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        LoggerHelper::Error(std::string("click handler error:") + e.what(), true);
    }
}
}  // namespace

// The first wiring of an object wins: a repeat from AddClick or AddSelfClick is ignored, by
// instance ID. AddClick2 neither checks nor sets that mark.
void LuaBehaviour::AddClick(Engine::SceneObject* obj, int fnIdx, int paramsIdx) {
    LuaState* s = State();
    if (!obj || !s || clickDict_.contains(obj->GetInstanceID())) return;
    clickDict_[obj->GetInstanceID()] = true;
    WireParamsClick(*s, obj, fnIdx, paramsIdx, true);
}

void LuaBehaviour::AddClick2(Engine::SceneObject* obj, int fnIdx, int paramsIdx) {
    LuaState* s = State();
    if (!obj || !s) return;
    WireParamsClick(*s, obj, fnIdx, paramsIdx, false);
}

void LuaBehaviour::WireParamsClick(LuaState& s, Engine::SceneObject* obj, int fnIdx, int paramsIdx,
                                   bool viaButton) {
    // The handler and buttons_ share this one reference, so ClearClick releases the function for
    // the handler as well.
    auto fn = std::make_shared<LuaFunctionRef>(s, fnIdx, "LuaBehaviour.click");
    LuaRef params(s, paramsIdx);
    // Decided once, at wiring time, and by array length: {7} has length 1 and is passed on, while
    // {id = 7} has length 0, so the clicked object is passed instead.
    bool hasParams = lua_istable(s.L(), paramsIdx) && lua_objlen(s.L(), paramsIdx) >= 1;
    WireClick(
        obj,
        Engine::Callback<void(Engine::SceneObject*)>([fn, params, hasParams](Engine::SceneObject* clicked) {
            GuardedCall([&] {
                if (hasParams)
                    fn->Call(std::any(params));
                else
                    fn->Call(std::any(clicked));
            });
        }),
        viaButton);
    buttons_.push_back(fn);
}

// Unlike the params variant, this handler passes the Lua table first and the clicked object
// second, and it announces the click on the bus before calling Lua.
void LuaBehaviour::AddSelfClick(Engine::SceneObject* obj, int fnIdx, int tableIdx) {
    LuaState* s = State();
    if (!obj || !s || clickDict_.contains(obj->GetInstanceID())) return;
    clickDict_[obj->GetInstanceID()] = true;
    auto fn = std::make_shared<LuaFunctionRef>(*s, fnIdx, "LuaBehaviour.click");
    LuaRef table(*s, tableIdx);
    Engine::WeakRef<LuaBehaviour> me(this);
    WireClick(obj,
              Engine::Callback<void(Engine::SceneObject*)>([fn, table, me](Engine::SceneObject* clicked) {
                  GuardedCall([&] {
                      CSEventTool::Send("CLICK_UGUI_JUST", ObjectArray{clicked});
                      std::string text;
                      // The text is sent only for the object last given to AddSpecialDesc; any
                      // other click sends an empty one.
                      if (LuaBehaviour* lb = me.get(); lb && lb->_btnGo.get() == clicked) text = lb->_btnDesc;
                      CSEventTool::Send("PLAY_BTN_CLICK_AUDIO", ObjectArray{text});
                      fn->Call(std::any(table), std::any(clicked));
                  });
              }),
              true);
    buttons_.push_back(fn);
}

void LuaBehaviour::AddSpecialDesc(Engine::SceneObject* obj, std::string text) {
    _btnGo = obj;
    _btnDesc = std::move(text);
}

// The slots stay in the list as null, so buttonCount doesn't drop.
void LuaBehaviour::ClearClick() {
    for (auto& fn : buttons_) {
        if (fn) fn->Release();
        fn = nullptr;
    }
}

void LuaBehaviour::SetCloseBt(Engine::Button& button) {
    Engine::WeakRef<LuaBehaviour> me(this);
    button.AddListener(Engine::Callback<void()>([me] {
        if (LuaBehaviour* lb = me.get()) lb->OnClose();
    }));
}

// Runs only the closeAct callback; the Lua "OnClose" is called from OnDestroy.
void LuaBehaviour::OnClose() {
    if (closeAct) closeAct();
}

void LuaBehaviour::OnInit(std::any bundleValue, std::string text) {
    bundle = std::move(bundleValue);
    data = std::move(text);
}

Engine::SceneObject* LuaBehaviour::GetGameObject(const std::string& name) {
    if (!bundle.has_value()) return nullptr;
    return ZenthoLua::LuaUtil::LoadAsset(bundle, name);
}

void LuaBehaviour::PushSelf(lua_State* L) const {
    self_.Push(L);
}

// The order matters: the Lua "OnClose" runs first, while the table, its references and the bundle
// are still in place. Then the bundle is unloaded, the click functions are released and the
// written keys are cleared, and self_ is let go last.
void LuaBehaviour::OnDestroy() {
    // A restart or quit tears everything down: no Lua is touched.
    int life = Zentho::Sys::LocalConfig::gameLife;
    if (life == 4 || life == 6) return;
    try {
        CallMethod("OnClose");
    } catch (const std::exception& e) {
        LoggerHelper::Warning("关闭UI的时候有异常：" + luaFile + ",msg:" + e.what(), true);
    }
    if (bundle.has_value() && ZenthoLua::LuaUtil::services().unloadBundle)
        ZenthoLua::LuaUtil::services().unloadBundle(bundle);
    bundle.reset();
    ClearClick();
    // With the Lua state closed there are no tables left to clean, and only the C++ side is
    // emptied.
    if (LuaState* s = State()) {
        lua_State* L = s->L();
        for (auto& [ref, keys] : bindedItems_) {
            if (!ref) continue;
            StackGuard g(L);
            ref.Push(L);
            for (const auto& key : keys) {
                lua_pushnil(L);
                // Lua code may hold on to the table after this object's end; setting the recorded
                // keys to nil stops it from keeping or reaching the bound objects through them.
                lua_setfield(L, -2, key.c_str());
            }
        }
        for (auto& item : bindObjs) {
            if (item.obj.get()) item = BindItem{};
        }
    }
    for (auto& [name, fn] : funcCache_)
        if (fn) fn->Release();
    // Cached functions and misses belong to the old table, so they must not survive into a later
    // binding.
    funcCache_.clear();
    bindObjs.clear();
    bindedItems_.clear();
    self_.Release();
    hasAwake = false;
}

// These names are the keys by which templates find the types, so changing one breaks the templates
// that use it.
void RegisterLuaComponentTypes() {
    Engine::ComponentRegistry::Register<LuaBehaviour>("ZenthoBind.LuaBehaviour");
    Engine::ComponentRegistry::Register<LuaSubItem>("LuaSubItem");
    Engine::ComponentRegistry::Register<LuaFileExtend>("LuaFileExtend");
    Engine::ComponentRegistry::Register<uiext::ClickListener>("uiext.ClickListener");
}

}  // namespace ZenthoBind
