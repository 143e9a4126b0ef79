/*
 * Lets the user lay out ground decorations layer by layer: choose one, stamp it with a brush, then
 * move, scale, turn, mirror or delete what was placed. A layer change first fetches the layer's
 * record and rebuilds the ground mesh, then recreates the scene objects from the item records.
 * Scene objects share those records with the layout in LandDecorateModel, so an edit to an object
 * is an edit to the data that gets saved. While a brush exists the mouse and keys drive it;
 * without one they pick and edit placed items.
 */
#include "mapeditor/decoration/MapLandDecorateEditorCtrl.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ObjectTemplate.h"
#include "mapeditor/core/model/TextParse.h"
#include "mapeditor/scene/EditorBaseView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Gui;
using Engine::GuiOptions;
using Engine::Input;
using Engine::KeyCode;
using Engine::Vec2;
using Engine::Vec3;

namespace {

// The whole trimmed text must be a number: "1.5x", an empty text and a lone "+" give none.
// from_chars does not accept a leading plus, so it is skipped by hand and "+2" gives 2.
std::optional<float> ParseNumber(const std::string& text) {
    std::string s = Trim(text);
    float v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    if (b < e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e || b == e) return std::nullopt;
    return v;
}

std::shared_ptr<Engine::Mesh> UnitQuad() {
    auto m = Engine::Mesh::Create();
    // The corners run clockwise from the lower left, with x to the right and y up, and the two
    // triangles share the diagonal from corner 0 to corner 2.
    m->vertices = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    m->triangles = {0, 1, 2, 0, 2, 3};
    m->RecalculateBounds();
    return m;
}

// Only colliders on the layers in `mask` count, which lets one mouse position be tested against
// items or against the ground.
std::optional<Engine::RaycastHit> MouseRay(const Engine::Camera* cam, int mask) {
    if (!cam) return std::nullopt;
    return Engine::Physics::Raycast(cam->ScreenPointToRay(Input::mousePosition()),
                                    MapLandDecorateEditorCtrl::kRayLength, mask);
}

}  // namespace

// ---- placed item ----

void LandDecorateEditorItem::CreateCollider() {
    Engine::SceneObject* o = sceneObject();
    // A collider that is already there is kept, so a second call adds nothing. The layer is set in
    // either case, because picking filters by layer.
    if (!o->GetComponent<Engine::MeshCollider>()) {
        auto* c = o->AddComponent<Engine::MeshCollider>();
        auto* f = o->GetComponent<Engine::MeshFilter>();
        // A bare picture object has no mesh of its own: its unit quad stands in.
        c->sharedMesh = f && f->sharedMesh ? f->sharedMesh : UnitQuad();
        c->convex = true;
    }
    o->SetLayer(MapLandDecorateEditorCtrl::kItemLayer);
}

void LandDecorateEditorItem::SetShader(const char* name) {
    auto* r = sceneObject()->GetComponent<Engine::Renderer>();
    if (!r || !r->sharedMaterial()) return;
    // A shader that is not known by this name yet is registered on the spot, so there is one to
    // set in both cases.
    Engine::Shader* s = Engine::Shader::Find(name);
    if (!s) s = Engine::Shader::Register(name);
    // shared_from_this joins the existing owners; a new shared_ptr built from the raw pointer
    // would count on its own and delete the shader a second time.
    r->sharedMaterial()->SetShader(std::static_pointer_cast<Engine::Shader>(s->shared_from_this()));
}

void LandDecorateEditorItem::SelectItem() {
    SetShader("Custom/Unlit/Additive");
}
void LandDecorateEditorItem::UnSelectItem() {
    SetShader("Unlit/Transparent");
}

