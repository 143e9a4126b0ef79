// One ImGui frame of the building tab's list of 1,000 placed buildings, drawn through the GUI facade and its
// ImGui backend, against a frame drawing the same 1,000 captions as bare ImGui buttons in the same rows.
// No platform or renderer backend: the frames are built and their draw lists dropped. The ratio (ours /
// peer time, medians of three runs) follows the table.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "bench/common/PeerReport.h"
#include "engine/gui/Gui.h"
#include "engine/gui/ImGuiBackend.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/platform/Screen.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/views/PlaceTabViews.h"

namespace {

using namespace VorlinMapEditor;
namespace fs = std::filesystem;

constexpr int kBuildings = 1000;

struct World {
    Engine::FakeClock clock;
    Engine::Player player{clock};
    Engine::ImGuiBackend gui;
    World() {
        fs::path root = fs::temp_directory_path() / ("bench_mapeditor_gui_" + std::to_string(::getpid()));
        fs::create_directories(root);
        Engine::Application::SetDataPath(root.string());
        Engine::Screen::SetSize(1280, 800);
        auto& v = ShowMapMgrView::Instance();
        v.widthStr = v.heightStr = "100";
        v.CreateMapFun();
        auto info = std::make_shared<BuildingInfoData>();
        info->idName = "b";
        MapEditorModel& m = MapEditorModel::Instance();
        for (int i = 0; i < kBuildings; ++i)
            m.AddBuilding(i % 100, i / 100 * 10, {{0, 0}}, info, i % 7 == 0 ? "0" : std::to_string(1000 + i));
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = {1280, 800};
        io.DeltaTime = 1.0f / 30;
        gui.PrepareFrame();
        Engine::Gui::SetBackend(&gui);
        fs::remove_all(root);
    }
};

World& W() {
    static World w;
    return w;
}

void BM_BuildingList1000_Ours(benchmark::State& state) {
    World& w = W();
    ShowDrawBuildingView& view = ShowDrawBuildingView::Instance();
    for (auto _ : state) {
        ImGui::NewFrame();
        w.gui.BeginPass();
        view.ShowSelectBuilding();
        w.gui.EndPass();
        ImGui::Render();
    }
}
BENCHMARK(BM_BuildingList1000_Ours)->Unit(benchmark::kMicrosecond);

// The same box, sort button, scroll view and captions in rows of 16, straight to ImGui.
void BM_BuildingList1000_Peer(benchmark::State& state) {
    World& w = W();
    const auto& list = *MapEditorModel::Instance().buildingList;
    const int perRow = 1280 / 80;
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1280, 800});
        ImGui::Begin("##bare", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImGui::GetWindowDrawList()->AddRectFilled({0, 460}, {1280, 800}, 0xd0202020);
        ImGui::Button("刷新列表顺序", {120, 40});
        ImGui::BeginChild("##list", {1280, 300});
        std::string caption;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto& r = list[i];
            if (i % perRow != 0) ImGui::SameLine();
            caption = r->configId.value_or("");
            bool red = caption == "0";
            caption += "\n(" + std::to_string(r->x) + "," + std::to_string(r->y) + ")";
            if (red) ImGui::PushStyleColor(ImGuiCol_Text, {1, 0, 0, 1});
            ImGui::PushID(static_cast<int>(i));
            ImGui::Button(caption.c_str(), {80, 40});
            ImGui::PopID();
            if (red) ImGui::PopStyleColor();
        }
        ImGui::EndChild();
        ImGui::End();
        ImGui::Render();
    }
    (void)w;
}
BENCHMARK(BM_BuildingList1000_Peer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(argc, argv,
                                 [](Zentho::bench::PeerReporter& r) { r.Aim("BM_BuildingList1000", 1.5); });
}
