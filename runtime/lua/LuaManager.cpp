/*
 * Builds, serves and tears down the one Lua state of the client. Create wires the file reader, the
 * error sink and the diagnostic hooks first, then opens modules, registers bindings, starts the
 * state and attaches a looper when there is a scene object. The other methods check that the state
 * exists before they use it. Close undoes this in an order that keeps raw pointers valid.
 */
#include "runtime/lua/LuaManager.h"

#include "bind/SqlitePaths.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "foundation/Diagnostics.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"
#include "foundation/WordFilter.h"
#include "runtime/lua/LuaBehaviour.h"
#include "runtime/lua/LuaConst.h"
#include "runtime/lua/LuaUtil.h"

extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace ZenthoLua {

using Zentho::util::LoggerHelper;

std::string LuaConst::luaDir() {
    return Engine::Application::dataPath() + "/lua";
}
std::string LuaConst::LuaEditorRequirePath() {
    return Engine::Application::dataPath() + "/Editor/LuaEditorRequirePath";
}
std::string LuaConst::zbsDir() {
    return Zentho::util::FileUtilNew::GetPersisitPath() + "/mobdebug/";
}

LuaManager::LuaManager() = default;

LuaManager::~LuaManager() {
    // Clears the pointer only if it still names this host, so destroying an old host does not
    // unregister a newer one.
    if (instance_ == this) instance_ = nullptr;
}

void LuaManager::Awake() {
    // A repeated Awake keeps the running state instead of replacing it.
    if (!lua_) Create();
}

void LuaManager::Create() {
    instance_ = this;
    loader_ = std::make_unique<LuaLoader>();
    lua_ = std::make_unique<ZenthoBind::LuaState>();
    // The reader captures this raw pointer, so the loader has to stay alive for as long as the
    // state may load files.
    LuaLoader* loader = loader_.get();
    lua_->SetFileReader([loader](std::string_view name) -> std::optional<std::string> {
        int len = 0;
        auto bytes = loader->ReadFile(std::string(name), len);
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    });
    ZenthoBind::SetErrorSink(
        [](std::string_view message) { LoggerHelper::Error(std::string(message), true); });
    // Databases opened from Lua stay under the data root.
    ZenthoBind::SetSqlitePathResolver([](std::string_view name) -> std::optional<std::string> {
        return Zentho::util::FileUtilNew::GetPersisitPath() + "/" + std::string(name);
    });
    // The diagnostics read the host's memory and collect through these; no host, no "lua:" line.
    Zentho::util::ShowFPS::luaMemKb = []() -> std::optional<int> {
        // The host is looked up at call time and nothing is captured, so the hook stays valid
        // after this host is gone and follows whichever host comes next.
        LuaManager* host = LuaManager::Instance();
        if (!host || !host->lua()) return std::nullopt;
        return host->GetMem();
    };
    Zentho::util::MemoryUsageLogger::heapBytes = []() -> std::int64_t {
        LuaManager* host = LuaManager::Instance();
        // Widened to 64 bits before the multiplication: 2097152 KB times 1024 is 2147483648, one
        // more than a 32-bit int holds.
        return host && host->lua() ? static_cast<std::int64_t>(host->GetMem()) * 1024 : 0;
    };
    Zentho::util::CollectUtil::collector = [] {
        if (LuaManager* host = LuaManager::Instance()) host->LuaGC();
    };
    // The word filter reads its dictionary the way Lua files are addressed.
    Zentho::game::wordfilter::WordFilter::bytesLoader() = [](const std::string& path) {
        return LuaUtil::LoadLuaBytes(path);
    };
    ZenthoBind::RegisterLuaComponentTypes();
    openedModules_ = lua_->OpenModules();
    // Drops whatever opening the modules left on the stack, so the bindings start from an empty
    // one.
    lua_settop(lua_->L(), 0);
    RegisterBindings(*lua_);
    lua_->Start();
    if (Engine::SceneObject* obj = sceneObject()) {
        loop_ = obj->AddComponent<ZenthoBind::LuaLooper>();
        loop_->SetState(lua_.get());
    }
}

void LuaManager::DoFile(std::string_view name) {
    if (!lua_) throw ZenthoBind::LuaException("the Lua host is closed");
    lua_->DoFile(name);
}

void LuaManager::Require(std::string_view name) {
    if (!lua_) throw ZenthoBind::LuaException("the Lua host is closed");
    lua_->Require(name);
}

ZenthoBind::LuaFunctionRef LuaManager::GetFunction(std::string_view funcName) {
    if (!lua_ || lua_->closed() || !lua_->PushFunction(funcName)) return {};
    ZenthoBind::LuaFunctionRef ref(*lua_, -1, funcName);
    // The reference is made from the top of the stack, then the function is popped so that the
    // stack height is as before the call.
    lua_pop(lua_->L(), 1);
    return ref;
}

ZenthoBind::LuaRef LuaManager::GetObject(std::string_view name) {
    if (!lua_ || lua_->closed()) return {};
    ZenthoBind::PushPath(lua_->L(), name);
    ZenthoBind::LuaRef ref(*lua_, -1);
    // The pop is unconditional, so it counts on PushPath leaving exactly one value, nil included.
    lua_pop(lua_->L(), 1);
    return ref;
}

bool LuaManager::PrepareFile(const std::string& fileName) {
    if (requiredFiles_.contains(fileName)) return true;
    std::string module = fileName;
    auto dot = module.rfind('.');
    // Cuts at the last dot, so the name needs its extension: "ui.main.View" would shrink to
    // "ui.main". A dot at position 0 is left alone.
    if (dot != std::string::npos && dot > 0) module.resize(dot);
    for (char& c : module)
        if (c == '/') c = '.';
    Require(module);
    // Recorded only after Require returns, so a file whose load threw is tried again on the next
    // call.
    requiredFiles_[fileName] = true;
    return true;
}

int LuaManager::GetMem() {
    return lua_ && !lua_->closed() ? lua_->GetMemKb() : 0;
}

void LuaManager::LuaGC() {
    if (lua_ && !lua_->closed()) lua_->FullGC();
}

void LuaManager::Close() {
    // The looper holds a raw pointer to the state and is stopped first. The state goes before the
    // loader because its file reader points into the loader.
    if (loop_) loop_->Stop();
    if (lua_) lua_->Close();
    lua_.reset();
    loop_ = nullptr;
    loader_.reset();
}

void LuaManager::OpenLuaSocket() {
    if (!lua_ || lua_->closed()) return;
    LuaConst::openLuaSocket = true;
    lua_State* L = lua_->L();
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    static const luaL_Reg kSocketModules[] = {
        {"socket.core", luaopen_socket_core}, {"mime.core", luaopen_mime_core}, {nullptr, nullptr}};
    // With a null library name the openers go into the table on top of the stack, package.preload,
    // so require("socket.core") finds its opener without a file search.
    luaL_register(L, nullptr, kSocketModules);
    lua_pop(L, 2);
}

void LuaManager::OpenZbsDebugger(const std::string& address) {
#ifdef ZENTHO_DEV_OPTIONS
    if (!lua_ || lua_->closed()) return;
    if (!LuaConst::openLuaSocket) OpenLuaSocket();
    lua_State* L = lua_->L();
    std::string dir = LuaConst::zbsDir();
    if (!dir.empty()) {
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "path");
        std::string path = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        // The text was copied into a std::string first, since Lua's pointer is only guaranteed
        // while the value stays on the stack.
        lua_pop(L, 1);
        // Appended last, so existing patterns win. The folder already ends in '/', so "?.lua" can
        // follow directly.
        path += ";" + dir + "?.lua";
        lua_pushstring(L, path.c_str());
        lua_setfield(L, -2, "path");
        lua_pop(L, 1);
    }
    lua_pushstring(L, address.c_str());
    lua_setglobal(L, "DebugZbsServerIp");
#else
    (void)address;
    LoggerHelper::Warning("OpenZbsDebugger ignored: the remote Lua debugger is a developer-build switch",
                          false);
#endif
}

}  // namespace ZenthoLua
