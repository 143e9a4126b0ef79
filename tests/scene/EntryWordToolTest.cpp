// The keyword tree, driven from a Lua script through the real host.

#include <gtest/gtest.h>

#include "scene/EntryWordTool.h"
#include "scene/lua/SceneLua.h"
#include "tests/runtime/lua/LuaTestSupport.h"

namespace {

class EntryWordLuaTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        Zentho::game::EntryWordTool::Instance().InitData();
        Zentho::scene::RegisterLuaBindings(lua());
        manager_->Require("scene.KeywordTree");
    }
};

TEST_F(EntryWordLuaTest, ScriptSeesEntriesAliasesWeightsAndStacks) {
    EXPECT_NO_THROW(Run("assert(KeywordTree.Check())"));
}

TEST(EntryWordTool, CachedIdsAreRebuiltAfterAnAdd) {
    Zentho::game::EntryWordTool t;
    t.AddOneEntry(std::string_view("k"), 1, 1);
    ASSERT_NE(t.Search(std::string_view("k")), nullptr);
    EXPECT_EQ(*t.Search(std::string_view("k")), std::vector<int>{1});
    t.AddOneEntry(std::string_view("k"), 2, 2);
    EXPECT_EQ(*t.Search(std::string_view("k")), (std::vector<int>{2, 1}));
    // Unlike a stack walk, an exact search of a longer text finds nothing.
    EXPECT_EQ(t.Search(std::string_view("kk")), nullptr);
    EXPECT_EQ(*t.SearchStack(std::string_view("kk")), (std::vector<int>{2, 1}));
}

}  // namespace
