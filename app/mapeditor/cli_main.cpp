// zentho-mapeditor-cli --data DIR COMMAND ...: zentho-mapeditor's commands in a program that links the map
// core alone, no window, SDL or ImGui (the same commands, output and exit codes; no window options).
#include <string>
#include <vector>

#include "app/mapeditor/MapCommands.h"

int main(int argc, char** argv) {
    using namespace VorlinMapEditor;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string data;
    if (const int bad = TakeDataFolder(args, data)) return bad;
    if (args.empty() || args[0].starts_with("--")) return MapCommandUsage("this program opens no window");
    return RunMapCommand(data, args);
}
