// zentho-mapeditor-cli --data DIR COMMAND ...: zentho-mapeditor's commands in a program that links the map
// core alone, no window, SDL or ImGui (the same commands, output and exit codes; no window options).
#include <filesystem>
#include <string>
#include <vector>

#include "app/mapeditor/MapCommands.h"

int main(int argc, char** argv) {
    using namespace VorlinMapEditor;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string data;
    if (args.size() >= 2 && args[0] == "--data") {
        data = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (data.empty()) return MapCommandUsage("--data DIR is required");
    std::error_code ec;
    if (!std::filesystem::is_directory(data, ec)) return MapCommandUsage("the data folder does not exist");
    if (args.empty() || args[0].starts_with("--")) return MapCommandUsage("this program opens no window");
    return RunMapCommand(data, args);
}