// Brings the object in line with its record, so it has to be called after each change to `data`.
// The mirror factor goes into x only: scale 2 with mirror -1 gives (-2, 2, 2), which flips the
// picture left to right at the same size.
void LandDecorateEditorItem::UpdateTransform() {
    if (!data) return;
    Engine::Transform* t = transform();
    t->SetLocalEulerAngles({0, 0, data->angle});
    t->SetLocalScale({data->scale * data->mirror, data->scale, data->scale});
    t->SetLocalPosition({data->posX, data->posY, 0});
}

std::shared_ptr<Engine::Component> LandDecorateEditorItem::Clone() const {
    auto c = std::make_shared<LandDecorateEditorItem>();
    // Copies the pointer, not the record, so the clone and the original show and edit the same
    // placement.
    c->data = data;
    return c;
}

// ---- tool ----

void MapLandDecorateEditorCtrl::Start() {
    // The order matters: ShowCurLayer places the ground corners through CommonUtil, so the
    // projection values come first, and it takes its layer from the model, so the layout has to be
    // loaded before it.
    SetMatrixParam();
    LoadRes();
    LoadSaveConfig();
    curSelectLandId = 0;
    ShowCurLayer();
    OnChangeLayer();
}

// These CommonUtil values are not tied to this tool, so other code that uses CommonUtil sees them
// too. They are set before BuildProjection is called, and a later change to a member here has no
// effect until this runs again.
void MapLandDecorateEditorCtrl::SetMatrixParam() {
    CommonUtil::ang1 = ang1;
    CommonUtil::ang2 = ang2;
    CommonUtil::rotaZ = rotaZ;
    CommonUtil::targetWidth = targetWidth;
    CommonUtil::targetHeight = targetHeight;
    CommonUtil::BuildProjection();
}

// ShowCurLayer has to run first, since it sets `curLayerData` and OnChangeLayer builds the scene
// objects from that.
void MapLandDecorateEditorCtrl::SelectLayer(std::int32_t id) {
    curSelectLandId = id;
    ShowCurLayer();
    OnChangeLayer();
}

void MapLandDecorateEditorCtrl::ShowCurLayer() {
    curLayerData = GetModel().GetSubData(curSelectLandId);
    // `curLayerData` is null from here on, so the area, tiling and stamping methods do nothing
    // until a layer that exists is chosen.
    if (!curLayerData) {
        ShowAlert("找不到对应的数据");
        return;
    }
    areaWidthStr = std::to_string(curLayerData->width);
    areaHeightStr = std::to_string(curLayerData->height);
    // to_chars gives the shortest text that reads back as the same float, so 116 shows as "116"
    // and a refresh with untouched fields does not alter the tiling.
    auto num = [](float v) {
        char buf[32];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, ec == std::errc() ? p : buf);
    };
    tilingXStr = num(curLayerData->tilingX);
    tilingYStr = num(curLayerData->tilingY);
    RebuildLayer();
}

void MapLandDecorateEditorCtrl::OnChangeLayer() {
    // The selection is dropped before the objects are destroyed, because UnSelectItem still sets
    // the shader on the selected one.
    UnSelectItem();
    ClearCurLayerItems();
    if (!curLayerData || !curLayerData->itemDataList) return;
    auto items = *curLayerData->itemDataList;
    for (const auto& d : items) AddToSceneItem(d);
}

