// Lua binding of ZlibUtil: zlib on byte arrays, which scripts hold as Lua strings. Scripts inflate what peers
// send, so an inflate's output is bounded in bytes by ZENTHO_LUA_MAX_INFLATE (read once, 64 MiB at most);
// past it the call raises a Lua error. Only memory is bounded: data that fits is never refused for its ratio.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "engine/core/EnvSetting.h"
#include "foundation/ZlibUtil.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zlib = CommonLib::zlib::ZlibUtil;

namespace {

constexpr std::int64_t kCeiling = std::int64_t{64} << 20;
constexpr std::size_t kMostRatio = 1032;  // deflate's largest expansion of its input

std::size_t InflateCap() {
    static const auto cap = static_cast<std::size_t>(
        std::min(Engine::PositiveEnvSetting("ZENTHO_LUA_MAX_INFLATE", kCeiling), kCeiling));
    return cap;
}

// Collects the inflated bytes (the inflate itself stops at the cap).
class StringSink : public std::streambuf {
  public:
    std::string bytes;

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        bytes.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) bytes.push_back(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
};

// Inflates the bytes at 1 into the sink; a Lua error past the cap. Returns whether the stream was whole.
bool Inflate(lua_State* L, const char* fn, StringSink& sink, std::int32_t& total) {
    bool over = false;
    int compressed = 0;
    {
        const std::vector<std::uint8_t> in = CheckBytes(L, 1);
        compressed = static_cast<int>(in.size());
        // Deflate inflates at most 1032 times: room for all a stream may give within the cap, taken once,
        // so the sink never doubles past the cap (a refused bomb cost twice the cap) and pages are only
        // touched as bytes arrive.
        sink.bytes.reserve(std::min(InflateCap(), in.size() * kMostRatio + 1024));
        std::ostream out(&sink);
        const bool ok = Zlib::DecompressToStream(in, out, total, InflateCap(), &over);
        if (!over) return ok;
    }
    sink.bytes = std::string();
    return luaL_error(L, "ZlibUtil.%s: output over %d bytes (%d compressed)", fn,
                      static_cast<int>(InflateCap()), compressed) != 0;
}

int Decompress(lua_State* L) {
    luaL_checkstring(L, 1);
    StringSink sink;
    std::int32_t total = 0;
    if (Inflate(L, "Decompress", sink, total))
        lua_pushlstring(L, sink.bytes.data(), sink.bytes.size());
    else
        lua_pushnil(L);
    return 1;
}

// Scripts have no stream objects: the bytes the stream received come back as a third result, next to the
// flag and the total.
int DecompressToStream(lua_State* L) {
    luaL_checkstring(L, 1);
    StringSink sink;
    std::int32_t total = 0;
    const bool ok = Inflate(L, "DecompressToStream", sink, total);
    Push(L, ok);
    Push(L, total);
    lua_pushlstring(L, sink.bytes.data(), sink.bytes.size());
    return 3;
}

}  // namespace

void BindZlib(LuaState& state) {
    lua_State* L0 = state.L();
    BindStatic(L0, "CommonLib.zlib.ZlibUtil")
        .Static("Compress", ZFN(auto in = CheckBytes(L, 1); Push(L, Zlib::Compress(in)); return 1;))
        .Static("Decompress", ZFN(return Decompress(L);))
        .Static("DecompressToStream", ZFN(return DecompressToStream(L);))
        .Alias("ZlibUtil");
}

}  // namespace ZenthoLua
