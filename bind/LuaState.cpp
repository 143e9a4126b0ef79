/*
 * Owns a Lua state from creation to close. The constructor limits module loading to the file
 * reader, OpenModules registers the native modules, and Start stores the function that
 * Looper::Beat calls each frame. Dotted names are resolved through two cache levels: recent slots
 * picked by the name's address, then a map by its text. Failed calls are either handed to the
 * caller as text or logged with a limit per source and frame. Close expires the token that outside
 * references watch before it frees the state.
 */
#include "bind/LuaState.h"

#include <cstdio>
#include <mutex>

#include "bind/ClassBinder.h"
#include "bind/Modules.h"
#include "engine/loop/Time.h"

namespace ZenthoBind {
namespace {

const char* const kOwnerKey = "zentho.owner";

// The lock and the sink are function statics, built at first use, so an error can be reported even
// during static initialisation elsewhere.
std::mutex& SinkLock() {
    static std::mutex m;
    return m;
}
ErrorSink& Sink() {
    static ErrorSink s;
    return s;
}

// The message handler: what it returns replaces the raised value. Strings and numbers are taken as
// they are, other values through __tostring, and failing that their type name stands in. If the
// debug table or its traceback is missing, the message goes back without a trace.
int Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) {
            msg = lua_tostring(L, -1);
        } else {
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
    }
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pushstring(L, msg);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pushstring(L, msg);
        return 1;
    }
    lua_pushstring(L, msg);
    // Level 1 would be this handler; level 2 starts the trace at the function below it, where the
    // error arose.
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

// package.loaders entry: every `require` of a Lua module goes through the host's file reader.
int ReaderLoader(lua_State* L) {
    // Follows the searcher protocol: a function means found, while a string says why not and is
    // added to the error text of require.
    std::size_t n = 0;
    const char* name = luaL_checklstring(L, 1, &n);
    LuaState* owner = LuaState::From(L);
    if (!owner || !owner->fileReader()) {
        lua_pushliteral(L, "\n\tno file reader");
        return 1;
    }
    std::optional<std::string> text;
    try {
        // A failing reader is reported as one more reason not found, so the exception ends here
        // instead of passing through the Lua frames.
        text = owner->fileReader()(std::string_view(name, n));
    } catch (const std::exception& e) {
        lua_pushfstring(L, "\n\tfile reader failed for '%s': %s", name, e.what());
        return 1;
    }
    if (!text) {
        lua_pushfstring(L, "\n\tno file '%s' through the file reader", name);
        return 1;
    }
    // The leading @ marks the chunk name as a file, so messages begin with the name and line
    // instead of quoting the source.
    std::string chunk = std::string("@") + name;
    if (luaL_loadbuffer(L, text->data(), text->size(), chunk.c_str()) != 0) {
        // A module that exists but does not compile raises at once; a returned string would make
        // it look missing.
        return lua_error(L);
    }
    return 1;
}

int LuaReportError(lua_State* L) {
    ReportError(luaL_optstring(L, 1, ""));
    return 0;
}

