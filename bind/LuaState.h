#pragma once
// The client's single Lua state (LuaJIT): base libraries, the C modules in their fixed order, the file
// reader hook through which every script is loaded (DoFile and require), dotted-name lookups and the gate
// (TryCall) through which every call from C++ into Lua passes: errors are caught and logged with their
// traceback, nesting is bounded, objects used by the calls under way are pinned.
// Main thread only; worker threads reach Lua through the event bus.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bind/Lua.h"
#include "bind/LuaException.h"
#include "engine/core/ScriptCalls.h"

namespace ZenthoBind {

// Reads a script by module name ("LuaGameStart", "ui.main.MainView"); none when it cannot be found.
using FileReader = std::function<std::optional<std::string>(std::string_view name)>;
// Where the binding layer reports Lua errors it swallows (looper handlers); the runtime routes it to the
// logger.
using ErrorSink = std::function<void(std::string_view message)>;

void SetErrorSink(ErrorSink sink);
void ReportError(std::string_view message);

class LuaState {
  public:
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // The LuaState that owns a raw state (null for foreign states).
    static LuaState* From(lua_State* L);

    lua_State* L() const { return L_; }
    bool closed() const { return L_ == nullptr; }

    // Opens the C modules of the module registry (Modules.h) once each, in their order; returns the names
    // in the order they were opened.
    std::vector<std::string> OpenModules();
    // Runs the binding layer's start-up chunk: the per-frame beat events and Lua routines.
    void Start();

    void SetFileReader(FileReader reader) { reader_ = std::move(reader); }
    const FileReader& fileReader() const { return reader_; }

    // Runs the file of that module name through the file reader; a missing file or a Lua error throws.
    void DoFile(std::string_view name);
    // Lua `require` of the module.
    void Require(std::string_view name);
    void DoString(std::string_view code, std::string_view chunkName = "=chunk");

    // Pushes the function at a dotted global name and returns true; pushes nothing and returns false when
    // any level is missing or the value is not a function.
    bool PushFunction(std::string_view dottedName);
    // Pushes a caller for the dotted name: a small Lua function that looks the name up each time it runs
    // and calls the function found with its own arguments, or returns nothing when there is none. The
    // lookup then runs inside the Lua VM, which is the hot road of the host's CallFunction.
    void PushCaller(std::string_view dottedName) { PushCaller(dottedName, -1); }
    // The same for callers that always pass nargs arguments (0 to 3): a caller of fixed arity skips the
    // vararg frame, which costs more than the lookup itself. nargs -1 is the vararg caller.
    void PushCaller(std::string_view dottedName, int nargs) {
        if (L_ && nargs >= -1 && nargs <= kMaxFixedArgs) {
            const RecentCaller& slot =
                recentCallers_[static_cast<std::size_t>(nargs + 1)][RecentIndex(dottedName)];
            if (slot.data == dottedName.data() && slot.entry && slot.entry->first == dottedName) {
                lua_rawgeti(L_, LUA_REGISTRYINDEX, slot.entry->second);
                return;
            }
        }
        PushCallerSlow(dottedName, nargs);
    }
    // The gate: every call from C++ into Lua passes here. Calls the function below its nargs arguments in
    // protected mode. On success leaves nresults results and returns true. On a Lua error, or when calls
    // into Lua are already nested kMaxCallDepth deep, cuts the stack back below the function and returns
    // false; the error with its traceback goes to *error, or, with no error slot, is logged under
    // `member` (a few lines per member per frame, then a count). No exception leaves it.
    bool TryCall(int nargs, int nresults, std::string_view member, std::string* error = nullptr) {
        if (!L_) {
            if (error) *error = "the Lua state is closed";
            return false;
        }
        const int base = lua_gettop(L_) - nargs;
        int& depth = Engine::ScriptCalls::depth;
        if (depth >= kMaxCallDepth) return RefuseTooDeep(base, member, error);
        lua_rawgeti(L_, LUA_REGISTRYINDEX, traceback_);
        lua_insert(L_, base);
        ++depth;
        const int rc = lua_pcall(L_, nargs, nresults, base);
        --depth;
        if (rc != 0) return Failed(base, member, error);
        // With no results the handler is the top slot: dropping it needs no shift.
        if (nresults == 0)
            lua_settop(L_, base - 1);
        else
            lua_remove(L_, base);
        if (depth == 0 && !pins_.empty()) ReleasePins();
        return true;
    }
    // Through the gate, for the callers that want the error itself (loading scripts, tests): a Lua error
    // throws LuaException carrying the message and traceback.
    void Call(int nargs, int nresults) {
        RequireOpen();
        std::string error;
        if (!TryCall(nargs, nresults, {}, &error)) throw LuaException(error);
    }
    // Past this many calls into Lua nested inside each other, the next one fails naming its member.
    static constexpr int kMaxCallDepth = 200;
    static int callDepth() { return Engine::ScriptCalls::depth; }
    // Keeps a disposable object alive until the outermost call into Lua under way returns, so a binding
    // whose object a finaliser or callback disposes mid-call never runs on freed memory.
    void Pin(std::shared_ptr<void> p);

