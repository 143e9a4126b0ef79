/*
 * Lends out the map editor's scene objects and takes them back for reuse, so that repainting cells
 * does not instantiate a prefab each time. A Get method pops the front of its list or instantiates
 * the prefab, and the matching Recover method appends the object to the list again. The CreateOne
 * helpers add name, parent and position on top of a Get. Some pools are keyed by a number or name
 * read back from the object's own name, so that name must stay unchanged while the object is out.
 * River and land mask cells borrow four quarter pieces from these pools, and road cells borrow one
 * road object, while building, dock and hill items create and destroy their pictures themselves.
 */
#include "mapeditor/scene/MapEditorObjPool.h"

#include <charconv>

#include "engine/core/SceneObject.h"
#include "engine/platform/Log.h"
#include "engine/resources/ObjectTemplate.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/scene/EditorBaseView.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/unit/UnitEditorModel.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace {

using Engine::SceneObject;
const std::string kEditor = "Assets/MapEditor/EditorResources/";

// Gives null when the template does not load, and callers have to check for it.
SceneObject* Make(const std::string& path) {
    auto t = EditorResourceLoader::LoadAsset<Engine::ObjectTemplate>(path);
    return t ? t->Instantiate() : nullptr;
}

// The map model's root wins when it is set; the art model's root is the fallback and may itself be
// null.
SceneObject* PoolRoot() {
    SceneObject* p = MapEditorModel::Instance().uiPool;
    return p ? p : MapEditorArtObjModel::Instance().uiPool;
}

// The path matters only when the list is empty. A reused object comes back as it was parked, with
// its old name, scale and component data, so the caller has to set whatever depends on the new
// cell.
SceneObject* Take(MapEditorObjPool::List& list, const std::string& path) {
    if (!list.empty()) {
        SceneObject* o = list.front();
        list.pop_front();
        return o;
    }
    return Make(path);
}

// The object must not be in the list already, or two later callers would be handed the same one.
// It is moved under the pool root but not deactivated here.
void Park(MapEditorObjPool::List& list, SceneObject* obj) {
    if (!obj) return;
    CommonUtil::SetParent(obj, PoolRoot());
    list.push_back(obj);
}

// The number left after every `word` is removed from the object's name; -1 when none is left.
std::int32_t KeyOf(const SceneObject* obj, std::string_view word) {
    // The whole text must be a number: "12" gives 12, while "12a" and an empty text give -1.
    auto parse = [](std::string_view s) {
        std::int32_t v = -1;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : -1;
    };
    // Pool names are the word once at the front ("res3"): read in place, without a copy.
    std::string_view whole = obj->name();
    // A name without the word is parsed as it stands, so "12" gives 12.
    std::size_t first = whole.find(word);
    if (first == std::string_view::npos) return parse(whole);
    // The second search starts behind the first word, so a name that repeats the word takes the
    // copying path below.
    if (first == 0 && whole.find(word, word.size()) == std::string_view::npos)
        return parse(whole.substr(word.size()));
    std::string name(whole);
    // Each search restarts at the beginning, so a word formed by joining the remains is removed
    // too: "rreses4" becomes "res4", then "4". The word must not be empty, or this loop would
    // never end.
    for (std::size_t p; (p = name.find(word)) != std::string::npos;) name.erase(p, word.size());
    return parse(name);
}

// Passes null through, so a failed Take reaches the caller as a null component.
template <class T>
T* ComponentOf(SceneObject* o) {
    return o ? o->GetComponent<T>() : nullptr;
}

SceneObject* Obj(Engine::Component* c) {
    return c ? c->sceneObject() : nullptr;
}

// The parent is set first because the position is local to it. The object must not be null.
void Place(SceneObject* o, SceneObject* root, Engine::Vec3 pos) {
    CommonUtil::SetParent(o, root);
    o->transform()->SetLocalPosition(pos);
}

