#pragma once
// Placeholder object templates for the editor's ".prefab" project paths, served through the editor asset
// hook: the cell objects carry their components (quarter anchors included), pictures and markers are bare
// objects. Other paths stay unknown (null). Main thread.

namespace VorlinMapEditor {

void RegisterEditorPlaceholderAssets();

}  // namespace VorlinMapEditor
