// The Lua file reader answers none for a script planted as something other than a file, and says why in one
// line naming it: a FIFO, a folder or a link to a device at an installed script's name was read as missing
// with no line ("not found by the file reader").

#include "runtime/lua/LuaLoader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "runtime/lua/LuaUtil.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

namespace fs = std::filesystem;
using lua_test::LuaHostTest;
using ZenthoLua::LuaLoader;
using ZenthoLua::LuaUtil;

TEST_F(LuaHostTest, AScriptThatIsNoFileIsRefusedWithALineNamingIt) {
    LuaUtil::services().getLuaRealPath = [&](const std::string& p, int& kind) {
        kind = 2;
        return (root_ / p).string();
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* why;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "is not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, "is a folder"},
        {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "is"},  // "is a link" below a root, else "is not a regular file"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path where = root_ / "lua" / (std::string("Planted") + std::to_string(&c - cases) + ".lua");
        fs::create_directories(where.parent_path());
        c.plant(where);
        int len = -1;
        LuaLoader reader;
        const std::string module = where.stem().string();
        EXPECT_FALSE(reader.ReadFile(module, len));
        EXPECT_EQ(len, 0);
        EXPECT_TRUE(Logged(where.string() + " " + c.why)) << where;
    }
}

}  // namespace