// Quarter pieces: the old piece goes back to its keyed pool before a new one is taken.
template <class GetFn, class RecoverFn>
void ChangeQuarter(std::optional<std::array<SceneObject*, 4>>& items,
                   const std::array<SceneObject*, 4>& anchors, SceneObject* self, std::int32_t quarter,
                   GetFn get, RecoverFn recover) {
    // A quarter outside 0 to 3 is ignored before anything is created or recovered.
    if (quarter < 0 || quarter > 3) return;
    // The value-initialised array starts with four nulls, so the first change of a quarter has
    // nothing to recover.
    if (!items) items.emplace(std::array<SceneObject*, 4>{});
    SceneObject*& slot = (*items)[static_cast<std::size_t>(quarter)];
    // Recovering first lets an unchanged type reuse its own piece when its pool was empty. If get
    // then fails, the slot is null and the quarter stays bare.
    if (slot) recover(slot);
    slot = get();
    if (slot)
        CommonUtil::SetParent(slot, anchors[static_cast<std::size_t>(quarter)] ? anchors[quarter] : self);
}

}  // namespace

// ---- cell components ----

void GridObjBase::SetXY(std::int32_t tx, std::int32_t ty) {
    x = tx;
    y = ty;
    // The index is derived from x and y, so writing those fields directly would leave it stale.
    index = CommonUtil::GetIndex(tx, ty);
}

void GridObjBase::SetImg(std::shared_ptr<Engine::Sprite> sprite) {
    img = std::move(sprite);
}

void GridObjRiver::SetRiverType(const std::array<std::int32_t, 4>& types) {
    for (std::int32_t q = 0; q < 4; ++q) ChangeRiverItem(q, types[static_cast<std::size_t>(q)]);
}

// The pool is chosen by type when taking a piece, but by the piece's name when giving it back, so
// the old type need not be stored in the cell.
void GridObjRiver::ChangeRiverItem(std::int32_t quarter, std::int32_t type) {
    auto& pool = MapEditorObjPool::Instance();
    ChangeQuarter(
        riverItems, subImgRoot, sceneObject(), quarter, [&] { return pool.GetRiverSubObj(type); },
        [&](SceneObject* o) { pool.RecoverRiverSubObj(o); });
}

void GridObjLandMask::SetLandMaskType(const std::array<std::int32_t, 4>& types, std::int32_t landMaskId) {
    for (std::int32_t q = 0; q < 4; ++q)
        ChangeLandMaskItem(q, types[static_cast<std::size_t>(q)], landMaskId);
}

void GridObjLandMask::ChangeLandMaskItem(std::int32_t quarter, std::int32_t type, std::int32_t landMaskId) {
    auto& pool = MapEditorObjPool::Instance();
    ChangeQuarter(
        landMaskItems, subImgRoot, sceneObject(), quarter,
        [&] {
            SceneObject* o = pool.GetLandMaskSubObj(type);
            if (o) {
                (void)MapEditorArtObjModel::Instance().GetLandMaskMatById(landMaskId);
                o->SetLayer(17);
            }
            return o;
        },
        [&](SceneObject* o) { pool.RecoverLandMaskSubObj(o); });
}

// Also moves the scene object, which the base version does not. The position is local, so it
// counts from the parent the cell has.
void GridObjRoad::SetXY(std::int32_t tx, std::int32_t ty) {
    GridObjBase::SetXY(tx, ty);
    sceneObject()->transform()->SetLocalPosition(CommonUtil::GetTranslatePosByXY2(tx, ty));
}

void GridObjRoad::SetRoadData(const RoadResData& data) {
    // Must run before roadData is overwritten, because it uses the old resID to find the pool.
    // Going from road 3 to road 5, the old object goes to list 3 before one is taken from list 5.
    OnRecover();
    roadData = data;
    roadGo = MapEditorObjPool::Instance().GetRoadObjById(data.resID);
    // The new data is kept even when no road object could be made; OnRecover then has nothing to
    // return.
    if (!roadGo) return;
    CommonUtil::SetParent(roadGo, sceneObject());
    roadGo->transform()->SetLocalScale({static_cast<float>(data.sx), static_cast<float>(data.sy), 1});
}

// Without roadData the pool key is unknown, so the object is destroyed instead of parked.
void GridObjRoad::OnRecover() {
    if (!roadGo) return;
    if (roadData)
        MapEditorObjPool::Instance().RecoverRoadObj(roadData->resID, roadGo);
    else
        Engine::Object::DestroyImmediate(roadGo);
    // Clearing the pointer makes a second call do nothing, so the object cannot be parked twice.
    roadGo = nullptr;
}

