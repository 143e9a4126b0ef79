// Lua binding of ZlibUtil: zlib on byte arrays, which scripts hold as Lua strings. Scripts inflate what peers
// send, so an inflate yields at most the smaller of 64 times its input and the ceiling
// (ZENTHO_LUA_MAX_INFLATE, read once, 64 MiB at most); past it the call raises a Lua error.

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

constexpr std::size_t kMaxRatio = 64;
constexpr std::int64_t kCeiling = std::int64_t{64} << 20;

std::size_t InflateCap(std::size_t inputBytes) {
    static const auto ceiling = static_cast<std::size_t>(
        std::min(Engine::PositiveEnvSetting("ZENTHO_LUA_MAX_INFLATE", kCeiling), kCeiling));
    return std::min(ceiling, inputBytes > ceiling / kMaxRatio ? ceiling : inputBytes * kMaxRatio);
}

// Collects the inflated bytes and fails the stream, which ends the inflate, once they would pass the cap.
class CappedSink : public std::streambuf {
  public:
    explicit CappedSink(std::size_t cap) : cap_(cap) {}
    std::string bytes;
    bool over = false;

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n < 0 || static_cast<std::size_t>(n) > cap_ - bytes.size()) {
            over = true;
            return 0;
        }
        bytes.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

  private:
    std::size_t cap_;
};

// Inflates the bytes at 1 into the sink; a Lua error past the cap. Returns whether the stream was whole.
bool Inflate(lua_State* L, const char* fn, CappedSink& sink, std::int32_t& total) {
    const std::vector<std::uint8_t> in = CheckBytes(L, 1);
    std::ostream out(&sink);
    const bool ok = Zlib::DecompressToStream(in, out, total);
    if (sink.over)
        luaL_error(L, "ZlibUtil.%s: output over %d bytes (%d compressed)", fn,
                   static_cast<int>(InflateCap(in.size())), static_cast<int>(in.size()));
    return ok;
}

int Decompress(lua_State* L) {
    std::size_t n = 0;
    luaL_checklstring(L, 1, &n);
    CappedSink sink(InflateCap(n));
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
    std::size_t n = 0;
    luaL_checklstring(L, 1, &n);
    CappedSink sink(InflateCap(n));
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
