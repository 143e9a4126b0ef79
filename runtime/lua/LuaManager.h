#pragma once
// Host of the client's single Lua state. The boot sequence adds it to its persistent object when no host
// exists, runs "LuaGameStart" and calls "LuaGameStart.InitLua"; at a restart it calls
// "LuaGameStart.DisposeLua", then Close, destroys the component and forgets the instance.
// Functions are called by dotted name; a missing function is not called and is not an error. Calls go
// through the state's gate: a Lua error is logged and the call answers as failed. Loading a file (DoFile,
// Require) raises ZenthoBind::LuaException for its caller. Main thread only; not visible to Lua.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bind/LuaFunction.h"
#include "bind/LuaLooper.h"
#include "bind/LuaRef.h"
#include "bind/LuaState.h"
#include "engine/core/Component.h"
#include "runtime/lua/LuaLoader.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

class LuaManager : public Engine::Component {
  public:
    LuaManager();
    ~LuaManager() override;

    static LuaManager* Instance() { return instance_; }
    // Used by the boot sequence after Close.
    static void ClearInstance() { instance_ = nullptr; }

    void Awake() override;

    void DoFile(std::string_view name);
    void Require(std::string_view name);
    // The function at a dotted name ("CmdHandler.OnRecvCmd"); an empty reference when missing.
    ZenthoBind::LuaFunctionRef GetFunction(std::string_view funcName);

    // Calls through the gate: false when the call failed (the gate logged it under the function's name).
    template <class... A>
    bool CallFunction(std::string_view funcName, const A&... args) {
        static_assert(sizeof...(A) <= 3, "CallFunction takes at most three arguments");
        if (!lua_ || lua_->closed()) return false;
        [[maybe_unused]] lua_State* L = lua_->L();
        // The caller finds the function in the VM, and calls it only when it exists.
        lua_->PushCaller(funcName, static_cast<int>(sizeof...(A)));
        (ZenthoBind::PushValue(L, args), ...);
        return lua_->TryCall(static_cast<int>(sizeof...(A)), 0, funcName);
    }
    // The first result converted to R; R's default when the function does not exist or the call failed.
    template <class R, class... A>
    R InvokeFunction(std::string_view funcName, const A&... args) {
        static_assert(sizeof...(A) <= 2, "InvokeFunction takes at most two arguments");
        if (!lua_ || lua_->closed() || !lua_->PushFunction(funcName)) return R{};
        (ZenthoBind::PushValue(lua_->L(), args), ...);
        if (!lua_->TryCall(static_cast<int>(sizeof...(A)), 1, funcName)) return R{};
        R r = ZenthoBind::Reader<R>::Read(lua_->L(), -1);
        lua_pop(lua_->L(), 1);
        return r;
    }
    // The value under a dotted global name, referenced (empty when nil or missing).
    ZenthoBind::LuaRef GetObject(std::string_view name);

    // Loads a Lua file once by its path ("ui/main/MainView.lua" requires "ui.main.MainView"); always true.
    bool PrepareFile(const std::string& fileName);
    int GetMem();
    void LuaGC();
    // Stops the looper and disposes the state; neither clears Instance nor destroys the component.
    void Close();
    // Developer builds only: a release build logs that the request was ignored.
    void OpenZbsDebugger(const std::string& address);
    void OpenLuaSocket();

    ZenthoBind::LuaState* lua() const { return lua_.get(); }
    LuaLoader* loader() const { return loader_.get(); }
    ZenthoBind::LuaLooper* loop() const { return loop_; }
    const std::map<std::string, bool>& requiredFiles() const { return requiredFiles_; }
    // The C modules in the order they were opened.
    const std::vector<std::string>& openedModules() const { return openedModules_; }

  private:
    void Create();
    static inline LuaManager* instance_ = nullptr;
    std::unique_ptr<ZenthoBind::LuaState> lua_;
    std::unique_ptr<LuaLoader> loader_;
    ZenthoBind::LuaLooper* loop_ = nullptr;
    std::map<std::string, bool> requiredFiles_;
    std::vector<std::string> openedModules_;
};

// Registers every Lua-visible class of the client in the state (the host's creation step 6).
void RegisterBindings(ZenthoBind::LuaState& state);
// Layers above the runtime add their classes through this; each binder runs once per new Lua state,
// after the runtime's own classes, in the order added. Adding the same binder id again replaces it.
void AddBindings(std::string id, std::function<void(ZenthoBind::LuaState&)> binder);

}  // namespace ZenthoLua
