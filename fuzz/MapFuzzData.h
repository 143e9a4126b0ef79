// The sample map data copied into the fuzz scratch folder once, with its client and server exports made
// from it, so each input can replace one file of a known-good set.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzTemp.h"
#include "engine/platform/Application.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/files/ShowMapMgrView.h"

namespace fuzzkit {

inline void ReadEditorConfigs() {
    auto& res = VorlinMapEditor::MapEditorResModel::Instance();
    res.ReadResConfigs("");
    res.LoadAllHillInfo();
    res.RefreshCanDrawBuildingList();
    res.RefreshCanDrawDockList();
}

// The pristine set (made once) and the folder each input works in.
inline const std::filesystem::path& MapBase() {
    static const std::filesystem::path base = [] {
        namespace fs = std::filesystem;
        const fs::path b = Scratch() / "mapbase";
        fs::remove_all(b);
        fs::copy(fs::path(ZENTHO_SOURCE_DIR) / "package" / "mapeditor", b, fs::copy_options::recursive);
        fs::remove(b / "make_sample.py");
        Engine::Application::SetDataPath(b.string());
        ReadEditorConfigs();
        auto& view = VorlinMapEditor::ShowMapMgrView::Instance();
        if (!view.LoadMap("sample") || !view.ExportClientFile("sample") || !view.ExportServiceData("sample"))
            __builtin_trap();
        return b;
    }();
    return base;
}

// A fresh copy of the set under "mapwork", the editor pointed at it.
inline std::filesystem::path FreshMapWork() {
    namespace fs = std::filesystem;
    const fs::path& base = MapBase();
    const fs::path w = Scratch() / "mapwork";
    fs::remove_all(w);
    fs::copy(base, w, fs::copy_options::recursive);
    Engine::Application::SetDataPath(w.string());
    return w;
}

inline void Put(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzzkit
