#pragma once
// The footprint cursors of the building and dock tabs: markers for every footprint cell (the anchor red,
// the others green; a dock's water cells red) and the template's pictures, rebuilt when a template is
// chosen. Nothing per frame. Main thread.

#include <memory>

#include "engine/core/Component.h"

namespace Engine {
class SceneObject;
}

namespace VorlinMapEditor {

class MapBuildingData;
class MapDockData;

class MapBuildingBrush : public Engine::Component {
  public:
    Engine::SceneObject *gridRoot = nullptr, *buildingRoot = nullptr, *buildingGo = nullptr;
    std::shared_ptr<MapBuildingData> data;
    void SetData(std::shared_ptr<MapBuildingData> building);
};

class MapDockBrush : public Engine::Component {
  public:
    Engine::SceneObject *gridRoot = nullptr, *dockRoot = nullptr, *dock1Go = nullptr, *dock2Go = nullptr;
    std::shared_ptr<MapDockData> data;
    void SetData(std::shared_ptr<MapDockData> dock);
};

}  // namespace VorlinMapEditor
