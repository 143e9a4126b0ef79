/*
 * Turns a command line into one operation on the map files. TakeDataFolder runs first and strips
 * the folder option, so that RunMapCommand finds the command name at args[0]. RunMapCommand checks
 * the argument count and the integers before it changes any process-wide state; only then does it
 * set the data path, the hooks and the start state. One MapFilesCtrl then carries the work, and
 * Report turns its file lists and error text into output and an exit code.
 */
#include "app/mapeditor/MapCommands.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "engine/platform/Application.h"
#include "mapeditor/core/MapCoreHooks.h"
#include "mapeditor/core/files/MapFilesCtrl.h"
#include "mapeditor/core/model/MapEditorModel.h"

namespace VorlinMapEditor {

int MapCommandUsage(const char* why) {
    std::fprintf(
        stderr,
        "zentho-mapeditor: %s\n"
        "usage: zentho-mapeditor --data DIR create NAME W H | save NAME | export NAME | restore NAME |"
        " view-field MIN MAX\n"
        "       zentho-mapeditor --data DIR [--tool NAME] [--frames N | --until-quit] [--screenshot FILE]"
        "   (the window; tools: unit decorate army-move army-state switch sprite)\n",
        why);
    return 2;
}

int TakeDataFolder(std::vector<std::string>& args, std::string& data) {
    // Only the front position counts: "--data" after the command stays in args, and an empty
    // `data` is then refused below.
    if (args.size() >= 2 && args[0] == "--data") {
        data = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (data.empty()) return MapCommandUsage("--data DIR is required");
    // With an error_code, is_directory reports a failed lookup as false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(data, ec)) return MapCommandUsage("the data folder does not exist");
    return 0;
}

// The whole string must be a decimal int: "-5" passes, while "", "+5", " 5", "12x" and a value too
// large for int fail. A string that passes can go to std::stoi without throwing.
bool IsIntArg(const std::string& s) {
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

namespace {

// What the last step wrote and removed; 1 with its error when it was refused.
int Report(bool ok, const MapFilesCtrl& files) {
    // The lists are printed before `ok` is looked at, so a refused step still shows the files it
    // had already written or removed.
    for (const auto& f : files.written) std::printf("wrote %s %ju\n", f.path.c_str(), f.size);
    for (const auto& f : files.removed) std::printf("removed %s\n", f.c_str());
    for (const auto& m : files.messages) std::printf("note: %s\n", m.c_str());
    if (ok) return 0;
    std::fprintf(stderr, "error: %s\n", files.lastError.c_str());
    return 1;
}

}  // namespace

int RunMapCommand(const std::string& data, const std::vector<std::string>& args) {
    if (args.empty()) return MapCommandUsage("a command is required");
    const std::string& cmd = args[0];
    // `n` leaves out the command itself: "create NAME W H" is want(3), four entries in args.
    auto want = [&](std::size_t n) { return args.size() == n + 1; };
    if (!((cmd == "create" && want(3)) ||
          ((cmd == "save" || cmd == "export" || cmd == "restore") && want(1)) ||
          (cmd == "view-field" && want(2))))
        return MapCommandUsage(("bad command or argument count: " + cmd).c_str());
    if (cmd == "create" && !(IsIntArg(args[2]) && IsIntArg(args[3])))
        return MapCommandUsage("W and H must be integers");
    if (cmd == "view-field" && !(IsIntArg(args[1]) && IsIntArg(args[2])))
        return MapCommandUsage("MIN and MAX must be integers");

    Engine::Application::SetDataPath(std::filesystem::absolute(data).lexically_normal().string());
    // The core alone: a window program's hooks would reach tabs that no command shows.
    CoreHooks() = MapCoreHooks{};
    // What the editor scene sets and reads at start: the map projection, "common" and the templates.
    MapFilesCtrl::StartWithoutScene();

    MapFilesCtrl files;
    if (cmd == "create") {
        // Creating saves at once: over a saved map of that name it would replace the map's work.
        if (MapFilesCtrl::HasSaveSet(args[1])) {
            std::fprintf(stderr, "error: 地图已存在:%s\n", args[1].c_str());
            return 1;
        }
        files.widthStr = args[2];
        files.heightStr = args[3];
        if (!files.CreateMapFun()) return Report(false, files);
        // The new map gets its name only after CreateMapFun has succeeded, and before the save.
        MapEditorModel::Instance().mapName = args[1];
        return Report(files.SaveClientFile(args[1]), files);
    }
    if (cmd == "save") {
        if (!files.LoadMap(args[1])) return Report(false, files);
        return Report(files.SaveClientFile(args[1]), files);
    }
    if (cmd == "export") {
        if (!files.LoadMap(args[1])) return Report(false, files);
        return Report(files.ExportAll(args[1]), files);
    }
    if (cmd == "restore") {
        bool ok = files.RebuildData(args[1]);
        // The summary is printed whether or not the rebuild succeeded.
        std::printf("%s\n", files.lastRebuild.GetShowStr().c_str());
        return Report(ok, files);
    }
    ViewFieldTables tables;
    // Only view-field is left here, and IsIntArg has already vetted both numbers for std::stoi.
    return Report(files.MakeViewFieldFiles(std::stoi(args[1]), std::stoi(args[2]), tables), files);
}

}  // namespace VorlinMapEditor
