#pragma once
// Shared fixtures of the editor suite: a temporary data path and a fully made map.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/platform/Application.h"
#include "mapeditor/core/model/MapEditorModel.h"

namespace VorlinMapEditor::testing {

// A fresh data path per test, removed afterwards.
struct DataRoot : ::testing::Test {
    std::filesystem::path root;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root =
            std::filesystem::temp_directory_path() / (std::string("mapeditor_") + info->test_suite_name() +
                                                      "_" + info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        Engine::Application::SetDataPath(root.string());
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // A file put by hand into a map's set: that set then has no manifest, as one written before sets had
    // them, so its reader parses what the test put there instead of refusing the set as mixed.
    void Write(const std::string& rel, const std::string& content) {
        auto p = root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        DropManifest(rel);
    }
    void DropManifest(const std::string& rel) {
        namespace fs = std::filesystem;
        for (const char* folder :
             {"Res/MapConfig/map/", "MapEditor/MapsConfig/client/", "MapEditor/MapsConfig/server/"})
            if (rel.starts_with(folder) && rel.find('/', std::string(folder).size()) != std::string::npos) {
                const fs::path dir = (root / rel).parent_path();
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(dir, ec))
                    if (e.path().extension() == ".set") fs::remove(e.path(), ec);
            }
        const std::string land = "Res/rawtexture/maps/";
        if (rel.starts_with(land) && rel.ends_with("_land.png")) {
            const std::string m = rel.substr(land.size(), rel.size() - land.size() - 9);
            std::filesystem::remove(root / "Res/MapConfig/map" / m / (m + ".set"));
        }
    }
};

// A model of w x h with every cell made, as creating a map does.
inline MapEditorModel& MakeMap(std::int32_t w, std::int32_t h) {
    MapEditorModel::CleanModel();
    MapEditorModel& m = MapEditorModel::Instance();
    m.SetMaxWidth(w);
    m.SetMaxHeight(h);
    m.InitGridDict();
    for (std::int32_t y = m.mapMinY; y < m.mapMaxY; ++y)
        for (std::int32_t x = m.mapMinX; x < m.mapMaxX; ++x) m.AddGridInfo(GridEditorInfo(x, y));
    return m;
}

}  // namespace VorlinMapEditor::testing