void MapLandDecorateEditorCtrl::RebuildLayer() {
    if (!curLayerData) return;
    const std::int32_t W = curLayerData->width, H = curLayerData->height;
    const float tw = targetWidth, th = targetHeight;
    auto T = [](std::int32_t x, std::int32_t y) { return CommonUtil::GetTranslatePosByXY(x, y); };
    // Takes the centres of the four corner cells and moves each outward by half a cell, so the
    // mesh reaches the outer edge of the area. With a width and height of 10, cell (0, 9) moves
    // left, (0, 0) up, (9, 0) right and (9, 9) down.
    std::array<Vec3, 4> corners{T(0, H - 1) + Vec3{-tw / 2, 0, 0}, T(0, 0) + Vec3{0, th / 2, 0},
                                T(W - 1, 0) + Vec3{tw / 2, 0, 0}, T(W - 1, H - 1) + Vec3{0, -th / 2, 0}};
    auto mesh = CommonUtil::CreateMeshByPoints(corners);
    for (Engine::MeshFilter* f : {landMeshFilter, landGridMeshFilter}) {
        if (!f) continue;
        f->sharedMesh = mesh;
        // The ground under the area is what the brush and the move ray hit.
        if (auto* c = f->sceneObject()->GetComponent<Engine::MeshCollider>()) c->sharedMesh = mesh;
    }
    if (landMeshRender && landMeshRender->sharedMaterial()) {
        landMeshRender->sharedMaterial()->SetMainTexture(GetModel().GetLandTex(curSelectLandId));
        // The repeat count grows with the area, so the picture keeps its density when the area is
        // resized. A default layer of 10 x 10 cells with tiling 116 x 58 repeats 1.16 times in x
        // and 0.58 times in y.
        landMeshRender->sharedMaterial()->SetMainTextureScale(
            {curLayerData->tilingX * static_cast<float>(W) / 1000,
             curLayerData->tilingY * static_cast<float>(H) / 1000});
    }
    // One repeat of the grid picture covers two cells, so 10 cells give 5 repeats.
    if (landGridMeshRender && landGridMeshRender->sharedMaterial())
        landGridMeshRender->sharedMaterial()->SetMainTextureScale(
            {static_cast<float>(W) / 2, static_cast<float>(H) / 2});
}

void MapLandDecorateEditorCtrl::ReCreateAreaByStr(const std::string& w, const std::string& h) {
    auto pw = ParseInt32(w), ph = ParseInt32(h);
    // Both numbers have to parse before either is applied, so a typing error in one field leaves
    // the layer as it was.
    if (!pw || !ph) {
        ShowAlert("输入的宽高有误，请重新输入");
        return;
    }
    ReCreateArea(*pw, *ph);
}

// Writes into the layer's shared record, so the new size is part of the next save. Placed items
// are not moved or removed.
void MapLandDecorateEditorCtrl::ReCreateArea(std::int32_t w, std::int32_t h) {
    if (!curLayerData) return;
    curLayerData->width = w;
    curLayerData->height = h;
    RebuildLayer();
}

// Takes fractions, unlike the area fields, which need whole numbers.
void MapLandDecorateEditorCtrl::RefreshTileByStr(const std::string& x, const std::string& y) {
    auto px = ParseNumber(x), py = ParseNumber(y);
    if (!px || !py) {
        ShowAlert("输入的XY有误，请重新输入");
        return;
    }
    RefreshTile(*px, *py);
}

void MapLandDecorateEditorCtrl::RefreshTile(float x, float y) {
    if (!curLayerData) return;
    curLayerData->tilingX = x;
    curLayerData->tilingY = y;
    RebuildLayer();
}

void MapLandDecorateEditorCtrl::ResetCamSize() {
    if (cam) cam->orthographicSize = normalCamSize;
}

// The brush values are reset before the new object gets its transform, so it does not inherit the
// size or angle of the last one. A placed item cannot stay selected, because CheckInput skips
// PickAndEdit while a brush exists.
void MapLandDecorateEditorCtrl::SelectDecorate(std::int32_t id) {
    curSelectDecorateId = id;
    ResetBrushItem();
    LoadItemBrush();
    UpdateBrushItemTransform();
    UnSelectItem();
}

void MapLandDecorateEditorCtrl::LoadItemBrush() {
    ClearItemBrush();
    // An id without a catalogue entry or prefab gives no brush although it stays the selected id;
    // input then goes to the placed items.
    if (curSelectDecorateId > 0) brushItem = LoadDecorateById(curSelectDecorateId);
}

