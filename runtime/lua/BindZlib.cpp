// Lua binding of ZlibUtil: zlib on byte arrays, which scripts hold as Lua strings.

#include <sstream>

#include "foundation/ZlibUtil.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zlib = CommonLib::zlib::ZlibUtil;

void BindZlib(LuaState& state) {
    lua_State* L0 = state.L();
    BindStatic(L0, "CommonLib.zlib.ZlibUtil")
        .Static("Compress", ZFN(auto in = CheckBytes(L, 1); Push(L, Zlib::Compress(in)); return 1;))
        .Static("Decompress", ZFN(auto in = CheckBytes(L, 1); Push(L, Zlib::Decompress(in)); return 1;))
        // Scripts have no stream objects: the bytes the stream received come back as a third result, next
        // to the flag and the total.
        .Static("DecompressToStream",
                ZFN(auto in = CheckBytes(L, 1); std::ostringstream out; std::int32_t total = 0;
                    bool ok = Zlib::DecompressToStream(in, out, total); Push(L, ok); Push(L, total);
                    Push(L, out.str()); return 3;))
        .Alias("ZlibUtil");
}

}  // namespace ZenthoLua
