/*
 * Checks that texts load by bare name from one folder, with the extension found by the loader, and
 * that a name which is empty, absolute or climbs with ".." gives no text. The folder is a global
 * setting, so each test sets it before loading and clears it at the end.
 */
#include "engine/resources/Resources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "tests/ClimbingNames.h"

namespace {

TEST(ResourcesTest, LoadsBuiltinTextsByNameWithKnownExtensions) {
    Engine::testing::TempDir dir;
    // The unnamed stream closes at the end of the statement, so the text is on disk before
    // anything loads it.
    std::ofstream(dir.path() / "config.json") << "{\"baseUrl\":\"x\"}";
    std::ofstream(dir.path() / "AppConfig.txt") << "noDebug false\n";
    Engine::Resources::SetBuiltinFolder(dir.path());

    EXPECT_EQ(Engine::Resources::LoadText("config").value_or(""), "{\"baseUrl\":\"x\"}");
    EXPECT_EQ(Engine::Resources::LoadText("AppConfig").value_or(""), "noDebug false\n");
    EXPECT_FALSE(Engine::Resources::LoadText("Missing"));
    for (const char* bad : {"../config", "/etc/passwd", ""})
        EXPECT_FALSE(Engine::Resources::LoadText(bad)) << bad;
    // ".." at every position, either separator: "d/../config" stays inside yet is refused as well.
    std::filesystem::create_directories(dir.path() / "d");
    for (const auto& bad : zentho_test::ClimbingNames())
        EXPECT_FALSE(Engine::Resources::LoadText(bad)) << bad;
    Engine::Resources::SetBuiltinFolder({});
}

TEST(ResourcesTest, ThePackageShipsTheBuiltinTexts) {
    // Reads the real package in the source tree, so a missing or renamed text fails here.
    Engine::Resources::SetBuiltinFolder(std::filesystem::path(ZENTHO_SOURCE_DIR) / "package" / "builtin");
    for (const char* name : {"config", "AppConfig", "VersionCheckTranslate"})
        EXPECT_TRUE(Engine::Resources::LoadText(name)) << name;
    Engine::Resources::SetBuiltinFolder({});
}

}  // namespace