    int GetMemKb() const;
    // Collections run finalisers, which are Lua code: both go through the gate.
    void FullGC();
    // One incremental step of about `kb` KiB of work.
    void GcStep(int kb);
    // Disposes the state; later calls throw.
    void Close();
    // Expires when the state closes; held weakly by Lua references that may outlive it.
    std::weak_ptr<void> aliveToken() const { return alive_; }

  private:
    void RequireOpen() const {
        if (!L_) ThrowClosed();
    }
    [[noreturn]] static void ThrowClosed();
    void PushCallerSlow(std::string_view dottedName, int nargs);
    bool Failed(int base, std::string_view member, std::string* error);
    bool RefuseTooDeep(int base, std::string_view member, std::string* error);
    void Report(std::string_view member, const std::string& message);
    void FlushErrorCounts();
    void ReleasePins();
    static constexpr std::size_t kRecentSlots = 64;
    // Callers mostly pass the same literal: memo slots are chosen by the text's address.
    static std::size_t RecentIndex(std::string_view name) {
        return (reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % kRecentSlots;
    }
    struct Recent;
    const std::vector<int>& LookupKeys(std::string_view dottedName, Recent& slot);
    lua_State* L_ = nullptr;
    int traceback_ = LUA_NOREF;
    std::vector<std::shared_ptr<void>> pins_;
    // Errors logged per member in the current frame; past kLinesPerPass only counted.
    struct ErrorCount {
        int logged = 0;
        int dropped = 0;
    };
    std::int64_t errorFrame_ = -1;
    std::unordered_map<std::string, ErrorCount> errorCounts_;
    FileReader reader_;
    std::shared_ptr<void> alive_;
    // Dotted names already looked up, split into registry references to their interned key strings, so a
    // repeated lookup neither splits nor hashes the name again in Lua.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<int>, NameHash, std::equal_to<>> keyCache_;
    // Callers mostly pass the same literal: a direct-mapped memo by text address, confirmed by content.
    struct Recent {
        const char* data = nullptr;
        const std::pair<const std::string, std::vector<int>>* entry = nullptr;
    };
    std::array<Recent, kRecentSlots> recent_{};
    // Callers by arity: slot 0 is the vararg caller, slot n + 1 the caller of n arguments.
    static constexpr int kMaxFixedArgs = 3;
    using CallerMap = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;
    std::array<CallerMap, kMaxFixedArgs + 2> callers_;
    struct RecentCaller {
        const char* data = nullptr;
        const std::pair<const std::string, int>* entry = nullptr;
    };
    std::array<std::array<RecentCaller, kRecentSlots>, kMaxFixedArgs + 2> recentCallers_{};
};

}  // namespace ZenthoBind