// ---- picture items ----

float PictureDepth(std::int32_t x, std::int32_t y, std::int32_t minX, std::int32_t minY) {
    // The depth is taken at the cell offset by (minX, minY), with one row less when x is even and
    // minX is not 0. For minX -1 and minY -2, cell (4, 10) uses column 3, row 7, while cell (5,
    // 10) uses column 4, row 8.
    std::int32_t c = x + minX, r = y + minY;
    if (CommonUtil::IsEven(x) && minX != 0) --r;
    return CommonUtil::GetSortIndex(c, r);
}

namespace {
// Offsets are stored in hundredths of a unit, so 250 becomes 2.5. The local z stays 0, which
// leaves the picture at the depth of its item.
void PlacePicture(SceneObject* pic, SceneObject* item, float ox, float oy, float sx, float sy) {
    CommonUtil::SetParent(pic, item);
    pic->transform()->SetLocalPosition({ox / 100, oy / 100, 0});
    pic->transform()->SetLocalScale({sx, sy, 1});
}
// Takes the pointer by reference so that the caller's field is null afterwards and cannot lead to
// the destroyed picture.
void Drop(SceneObject*& o) {
    if (o) Engine::Object::DestroyImmediate(o);
    o = nullptr;
}
void SetDepth(SceneObject* item, float z) {
    Engine::Vec3 p = item->transform()->localPosition();
    item->transform()->SetLocalPosition({p.x, p.y, z});
}
}  // namespace

// x and y must be set before this call, because UpdatePos computes the depth from them. The item
// keeps the plain pointer without owning it, so the data must outlive its use here. Passing null
// removes the picture.
void MapBuildingItem::SetData(MapBuildingData* d) {
    data = d;
    UpdateView();
    UpdatePos();
}

// The old picture goes first, so missing data or a failed lookup leaves the item empty rather than
// showing the previous building.
void MapBuildingItem::UpdateView() {
    Drop(buildingGo);
    const auto* t = data ? data->data().get() : nullptr;
    if (!t) return;
    buildingGo = UnitEditorModel::GetBuildingByName(t->imgName.value_or(""));
    if (buildingGo) PlacePicture(buildingGo, sceneObject(), t->offsetX, t->offsetY, t->scaleX, t->scaleY);
}

// Without building data both offsets are 0 and the depth is that of the item's own cell.
void MapBuildingItem::UpdatePos() {
    const auto* t = data ? data->data().get() : nullptr;
    SetDepth(sceneObject(), PictureDepth(x, y, t ? t->minX : 0, t ? t->minY : 0));
}

void MapDockItem::SetData(MapDockData* d) {
    data = d;
    UpdateView();
}

// The two pictures are looked up separately, so one still shows when the other cannot be made.
void MapDockItem::UpdateView() {
    Drop(dock1Go);
    Drop(dock2Go);
    const auto* t = data ? data->data().get() : nullptr;
    if (!t) return;
    dock1Go = UnitEditorModel::GetDockByName(t->imgName1.value_or(""));
    if (dock1Go) PlacePicture(dock1Go, sceneObject(), t->offsetX1, t->offsetY1, t->scaleX1, t->scaleY1);
    dock2Go = UnitEditorModel::GetDockByName(t->imgName2.value_or(""));
    if (dock2Go) PlacePicture(dock2Go, sceneObject(), t->offsetX2, t->offsetY2, t->scaleX2, t->scaleY2);
}

// The item shares ownership of the hill data. As with buildings, x and y have to be set first for
// the depth.
void MapHillItem::SetData(std::shared_ptr<HillInfoData> d) {
    data = std::move(d);
    UpdateView();
    UpdatePos();
}

void MapHillItem::UpdateView() {
    Drop(hillGo);
    if (!data) return;
    hillGo = UnitEditorModel::GetHillByName(data->imgName.value_or(""));
    if (hillGo) PlacePicture(hillGo, sceneObject(), data->offsetX, data->offsetY, data->scaleX, data->scaleY);
}