// The caller owns the new object: the brush is destroyed by ClearItemBrush, placed items through
// `itemDict`.
Engine::SceneObject* MapLandDecorateEditorCtrl::LoadDecorateById(std::int32_t id) const {
    const DecorateListData* entry = GetModel().GetTexNameById(id);
    if (!entry) return nullptr;
    auto t = EditorResourceLoader::LoadAsset<Engine::ObjectTemplate>("Assets/Res/prefab/" + entry->path +
                                                                     ".prefab");
    return t ? t->Instantiate() : nullptr;
}

void MapLandDecorateEditorCtrl::UnSelectDecorate() {
    curSelectDecorateId = -1;
    ClearItemBrush();
}

void MapLandDecorateEditorCtrl::ClearItemBrush() {
    if (brushItem) Engine::Object::DestroyImmediate(brushItem);
    // CheckInput chooses its branch by this pointer, so it must not outlive the object.
    brushItem = nullptr;
}

void MapLandDecorateEditorCtrl::ResetBrushItem() {
    curBrushSize = 1;
    curBrushRota = 0;
    curBrushMirror = 1;
}

// Uses the same scale and angle rule as LandDecorateEditorItem::UpdateTransform, so a stamped item
// looks like the brush did. The position is left to BrushFollow.
void MapLandDecorateEditorCtrl::UpdateBrushItemTransform() {
    if (!brushItem) return;
    brushItem->transform()->SetLocalScale({curBrushSize * curBrushMirror, curBrushSize, curBrushSize});
    brushItem->transform()->SetLocalEulerAngles({0, 0, curBrushRota});
}

// The brush stays after a stamp, so each further click places another item with the same size,
// angle and mirror.
void MapLandDecorateEditorCtrl::AddOneDecorateToLayer() {
    if (CheckClickUI() || !brushItem || !curLayerData) return;
    auto d = std::make_shared<LandDecorateItemData>();
    d->decorateId = curSelectDecorateId;
    Vec3 p = brushItem->transform()->position();
    d->posX = p.x;
    d->posY = p.y;
    d->scale = curBrushSize;
    d->angle = curBrushRota;
    d->mirror = curBrushMirror;
    curLayerData->AddItem(d);
    AddToSceneItem(d);
}

// Without a prefab no object is made, but the record stays in its layer and is still saved. The
// data has to be set before UpdateTransform, which does nothing without it.
void MapLandDecorateEditorCtrl::AddToSceneItem(const std::shared_ptr<LandDecorateItemData>& data) {
    Engine::SceneObject* o = LoadDecorateById(data->decorateId);
    if (!o) return;
    auto* item = o->AddComponent<LandDecorateEditorItem>();
    item->CreateCollider();
    item->SetData(data);
    if (decorateRoot) o->transform()->SetParent(decorateRoot->transform(), false);
    item->UpdateTransform();
    itemDict[data] = item;
}

void MapLandDecorateEditorCtrl::RemoveSceneItem(LandDecorateEditorItem* item) {
    if (!item) return;
    // A copy of the shared pointer, because the item's own one goes away with the object and the
    // record is still needed for the two removals. The object is destroyed last, after the final
    // use of `item`.
    auto data = item->data;
    itemDict.erase(data);
    if (curLayerData) curLayerData->RemoveItem(data);
    if (selectedItem == item) selectedItem = nullptr;
    Engine::Object::DestroyImmediate(item->sceneObject());
}

// Destroys the scene objects only; the records stay in the layer, which is what a layer change
// needs. ClearCurLayerItemDatas is the one that removes the records too.
void MapLandDecorateEditorCtrl::ClearCurLayerItems() {
    for (auto& [d, item] : itemDict) Engine::Object::DestroyImmediate(item->sceneObject());
    itemDict.clear();
    selectedItem = nullptr;
}

void MapLandDecorateEditorCtrl::ClearCurLayerItemDatas() {
    if (!curLayerData) return;
    // Collected first because RemoveSceneItem erases from `itemDict`, which would break a loop
    // running over that map.
    std::vector<LandDecorateEditorItem*> items;
    for (auto& [d, item] : itemDict) items.push_back(item);
    for (auto* item : items) RemoveSceneItem(item);
    itemDict.clear();
}

