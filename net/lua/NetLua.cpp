/*
 * Connects the network layer to Lua in both directions. Towards C++, the bindings check script
 * arguments and forward them to the command, session and web request classes. Towards Lua, a
 * resolver hands the session handler a wrapper around the script's receive function, and each
 * delivered command goes through a custom push that also paces the garbage collector. Registration
 * works on one Lua state, while the resolver asks for the current host at each lookup and so can
 * follow a replaced state.
 */
#include "net/lua/NetLua.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bind/LuaFunction.h"
#include "bind/LuaState.h"
#include "net/CSWWWMgr.h"
#include "net/ServerHandler.h"
#include "proto/core/ByteCmd.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaManager.h"
#include "runtime/lua/LuaValues.h"

namespace Zentho::net {
namespace {
// A command reaches Lua as a small userdata that keeps its body alive until the collector frees it, and the
// collector paces itself by what it sees. So each push tells it about the body too: one step per KiB of body
// room, as if Lua had allocated that much, keeps what dropped commands hold near the bodies of a few steps.
void PushCmd(lua_State* L, const std::shared_ptr<Cmd::ByteCmd>& cmd) {
    // Pushed before any collector step, so the command is already reachable from the stack when
    // the collector runs.
    ZenthoBind::PushShared(L, cmd);
    // Capacity is used instead of size because it is the memory really held. Bodies below 1024
    // bytes cause no step, 65536 bytes ask for 64, and the cap keeps the value well within an int.
    const std::size_t room = cmd && cmd->data ? cmd->data->capacity() : 0;
    if (room >= 1024)
        if (auto* state = ZenthoBind::LuaState::From(L))
            state->GcStep(static_cast<int>(std::min<std::size_t>(room >> 10, 1 << 20)));
}
}  // namespace
}  // namespace Zentho::net

namespace ZenthoBind {
// The specialisation has to stand before LuaRecvFunc::Call, the first use that would otherwise
// instantiate the general template. It must also live in the template's own namespace, hence the
// closing and reopening around it.
template <>
struct Pusher<std::shared_ptr<Cmd::ByteCmd>> {
    static void Push(lua_State* L, const std::shared_ptr<Cmd::ByteCmd>& cmd) { Zentho::net::PushCmd(L, cmd); }
};
}  // namespace ZenthoBind

