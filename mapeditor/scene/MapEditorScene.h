#pragma once
// The map editor's scene, made by a bootstrap as the tools' scenes are: the entry component with its
// camera, containers, cursors and overview pictures. Beside it, what the window draws of the map that the
// scene's renderers do not carry: the overview layers as textured quads over the map and the detail
// view's cell objects and cursors as small placeholder quads. Main thread; needs a live Player.

#include <memory>
#include <vector>

#include "engine/gui/EditorWindow.h"

namespace VorlinMapEditor {

class MapEditorCtrl;

MapEditorCtrl* BuildMapEditorScene();
// The area tab's colour-picker picture: hues along x, lighter up and darker down from the middle row.
std::shared_ptr<Engine::Texture> MakePickColorPicture();
// Appends the quads of what is shown now; nothing before a map exists.
void CollectMapViewQuads(std::vector<Engine::WorldQuad>& out);

}  // namespace VorlinMapEditor