// The old selection gets its normal shader back before the new one is lit, so at most one item is
// highlighted. Null just clears the selection.
void MapLandDecorateEditorCtrl::ClickSelectItem(LandDecorateEditorItem* item) {
    UnSelectItem();
    if (item) item->SelectItem();
    selectedItem = item;
}

void MapLandDecorateEditorCtrl::UnSelectItem() {
    if (selectedItem) selectedItem->UnSelectItem();
    selectedItem = nullptr;
}

void MapLandDecorateEditorCtrl::DelSelectItem() {
    RemoveSceneItem(selectedItem);
    selectedItem = nullptr;
}

// True when the mouse is over the tool's own GUI, so that a click there does not also act on the
// scene. An open alert claims the whole screen.
bool MapLandDecorateEditorCtrl::CheckClickUI() const {
    if (!alertStr.empty()) return true;
    Vec2 m = Input::mousePosition();
    // The mouse y counts from the bottom and GUI rectangles from the top. On a screen 1080 high, a
    // mouse y of 1070 becomes 10, which is inside the show/hide button.
    float gy = static_cast<float>(Engine::Screen::height()) - m.y;
    if (isShowWindow) {
        // Until the window has been drawn once, the same rectangle is worked out from the sizes,
        // so clicks are blocked from the start.
        Engine::Rect r = hasCreateWinRect ? winRect
                                          : Engine::Rect{0, 30, static_cast<float>(windowWidth),
                                                         static_cast<float>(windowHeight)};
        if (m.x > r.x && m.x < r.x + r.width && gy > r.y && gy < r.y + r.height) return true;
    }
    return m.x > 0 && m.x < 60 && gy > 0 && gy < 30;
}

// Wraps by one full turn in the direction of the step. With limits of -180 and 180, 179 plus 2
// gives 181 and becomes -179. There is a single correction, so a step has to stay below 360.
float MapLandDecorateEditorCtrl::StepAngle(float angle, float delta, float minRota, float maxRota) {
    angle += delta;
    if (delta > 0 && angle > maxRota) angle -= 360;
    if (delta < 0 && angle < minRota) angle += 360;
    return angle;
}

// ---- per frame ----

void MapLandDecorateEditorCtrl::CheckInput() {
    const float dt = static_cast<float>(Engine::Time::deltaTime());
    if (cam) {
        // Only the sign of the wheel counts; the amount comes from the frame time. A negative
        // value enlarges the view up to `maxCamSize`, a positive one shrinks it down to
        // `minCamSize`.
        float wheel = Input::GetAxis("Mouse ScrollWheel");
        if (wheel < 0)
            cam->orthographicSize = std::min(maxCamSize, cam->orthographicSize + scaleCamSizeSpace * dt);
        if (wheel > 0)
            cam->orthographicSize = std::max(minCamSize, cam->orthographicSize - scaleCamSizeSpace * dt);
        Vec2 m = Input::mousePosition();
        if (Input::GetMouseButtonUp(2)) isDraging = false;
        if (isDraging) {
            float size = cam->orthographicSize;
            Vec3 p = cam->transform()->position();
            // Computed from the position at the start of the drag, not from the last frame, so
            // rounding does not add up. The negative divisor moves the camera against the mouse,
            // and the ground seems to follow it: with size 5.4 and a drag rate of 0.01, 100 pixels
            // to the right move the camera 1 unit left.
            cam->transform()->SetPosition({startDragCamX + size * dragRate * (m.x - startDragX) / -5.4f,
                                           startDragCamY + (m.y - startDragY) * dragRate * size / -5.4f,
                                           p.z});
        }
        if (Input::GetMouseButtonDown(2) && !CheckClickUI()) {
            startDragX = m.x;
            startDragY = m.y;
            Vec3 p = cam->transform()->position();
            startDragCamX = p.x;
            startDragCamY = p.y;
            isDraging = true;
        }
    }
    if (brushItem) {
        BrushKeys();
        // Tested again because a right click in BrushKeys destroys the brush.
        if (brushItem) BrushFollow();
    } else {
        PickAndEdit();
    }
}

void MapLandDecorateEditorCtrl::BrushKeys() {
    const float dt = static_cast<float>(Engine::Time::deltaTime());
    if (Input::GetMouseButtonUp(1)) {
        UnSelectDecorate();
        return;
    }
    bool changed = false;
    if (Input::GetKey(KeyCode::Minus)) {
        curBrushSize = std::max(minBrushSize, curBrushSize - addBrushSizeSpace * dt);
        changed = true;
    }
    if (Input::GetKey(KeyCode::Equals)) {
        curBrushSize = std::min(maxBrushSize, curBrushSize + addBrushSizeSpace * dt);
        changed = true;
    }
    if (Input::GetKey(KeyCode::LeftBracket)) {
        curBrushRota = StepAngle(curBrushRota, addBrushRotaSpace * dt, minBrushRota, maxBrushRota);
        changed = true;
    }
    if (Input::GetKey(KeyCode::RightBracket)) {
        curBrushRota = StepAngle(curBrushRota, -addBrushRotaSpace * dt, minBrushRota, maxBrushRota);
        changed = true;
    }
    // Acts on the release, since a test for a held key would flip the picture in every frame.
    if (Input::GetKeyUp(KeyCode::Backslash)) {
        curBrushMirror = -curBrushMirror;
        changed = true;
    }
    if (changed) UpdateBrushItemTransform();
    // BrushFollow runs after this, so the stamp lands where the brush stood at the end of the
    // previous frame.
    if (Input::GetMouseButtonUp(0)) AddOneDecorateToLayer();
}

void MapLandDecorateEditorCtrl::BrushFollow() {
    auto hit = MouseRay(cam, kGroundMask);
    // Off the ground the brush keeps its last place. Its z is never changed by following.
    if (!hit) return;
    Vec3 p = brushItem->transform()->position();
    brushItem->transform()->SetPosition({hit->point.x, hit->point.y, p.z});
}

LandDecorateEditorItem* MapLandDecorateEditorCtrl::PickItem() const {
    auto hit = MouseRay(cam, kItemMask);
    if (!hit || !hit->collider) return nullptr;
    // Null as well when the collider that was hit belongs to an object without this component.
    return hit->collider->sceneObject()->GetComponent<LandDecorateEditorItem>();
}