void MapHillItem::UpdatePos() {
    SetDepth(sceneObject(), PictureDepth(x, y, data ? data->minX : 0, data ? data->minY : 0));
}

// ---- pools ----

MapEditorObjPool& MapEditorObjPool::Instance() {
    static MapEditorObjPool instance;
    return instance;
}

// The lists hold plain pointers, so emptying them does not destroy the parked objects. Objects
// still out on the map are not tracked here at all.
void MapEditorObjPool::DisposeClass() {
    Instance() = MapEditorObjPool();
    decorateDict.clear();
    for (List* l : std::initializer_list<List*>{&yijunBaseModelList, &yijunJianTaList, &yijunJuMaList,
                                                &yijunStaypointList, &yijunPatrolPointList})
        l->clear();
    selectFxGo = nullptr;
}

// Counts only objects waiting in a pool, not those lent out, and the selection effect is left out.
// A new pool has to be added to these lists by hand to be counted.
std::size_t MapEditorObjPool::ParkedCount() const {
    std::size_t n = 0;
    for (const List* l : std::initializer_list<const List*>{
             &hillPool, &hillOrigPool, &bornPointPool, &landPool, &riverPool, &roadPool, &buildGridPool,
             &buildItemPool, &dockItemPool, &landMaskPool, &yijunGridPool, &yijunBaseModelList,
             &yijunJianTaList, &yijunJuMaList, &yijunStaypointList, &yijunPatrolPointList})
        n += l->size();
    for (const auto* d : {&resGridPool, &riverSubObjDict, &landMaskSubObjDict, &roadObjDict})
        for (const auto& [k, l] : *d) n += l.size();
    for (const auto& [k, l] : decorateDict) n += l.size();
    return n;
}

MapHillItem* MapEditorObjPool::GetHillGrid() {
    return ComponentOf<MapHillItem>(Take(hillPool, kEditor + "mapHillItem.prefab"));
}
void MapEditorObjPool::RecoverHillGrid(MapHillItem* item) {
    Park(hillPool, Obj(item));
}

MapHillItem* MapEditorObjPool::GetHillOrigGrid() {
    // Read before Take, which may empty the list and would make a reused item look new.
    bool fresh = hillOrigPool.empty();
    MapHillItem* item = ComponentOf<MapHillItem>(Take(hillOrigPool, kEditor + "mapHillItem.prefab"));
    // Only a new item needs the one-size data; a reused one keeps what it was given. Items from
    // GetHillGrid must therefore not be parked in this pool, or their pictures would turn up as
    // markers.
    if (item && fresh)
        if (auto t = MapEditorResModel::Instance().GetOneSizeGrid()) item->SetData(t);
    return item;
}
void MapEditorObjPool::RecoverHillOrigGrid(MapHillItem* item) {
    Park(hillOrigPool, Obj(item));
}

SceneObject* MapEditorObjPool::GetBornPointGrid() {
    return Take(bornPointPool, kEditor + "bornPointItem.prefab");
}
void MapEditorObjPool::RecoverBornPointGrid(SceneObject* obj) {
    Park(bornPointPool, obj);
}

SceneObject* MapEditorObjPool::GetResGrid(std::int32_t resType) {
    return Take(resGridPool[resType], "Assets/Res/prefab/res/res" + std::to_string(resType) + ".prefab");
}
// The list is found from the name that CreateOneResGrid sets: "res3" goes back to type 3. A name
// that leaves no number lands under key -1.
void MapEditorObjPool::RecoverResGrid(SceneObject* obj) {
    if (obj) Park(resGridPool[KeyOf(obj, "res")], obj);
}

void MapEditorObjPool::RecoverLandGrid(SceneObject* obj) {
    if (!obj) return;
    // Without a pool root a null parent is passed instead of dereferencing the missing root.
    obj->transform()->SetParent(PoolRoot() ? PoolRoot()->transform() : nullptr, true);
    landPool.push_back(obj);
}

GridObjRiver* MapEditorObjPool::GetRiverGrid() {
    return ComponentOf<GridObjRiver>(Take(riverPool, kEditor + "mapRiverItem.prefab"));
}
// The quarter pieces stay attached to the parked cell. SetRiverType returns each of them to its
// pool when the cell is used again.
void MapEditorObjPool::RecoverRiverGrid(SceneObject* obj) {
    Park(riverPool, obj);
}

