/*
 * Binds the C++ classes and toolboxes into a Lua state, the built-in groups first in a fixed order
 * and then the binders other layers added under an id. AddBindings just stores a binder, so it
 * must run before the RegisterBindings call that is to use it.
 */
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaManager.h"

namespace ZenthoLua {

namespace {
std::vector<std::pair<std::string, std::function<void(ZenthoBind::LuaState&)>>>& ExtraBinders() {
    static std::vector<std::pair<std::string, std::function<void(ZenthoBind::LuaState&)>>> binders;
    return binders;
}
}  // namespace

void AddBindings(std::string id, std::function<void(ZenthoBind::LuaState&)> binder) {
    for (auto& [name, fn] : ExtraBinders())
        if (name == id) {
            // Replacing in place keeps the binder's original position in the order.
            fn = std::move(binder);
            return;
        }
    ExtraBinders().emplace_back(std::move(id), std::move(binder));
}

void RegisterBindings(ZenthoBind::LuaState& state) {
    // Scripts may rely on this order.
    BindSceneObjects(state);
    BindEngineWidgets(state);
    BindTextures(state);
    BindEventBus(state);
    BindClockAndTimers(state);
    BindBaseClass(state);
    BindLuaUtil(state);
    BindInt64(state);
    BindByteBuffer(state);
    BindDeviceBridge(state);
    BindObjectUtils(state);
    BindMaths(state);
    BindLuaBehaviour(state);
    BindClickListener(state);
    BindLocalConfig(state);
    BindBitStream(state);
    BindWordFilter(state);
    BindZlib(state);
    BindSceneUtil(state);
    BindStringUtils(state);
    BindCommonUtil(state);
    BindStringTools(state);
    BindFileManager(state);
    // A binder must not add a new id from here, since growing the vector would invalidate this
    // loop.
    for (auto& [name, fn] : ExtraBinders()) fn(state);
}

}  // namespace ZenthoLua
