#pragma once
// Connects the map core's hooks to the window: tips, the camp display, the born-point tabs' texts, the
// screen mask, the file tab's reset and fort id, the land picture. Runs once at start; again is harmless.

namespace VorlinMapEditor {

void InstallCoreHooks();

}  // namespace VorlinMapEditor
