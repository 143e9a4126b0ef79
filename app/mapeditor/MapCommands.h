#pragma once
// The map editor's commands without a window (create, save, export, restore, view-field) on the map core
// alone: zentho-mapeditor's command road and zentho-mapeditor-cli both run them.

#include <string>
#include <vector>

namespace VorlinMapEditor {

// The usage text with `why` on stderr; 2.
int MapCommandUsage(const char* why);
bool IsIntArg(const std::string& s);
// Checks args (a command and its arguments), sets the data path and runs the command: 0 on success, 1
// when a step is refused, 2 on bad arguments. Prints every file written with its size, the restore summary
// and errors.
int RunMapCommand(const std::string& data, const std::vector<std::string>& args);
// Both programs' first step: takes "--data DIR" off the front of `args` into `data`. 0 when DIR is an
// existing folder, else the usage exit code (2) with its reason.
int TakeDataFolder(std::vector<std::string>& args, std::string& data);

}  // namespace VorlinMapEditor