void MapLandDecorateEditorCtrl::PickAndEdit() {
    const float dt = static_cast<float>(Engine::Time::deltaTime());
    // A click that hits no item keeps the current selection; the right button clears it.
    if (Input::GetMouseButtonUp(0) && !CheckClickUI())
        if (auto* item = PickItem()) ClickSelectItem(item);
    if (Input::GetMouseButtonUp(1)) UnSelectItem();
    if (!selectedItem) return;
    // Comes before the move step, so the item is not moved in the frame of the release.
    if (Input::GetMouseButtonUp(0)) isDrawingSelectItem = false;
    if (isDrawingSelectItem && !CheckClickUI()) {
        if (auto hit = MouseRay(cam, kGroundMask)) {
            // Keeps the distance between the grab point and the item's origin, so the item does
            // not jump to the mouse. Grabbed at x 3.2 while standing at 3.0, it goes to 5.0 when
            // the mouse reaches 5.2.
            selectedItem->data->posX = hit->point.x - startDragClickPosX + startDragSelectItemPosX;
            selectedItem->data->posY = hit->point.y - startDragClickPosY + startDragSelectItemPosY;
            selectedItem->UpdateTransform();
        }
    }
    if (Input::GetMouseButtonDown(0) && !CheckClickUI()) {
        // Only a press on the item already selected starts a drag, so an item has to be clicked
        // once before it can be moved.
        auto hit = MouseRay(cam, kItemMask);
        if (hit && hit->collider && hit->collider->sceneObject() == selectedItem->sceneObject()) {
            isDrawingSelectItem = true;
            startDragClickPosX = hit->point.x;
            startDragClickPosY = hit->point.y;
            Vec3 lp = selectedItem->transform()->localPosition();
            startDragSelectItemPosX = lp.x;
            startDragSelectItemPosY = lp.y;
        }
    }
    // This is the layer's own record, so the key edits below go straight into the layout;
    // UpdateTransform then only has to show them.
    auto& d = *selectedItem->data;
    bool changed = false;
    if (Input::GetKey(KeyCode::Minus))
        d.scale = std::max(minBrushSize, d.scale - addBrushSizeSpace * dt), changed = true;
    if (Input::GetKey(KeyCode::Equals))
        d.scale = std::min(maxBrushSize, d.scale + addBrushSizeSpace * dt), changed = true;
    if (Input::GetKey(KeyCode::LeftBracket))
        d.angle = StepAngle(d.angle, addBrushRotaSpace * dt, minBrushRota, maxBrushRota), changed = true;
    if (Input::GetKey(KeyCode::RightBracket))
        d.angle = StepAngle(d.angle, -addBrushRotaSpace * dt, minBrushRota, maxBrushRota), changed = true;
    if (Input::GetKeyUp(KeyCode::Backslash)) d.mirror = -d.mirror, changed = true;
    if (changed) selectedItem->UpdateTransform();
    // Kept last: it destroys the selected object and may free the record behind `d`, so neither
    // may be used after it.
    if (Input::GetKeyUp(KeyCode::Delete)) DelSelectItem();
}

// ---- GUI ----

void MapLandDecorateEditorCtrl::OnGUI() {
    // The alert comes after the window so that its boxes lie over it.
    CheckShowHideWindow();
    CheckShowAlert();
}

void MapLandDecorateEditorCtrl::CheckShowHideWindow() {
    if (Gui::Button({0, 0, 60, 30}, isShowWindow ? "隐藏" : "显示")) {
        isShowWindow = !isShowWindow;
        return;
    }
    if (!isShowWindow) return;
    // Set up only once; from then on CheckClickUI tests this same rectangle.
    if (!hasCreateWinRect) {
        winRect = {0, 30, static_cast<float>(windowWidth), static_cast<float>(windowHeight)};
        hasCreateWinRect = true;
    }
    Gui::Box(winRect, "");
    Gui::BeginArea(winRect);
    ShowWindowContents();
    Gui::EndArea();
}