GridObjRoad* MapEditorObjPool::GetRoadGrid() {
    return ComponentOf<GridObjRoad>(Take(roadPool, kEditor + "mapRoadItem.prefab"));
}
void MapEditorObjPool::RecoverRoadGrid(SceneObject* obj) {
    if (!obj) return;
    // Gives the road object back to its own pool first, so it can serve another cell while this
    // one is parked.
    if (auto* r = obj->GetComponent<GridObjRoad>()) r->OnRecover();
    Park(roadPool, obj);
}

SceneObject* MapEditorObjPool::GetBuildGrid() {
    return Take(buildGridPool, kEditor + "buildingGridUnit.prefab");
}
void MapEditorObjPool::RecoverBuildGrid(SceneObject* obj) {
    Park(buildGridPool, obj);
}

MapBuildingItem* MapEditorObjPool::GetBuildItem() {
    return ComponentOf<MapBuildingItem>(Take(buildItemPool, kEditor + "mapBuildingItem.prefab"));
}
void MapEditorObjPool::RecoverBuildItem(MapBuildingItem* item) {
    Park(buildItemPool, Obj(item));
}

MapDockItem* MapEditorObjPool::GetDockItem() {
    return ComponentOf<MapDockItem>(Take(dockItemPool, kEditor + "mapDockItem.prefab"));
}
void MapEditorObjPool::RecoverDockItem(MapDockItem* item) {
    Park(dockItemPool, Obj(item));
}

GridObjLandMask* MapEditorObjPool::GetLandMaskGrid() {
    return ComponentOf<GridObjLandMask>(Take(landMaskPool, kEditor + "mapLandMaskItem.prefab"));
}
// Like river cells, the parked cell keeps its quarter pieces until SetLandMaskType replaces them.
void MapEditorObjPool::RecoverLandMaskGrid(SceneObject* obj) {
    Park(landMaskPool, obj);
}

SceneObject* MapEditorObjPool::GetYiJunGrid() {
    return Take(yijunGridPool, "Assets/Res/prefab/gridFile/frame1_6a.prefab");
}
void MapEditorObjPool::RecoverYiJunGrid(SceneObject* obj) {
    Park(yijunGridPool, obj);
}

namespace {
// The name is given once, when the piece is made, and is the only record of its key. A reused
// piece already carries it because each list holds a single id.
SceneObject* KeyedPiece(MapEditorObjPool::List& list, const std::string& path, const std::string& name) {
    if (!list.empty()) {
        SceneObject* o = list.front();
        list.pop_front();
        return o;
    }
    SceneObject* o = Make(path);
    if (!o) {
        Engine::Log::Error("load asset nil:" + path);
        return nullptr;
    }
    o->SetName(name);
    return o;
}
}  // namespace

// Id 3 loads river_3.prefab but names the object "river3", without the underscore. KeyOf would
// read "river_3" as "_3" and return -1.
SceneObject* MapEditorObjPool::GetRiverSubObj(std::int32_t id) {
    std::string n = std::to_string(id);
    return KeyedPiece(riverSubObjDict[id], "Assets/Res/prefab/waterMask/river_" + n + ".prefab", "river" + n);
}
void MapEditorObjPool::RecoverRiverSubObj(SceneObject* obj) {
    if (obj) Park(riverSubObjDict[KeyOf(obj, "river")], obj);
}

SceneObject* MapEditorObjPool::GetLandMaskSubObj(std::int32_t id) {
    std::string n = std::to_string(id);
    return KeyedPiece(landMaskSubObjDict[id], "Assets/Res/prefab/landMask/landMask_" + n + ".prefab",
                      "landMask" + n);
}
void MapEditorObjPool::RecoverLandMaskSubObj(SceneObject* obj) {
    if (obj) Park(landMaskSubObjDict[KeyOf(obj, "landMask")], obj);
}

