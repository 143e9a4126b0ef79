/*
 * Keeps the visible contents of map cells as reusable scene objects. A caller takes an object or
 * its component from the pool, gives it its place and content through setters such as SetXY,
 * SetData or SetRiverType, and hands it back through the matching Recover call. River and
 * land-edge cells work on two levels: the cell object comes from one queue, the pieces in its
 * quarters from queues keyed by id. The queues hold bare pointers, so their entries are valid only
 * while the scene that owns the objects exists.
 */
#pragma once
// Display objects of the detail view and their pools. Every resource, hill, river, road and land-edge cell
// object, footprint marker, picture and rebel-camp part comes from MapEditorObjPool and goes back to it; a
// take hands out the object released longest ago before it makes a new one from the object template the
// editor asset hook returns. Released objects wait under the model's pool container. Main thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "mapeditor/core/model/MapEditorModel.h"

namespace Engine {
class SceneObject;
class Sprite;
}  // namespace Engine

namespace VorlinMapEditor {

class BuildingInfoData;
class DockInfoData;
// A forward declaration is enough while this header merely holds a shared_ptr to it; code that
// creates one or reads its fields needs the full definition.
class HillInfoData;

// Both setters are virtual, so code that holds a base pointer still reaches the road's own SetXY
// and the resource's own SetImg.
class GridObjBase : public Engine::Component {
  public:
    std::shared_ptr<Engine::Sprite> img;
    std::int32_t texId = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t index = 0;
    virtual void SetXY(std::int32_t tx, std::int32_t ty);
    virtual void SetImg(std::shared_ptr<Engine::Sprite> sprite);
};

class GridObjCity : public GridObjBase {
  public:
    // The defaults reach two to either side of zero on both axes: with both ends counted, -2 to 2
    // spans five.
    std::int32_t minX = -2, maxX = 2, minY = -2, maxY = 2;
};

class GridObjRes : public GridObjBase {
  public:
    std::string resName;
    void SetImg(std::shared_ptr<Engine::Sprite> sprite) override { GridObjBase::SetImg(std::move(sprite)); }
    // Stores the text in resName and touches nothing else, so the picture has to be set separately
    // through SetImg.
    void SetName(const std::string& text) { resName = text; }
};

// Four quarter anchors (children of the cell object) and the piece shown in each.
class GridObjRiver : public GridObjBase {
  public:
    bool isRiver = false;
    std::array<Engine::SceneObject*, 4> subImgRoot{};
    // The optional tells a cell that has no set of pieces at all from one whose set exists but may
    // have null entries. Test it before indexing.
    std::optional<std::array<Engine::SceneObject*, 4>> riverItems;
    // Takes one type per quarter, in the same order as subImgRoot. ChangeRiverItem handles a
    // single quarter, whose number indexes four-element arrays and so must lie in 0 to 3.
    void SetRiverType(const std::array<std::int32_t, 4>& types);
    void ChangeRiverItem(std::int32_t quarter, std::int32_t type);
};

class GridObjLandMask : public GridObjBase {
  public:
    bool isLandMask = false;
    std::array<Engine::SceneObject*, 4> subImgRoot{};
    std::optional<std::array<Engine::SceneObject*, 4>> landMaskItems;
    // Same scheme as the river cell, with landMaskId passed along beside the types because a type
    // alone does not pick the piece.
    void SetLandMaskType(const std::array<std::int32_t, 4>& types, std::int32_t landMaskId);
    void ChangeLandMaskItem(std::int32_t quarter, std::int32_t type, std::int32_t landMaskId);
};

class GridObjRoad : public GridObjBase {
  public:
    // Held as a value of its own rather than a pointer to the map's record; the empty state means
    // no road data has been set.
    std::optional<RoadResData> roadData;
    Engine::SceneObject* roadGo = nullptr;
    void SetXY(std::int32_t tx, std::int32_t ty) override;
    void SetRoadData(const RoadResData& data);
    void OnRecover();
};

class MapBuildingItem : public Engine::Component {
  public:
    std::int32_t x = 0, y = 0;
    Engine::SceneObject* buildingGo = nullptr;
    // Not owned: the item does not keep the record alive, so the record must outlive the item's
    // use of it or be replaced through SetData first.
    MapBuildingData* data = nullptr;
    void SetData(MapBuildingData* d);
    void UpdateView();
    void UpdatePos();
    void LoadImage() {}
};

class MapDockItem : public Engine::Component {
  public:
    // A dock has two objects to look after, so a release has to deal with both where buildings and
    // hills have one.
    Engine::SceneObject* dock1Go = nullptr;
    Engine::SceneObject* dock2Go = nullptr;
    MapDockData* data = nullptr;
    void SetData(MapDockData* d);
    void UpdateView();
};

class MapHillItem : public Engine::Component {
  public:
    std::int32_t x = 0, y = 0;
    Engine::SceneObject* hillGo = nullptr;
    // Shared ownership, unlike the raw data pointers of the building and dock items: the record
    // stays alive as long as this item refers to it.
    std::shared_ptr<HillInfoData> data;
    void SetData(std::shared_ptr<HillInfoData> d);
    void UpdateView();
    void UpdatePos();
};

// Depth of a building or hill picture from its anchor and the template's minX, minY.
float PictureDepth(std::int32_t x, std::int32_t y, std::int32_t minX, std::int32_t minY);

class MapEditorObjPool {
  public:
    using List = std::deque<Engine::SceneObject*>;
    static MapEditorObjPool& Instance();