namespace Zentho::net {

namespace {

using ZenthoBind::Check;
using ZenthoBind::CheckUInt32;
using ZenthoBind::ClassBuilder;
using ZenthoBind::Tag;

// Copies by length, so zero bytes inside the string survive. Numbers are accepted as well, since
// luaL_checklstring converts them.
std::string CheckText(lua_State* L, int idx) {
    size_t n = 0;
    const char* s = luaL_checklstring(L, idx, &n);
    return std::string(s, n);
}

// An array table of alternating keys and values, as the request builders take it.
ObjectArray ArgsOf(lua_State* L, int idx) {
    ObjectArray out;
    // A missing or nil argument means no arguments; any other non-table raises a Lua error.
    if (lua_isnoneornil(L, idx)) return out;
    luaL_checktype(L, idx, LUA_TTABLE);
    auto& state = *ZenthoBind::LuaState::From(L);
    const int n = static_cast<int>(lua_objlen(L, idx));
    for (int i = 1; i <= n; ++i) {
        // Each value is pushed, converted and popped, which keeps the stack level however long the
        // table is. The push is also why idx must be a positive index: a negative one would point
        // elsewhere afterwards.
        lua_rawgeti(L, idx, i);
        out.push_back(ZenthoLua::ToAny(state, lua_gettop(L)));
        lua_pop(L, 1);
    }
    return out;
}

// Payloads cross as Lua strings, copied each way. The data property tells absence from emptiness:
// nil clears the payload, while an empty string stores one of zero length. Instance setters read
// their value at index 2, after the object; the static ByteCmdTimestamp setter has no object and
// reads index 1.
void BindByteCmd(lua_State* L) {
    ClassBuilder(L, Tag<Cmd::ByteCmd>(), "Cmd.ByteCmd")
        .Static("New", ZFN(ZenthoBind::PushShared(L, std::make_shared<Cmd::ByteCmd>()); return 1;))
        .Property("cmdVal", ZFN(lua_pushnumber(L, Check<Cmd::ByteCmd>(L, 1)->cmdVal); return 1;),
                  ZFN(Check<Cmd::ByteCmd>(L, 1)->cmdVal = CheckUInt32(L, 2, "cmdVal"); return 0;))
        .Property("paramVal", ZFN(lua_pushnumber(L, Check<Cmd::ByteCmd>(L, 1)->paramVal); return 1;),
                  ZFN(Check<Cmd::ByteCmd>(L, 1)->paramVal = CheckUInt32(L, 2, "paramVal"); return 0;))
        .Property("timestampVal", ZFN(lua_pushnumber(L, Check<Cmd::ByteCmd>(L, 1)->timestampVal); return 1;),
                  ZFN(Check<Cmd::ByteCmd>(L, 1)->timestampVal = CheckUInt32(L, 2, "timestampVal"); return 0;))
        .Property("data",
                  ZFN(auto* c = Check<Cmd::ByteCmd>(L, 1); if (!c->data) lua_pushnil(L); else lua_pushlstring(
                          L, reinterpret_cast<const char*>(c->data->data()), c->data->size());
                      return 1;),
                  ZFN(auto* c = Check<Cmd::ByteCmd>(L, 1); if (lua_isnil(L, 2)) c->data.reset(); else {
                      size_t n = 0;
                      const char* s = luaL_checklstring(L, 2, &n);
                      c->data.emplace(s, s + n);
                  } return 0;))
        .StaticProperty(
            "ByteCmdTimestamp", ZFN(lua_pushnumber(L, Cmd::ByteCmd::ByteCmdTimestamp.load()); return 1;),
            ZFN(Cmd::ByteCmd::ByteCmdTimestamp = CheckUInt32(L, 1, "ByteCmdTimestamp"); return 0;))
        .Method("ReadBuffer",
                ZFN(auto body = Check<Cmd::ByteCmd>(L, 1)->ReadBuffer();
                    if (!body) return luaL_error(L, "ReadBuffer: the command has no payload");
                    lua_pushlstring(L, reinterpret_cast<const char*>(body->data()), body->size()); return 1;))
        .Method("WriteBuffer", ZFN(size_t n = 0; const char* s = luaL_checklstring(L, 2, &n);
                                   Check<Cmd::ByteCmd>(L, 1)->WriteBuffer(
                                       std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s), n));
                                   return 0;))
        .Alias("ByteCmd");
    // Lua passes commands to the bus ("SEND_CMD") as the shared command the send queue holds.
    ZenthoLua::RegisterBoxConverter(Tag<Cmd::ByteCmd>(), [](void* p) -> std::any {
        // Stored as a pointer to the base class, the first type CommandOf in the session handler
        // tries. shared_from_this joins the existing ownership, so the command outlives its Lua
        // userdata while it waits to be sent; it requires an object already owned by a shared_ptr,
        // as New provides.
        return std::shared_ptr<Cmd::BaseCmd>(static_cast<Cmd::ByteCmd*>(p)->shared_from_this());
    });
    // Commands that reach Lua inside a std::any take the same push, so their bodies are reported
    // to the collector too.
    ZenthoLua::RegisterAnyPusher<std::shared_ptr<Cmd::ByteCmd>>(
        [](lua_State* L, const std::shared_ptr<Cmd::ByteCmd>& c) { PushCmd(L, c); });
}

// A port from Lua: an integral number, else -1 (which the endpoint refuses); never wrapped.
// The port as the script gave it, so a refusal names that number and not a stand-in.
std::int64_t PortArgument(lua_State* L, int idx) {
    const double v = luaL_checknumber(L, idx);
    // Written as a negated less-than because comparisons with NaN are false, which sends NaN into
    // the refusal. Below 2^53 a double holds whole numbers exactly and the cast cannot overflow.
    // 80.5 is refused here; -1 or 70000 passes on unchanged for Endpoint::Parse to judge.
    if (!(std::fabs(v) < 9007199254740992.0) || v != std::trunc(v))  // NaN, infinities, fractions
        luaL_error(L, "connectGateway: port %s is not 1-65535", lua_tostring(L, idx));
    return static_cast<std::int64_t>(v);
}