void MapLandDecorateEditorCtrl::ShowWindowContents() {
    auto W = [](float w, float h = 0) { return GuiOptions{w, h}; };
    Gui::LayoutLabel("区域设置");
    Gui::BeginHorizontal();
    Gui::LayoutLabel("  当前纹理：", W(80));
    for (std::int32_t id = 0; id < 3; ++id) {
        // The current layer is a label in brackets and not a button, so it cannot be chosen again,
        // which would rebuild all its objects.
        if (id == curSelectLandId) {
            // Appended, not `"[" + ... + "]"`: GCC 12 gives a false -Wrestrict on that form in Release.
            std::string mark = "[";
            mark += std::to_string(id);
            mark += ']';
            Gui::LayoutLabel(mark, W(30, 30));
        } else if (Gui::LayoutButton(std::to_string(id), W(30, 30))) {
            curSelectLandId = id;
            ShowCurLayer();
            OnChangeLayer();
        }
    }
    Gui::EndHorizontal();
    Gui::LayoutLabel("  装饰范围（格子数）：");
    Gui::BeginHorizontal();
    Gui::LayoutLabel("  宽:", W(30));
    // The text fields hold drafts. The layer takes them over only when the refresh button in the
    // same row is pressed, and a layer change overwrites them.
    areaWidthStr = Gui::LayoutTextField(areaWidthStr, W(80));
    Gui::LayoutLabel("  高:", W(30));
    areaHeightStr = Gui::LayoutTextField(areaHeightStr, W(80));
    bool refreshArea = Gui::LayoutButton("刷新", W(60));
    if (refreshArea) ReCreateAreaByStr(areaWidthStr, areaHeightStr);
    if (Gui::LayoutButton("镜头复位", W(100))) ResetCamSize();
    if (Gui::LayoutButton("保存", W(100))) SaveData();
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("  平铺次数x:", W(80));
    tilingXStr = Gui::LayoutTextField(tilingXStr, W(80));
    Gui::LayoutLabel("  平铺次数y:", W(80));
    tilingYStr = Gui::LayoutTextField(tilingYStr, W(80));
    if (Gui::LayoutButton("刷新", W(60))) RefreshTileByStr(tilingXStr, tilingYStr);
    Gui::EndHorizontal();
    Gui::LayoutLabel("装饰设置");
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("刷新装饰列表", W(100))) GetModel().LoadDecorateTexs();
    if (Gui::LayoutButton("清除当前层的所有装饰", W(140))) ClearCurLayerItemDatas();
    Gui::EndHorizontal();
    // Fetched after the refresh button above, so a reload in this pass already shows its new list.
    const auto& pics = GetModel().GetDecorateTexs();
    if (!pics || pics->empty()) {
        Gui::LayoutLabel("文件夹内找不到装饰图片文件");
        return;
    }
    Gui::LayoutLabel("选择需要放置的的装饰,或者选择已放置的装饰进行操作:");
    Gui::LayoutLabel("快捷键：缩放: -  +        旋转: [ ]      镜像：\\        删除:Del");
    const float s = static_cast<float>(decorateItemSize);
    const std::int32_t n = static_cast<std::int32_t>(pics->size());
    Gui::BeginHorizontal();
    // `k` is the catalogue id, and its picture is in slot k - 1. Ids missing from the catalogue
    // still get a button if a larger id exists, because the list is sized by the largest id.
    for (std::int32_t k = 1; k <= n; ++k) {
        std::string caption = "装饰" + std::to_string(k);
        if (k == curSelectDecorateId)
            Gui::LayoutLabel(caption, W(s, s));
        else if (Gui::LayoutButton(caption, W(s, s)))
            SelectDecorate(k);
        // Starts a new row after each full one, but not after the last button, which would leave
        // an empty row: 8 buttons at 4 per row break only after the fourth. The test for a
        // positive count also keeps the remainder from dividing by zero.
        if (decorateItemLineCount > 0 && k % decorateItemLineCount == 0 && k != 1 && k != n) {
            Gui::EndHorizontal();
            Gui::BeginHorizontal();
        }
    }
    Gui::EndHorizontal();
}

void MapLandDecorateEditorCtrl::CheckShowAlert() {
    if (alertStr.empty()) return;
    const float sw = static_cast<float>(Engine::Screen::width()),
                sh = static_cast<float>(Engine::Screen::height());
    Gui::Box({0, 0, sw, sh}, "");
    Gui::Box({sw / 2 - static_cast<float>(alertWidth) / 2, sh / 2 - static_cast<float>(alertHeight) / 2,
              static_cast<float>(alertWidth), static_cast<float>(alertHeight)},
             alertStr);
    // The button is 60 wide and centred; its top is 45 above the lower edge of the box, which
    // leaves 5 below its height of 40. Clearing the text closes the alert and lets CheckClickUI
    // pass clicks on again.
    if (Gui::Button({sw / 2 - 30, sh / 2 + static_cast<float>(alertHeight) / 2 - 45, 60, 40}, "确认"))
        alertStr.clear();
}

}  // namespace VorlinMapEditor
