/*
 * Tracks which map chunks are on display and what each of their cells shows, on three levels. The
 * controller turns a camera position into chunks to create, queue or drop. A chunk holds its cell
 * rectangle, its containers and a map of cell records keyed by cell index. Each Add call files an
 * object in the record of its cell, so that it can be found again when the chunk goes.
 */
#pragma once
// Chunk streaming of the detail view: the chunk under the camera and its eight neighbours get display
// objects (centre at once, neighbours one per frame from a queue), every other chunk gives its objects back
// to the pools. A chunk owns fourteen containers and one holder per cell. One controller; main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "mapgrid/GridPoint.h"

namespace Engine {
class SceneObject;
}

namespace VorlinMapEditor {

class GridObjBase;
class GridObjRiver;
class GridObjRoad;
class GridObjLandMask;
class MapHillItem;
class MapBuildingItem;
class MapDockItem;
class YiJunModelItem;
class YiJunGridItem;
class MapEditorModel;
class MapEditorResModel;
class MapEditorArtObjModel;
struct MapYiJunMainData;

// Raw pointers here are only references to display objects, and null means the cell shows nothing
// of that kind. The two yijun members are the exception: the record owns them and destroys them
// with itself.
class MapAreaGridData {
  public:
    explicit MapAreaGridData(std::int32_t i);
    std::int32_t index;
    GridObjBase* landGrid = nullptr;
    Engine::SceneObject* resGrid = nullptr;
    MapHillItem* hillOrigGrid = nullptr;
    MapHillItem* hillGrid = nullptr;
    GridObjRiver* riverGrid = nullptr;
    GridObjRoad* roadGrid = nullptr;
    Engine::SceneObject* buildingGrid = nullptr;
    MapBuildingItem* buildingItemGrid = nullptr;
    Engine::SceneObject *bornPointGrid = nullptr, *bornPointItem = nullptr;
    Engine::SceneObject *secBornPointGrid = nullptr, *secBornPointItem = nullptr;
    Engine::SceneObject* dockGrid = nullptr;
    MapDockItem* dockItemGrid = nullptr;
    GridObjLandMask* landMaskGrid = nullptr;
    std::unique_ptr<YiJunModelItem> yijunItem;
    std::unique_ptr<YiJunGridItem> yijunGridItem;
    // Declared here but defined elsewhere because YiJunModelItem and YiJunGridItem are only
    // forward-declared: unique_ptr can delete them only where the full types are known.
    ~MapAreaGridData();
};

// No destructor is declared, so letting go of the last shared_ptr frees the cell records but does
// not run Dispose. Call Dispose first.
class MapAreaObj {
  public:
    std::int32_t ind = 0;
    Engine::SceneObject *resRoot = nullptr, *hillRoot = nullptr, *hillOrigRoot = nullptr,
                        *riverRoot = nullptr, *roadRoot = nullptr, *buildGridRoot = nullptr,
                        *buildItemRoot = nullptr, *bornPointRoot = nullptr, *bornPointGridRoot = nullptr,
                        *secBornPointRoot = nullptr, *secBornPointGridRoot = nullptr, *dockGridRoot = nullptr,
                        *dockItemRoot = nullptr, *landMaskRoot = nullptr;
    std::int32_t startX = 0, startY = 0, width = 0, height = 0;
    // An unset map differs from an empty one, so test the optional before looking inside. Records
    // sit behind unique_ptr because their own unique_ptr members make them impossible to copy.
    std::optional<std::map<std::int32_t, std::unique_ptr<MapAreaGridData>>> grids;

    void SetAreaPos(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    void CreateAllItem();
    // Hands back a reference, so the caller gets a record in every case. GetGridData returns a
    // pointer instead and suits a lookup that may find nothing.
    MapAreaGridData& CheckGrid(std::int32_t index);
    MapAreaGridData& AddEmptyGrid(std::int32_t index) { return CheckGrid(index); }
    MapAreaGridData* GetGridData(std::int32_t index);
    void AddResGrid(std::int32_t index, Engine::SceneObject* obj);
    Engine::SceneObject* GetResGrid(std::int32_t index);
    void RemoveResGrid(std::int32_t index);
    void AddHillGrid(std::int32_t index, MapHillItem* item);
    void AddHillOrigGrid(std::int32_t index, MapHillItem* item);
    void AddBuildGrid(std::int32_t index, Engine::SceneObject* obj);
    void AddBuildItemGrid(std::int32_t index, MapBuildingItem* item);
    void AddDockGrid(std::int32_t index, Engine::SceneObject* obj);
    void AddDockItemGrid(std::int32_t index, MapDockItem* item);
    void AddBornPointGrid(std::int32_t index, Engine::SceneObject* obj);
    void AddBornPointItem(std::int32_t index, Engine::SceneObject* obj);
    void AddSecBornPointGrid(std::int32_t index, Engine::SceneObject* obj);
    void AddSecBornPointItem(std::int32_t index, Engine::SceneObject* obj);
    // This call and the road and land-mask ones take no index, so the cell has to come from the
    // object itself.
    void AddRiverGrid(GridObjRiver* obj);
    void AddRoadGrid(GridObjRoad* obj);
    void AddLandMaskGrid(GridObjLandMask* obj);
    void AddYiJunModel(std::int32_t index, std::shared_ptr<MapYiJunMainData> data);
    void CreateYiJunGridByIndex(std::int32_t index, std::int32_t r);
    void CreateYiJunGridByXY(std::int32_t x, std::int32_t y, std::int32_t r);
    void AddYiJunGrid(std::int32_t index, std::unique_ptr<YiJunGridItem> item);
    void CheckAllBornPoint();
    void CheckAllSecBornPoint();
    void RemoveAllRes();
    // Gives every object back and destroys all fourteen containers.
    void Dispose();
    // The fourteen containers, in creation order.
    std::vector<Engine::SceneObject*> Containers() const;
};

class MapEditorAreaShowCtrl {
  public:
    static MapEditorAreaShowCtrl& Instanc();

    Engine::Vec3 camPos1{};
    Engine::Vec3 camPos2{};
    // Unset and empty are different states here too; check the optional before reading the queue.
    std::optional<std::vector<GridPoint>> preloadAreaList;

    void UpdateCamAreas();
    void UpdateAreasByCamPos(Engine::Vec3 pos);
    void CheckRemoveAreas(std::int32_t x, std::int32_t y);
    void UpdateOneArea(std::int32_t x, std::int32_t y);
    void AddToPreloadArea(std::int32_t x, std::int32_t y);
    void PreloadOneArea();
    void RemoveOneArea(std::int32_t ind);
    void CreateOneArea(std::int32_t x, std::int32_t y);
    void AddAreaToMap(std::int32_t ind, std::shared_ptr<MapAreaObj> obj);
    // Disposes every shown chunk and forgets the window (a new map, or a new chunk size).
    void RemoveAllAreas();
    MapEditorModel& GetModel();
    MapEditorResModel& GetResModel();
    MapEditorArtObjModel& GetArtModel();
};

}  // namespace VorlinMapEditor
