#pragma once
// A rebel camp on the map: the range item puts one marker on every cell of the camp's disc, the model item
// shows its base, buildings, stay points and patrol-point markers under one root. Both take their objects
// from the pools and give every one back on Dispose. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Engine {
class SceneObject;
}

namespace VorlinMapEditor {

struct MapYiJunMainData;
struct MapYiJunPatrolData;

class YiJunGridItem {
  public:
    std::optional<std::vector<Engine::SceneObject*>> subGrids;
    void SetYiJunGrid(std::int32_t x, std::int32_t y, std::int32_t r);
    void Dispose();
};

class YiJunModelItem {
  public:
    std::shared_ptr<MapYiJunMainData> mainData;
    Engine::SceneObject* rootGo = nullptr;
    Engine::SceneObject* baseGo = nullptr;
    std::vector<Engine::SceneObject*> jiantaList, jumaList, staypointList;
    std::vector<std::vector<Engine::SceneObject*>> patrolList;
    // The patrol line the rebel tab has selected (its markers are red); null while none is.
    static inline const MapYiJunPatrolData* selectedPatrolData = nullptr;

    void SetData(std::shared_ptr<MapYiJunMainData> camp);
    void RefreshView();
    void Dispose();
};

}  // namespace VorlinMapEditor