// Reading Instance creates the handler when there is none. passCmd has a getter only, so scripts
// cannot set it. In connectGateway the endpoint is parsed before the handler is called, so a
// refused address or port raises a Lua error and leaves the present connections as they are.
void BindServerHandler(lua_State* L) {
    ClassBuilder(L, Tag<ServerHandler>(), "Zentho.net.ServerHandler")
        .StaticProperty("Instance",
                        ZFN(ZenthoBind::PushHandle(L, ServerHandler::SharedInstance()); return 1;))
        .StaticProperty("passCmd", ZFN(lua_pushboolean(L, ServerHandler::passCmd); return 1;))
        .Method("start", ZFN(Check<ServerHandler>(L, 1)->start(); return 0;))
        .Method("connectGateway", ZFN(std::string why; const auto endpoint = Endpoint::Parse(
                                                           CheckText(L, 2), PortArgument(L, 3), &why);
                                      if (!endpoint) return luaL_error(L, "connectGateway: %s", why.c_str());
                                      Check<ServerHandler>(L, 1)->connectGateway(*endpoint); return 0;))
        .Method("CloseAllSockets", ZFN(Check<ServerHandler>(L, 1)->CloseAllSockets(); return 0;))
        .Method("CloseLoginSocket", ZFN(Check<ServerHandler>(L, 1)->CloseLoginSocket(); return 0;))
        .Method("CloseGatewaySocket", ZFN(Check<ServerHandler>(L, 1)->CloseGatewaySocket(); return 0;));
}

// The request functions are static and need no object, so their arguments start at index 1. Where
// a table of arguments is taken, it may be left out, and ArgsOf then supplies an empty list.
void BindWWW(lua_State* L) {
    ClassBuilder(L, Tag<CSWWWMgr>(), "Zentho.net.CSWWWMgr")
        .Static("ArgsSignWWWRequire",
                ZFN(CSWWWMgr::ArgsSignWWWRequire(CheckText(L, 1), CheckText(L, 2), ArgsOf(L, 3)); return 0;))
        .Static("ArgsWWWRequire",
                ZFN(CSWWWMgr::ArgsWWWRequire(CheckText(L, 1), CheckText(L, 2), ArgsOf(L, 3)); return 0;))
        .Static("NoArgsWWWRequire",
                ZFN(CSWWWMgr::NoArgsWWWRequire(CheckText(L, 1), CheckText(L, 2)); return 0;))
        .Static("DisposeExistWWW", ZFN(CSWWWMgr::DisposeExistWWW(CheckText(L, 1)); return 0;))
        .Static("GetUrlByArgs",
                ZFN(std::string url = CSWWWMgr::GetUrlByArgs(CheckText(L, 1), CheckText(L, 2), ArgsOf(L, 3));
                    lua_pushlstring(L, url.data(), url.size()); return 1;));
}

// "CmdHandler.OnRecvCmd" of the current Lua state.
class LuaRecvFunc : public RecvFunc {
  public:
    explicit LuaRecvFunc(ZenthoBind::LuaFunctionRef ref) : ref_(std::move(ref)) {}
    bool Valid() const override { return ref_.valid(); }
    void Call(const std::shared_ptr<Cmd::ByteCmd>& cmd) override { ref_.Call(cmd); }

  private:
    // Owns the reference to the Lua function; its validity is what tells the session handler to
    // look the function up again.
    ZenthoBind::LuaFunctionRef ref_;
};

}  // namespace

// Needs a state whose base libraries for binding are usable, and has to run again for each new
// state, because the classes are registered in the state given here.
void RegisterLuaBindings(ZenthoBind::LuaState& state) {
    lua_State* L = state.L();
    BindByteCmd(L);
    BindServerHandler(L);
    BindWWW(L);
}

void InstallLuaReceiver() {
    // Runs when the handler has no valid receiver, not at installation, so this may be called
    // before the Lua host or the script function exists. Each null result makes the pass end
    // before any command is taken from the socket.
    ServerHandler::SetRecvResolver([]() -> std::unique_ptr<RecvFunc> {
        auto* host = ZenthoLua::LuaManager::Instance();
        if (!host) return nullptr;
        ZenthoBind::LuaFunctionRef ref = host->GetFunction("CmdHandler.OnRecvCmd");
        if (!ref.valid()) return nullptr;
        return std::make_unique<LuaRecvFunc>(std::move(ref));
    });
}

}  // namespace Zentho::net
