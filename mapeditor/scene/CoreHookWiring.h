#pragma once
// Connects the map core's hooks to the window: tips, the camp display, the born-point tabs' texts, the
// screen mask and the file tab's reset. Runs once at start; again is harmless.

namespace VorlinMapEditor {

void InstallCoreHooks();

}  // namespace VorlinMapEditor
