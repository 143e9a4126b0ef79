#pragma once
// The map editor's scene, made by a bootstrap as the tools' scenes are: the entry component with its
// camera, containers, cursors and overview pictures. Beside it, what the window draws of the map that the
// scene's renderers do not carry: the overview layers as textured quads over the map and the detail
// view's cell objects and cursors as small placeholder quads. Main thread; needs a live Player.

#include <vector>

#include "engine/gui/EditorWindow.h"

namespace VorlinMapEditor {

class MapEditorCtrl;

MapEditorCtrl* BuildMapEditorScene();
// Appends the quads of what is shown now; nothing before a map exists.
void CollectMapViewQuads(std::vector<Engine::WorldQuad>& out);

}  // namespace VorlinMapEditor
