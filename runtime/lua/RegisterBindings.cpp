#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaManager.h"

namespace ZenthoLua {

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
}

}  // namespace ZenthoLua
