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
            fn = std::move(binder);
            return;
        }
    ExtraBinders().emplace_back(std::move(id), std::move(binder));
}

void RegisterBindings(ZenthoBind::LuaState& state) {
    BindEngine(state);
    BindRuntime(state);
    BindLuaUtil(state);
    BindInt64AndByteBuffer(state);
    BindFoundation(state);
    BindLuaBehaviour(state);
    BindLocalConfig(state);
    BindBitStream(state);
    BindFoundationMore(state);
    BindCommonUtil(state);
    BindStringTools(state);
    BindFileManager(state);
    for (auto& [name, fn] : ExtraBinders()) fn(state);
}

}  // namespace ZenthoLua
