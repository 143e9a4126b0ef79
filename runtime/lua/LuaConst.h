#pragma once
// The Lua host's paths and switches, set when the class is first used.

#include <string>

namespace ZenthoLua {

class LuaConst {
  public:
    static std::string luaDir();                // engine data path + "/lua" (editor time)
    static std::string LuaEditorRequirePath();  // engine data path + "/Editor/LuaEditorRequirePath"
    static inline bool openLuaSocket = false;
    static inline bool openZbsDebugger = true;
    static std::string zbsDir();  // data root + "/mobdebug/"
    static inline std::string osDir = "Android";
    static inline bool openLuaDebugger = false;
};

class LuaInstanceHelper {
  public:
    static LuaInstanceHelper& Instance() {
        static LuaInstanceHelper instance;
        return instance;
    }
};

}  // namespace ZenthoLua
