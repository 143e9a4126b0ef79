// Inflates from Lua are capped in bytes: never past 64 MiB, past that a Lua error, for both forms. What fits
// is never refused for its ratio. Damaged input keeps its old answers (nil, or false with what came out).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

// The largest block asked of operator new while `tracking` is set (LuaJIT's own heap is not counted).
std::atomic<bool> tracking{false};
std::atomic<std::size_t> largest{0};

}  // namespace

namespace {

void* Allocate(std::size_t n) {
    if (tracking.load(std::memory_order_relaxed)) {
        std::size_t seen = largest.load(std::memory_order_relaxed);
        while (n > seen && !largest.compare_exchange_weak(seen, n)) {
        }
    }
    return std::malloc(n == 0 ? 1 : n);
}

}  // namespace

// Every plain form is replaced, so whatever new allocates its delete frees (the sanitizer checks the pairs).
void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using lua_test::LuaHostTest;

TEST_F(LuaHostTest, LuaInflatesStopAtTheirCap) {
    Run(R"LUA(
        Z = CommonLib.zlib.ZlibUtil
        function Try(form, packed)
            local ok, a, b, c = pcall(Z[form], packed)
            if not ok then return "error:" .. tostring(a) end
            if form == "Decompress" then return a == nil and "nil" or ("bytes:" .. #a) end
            return tostring(a) .. ":" .. tostring(b) .. ":" .. #c
        end
        -- Random letters inflate to under twice their compressed size; a period past the 32 KiB window keeps
        -- their repeats from compressing.
        local t = {}
        local x = 1
        for i = 1, 40000 do x = (x * 1103515245 + 12345) % 2147483648 t[i] = string.char(65 + x % 26) end
        text = table.concat(t)
        zeros64 = string.rep("\0", 64 * 1024)          -- ratio about 1000: far over 64 times its input
        rows = string.rep("id,name,level,\n", 300000 / 15) -- 300,000 bytes of honest, repetitive data
        zeros65m = string.rep("\0", 65 * 1048576)      -- a bomb past the ceiling
        big = string.rep(text, 1700)                     -- 68,000,000 bytes, over the 64 MiB ceiling
    )LUA");
    struct Case {
        const char* name;
        const char* packed;  // Lua expression of the compressed input
        const char* decompress;
        const char* stream;
        const char* cap = "output over";  // in the error text
    };
    const Case cases[] = {
        {"small text", "Z.Compress('abcabcabc')", "bytes:9", "true:9:9"},
        {"random text", "Z.Compress(text)", "bytes:40000", "true:40000:40000"},
        {"empty input", "Z.Compress('')", "bytes:0", "true:0:0"},
        {"a high ratio within the cap", "Z.Compress(zeros64)", "bytes:65536", "true:65536:65536"},
        {"300,000 repetitive bytes", "Z.Compress(rows)", "bytes:300000", "true:300000:300000"},
        {"past the ceiling", "Z.Compress(big)", "error:", "error:", "output over 67108864 bytes"},
        {"a bomb past the ceiling", "Z.Compress(zeros65m)", "error:", "error:", "output over 67108864 bytes"},
        {"damaged", "string.sub(Z.Compress('abcabcabc'), 1, 6)", "nil", "false:0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(std::string("packed = ") + c.packed +
            " d = Try('Decompress', packed) s = Try('DecompressToStream', packed)");
        for (auto [global, want] : {std::pair{"d", c.decompress}, std::pair{"s", c.stream}}) {
            lua_getglobal(lua().L(), global);
            const std::string got = lua_tostring(lua().L(), -1);
            lua_pop(lua().L(), 1);
            if (std::string(want) == "error:") {
                EXPECT_EQ(got.rfind("error:", 0), 0u) << got;
                EXPECT_NE(got.find(c.cap), std::string::npos) << got;
            } else {
                EXPECT_EQ(got, want);
            }
        }
    }
}

// A refused bomb holds at most the cap: the collected bytes never grow past it by doubling (a 64 MiB + 1
// byte stream made a block of 100 MiB).
TEST_F(LuaHostTest, ALuaInflateHoldsNoBlockPastItsCap) {
    Run(R"LUA(
        Z = CommonLib.zlib.ZlibUtil
        bomb = Z.Compress(string.rep("\0", 64 * 1048576 + 1))
    )LUA");
    const std::size_t cap = std::size_t{64} << 20;
    for (const char* form : {"Decompress", "DecompressToStream"}) {
        SCOPED_TRACE(form);
        largest = 0;
        tracking = true;
        Run(std::string("refused = not pcall(Z.") + form + ", bomb)");
        tracking = false;
        lua_getglobal(lua().L(), "refused");
        EXPECT_TRUE(lua_toboolean(lua().L(), -1));
        lua_pop(lua().L(), 1);
        EXPECT_LE(largest.load(), cap + 4096);
    }
}

}  // namespace