// Road objects are not named here, so the caller must remember the id and pass it to
// RecoverRoadObj, as GridObjRoad does through roadData.
SceneObject* MapEditorObjPool::GetRoadObjById(std::int32_t id) {
    List& list = roadObjDict[id];
    if (!list.empty()) {
        SceneObject* o = list.front();
        list.pop_front();
        return o;
    }
    std::string path = "Assets/Res/prefab/road/road" + std::to_string(id) + ".prefab";
    SceneObject* o = Make(path);
    if (!o) Engine::Log::Error("加载道路外观失败：" + path);
    return o;
}
void MapEditorObjPool::RecoverRoadObj(std::int32_t id, SceneObject* obj) {
    Park(roadObjDict[id], obj);
}

// The name serves as both the pool key and part of the prefab path. Setting it on a new object
// lets RecoverDecorateItem find the right list.
SceneObject* MapEditorObjPool::GetOneDecorateItem(const std::string& name) {
    List& list = decorateDict[name];
    if (!list.empty()) {
        SceneObject* o = list.front();
        list.pop_front();
        return o;
    }
    SceneObject* o = Make("Assets/Res/prefab/" + name + ".prefab");
    if (o) o->SetName(name);
    return o;
}
// Unlike the Park-based methods, this leaves the object under its current parent, so that parent
// must not be destroyed while the object is pooled.
void MapEditorObjPool::RecoverDecorateItem(SceneObject* obj) {
    if (obj) decorateDict[obj->name()].push_back(obj);
}

SceneObject* MapEditorObjPool::GetYiJunBase(const std::string& name) {
    return Take(yijunBaseModelList, "Assets/Res/prefab/building/" + name + ".prefab");
}
void MapEditorObjPool::RecoverYiJunBase(SceneObject* obj) {
    Park(yijunBaseModelList, obj);
}
SceneObject* MapEditorObjPool::GetYiJunJianTa() {
    return Take(yijunJianTaList, kEditor + "jiantaEditor.prefab");
}
void MapEditorObjPool::RecoverYiJunJianTa(SceneObject* obj) {
    Park(yijunJianTaList, obj);
}
SceneObject* MapEditorObjPool::GetYiJunJuMa() {
    return Take(yijunJuMaList, kEditor + "jumaEditor.prefab");
}
void MapEditorObjPool::RecoverYiJunJuMa(SceneObject* obj) {
    Park(yijunJuMaList, obj);
}
SceneObject* MapEditorObjPool::GetYiJunStayPoint() {
    return Take(yijunStaypointList, kEditor + "soldier2standdirEditor.prefab");
}
void MapEditorObjPool::RecoverYiJunStaypoint(SceneObject* obj) {
    Park(yijunStaypointList, obj);
}
SceneObject* MapEditorObjPool::GetYiJunPatrolPoint() {
    return Take(yijunPatrolPointList, kEditor + "mapYiJunPatrolPoint.prefab");
}
void MapEditorObjPool::RecoverYiJunPatrolPoint(SceneObject* obj) {
    Park(yijunPatrolPointList, obj);
}

// A single shared effect, made on first use. If loading fails the pointer stays null and the next
// call tries again.
SceneObject* MapEditorObjPool::GetSelectFx() {
    if (!selectFxGo) selectFxGo = Make("Assets/Res/prefab/selection/gridSelectEffect1_1_1.prefab");
    return selectFxGo;
}
// Only the parent changes; the pointer is kept, so GetSelectFx hands out the same object again.
void MapEditorObjPool::RecoverSelectFx() {
    if (selectFxGo) CommonUtil::SetParent(selectFxGo, PoolRoot());
}

// ---- create helpers ----

namespace {
// prefix + x + "_" + y, then "_" + tail when given (even an empty one), built in one string.
std::string CellName(std::string_view prefix, std::int32_t x, std::int32_t y,
                     std::optional<std::string_view> tail) {
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversions cannot run
    // out of room. No terminator is written, which is why the end pointers are kept.
    char nx[12], ny[12];
    auto ex = std::to_chars(nx, nx + sizeof nx, x).ptr, ey = std::to_chars(ny, ny + sizeof ny, y).ptr;
    std::string s;
    // The 2 covers both underscores. Cell (3, 7) with prefix "hillGrid" and tail "a" gives
    // "hillGrid3_7_a"; without a tail the name ends after the 7.
    s.reserve(prefix.size() + static_cast<std::size_t>(ex - nx) + static_cast<std::size_t>(ey - ny) + 2 +
              (tail ? tail->size() : 0));
    s.append(prefix).append(nx, ex).append(1, '_').append(ny, ey);
    if (tail) s.append(1, '_').append(*tail);
    return s;
}
}  // namespace

