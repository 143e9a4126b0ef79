#pragma once
// The scenes of the tools beside the map editor, each made by a small bootstrap: the objects the tool's
// component expects (camera, roots, the cell marker template, land quads, preview elements). The window
// opens one by its tool name. Main thread; needs a live Player.

#include <string_view>
#include <vector>

namespace Engine {
class Component;
class SceneObject;
}  // namespace Engine

namespace VorlinMapEditor {

// "unit", "decorate", "army-move", "army-state", "switch", "sprite".
const std::vector<std::string_view>& ToolNames();
// The tool's component on its new scene root; none for an unknown name.
Engine::Component* BuildToolScene(std::string_view tool);

}  // namespace VorlinMapEditor