// The per-frame beats (UpdateBeat, LateUpdateBeat, FixedUpdateBeat) and routines spread over frames
// (coroutine.start/wait/step/stop), driven by the looper. Handler errors are reported and the pass goes on.
const char kStartChunk[] = R"LUA(
local report = ...
local function newBeat(name)
    local beat = { name = name, list = {} }
    function beat:Add(fn, obj)
        for _, h in ipairs(self.list) do
            if h.fn == fn and h.obj == obj and not h.removed then return end
        end
        self.list[#self.list + 1] = { fn = fn, obj = obj }
    end
    function beat:Remove(fn, obj)
        for _, h in ipairs(self.list) do
            if h.fn == fn and h.obj == obj then h.removed = true end
        end
    end
    function beat:Count()
        local n = 0
        for _, h in ipairs(self.list) do if not h.removed then n = n + 1 end end
        return n
    end
    function beat:Dispatch(...)
        local list, n = self.list, #self.list
        for i = 1, n do
            local h = list[i]
            if h and not h.removed then
                local ok, err
                if h.obj ~= nil then ok, err = pcall(h.fn, h.obj, ...) else ok, err = pcall(h.fn, ...) end
                if not ok then report(self.name .. " error:" .. tostring(err)) end
            end
        end
        local kept = {}
        for _, h in ipairs(list) do if not h.removed then kept[#kept + 1] = h end end
        self.list = kept
    end
    return beat
end
UpdateBeat = newBeat("UpdateBeat")
LateUpdateBeat = newBeat("LateUpdateBeat")
FixedUpdateBeat = newBeat("FixedUpdateBeat")

local waiting = {}
local create, resume, yield, running, status = coroutine.create, coroutine.resume, coroutine.yield,
    coroutine.running, coroutine.status
local function step(co, ...)
    local ok, err = resume(co, ...)
    if not ok then
        waiting[co] = nil
        report("coroutine error:" .. tostring(err))
    elseif status(co) == "dead" then
        waiting[co] = nil
    end
end
function coroutine.start(fn, ...)
    local co = create(fn)
    step(co, ...)
    return co
end
function coroutine.wait(seconds, co)
    co = co or running()
    waiting[co] = { seconds = seconds or 0 }
    return yield()
end
function coroutine.step(frames, co)
    co = co or running()
    waiting[co] = { frames = frames or 1 }
    return yield()
end
function coroutine.stop(co)
    waiting[co] = nil
end
local function tick(dt)
    local due = {}
    for co, w in pairs(waiting) do
        if w.frames then
            w.frames = w.frames - 1
            if w.frames <= 0 then due[#due + 1] = co end
        else
            w.seconds = w.seconds - dt
            if w.seconds <= 0 then due[#due + 1] = co end
        end
    end
    for _, co in ipairs(due) do
        if waiting[co] then
            waiting[co] = nil
            step(co)
        end
    end
end
return function(kind, dt, unscaled)
    if kind == 1 then
        UpdateBeat:Dispatch(dt, unscaled)
        tick(dt)
    elseif kind == 2 then
        LateUpdateBeat:Dispatch()
    else
        FixedUpdateBeat:Dispatch(dt)
    end
end
)LUA";

}  // namespace

void SetErrorSink(ErrorSink sink) {
    std::lock_guard lock(SinkLock());
    Sink() = std::move(sink);
}

void ReportError(std::string_view message) {
    ErrorSink s;
    {
        // The sink is copied under the lock and called outside it. The mutex is not recursive, so
        // a sink that itself reports an error or sets another sink would otherwise deadlock.
        std::lock_guard lock(SinkLock());
        s = Sink();
    }
    if (s) {
        s(message);
    } else {
        // A string_view need not end in a zero, so the length is passed explicitly.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    }
}

LuaState::LuaState() {
    L_ = luaL_newstate();
    if (!L_) throw LuaException("cannot create the Lua state");
    // Only the lifetime of this object matters, not its value: references keep a weak pointer to
    // it and turn invalid when Close resets it.
    alive_ = std::make_shared<int>(0);
    luaL_openlibs(L_);
    // Lets From get back from a bare lua_State to this object.
    lua_pushlightuserdata(L_, this);
    lua_setfield(L_, LUA_REGISTRYINDEX, kOwnerKey);
    lua_pushcfunction(L_, Traceback);
    traceback_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    // The base library's type(), kept before any script could replace the global.
    lua_getglobal(L_, "type");
    lua_setfield(L_, LUA_REGISTRYINDEX, "zentho.type");

    // Scripts load only through the file reader: keep the preload searcher, drop the path and C-library
    // searchers (the client never loads a library by name).
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "loaders");
    // The stack is now package, the old loaders and the preload searcher. The insert moves the new
    // table below the searcher, which becomes its entry 1; ReaderLoader becomes entry 2. The table
    // then replaces package.loaders at index -3, and the last pop removes the old loaders and
    // package.
    lua_rawgeti(L_, -1, 1);
    lua_newtable(L_);
    lua_insert(L_, -2);
    lua_rawseti(L_, -2, 1);
    lua_pushcfunction(L_, ReaderLoader);
    lua_rawseti(L_, -2, 2);
    lua_setfield(L_, -3, "loaders");
    lua_pop(L_, 2);
    lua_pushcfunction(L_, LuaReportError);
    lua_setglobal(L_, "ZenthoBind_ReportError");
}

LuaState::~LuaState() {
    Close();
}

namespace {
// The last state looked up: bindings ask for it on every call that pins its object.
thread_local lua_State* t_lastL = nullptr;
thread_local LuaState* t_lastState = nullptr;
}  // namespace

LuaState* LuaState::From(lua_State* L) {
    if (L == t_lastL && L) return t_lastState;
    lua_getfield(L, LUA_REGISTRYINDEX, kOwnerKey);
    auto* s = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // A coroutine has its own lua_State but shares the registry, so it finds the same owner. Only
    // the main state is remembered, because that is the one pointer Close clears; a remembered
    // coroutine could leave a stale entry behind.
    if (s && s->L_ == L) {
        t_lastL = L;
        t_lastState = s;
    }
    return s;
}

void LuaState::ThrowClosed() {
    throw LuaException("the Lua state is closed");
}

std::vector<std::string> LuaState::OpenModules() {
    RequireOpen();
    std::vector<std::string> opened;
    for (const auto& m : ModuleOpeners()) {
        // The height is noted so that the settop below drops the result, and the package tables
        // too when they were pushed.
        int top = lua_gettop(L_);
        lua_pushcfunction(L_, m.open);
        lua_pushlstring(L_, m.name.data(), m.name.size());
        Call(1, 1);
        // A module that answers nil is not entered in package.loaded; any other result is what a
        // later require returns without asking the loaders.
        if (!lua_isnil(L_, -1)) {
            lua_getglobal(L_, "package");
            lua_getfield(L_, -1, "loaded");
            lua_pushvalue(L_, -3);
            lua_setfield(L_, -2, m.name.c_str());
        }
        lua_settop(L_, top);
        opened.push_back(m.name);
    }
    return opened;
}

// Runs the start chunk with the error reporter as its argument and keeps the function it returns.
// That function takes the kind sent by Looper::Beat: for kind 1 the UpdateBeat handlers run first
// and then the routines whose wait is over. Handlers added during a pass first run in the next
// one.
void LuaState::Start() {
    RequireOpen();
    // The size leaves out the literal's closing zero, which is not part of the Lua text.
    if (luaL_loadbuffer(L_, kStartChunk, sizeof kStartChunk - 1, "=zentho.start") != 0) {
        std::string msg = lua_tostring(L_, -1);
        lua_pop(L_, 1);
        throw LuaException(msg);
    }
    lua_pushcfunction(L_, LuaReportError);
    Call(1, 1);
    lua_setfield(L_, LUA_REGISTRYINDEX, "zentho.looper");
}

void LuaState::DoFile(std::string_view name) {
    RequireOpen();
    std::optional<std::string> text;
    // With no reader set, text stays empty and the file counts as not found. Nothing is entered in
    // package.loaded, so calling DoFile again runs the file again.
    if (reader_) text = reader_(name);
    if (!text) throw LuaException("cannot open " + std::string(name) + ": not found by the file reader");
    std::string chunk(1, '@');
    chunk += name;
    if (luaL_loadbuffer(L_, text->data(), text->size(), chunk.c_str()) != 0) {
        std::string msg = lua_tostring(L_, -1);
        lua_pop(L_, 1);
        throw LuaException(msg);
    }
    Call(0, 0);
}

void LuaState::Require(std::string_view name) {
    RequireOpen();
    lua_getglobal(L_, "require");
    lua_pushlstring(L_, name.data(), name.size());
    Call(1, 0);
}

void LuaState::DoString(std::string_view code, std::string_view chunkName) {
    RequireOpen();
    std::string chunk(chunkName);
    if (luaL_loadbuffer(L_, code.data(), code.size(), chunk.c_str()) != 0) {
        std::string msg = lua_tostring(L_, -1);
        lua_pop(L_, 1);
        throw LuaException(msg);
    }
    Call(0, 0);
}

// Pushes the function a dotted name leads to, or pushes nothing and answers false. The walk keeps
// one value on the stack: for a.b.c it holds a, then b in its place, then c.
bool LuaState::PushFunction(std::string_view dottedName) {
    RequireOpen();
    Recent& slot = recent_[(reinterpret_cast<std::uintptr_t>(dottedName.data()) >> 3) % recent_.size()];
    const std::vector<int>* found = nullptr;
    // The address is only a quick hint, as the same memory may later hold another name. Comparing
    // the text as well keeps a reused buffer from getting the wrong keys.
    if (slot.data == dottedName.data() && slot.entry && slot.entry->first == dottedName)
        found = &slot.entry->second;
    if (!found) found = &LookupKeys(dottedName, slot);
    const std::vector<int>& keys = *found;
    // The first level reads the globals in place; each further level needs a table below it.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // With the key on top, the table being searched is at -2; on the first level there is no
        // such table, so the globals pseudo-index is used.
        int holder = i == 0 ? LUA_GLOBALSINDEX : -2;
        if (i > 0 && !lua_istable(L_, -1)) {
            lua_pop(L_, 1);
            return false;
        }
        lua_rawgeti(L_, LUA_REGISTRYINDEX, keys[i]);
        lua_rawget(L_, holder);
        if (lua_isnil(L_, -1)) {
            // Not a plain field: look again through the holder's metatable.
            lua_pop(L_, 1);
            lua_rawgeti(L_, LUA_REGISTRYINDEX, keys[i]);
            lua_gettable(L_, holder);
        }
        // Puts the new value in its holder's place, so the stack does not grow with the depth of
        // the name.
        if (i > 0) lua_replace(L_, -2);
    }
    if (lua_isfunction(L_, -1)) return true;
    lua_pop(L_, 1);
    return false;
}

// Pushes a closure that resolves the name each time it is called and passes its arguments on. A
// name that leads to no function makes the call return nothing, without an error. The closure is
// built once per name and arity, then found through the map and the recent slot.
void LuaState::PushCallerSlow(std::string_view dottedName, int nargs) {
    RequireOpen();
    // Here -1 means any number of arguments, and counts out of range fall back to it. Adding one
    // makes the array index: 0 for the variadic form, 3 for two arguments.
    if (nargs < -1 || nargs > kMaxFixedArgs) nargs = -1;
    const auto arity = static_cast<std::size_t>(nargs + 1);
    auto& recent = recentCallers_[arity];
    RecentCaller& slot = recent[RecentIndex(dottedName)];
    CallerMap& callers = callers_[arity];
    auto it = callers.find(dottedName);
    if (it == callers.end()) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        // A name without a dot gives one part, and a..b gives a, an empty key and b.
        while (true) {
            std::size_t dot = dottedName.find('.', start);
            parts.push_back(dottedName.substr(
                start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
        const std::size_t n = parts.size();
        // Names deeper than this are walked by a loop over a key table: code with a local per level would
        // pass the compiler's limit of 200 locals, and one argument per level the C stack.
        constexpr std::size_t kUnrolledDepth = 16;
        const bool deep = n > kUnrolledDepth;
        // One factory chunk per arity and depth, kept in the registry: every caller of that shape is a
        // closure of the same function, so the VM (and its compiler) sees one caller, not one per name.
        const std::string factoryKey =
            "zentho.caller." + std::to_string(nargs) + "." + (deep ? std::string("deep") : std::to_string(n));
        // With two arguments, the name ui.open uses the key zentho.caller.2.2. Deep names share
        // one factory per arity whatever their length, as their keys come in a table with a count.
        lua_getfield(L_, LUA_REGISTRYINDEX, factoryKey.c_str());
        if (lua_isnil(L_, -1)) {
            lua_pop(L_, 1);
            std::string params = "...";
            if (nargs >= 0) {
                params.clear();
                for (int i = 1; i <= nargs; ++i) {
                    if (i > 1) params += ", ";
                    params += 'a';
                    params += std::to_string(i);
                }
            }
            std::string code;
            if (deep) {
                code = "local G, type, keys, n = ...\nreturn function(" + params +
                       ")\n local v = G[keys[1]]\n for i = 2, n do\n  if type(v) ~= 'table' then return end\n"
                       "  v = v[keys[i]]\n end\n if type(v) ~= 'function' then return end\n return v(" +
                       params + ")\nend\n";
            } else {
                // Keys arrive as arguments, never spliced into the code, so any name is safe. Each level is
                // read afresh at every call; only the type test is skipped while a level holds the very value
                // that passed it last time (== on a table or a function is identity; __eq runs only between
                // two tables, and then the value is a table anyway). Until a level has passed, its memo is a
                // private table no lookup can yield.
                code = "local G, type";
                // For one argument and two levels the text comes to: local G, type, k1, k2 = ...,
                // then local none = {}, then local s1, s2 = none, none, and a returned
                // function(a1) that reads G[k1], tests it for a table, reads k2 from it, tests
                // that for a function and returns v(a1).
                for (std::size_t i = 0; i < n; ++i) code += ", k" + std::to_string(i + 1);
                code += " = ...\nlocal none = {}\nlocal";
                for (std::size_t i = 0; i < n; ++i) code += (i ? ", s" : " s") + std::to_string(i + 1);
                code += " =";
                for (std::size_t i = 0; i < n; ++i) code += i ? ", none" : " none";
                code += "\nreturn function(" + params + ")\n local v = G[k1]\n";
                for (std::size_t i = 1; i <= n; ++i) {
                    const std::string si = "s" + std::to_string(i);
                    code += " if v ~= " + si + " then if type(v) ~= '" + (i < n ? "table" : "function") +
                            "' then return end " + si + " = v end\n";
                    if (i < n) code += " v = v[k" + std::to_string(i + 1) + "]\n";
                }
                code += " return v(" + params + ")\nend\n";
            }
            if (luaL_loadbuffer(L_, code.data(), code.size(), "=zentho.caller") != 0) {
                std::string msg = lua_tostring(L_, -1);
                lua_pop(L_, 1);
                throw LuaException(msg);
            }
            // One copy goes into the registry for later names; the other is called below to make
            // the closure for this one.
            lua_pushvalue(L_, -1);
            lua_setfield(L_, LUA_REGISTRYINDEX, factoryKey.c_str());
        }
        // The arguments must follow the order of the factory's first line: globals, type, then the
        // keys. The type function is the one saved by the constructor, so a script that replaces
        // the global does not affect the test.
        lua_pushvalue(L_, LUA_GLOBALSINDEX);
        lua_getfield(L_, LUA_REGISTRYINDEX, "zentho.type");
        if (deep) {
            lua_createtable(L_, static_cast<int>(n), 0);
            for (std::size_t i = 0; i < n; ++i) {
                lua_pushlstring(L_, parts[i].data(), parts[i].size());
                lua_rawseti(L_, -2, static_cast<int>(i + 1));
            }
            lua_pushinteger(L_, static_cast<lua_Integer>(n));
            Call(4, 1);
        } else {
            for (auto part : parts) lua_pushlstring(L_, part.data(), part.size());
            // The two extra arguments are the globals table and the type function.
            Call(static_cast<int>(n) + 2, 1);
        }
        // A full map is emptied as a whole, for this arity only. Its recent slots must go too,
        // since they point at entries of the map. The new closure is still on the stack and not
        // yet in the map, so it is kept.
        if (callers.size() >= 4096) {
            for (auto& [name, ref] : callers) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
            callers.clear();
            recent.fill({});
        }
        it = callers.emplace(std::string(dottedName), luaL_ref(L_, LUA_REGISTRYINDEX)).first;
    }
    slot.data = dottedName.data();
    slot.entry = &*it;
    // luaL_ref took a new closure off the stack, so found and newly built ones alike are pushed
    // from the registry here.
    lua_rawgeti(L_, LUA_REGISTRYINDEX, it->second);
}

// Turns each part of the name into a Lua string held in the registry, so PushFunction can push
// keys by number: a.b.c gives three references. The answer lives inside the cache and lasts until
// the cache is next cleared.
const std::vector<int>& LuaState::LookupKeys(std::string_view dottedName, Recent& slot) {
    auto it = keyCache_.find(dottedName);
    if (it == keyCache_.end()) {
        std::vector<int> keys;
        std::size_t start = 0;
        while (true) {
            std::size_t dot = dottedName.find('.', start);
            std::string_view part = dottedName.substr(
                start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
            lua_pushlstring(L_, part.data(), part.size());
            keys.push_back(luaL_ref(L_, LUA_REGISTRYINDEX));
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
        // A bounded cache: names come from code, but a runaway caller must not grow it without end.
        if (keyCache_.size() >= 4096) {
            // The keys just made are not in the map yet, so their references survive this. The
            // recent slots are cleared with the map because they point into it.
            for (auto& [name, refs] : keyCache_)
                for (int r : refs) luaL_unref(L_, LUA_REGISTRYINDEX, r);
            keyCache_.clear();
            recent_.fill({});
        }
        it = keyCache_.emplace(std::string(dottedName), std::move(keys)).first;
    }
    slot.data = dottedName.data();
    slot.entry = &*it;
    return it->second;
}

bool LuaState::Failed(int base, std::string_view member, std::string* error) {
    // The message is copied before the stack is cut back to below base, as that drops the Lua
    // string.
    std::string msg = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "(non-string Lua error)";
    lua_settop(L_, base - 1);
    // A caller that passes error gets the text and nothing is logged; otherwise it goes through
    // the limited log.
    if (error)
        *error = std::move(msg);
    else
        Report(member, msg);
    Engine::ScriptCalls::NoteFailure();
    // Pins are dropped only when no script call is left running, as an outer call may still be
    // using the objects.
    if (Engine::ScriptCalls::depth == 0 && !pins_.empty()) ReleasePins();
    return false;
}

bool LuaState::RefuseTooDeep(int base, std::string_view member, std::string* error) {
    lua_settop(L_, base - 1);
    std::string msg = "callbacks nested too deep: " + std::string(member.empty() ? "(Lua function)" : member);
    // No Lua error was raised, so the message handler has not run and the trace is made here,
    // after the function and its arguments have been dropped.
    luaL_traceback(L_, L_, msg.c_str(), 1);
    msg = lua_tostring(L_, -1);
    lua_pop(L_, 1);
    if (error)
        *error = std::move(msg);
    else
        Report(member, msg);
    Engine::ScriptCalls::NoteFailure();
    return false;
}

namespace {
// Log lines allowed per source in one frame; with five errors from one source, three are logged
// and the summary says 2 more.
constexpr int kLinesPerPass = 3;

// A member's name, or else where the error was raised ("@ui/Main.lua:12"), names the source of a line.
std::string ErrorSource(std::string_view member, const std::string& message) {
    if (!member.empty()) return std::string(member);
    // For ui/Main.lua:12: oops the text before the second colon, ui/Main.lua:12, is the source.
    // Both colons must be on the first line, since the traceback below it has colons of its own;
    // without them the source is just Lua.
    const std::size_t eol = message.find('\n');
    const std::size_t colon = message.find(':');
    if (colon != std::string::npos && colon < eol) {
        const std::size_t second = message.find(':', colon + 1);
        if (second != std::string::npos && second < eol) return message.substr(0, second);
    }
    return "Lua";
}
}  // namespace

void LuaState::Report(std::string_view member, const std::string& message) {
    const std::int64_t frame = Engine::Time::frameCount();
    // The counts of a frame are written when the first error of another frame arrives, or at
    // Close. The flush comes before errorFrame_ changes, because the summary names the old frame.
    if (frame != errorFrame_) {
        FlushErrorCounts();
        errorFrame_ = frame;
    }
    std::string source = ErrorSource(member, message);
    ErrorCount& c = errorCounts_[source];
    if (c.logged >= kLinesPerPass) {
        ++c.dropped;
        return;
    }
    ++c.logged;
    ReportError("Lua error in " + source + ": " + message);
}

void LuaState::FlushErrorCounts() {
    for (const auto& [source, c] : errorCounts_)
        if (c.dropped > 0)
            ReportError("Lua error in " + source + ": " + std::to_string(c.dropped) + " more in frame " +
                        std::to_string(errorFrame_) + ", not logged");
    errorCounts_.clear();
}

// Keeps an object alive while script calls are running. Outside any call there is no end of a call
// to release it, so nothing is kept; an object already pinned is not added twice.
void LuaState::Pin(std::shared_ptr<void> p) {
    if (!p || Engine::ScriptCalls::depth == 0) return;
    for (const auto& q : pins_)
        if (q == p) return;
    pins_.push_back(std::move(p));
}

void LuaState::ReleasePins() {
    // A pinned object's destructor may call into Lua again: release from a list no longer ours.
    std::vector<std::shared_ptr<void>> pins;
    pins.swap(pins_);
    pins.clear();
}

int LuaState::GetMemKb() const {
    RequireOpen();
    return lua_gc(L_, LUA_GCCOUNT, 0);
}

void LuaState::FullGC() {
    RequireOpen();
    // Finalisers run Lua code: the collection goes through the gate like any other call.
    lua_pushcfunction(L_, [](lua_State* S) {
        lua_gc(S, LUA_GCCOLLECT, 0);
        return 0;
    });
    TryCall(0, 0, "collectgarbage");
}

void LuaState::GcStep(int kb) {
    RequireOpen();
    // The size travels as a Lua argument, since a lambda used as a plain C function cannot capture
    // it.
    lua_pushcfunction(L_, [](lua_State* S) {
        lua_gc(S, LUA_GCSTEP, static_cast<int>(lua_tointeger(S, 1)));
        return 0;
    });
    lua_pushinteger(L_, kb);
    TryCall(1, 0, "collectgarbage");
}

void LuaState::Close() {
    // A second call, such as the destructor's after an explicit Close, ends here.
    if (!L_) return;
    FlushErrorCounts();
    // Pinned objects go while the state still works, since their destructors may call into Lua.
    ReleasePins();
    // A later state may be given the same address, and a stale entry would then answer with this
    // closed owner.
    if (t_lastL == L_) t_lastL = nullptr, t_lastState = nullptr;
    // Must come before lua_close: finalisers may destroy C++ objects that hold Lua references, and
    // with the token expired those no longer touch the registry.
    alive_.reset();
    // The registry references in these caches are not freed one by one, as lua_close frees the
    // whole registry.
    keyCache_.clear();
    recent_.fill({});
    for (auto& callers : callers_) callers.clear();
    for (auto& recent : recentCallers_) recent.fill({});
    lua_close(L_);
    L_ = nullptr;
    traceback_ = LUA_NOREF;
}

}  // namespace ZenthoBind