SceneObject* MapEditorObjPool::CreateOneResGrid(SceneObject* root, std::int32_t x, std::int32_t y,
                                                std::int32_t resType) {
    SceneObject* o = Instance().GetResGrid(resType);
    if (!o) return nullptr;
    // RecoverResGrid reads the type back from this name.
    o->SetName("res" + std::to_string(resType));
    Engine::Vec3 pos = CommonUtil::GetTranslatePosByXY(x, y);
    // The z from the cell position is replaced by the sort index, so resources are layered by
    // cell.
    Place(o, root, {pos.x, pos.y, CommonUtil::GetSortIndex(x, y)});
    return o;
}

// An empty hillRes selects the marker pool, any other value the picture pool. The caller has to
// return the item through the matching method, RecoverHillOrigGrid or RecoverHillGrid.
MapHillItem* MapEditorObjPool::CreateOneHillGrid(SceneObject* root, std::int32_t x, std::int32_t y,
                                                 const std::string& hillRes) {
    MapHillItem* item = hillRes.empty() ? Instance().GetHillOrigGrid() : Instance().GetHillGrid();
    if (!item) return nullptr;
    item->sceneObject()->SetName(CellName("hillGrid", x, y, hillRes));
    item->x = x;
    item->y = y;
    Place(item->sceneObject(), root, CommonUtil::GetTranslatePosByXY(x, y));
    // Comes after the cell fields and Place: SetData works out the depth from x and y, and Place
    // would overwrite that depth with its own z.
    if (!hillRes.empty())
        if (auto t = MapEditorResModel::Instance().GetHillInfo(hillRes)) item->SetData(t);
    return item;
}

SceneObject* MapEditorObjPool::CreateOneBuildGrid(SceneObject* root, std::int32_t x, std::int32_t y) {
    SceneObject* o = Instance().GetBuildGrid();
    if (o) Place(o, root, CommonUtil::GetTranslatePosByXY(x, y));
    return o;
}

// Leaves the data to the caller. Until SetData runs, a reused item still shows its previous
// building and has no picture depth for the new cell.
MapBuildingItem* MapEditorObjPool::CreateOneBuildItem(SceneObject* root, std::int32_t x, std::int32_t y) {
    MapBuildingItem* item = Instance().GetBuildItem();
    if (!item) return nullptr;
    item->sceneObject()->SetName(CellName("mapBuildingItem", x, y, std::nullopt));
    item->x = x;
    item->y = y;
    Place(item->sceneObject(), root, CommonUtil::GetTranslatePosByXY(x, y));
    return item;
}

MapDockItem* MapEditorObjPool::CreateOneDockItem(SceneObject* root, std::int32_t x, std::int32_t y) {
    MapDockItem* item = Instance().GetDockItem();
    if (!item) return nullptr;
    item->sceneObject()->SetName(CellName("mapDockItem", x, y, std::nullopt));
    Place(item->sceneObject(), root, CommonUtil::GetTranslatePosByXY(x, y));
    return item;
}

SceneObject* MapEditorObjPool::CreateOneBornPointItem(SceneObject* root, std::int32_t x, std::int32_t y) {
    SceneObject* o = Instance().GetBornPointGrid();
    if (!o) return nullptr;
    Engine::Vec3 pos = CommonUtil::GetTranslatePosByXY(x, y);
    // The depth is taken one column to the right, and two rows on for an even x but one for an odd
    // x. Cell (4, 10) uses (5, 12), and cell (5, 10) uses (6, 11).
    float z = CommonUtil::IsEven(x) ? CommonUtil::GetSortIndex(x + 1, y + 2)
                                    : CommonUtil::GetSortIndex(x + 1, y + 1);
    Place(o, root, {pos.x, pos.y, z});
    return o;
}

}  // namespace VorlinMapEditor