    MapHillItem* GetHillGrid();
    void RecoverHillGrid(MapHillItem* item);
    MapHillItem* GetHillOrigGrid();
    void RecoverHillOrigGrid(MapHillItem* item);
    Engine::SceneObject* GetBornPointGrid();
    void RecoverBornPointGrid(Engine::SceneObject* obj);
    // The type picks the queue on a take, but RecoverResGrid gets the object alone, so the caller
    // has no say in which queue receives it.
    Engine::SceneObject* GetResGrid(std::int32_t resType);
    void RecoverResGrid(Engine::SceneObject* obj);
    void RecoverLandGrid(Engine::SceneObject* obj);
    GridObjRiver* GetRiverGrid();
    void RecoverRiverGrid(Engine::SceneObject* obj);
    GridObjRoad* GetRoadGrid();
    void RecoverRoadGrid(Engine::SceneObject* obj);
    Engine::SceneObject* GetBuildGrid();
    void RecoverBuildGrid(Engine::SceneObject* obj);
    MapBuildingItem* GetBuildItem();
    void RecoverBuildItem(MapBuildingItem* item);
    MapDockItem* GetDockItem();
    void RecoverDockItem(MapDockItem* item);
    GridObjLandMask* GetLandMaskGrid();
    void RecoverLandMaskGrid(Engine::SceneObject* obj);
    Engine::SceneObject* GetYiJunGrid();
    void RecoverYiJunGrid(Engine::SceneObject* obj);
    Engine::SceneObject* GetRiverSubObj(std::int32_t id);
    void RecoverRiverSubObj(Engine::SceneObject* obj);
    Engine::SceneObject* GetLandMaskSubObj(std::int32_t id);
    void RecoverLandMaskSubObj(Engine::SceneObject* obj);
    // Here the caller passes the id again on release. It must be the id used for the take, or a
    // later take of that id could be given a different road piece.
    Engine::SceneObject* GetRoadObjById(std::int32_t id);
    void RecoverRoadObj(std::int32_t id, Engine::SceneObject* obj);

    static Engine::SceneObject* GetOneDecorateItem(const std::string& name);
    static void RecoverDecorateItem(Engine::SceneObject* obj);
    static Engine::SceneObject* GetYiJunBase(const std::string& name);
    static void RecoverYiJunBase(Engine::SceneObject* obj);
    static Engine::SceneObject* GetYiJunJianTa();
    static void RecoverYiJunJianTa(Engine::SceneObject* obj);
    static Engine::SceneObject* GetYiJunJuMa();
    static void RecoverYiJunJuMa(Engine::SceneObject* obj);
    static Engine::SceneObject* GetYiJunStayPoint();
    static void RecoverYiJunStaypoint(Engine::SceneObject* obj);
    static Engine::SceneObject* GetYiJunPatrolPoint();
    static void RecoverYiJunPatrolPoint(Engine::SceneObject* obj);
    // The release takes no argument because one selection effect is tracked, in selectFxGo, and
    // not a queue of them.
    static Engine::SceneObject* GetSelectFx();
    static void RecoverSelectFx();

    // The CreateOne functions take the parent and the cell together, whereas the Get calls above
    // carry neither and leave placing the object to their caller.
    static Engine::SceneObject* CreateOneResGrid(Engine::SceneObject* root, std::int32_t x, std::int32_t y,
                                                 std::int32_t resType);
    static MapHillItem* CreateOneHillGrid(Engine::SceneObject* root, std::int32_t x, std::int32_t y,
                                          const std::string& hillRes);
    static Engine::SceneObject* CreateOneBuildGrid(Engine::SceneObject* root, std::int32_t x, std::int32_t y);
    static MapBuildingItem* CreateOneBuildItem(Engine::SceneObject* root, std::int32_t x, std::int32_t y);
    static MapDockItem* CreateOneDockItem(Engine::SceneObject* root, std::int32_t x, std::int32_t y);
    static Engine::SceneObject* CreateOneBornPointItem(Engine::SceneObject* root, std::int32_t x,
                                                       std::int32_t y);

    // Objects waiting in every pool (tests and the chunk benchmark).
    std::size_t ParkedCount() const;
    // Forgets every pooled object (their scene is gone); the next takes make new ones.
    static void DisposeClass();

    // These queues belong to the instance, while those below are static. A new pool of either kind
    // must also be covered by ParkedCount and DisposeClass; a queue left out of the latter would
    // hand out pointers to objects of a scene that is gone.
    List hillPool, hillOrigPool, bornPointPool, landPool, riverPool, roadPool, buildGridPool, buildItemPool,
        dockItemPool, landMaskPool, yijunGridPool;
    std::map<std::int32_t, List> resGridPool, riverSubObjDict, landMaskSubObjDict, roadObjDict;
    static inline std::map<std::string, List> decorateDict;
    static inline List yijunBaseModelList, yijunJianTaList, yijunJuMaList, yijunStaypointList,
        yijunPatrolPointList;
    // Null while no effect is held. It is a raw pointer like the queue entries, so it too must be
    // cleared when the scene goes.
    static inline Engine::SceneObject* selectFxGo = nullptr;
};

}  // namespace VorlinMapEditor
