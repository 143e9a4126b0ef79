// zentho-mapeditor --data DIR COMMAND ...: the editor's main road without a window. Prints every file
// written with its size, the restore summary and errors. Exit 0 on success, 1 when a step is refused,
// 2 on bad arguments.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/model/MapEditorModel.h"
#include "mapeditor/model/MapEditorResModel.h"
#include "mapeditor/views/ShowCreateViewFieldView.h"

namespace {

using namespace VorlinMapEditor;

int Usage(const char* why) {
    std::fprintf(
        stderr,
        "zentho-mapeditor: %s\n"
        "usage: zentho-mapeditor --data DIR create NAME W H | save NAME | export NAME | restore NAME |"
        " view-field MIN MAX\n"
        "(without a command the editor window opens; it is not part of this build)\n",
        why);
    return 2;
}

bool IsInt(const std::string& s) {
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// What the last step wrote and removed; 1 with its error when it was refused.
int Report(bool ok, ShowMapMgrView& view) {
    for (const auto& f : view.written) std::printf("wrote %s %ju\n", f.path.c_str(), f.size);
    for (const auto& f : view.removed) std::printf("removed %s\n", f.c_str());
    for (const auto& m : view.messages) std::printf("note: %s\n", m.c_str());
    if (ok) return 0;
    std::fprintf(stderr, "error: %s\n", view.lastError.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string data;
    if (args.size() >= 2 && args[0] == "--data") {
        data = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (data.empty()) return Usage("--data DIR is required");
    std::error_code ec;
    if (!std::filesystem::is_directory(data, ec)) return Usage("the data folder does not exist");
    if (args.empty()) return Usage("no command");
    const std::string& cmd = args[0];
    auto want = [&](std::size_t n) { return args.size() == n + 1; };
    if (!((cmd == "create" && want(3)) ||
          ((cmd == "save" || cmd == "export" || cmd == "restore") && want(1)) ||
          (cmd == "view-field" && want(2))))
        return Usage(("bad command or argument count: " + cmd).c_str());
    if (cmd == "create" && !(IsInt(args[2]) && IsInt(args[3]))) return Usage("W and H must be integers");
    if (cmd == "view-field" && !(IsInt(args[1]) && IsInt(args[2])))
        return Usage("MIN and MAX must be integers");

    Engine::Application::SetDataPath(std::filesystem::absolute(data).lexically_normal().string());
    // What the editor scene reads at start: the configuration set "common" and the templates.
    MapEditorResModel& res = MapEditorResModel::Instance();
    res.ReadResConfigs("");
    res.LoadAllHillInfo();
    res.RefreshCanDrawBuildingList();
    res.RefreshCanDrawDockList();

    ShowMapMgrView& view = ShowMapMgrView::Instance();
    if (cmd == "create") {
        view.widthStr = args[2];
        view.heightStr = args[3];
        if (!view.CreateMapFun()) return Report(false, view);
        MapEditorModel::Instance().mapName = args[1];
        return Report(view.SaveClientFile(args[1]), view);
    }
    if (cmd == "save") {
        if (!view.LoadMap(args[1])) return Report(false, view);
        return Report(view.SaveClientFile(args[1]), view);
    }
    if (cmd == "export") {
        if (!view.LoadMap(args[1])) return Report(false, view);
        if (int rc = Report(view.ExportClientFile(args[1]), view); rc != 0) return rc;
        return Report(view.ExportServiceData(args[1]), view);
    }
    if (cmd == "restore") {
        bool ok = view.RebuildData(args[1]);
        std::printf("%s\n", view.lastRebuild.GetShowStr().c_str());
        return Report(ok, view);
    }
    auto& vf = ShowCreateViewFieldView::Instance();
    vf.minViewFieldStr = args[1];
    vf.maxViewFieldStr = args[2];
    return Report(vf.CreateViewFieldFun(), view);
}
