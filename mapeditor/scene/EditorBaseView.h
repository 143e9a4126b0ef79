#pragma once
// Base of the tab views: accessors to the editor's single-instance models, and the editor's asset loader.
// Main thread.

#include <memory>
#include <string_view>

#include "engine/resources/EditorAssets.h"

namespace VorlinMapEditor {

class MapEditorModel;
class MapEditorResModel;
class MapEditorArtObjModel;
class MapEditorBornpointModel;
class MapEditorSecBornpointModel;

class EditorBaseView {
  public:
    static MapEditorModel& GetModel();
    static MapEditorResModel& GetResModel();
    static MapEditorArtObjModel& GetArtModel();
    static MapEditorBornpointModel& GetBornModel();
    static MapEditorSecBornpointModel& GetSecBornModel();
};

// A project path beginning "Assets/" to a registered asset of that type, or null.
class EditorResourceLoader {
  public:
    template <class T>
    static std::shared_ptr<T> LoadAsset(std::string_view path) {
        return Engine::EditorAssets::Load<T>(path);
    }
};

}  // namespace VorlinMapEditor
