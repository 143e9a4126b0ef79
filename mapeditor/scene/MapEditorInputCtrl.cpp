/*
 * Turns the pointer, wheel and keys into camera moves, cell picks and brush strokes.
 * CheckRoleInput zooms and pans, paints through OnPreDraw while the left button is held, and picks
 * a cell through SelectGrid when it is released almost where it was pressed. Both paths convert
 * the pointer to a cell and then branch on the model's titleIndex. A stroke changes the map's data
 * first and then refreshes the pieces derived from it, often one cell beyond the brush. Install
 * must run beforehand, since the menu, the views and the model are joined to this controller
 * through hooks.
 */
#include "mapeditor/scene/MapEditorInputCtrl.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorCtrl.h"
#include "mapeditor/scene/MapEditorLayerCtrl.h"
#include "mapeditor/scene/MapEditorObjPool.h"
#include "mapeditor/scene/ShowBrushView.h"
#include "mapeditor/views/PaintTabViews.h"
#include "mapeditor/views/PlaceTabViews.h"
#include "mapeditor/views/ShowCreateViewFieldView.h"
#include "mapeditor/views/ShowDrawAreaView.h"
#include "mapeditor/views/ShowLandDecorateView.h"
#include "mapeditor/views/ShowRandomResView.h"
#include "mapeditor/views/ShowYiJunSettingView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Input;
using Engine::KeyCode;
using Tab = MapEditorMenuTitleType;

namespace {

// Accepts a string just when all of it is one number that fits: "12" and "-3" parse, while "",
// "12a", " 12", "+5" and values beyond 32 bits give nullopt.
std::optional<std::int32_t> ParseInt(const std::string& s) {
    std::int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// The brush's bounding columns and rows around (x, y), before each tool's limits.
struct Span {
    // All four limits are inclusive. A minimum above its maximum means an empty span, and loops
    // over it do not run.
    std::int32_t minX, maxX, minY, maxY;
};
// Rounds inwards, so a cell counts when its whole-number position lies within the radius: x = 10
// with r = 2.5 gives 7.5 to 12.5 and thus columns 8 to 12. Ceil and floor keep this right for
// negative cells too, where a plain cast would round towards zero.
Span BrushSpan(std::int32_t x, std::int32_t y, float r) {
    return {static_cast<std::int32_t>(std::ceil(x - r)), static_cast<std::int32_t>(std::floor(x + r)),
            static_cast<std::int32_t>(std::ceil(y - r)), static_cast<std::int32_t>(std::floor(y + r))};
}
// The rim belongs to the circle. With r = 2.5 the offset (2, 1) gives 5 <= 6.25 and is inside,
// while (2, 2) gives 8 and is outside.
bool InCircle(std::int32_t i, std::int32_t j, std::int32_t x, std::int32_t y, float r) {
    float dx = static_cast<float>(i - x), dy = static_cast<float>(j - y);
    return dx * dx + dy * dy <= r * r;
}
// The columns lo … hi of row j that lie in the circle and in minX … maxX (lo > hi: none). The circle is
// symmetric about x and shrinks away from it, so the test settles the two ends.
std::pair<std::int32_t, std::int32_t> CircleRow(std::int32_t j, std::int32_t x, std::int32_t y, float r,
                                                std::int32_t minX, std::int32_t maxX) {
    // The centre column is the last to leave the circle, so if it is outside, the whole row is.
    // The pair {1, 0} is the empty row.
    if (!InCircle(x, j, x, y, r)) return {1, 0};
    float dy = static_cast<float>(j - y);
    // The root is a first estimate, which the loops below correct if rounding put it off. With r =
    // 2.5 and a row 2 away, sqrt(2.25) = 1.5 is cut to k = 1, so columns x - 1 to x + 1 are
    // covered.
    auto k = static_cast<std::int32_t>(std::sqrt(std::max(r * r - dy * dy, 0.0f)));
    while (InCircle(x + k + 1, j, x, y, r)) ++k;
    while (k > 0 && !InCircle(x + k, j, x, y, r)) --k;
    // Clipping can push lo above hi when the row's run lies wholly outside the limits; callers
    // have to treat that as empty.
    return {std::max(x - k, minX), std::min(x + k, maxX)};
}
// Limited to the stored cell range (the map with its margins).
Span Stored(Span s, const MapEditorModel& m) {
    // mapMaxX and mapMaxY are one past the last stored cell, while a Span is inclusive, hence the
    // - 1.
    return {std::max(s.minX, m.mapMinX), std::min(s.maxX, m.mapMaxX - 1), std::max(s.minY, m.mapMinY),
            std::min(s.maxY, m.mapMaxY - 1)};
}
bool On(const std::function<bool()>& f) {
    return f && f();
}

}  // namespace

MapEditorInputCtrl& MapEditorInputCtrl::Instance() {
    static MapEditorInputCtrl instance;
    return instance;
}

// Joins the singletons by assigning their hooks; running it again just assigns them anew. The
// lambdas read the views' flags when they are called, so a mode switched in a view holds for the
// next click without any copying.
void MapEditorInputCtrl::Install() {
    MapEditorCtrl::inputHooks.checkRoleInput = [] { Instance().CheckRoleInput(); };
    MapEditorCtrl::inputHooks.checkCancelInput = [] { Instance().CheckCancelInput(); };
    MapEditorHooks& mh = MapEditorModel::Instance().hooks;
    // Through these two the model reaches the road view and the land type lookup.
    mh.checkOneGridRoad = [](std::int32_t x, std::int32_t y) {
        ShowDrawRoadView::Instance().CheckOneGridRoad(x, y);
    };
    mh.getGridEdgeType = [](std::int32_t x, std::int32_t y) { return Instance().GetGridEdgeType(x, y); };
    MapInputTabHooks& th = Instance().tabHooks;
    auto& bv = ShowDrawBuildingView::Instance();
    auto& dv = ShowDrawDockView::Instance();
    th.isDrawBuilding = [&bv] { return bv.isDrawBuilding; };
    th.isShowSelectBuilding = [&bv] { return bv.isShowSelectBuilding; };
    th.drawBuilding = [&bv](std::int32_t x, std::int32_t y) { bv.DrawBuilding(x, y); };
    th.selectExistBuilding = [&bv](std::int32_t x, std::int32_t y) { bv.SelectExistBuilding(x, y); };
    th.toggleDrawBuilding = [&bv] { bv.isDrawBuilding = !bv.isDrawBuilding; };
    th.cancelShowSelectBuilding = [&bv] { bv.isShowSelectBuilding = false; };
    th.selectResGrid = [](std::int32_t x, std::int32_t y) {
        ShowRandomResView::Instance().SelectResGrid(x, y);
    };
    th.selectYiJunGrid = [](std::int32_t x, std::int32_t y) {
        ShowYiJunSettingView::Instance().SelectGrid(x, y);
    };
    th.isDrawDock = [&dv] { return dv.isDrawDock; };
    th.isShowSelectDock = [&dv] { return dv.isShowSelectDock; };
    th.drawDock = [&dv](std::int32_t x, std::int32_t y) { dv.DrawDock(x, y); };
    th.selectExistDock = [&dv](std::int32_t x, std::int32_t y) { dv.SelectExistDock(x, y); };
    th.toggleDrawDock = [&dv] { dv.isDrawDock = !dv.isDrawDock; };
    th.cancelShowSelectDock = [&dv] { dv.isShowSelectDock = false; };
    CommonViewHooks& ch = MapEditorCommonView::Instance().hooks;
    // Together with the two born-point slots filled in MapEditorCommonView::Instance, these
    // assignments cover all 15 tabs.
    ch.showTabUI[Tab::FILE] = [] { ShowMapMgrView::Instance().ShowUI(); };
    ch.showTabUI[Tab::LAYER] = [] { ShowLayerView::Instance().ShowUI(); };
    ch.showTabUI[Tab::ViewField] = [] { ShowCreateViewFieldView::Instance().ShowUI(); };
    ch.showTabUI[Tab::LandDecorate] = [] { ShowLandDecorateView::Instance().ShowUI(); };
    ch.showTabUI[Tab::LAND] = [] { ShowDrawLandView::Instance().ShowUI(); };
    ch.showTabUI[Tab::AREA] = [] { ShowDrawAreaView::Instance().ShowUI(); };
    ch.showTabUI[Tab::HILL] = [] { ShowDrawHillView::Instance().ShowUI(); };
    ch.showTabUI[Tab::RIVER] = [] { ShowDrawRiverView::Instance().ShowUI(); };
    ch.showTabUI[Tab::ROAD] = [] { ShowDrawRoadView::Instance().ShowUI(); };
    ch.showTabUI[Tab::BUILDING] = [] { ShowDrawBuildingView::Instance().ShowUI(); };
    ch.showTabUI[Tab::RES] = [] { ShowRandomResView::Instance().ShowUI(); };
    ch.showTabUI[Tab::YIJUN] = [] { ShowYiJunSettingView::Instance().ShowUI(); };
    ch.isShowYiJunSubPanel = [] { return ShowYiJunSettingView::Instance().isShowSubPanel; };
    ch.yijunSubPanelHeight = [] { return ShowYiJunSettingView::Instance().subPanelHeight; };
    ch.showTabUI[Tab::DOCK] = [] { ShowDrawDockView::Instance().ShowUI(); };
    ch.isShowSelectBuilding = [] { return ShowDrawBuildingView::Instance().isShowSelectBuilding; };
    ch.isDrawBuilding = [] { return ShowDrawBuildingView::Instance().isDrawBuilding; };
    ch.selectBuildingPanelHeight = [] {
        return static_cast<float>(ShowDrawBuildingView::Instance().selectBuildingPanelHeight);
    };
    ch.drawBuildingPanelHeight = [] {
        return static_cast<float>(ShowDrawBuildingView::Instance().drawBuildingPanelHeight);
    };
    ch.showAddWindow = [] { ShowDrawAreaView::Instance().ShowAddWindow(); };
    ch.setOtherBrushColor = [](Engine::Color c) {
        ShowBrushView::Instance().SetOtherBrushColor(c.r, c.g, c.b, c.a);
    };
    // The menu's text fields are separate strings, so they are copied over first; MoveToPosFun
    // reads just this controller's own pair.
    ch.moveToPos = [] {
        MapEditorInputCtrl& in = Instance();
        in.moveToXStr = MapEditorCommonView::Instance().moveToXStr;
        in.moveToYStr = MapEditorCommonView::Instance().moveToYStr;
        in.MoveToPosFun();
    };
    // Sets the scale to the map's width directly, past the wheel's limits. The next zoom-out step
    // brings it back to at most maxCamDis.
    ch.showLargeMap = [] {
        Instance().curScale = static_cast<float>(MapEditorModel::Instance().maxWidth());
        Instance().UpdateScale();
    };
    ch.showNormalScale = [] {
        Instance().curScale = Instance().normalScale;
        Instance().UpdateScale();
    };
}

// Without a camera this reports the origin, so callers need no check of their own.
Engine::Vec3 MapEditorInputCtrl::CamPos() const {
    return cam ? cam->sceneObject()->transform()->position() : Engine::Vec3{};
}

// The depth is held at -100 for each move. Storing the position in camPos2 lets the chunk window
// follow in the same frame, as UpdateCamAreas runs after the input.
void MapEditorInputCtrl::SetCamPos(float x, float y) {
    if (!cam) return;
    cam->sceneObject()->transform()->SetPosition({x, y, -100});
    MapEditorAreaShowCtrl::Instanc().camPos2 = CamPos();
}

// Handles one frame of input in a fixed order. An early return drops all that follows, including
// the keys and the brush marker's update, so the place of a new step decides when it is skipped.
void MapEditorInputCtrl::CheckRoleInput() {
    MapEditorCommonView& common = MapEditorCommonView::Instance();
    MapEditorAreaShowCtrl& show = MapEditorAreaShowCtrl::Instanc();
    Engine::Vec2 p = Input::mousePosition();
    float wheel = Input::GetAxis("Mouse ScrollWheel");
    // One step changes the visible height by a tenth: a scale of 5 becomes 5.5 when zooming out
    // and 4.5 when zooming in, held between minCamDis and maxCamDis.
    if (wheel < 0) {
        curScale = std::min(curScale * 1.1f, maxCamDis);
        UpdateScale();
    }
    if (wheel > 0) {
        curScale = std::max(curScale * 0.9f, minCamDis);
        UpdateScale();
    }
    if (Input::GetMouseButtonDown(0)) {
        if (common.CheckIsOnPanel(p)) return;
        mouseDownPos = p;
    }
    // Stores both anchors of a pan, the pointer and the camera at the moment of the press.
    // OnMouseMove works from these two alone.
    if (Input::GetMouseButtonDown(2) || Input::GetKeyDown(KeyCode::LeftControl)) {
        mouseMoveDownPos = p;
        show.camPos1 = CamPos();
    }
    if (Input::GetKey(KeyCode::LeftControl)) {
        if (common.CheckIsOnPanel(p)) return;
        OnMouseMove();
    }
    if (Input::GetMouseButton(2)) {
        if (common.CheckIsOnPanel(p)) return;
        OnMouseMove();
    }
    if (Input::GetKeyUp(KeyCode::LeftControl) || Input::GetMouseButtonUp(2)) show.camPos2 = CamPos();
    // Runs in each frame while the button is held; OnPreDraw itself drops calls that are over the
    // panel or still on the same cell.
    if (Input::GetMouseButton(0)) OnPreDraw();
    if (Input::GetMouseButtonUp(0)) {
        // Forgets the last painted cell, so a new press on that same cell paints again.
        curDrawX = -1;
        curDrawY = -1;
        float dx = p.x - mouseDownPos.x, dy = p.y - mouseDownPos.y;
        // Tells a click from a drag: a shift of (1, 1) is 1.41 pixels and picks the cell, while
        // (2, 1) is 2.24 and does not. A release over the menu picks nothing.
        if (std::sqrt(dx * dx + dy * dy) > 2 || common.CheckIsOnPanel(p)) return;
        GridPoint g = GetMousePosToXY();
        SelectGrid(g.x, g.y);
    }
    if (Input::GetMouseButtonUp(1)) ResetDrawSelect();
    ShowBrushView& brush = ShowBrushView::Instance();
    if (Input::GetKey(KeyCode::LeftBracket)) brush.ChangeBrushSize(false);
    if (Input::GetKey(KeyCode::RightBracket)) brush.ChangeBrushSize(true);
    if (Input::GetKey(KeyCode::Equals)) brush.ChangeBrushEx(false);
    if (Input::GetKey(KeyCode::Minus)) brush.ChangeBrushEx(true);
    // The jump sets normalScale, and the lines after it then zoom to 1, so their order matters. If
    // the fields hold no valid numbers, the camera stays put but the zoom still changes. While
    // isInputting is set, the key is ignored.
    if (Input::GetKeyUp(KeyCode::Space) && !isInputting) {
        MoveToPosFun();
        curScale = 1;
        UpdateScale();
    }
    if (brush.GetIsShowBrush())
        brush.UpdateBrushPos();
    else
        brush.HideBrush();
}

// Carries out resets asked for earlier in the frame. Until then the old flags stand, so SelectGrid
// still refuses to pick a building or dock behind a selection panel that was closed by this very
// click.
void MapEditorInputCtrl::CheckCancelInput() {
    if (needCancelInput) {
        isInputting = false;
        needCancelInput = false;
    }
    if (needCancelShowSelectBuilding) {
        if (tabHooks.cancelShowSelectBuilding) tabHooks.cancelShowSelectBuilding();
        needCancelShowSelectBuilding = false;
    }
    if (needCancelShowSelectDock) {
        if (tabHooks.cancelShowSelectDock) tabHooks.cancelShowSelectDock();
        needCancelShowSelectDock = false;
    }
}

// Applies curScale to the camera and switches between the detailed and the large map at a scale of
// 10, with 10 itself still detailed. Callers change curScale first and then call this.
void MapEditorInputCtrl::UpdateScale() {
    MapEditorModel& model = GetModel();
    MapEditorLayerCtrl& layers = MapEditorLayerCtrl::Instance();
    if (cam) cam->orthographicSize = curScale;
    // Must come before the flag is changed below, because it looks at the old isShowLargeMap to
    // notice a return from the large map. Shown chunks are then removed and the list cleared, so
    // the chunk window starts afresh.
    if (curScale <= 10 && (model.areaSize != 15 || layers.isShowLargeMap)) {
        model.areaSize = 15;
        if (model.displayAreas) {
            // Walking over a copy keeps the loop valid even if RemoveOneArea edits the displayed
            // list.
            std::vector<std::int32_t> shown = *model.displayAreas;
            for (std::int32_t ind : shown) MapEditorAreaShowCtrl::Instanc().RemoveOneArea(ind);
            model.ClearDisplayAreas();
        }
    }
    bool large = curScale > 10;
    // The layers are re-checked just when the limit is crossed: going from 9.5 to 10.45 triggers
    // it, going on to 11.5 does not.
    if (large != layers.isShowLargeMap) {
        layers.isShowLargeMap = large;
        layers.CheckAllLayer();
    }
}

// Computes the position from the anchors of the press rather than from the last frame, so small
// errors do not add up. The minus sign lets the map follow the pointer: at scale 5, a drag of 100
// pixels to the right moves the camera 100 * 5 / 500 = 1 unit to the left. The result is held
// within the camera's limits.
void MapEditorInputCtrl::OnMouseMove() {
    Engine::Vec2 p = Input::mousePosition();
    Engine::Vec3 c = MapEditorAreaShowCtrl::Instanc().camPos1;
    float x = std::clamp(c.x - (p.x - mouseMoveDownPos.x) * curScale / 500, minCamPosX, maxCamPosX);
    float y = std::clamp(c.y - (p.y - mouseMoveDownPos.y) * curScale / 500, minCamPosY, maxCamPosY);
    SetCamPos(x, y);
}

// Both texts must parse in full; otherwise position, scale and the stored values stay as they
// were.
void MapEditorInputCtrl::MoveToPosFun() {
    auto x = ParseInt(moveToXStr);
    auto y = ParseInt(moveToYStr);
    if (!x || !y) return;
    moveToXVal = *x;
    moveToYVal = *y;
    MoveToXY(moveToXVal, moveToYVal);
    curScale = normalScale;
    UpdateScale();
}

// A jump ends in the same SelectGrid as a click, so it also runs the active tab's action on the
// target cell, such as placing a building in drawing mode. With isInputting set, the camera moves
// but nothing is picked.
void MapEditorInputCtrl::MoveToXY(std::int32_t x, std::int32_t y) {
    Engine::Vec3 pos = CommonUtil::GetTranslatePosByXY(x, y);
    SetCamPos(pos.x, pos.y);
    SelectGrid(x, y);
}

// Gives the world position under the pointer and drops its depth. With no camera it is the origin.
Engine::Vec2 MapEditorInputCtrl::GetUIPos() const {
    if (!cam) return {};
    Engine::Vec2 p = Input::mousePosition();
    Engine::Vec3 w = cam->ScreenToWorldPoint({p.x, p.y, cam->nearClipPlane});
    return {w.x, w.y};
}

// The large map uses another conversion, hence the flag. OnPreDraw passes the same one, so picking
// and painting agree on the cell.
GridPoint MapEditorInputCtrl::GetMousePosToXY() const {
    return CommonUtil::GetPointByPos(GetUIPos(), MapEditorLayerCtrl::Instance().isShowLargeMap);
}

// The common end of clicks and jumps. It logs the cell, copies "x,y" to the clipboard, fills both
// pairs of jump fields, runs the tab's action and moves the marker.
void MapEditorInputCtrl::SelectGrid(std::int32_t x, std::int32_t y) {
    if (isInputting) return;
    MapEditorModel& model = GetModel();
    std::string land = "地表类型:";
    // A position without a cell record leaves the land type blank in the log, and the rest of the
    // method still runs.
    if (GridEditorInfo* g = model.GetGridInfoByXY(x, y)) land += std::to_string(g->landType);
    Engine::Log::Info("SelectGrid:" + std::to_string(x) + "," + std::to_string(y) + ":" +
                      model.GetAreaInfoByXY(x, y) + "," + land +
                      ",areaIndex:" + std::to_string(model.GetSaveAreaIndexByXY(x, y)));
    moveToXStr = std::to_string(x);
    moveToYStr = std::to_string(y);
    // The menu's jump row shows the picked cell.
    MapEditorCommonView::Instance().moveToXStr = moveToXStr;
    MapEditorCommonView::Instance().moveToYStr = moveToYStr;
    Engine::DeviceInfo::SetClipboard(moveToXStr + "," + moveToYStr);
    const MapInputTabHooks& h = tabHooks;
    auto call = [x, y](const std::function<void(std::int32_t, std::int32_t)>& f) {
        if (f) f(x, y);
    };
    switch (model.titleIndex) {
        case Tab::BUILDING:
            // In drawing mode a click places a building. Otherwise it selects an existing one,
            // unless the selection panel is open, when the click does nothing. Docks follow the
            // same pattern.
            if (On(h.isDrawBuilding))
                call(h.drawBuilding);
            else if (!On(h.isShowSelectBuilding))
                call(h.selectExistBuilding);
            break;
        case Tab::DOCK:
            if (On(h.isDrawDock))
                call(h.drawDock);
            else if (!On(h.isShowSelectDock))
                call(h.selectExistDock);
            break;
        case Tab::RES:
            call(h.selectResGrid);
            break;
        case Tab::YIJUN:
            call(h.selectYiJunGrid);
            break;
        default:
            break;
    }
    // On the land tab the marker goes back to the pool. On the others it is fetched and moved to
    // the cell, and if the pool has none to give, the step is skipped.
    if (model.titleIndex == Tab::LAND) {
        MapEditorObjPool::RecoverSelectFx();
    } else if (Engine::SceneObject* fx = MapEditorObjPool::GetSelectFx()) {
        CommonUtil::SetParent(fx, GetArtModel().selectRoot);
        fx->transform()->SetPosition(CommonUtil::GetTranslatePosByXY(x, y));
    }
}

// A right click leaves or flips the active tab's tool: land drops its selection, while hill,
// river, road, building and dock switch their mode, the first three between painting and erasing.
void MapEditorInputCtrl::ResetDrawSelect() {
    switch (GetModel().titleIndex) {
        case Tab::LAND:
            ShowDrawLandView::Instance().selectLandIndex = 0;
            break;
        case Tab::AREA: {
            ShowDrawAreaView& area = ShowDrawAreaView::Instance();
            // An open colour picker takes the right click for itself: it closes and the menu
            // returns, but drawing mode stays on. A second click then ends drawing. Input is
            // released through needCancelInput at the end of the frame, not here.
            if (area.isShowPickColor) {
                area.isShowPickColor = false;
                needCancelInput = true;
                MapEditorCommonView::Instance().isShowMenu = true;
            } else {
                area.isDrawArea = false;
            }
            break;
        }
        case Tab::BUILDING:
            if (tabHooks.toggleDrawBuilding) tabHooks.toggleDrawBuilding();
            break;
        case Tab::DOCK:
            if (tabHooks.toggleDrawDock) tabHooks.toggleDrawDock();
            break;
        case Tab::HILL:
            ShowDrawHillView::Instance().isHill = !ShowDrawHillView::Instance().isHill;
            break;
        case Tab::RIVER:
            ShowDrawRiverView::Instance().isRiver = !ShowDrawRiverView::Instance().isRiver;
            break;
        case Tab::ROAD:
            ShowDrawRoadView::Instance().isRoad = !ShowDrawRoadView::Instance().isRoad;
            break;
        default:
            break;
    }
}

// Lists the tabs that paint while the button is held. Buildings, docks and the rest act on a click
// in SelectGrid instead. Land needs a selected type above 0, except in edge mode, where index 0 is
// a valid value to write.
bool MapEditorInputCtrl::IsDrawing() const {
    switch (MapEditorModel::Instance().titleIndex) {
        case Tab::LAND:
            return ShowDrawLandView::Instance().isDrawEdge ||
                   ShowDrawLandView::Instance().selectLandIndex > 0;
        case Tab::AREA:
            return ShowDrawAreaView::Instance().isDrawArea;
        case Tab::RIVER:
        case Tab::ROAD:
            return true;
        case Tab::HILL:
            return !ShowDrawHillView::Instance().isShowChangeHill;
        default:
            return false;
    }
}

void MapEditorInputCtrl::OnPreDraw() {
    if (!IsDrawing() || MapEditorCommonView::Instance().CheckIsOnPanel(Input::mousePosition()) || isInputting)
        return;
    Engine::Vec2 p = GetUIPos();
    GridPoint g = CommonUtil::GetPointByPos(p, MapEditorLayerCtrl::Instance().isShowLargeMap);
    // Paints once per cell entered. Resting on a cell therefore does not build up land colour
    // layer by layer, though coming back to it later in the stroke does.
    if (g.x == curDrawX && g.y == curDrawY) return;
    switch (GetModel().titleIndex) {
        case Tab::LAND:
            if (ShowDrawLandView::Instance().isDrawEdge) {
                DrawLandMask(g.x, g.y);
            } else {
                // Land is painted at texture pixels rather than cells, so it needs its own
                // conversion; the test for a repeated cell above still works on g.
                GridPoint l = CommonUtil::GetPointByPosLand(p);
                DrawLand(l.x, l.y);
            }
            break;
        case Tab::AREA:
            DrawArea(g.x, g.y);
            break;
        case Tab::RIVER:
            DrawRiver(g.x, g.y);
            break;
        case Tab::ROAD:
            DrawRoad(g.x, g.y);
            break;
        case Tab::HILL:
            DrawHill(g.x, g.y);
            break;
        default:
            break;
    }
    curDrawX = g.x;
    curDrawY = g.y;
}

// Assigns the cells under the brush to the selected county, or clears them in cancel mode, and
// paints the area texture to match.
void MapEditorInputCtrl::DrawArea(std::int32_t x, std::int32_t y) {
    MapEditorModel& model = GetModel();
    MapEditorArtObjModel& art = GetArtModel();
    ShowDrawAreaView& view = ShowDrawAreaView::Instance();
    float r = ShowBrushView::Instance().brushSize / 2;
    // Kept to the stored cells: a wide brush at the edge must not reach margin pixels of other cells.
    Span s = Stored(BrushSpan(x, y, r), model);
    s.minX = std::max(s.minX, 0);
    s.minY = std::max(s.minY, 0);
    std::shared_ptr<SmallAreaData> county = view.curSmallAreaData;
    // Past this point a null county implies cancel mode, which is why the conditionals below may
    // use the pointer without another check.
    if (!county && !view.isCancelArea) return;
    const std::int32_t big = view.isCancelArea ? 0 : county->bigAreaId;
    const std::int32_t small = view.isCancelArea ? 0 : county->id;
    const Engine::Color32 px =
        CommonUtil::ToPixel(view.isCancelArea ? MapEditorArtObjModel::colorClear : county->GetColor());
    // Row by row, each row's run of the circle at once: cells and texture rows lie along x.
    for (std::int32_t j = s.minY; j <= s.maxY; ++j) {
        // The same lo and hi serve the cell records and the texture row, so data and picture
        // cannot drift apart within a row.
        auto [lo, hi] = CircleRow(j, x, y, r, s.minX, s.maxX);
        if (lo > hi) continue;
        model.ForRowCells(j, lo, hi, [big, small](std::int32_t, GridEditorInfo& g) {
            g.bigAreaIndex = big;
            g.smallAreaIndex = small;
        });
        CommonUtil::FillRowToTexToRealPos(art.areaMapTex.get(), lo, hi, j, px);
    }
    // The fill changes pixel data alone; CheckTexsDirty, later in the same Update, looks at the
    // flag.
    art.isAreaTexDirty = true;
}

// Sets or clears river cells under the brush, then rebuilds the pieces of those cells and of the
// neighbours one step further out.
void MapEditorInputCtrl::DrawRiver(std::int32_t x, std::int32_t y) {
    MapEditorModel& model = GetModel();
    float r = ShowBrushView::Instance().brushSize / 2;
    Span s = Stored(BrushSpan(x, y, r), model);
    bool on = ShowDrawRiverView::Instance().isRiver;
    MapEditorArtObjModel& art = GetArtModel();
    // The ring of radius r + 1 is re-derived in the same pass that sets the flags: a cell's pieces read only
    // the rows next to it, whose flags are set before they are read. The order is otherwise free.
    std::vector<std::pair<std::int32_t, std::int32_t>> ring;
    // One entry per row, empty ones included, because the index stands for the row: a brush at y =
    // 10 with r = 2.5 covers rows 8 to 12, so ring[0] is row 7 and ring[6] is row 13.
    for (std::int32_t j = s.minY - 1; j <= s.maxY + 1; ++j)
        ring.push_back(CircleRow(j, x, y, r + 1, s.minX - 1, s.maxX + 1));
    model.CheckRiverRows(s.minY - 1, ring, [&](std::int32_t j) {
        // The first and last ring rows lie outside the brush; they are re-derived, but their flags
        // stay untouched.
        if (j < s.minY || j > s.maxY) return;
        auto [lo, hi] = CircleRow(j, x, y, r, s.minX, s.maxX);
        art.SetRiverColorRow(j, lo, hi, on);
    });
    // Display follows in a separate pass, after the flags and pieces of all rows are settled.
    for (std::size_t k = 0; k < ring.size(); ++k)
        model.UpdateRiverRow(s.minY - 1 + static_cast<std::int32_t>(k), ring[k].first, ring[k].second);
}

// Writes the selected mask id under the brush; id 0 is written like any other.
void MapEditorInputCtrl::DrawLandMask(std::int32_t x, std::int32_t y) {
    MapEditorModel& model = GetModel();
    float r = ShowBrushView::Instance().brushSize / 2;
    Span s = Stored(BrushSpan(x, y, r), model);
    std::int32_t id = ShowDrawLandView::Instance().selectLandIndex;
    for (std::int32_t i = s.minX; i <= s.maxX; ++i)
        for (std::int32_t j = s.minY; j <= s.maxY; ++j)
            if (InCircle(i, j, x, y, r))
                if (GridEditorInfo* g = model.GetGridInfoByXY(i, j)) g->landMaskId = id;
    // A separate pass after all ids are written, so that no cell is checked against a half-painted
    // neighbourhood. The radius is one larger because cells just outside the brush now have
    // changed neighbours.
    for (std::int32_t i = s.minX - 1; i <= s.maxX + 1; ++i)
        for (std::int32_t j = s.minY - 1; j <= s.maxY + 1; ++j)
            if (InCircle(i, j, x, y, r + 1)) {
                model.CheckOneGridLandMask(i, j);
                model.UpdateOneGridLandMask(i, j);
            }
}

// Works on the single cell under the pointer, whatever the brush size. A cell already in the
// wanted state is left alone, which spares the neighbours' update as well.
void MapEditorInputCtrl::DrawRoad(std::int32_t x, std::int32_t y) {
    GridEditorInfo* g = GetModel().GetGridInfoByXY(x, y);
    ShowDrawRoadView& road = ShowDrawRoadView::Instance();
    if (!g || g->isRoad == road.isRoad) return;
    g->isRoad = road.isRoad;
    GetArtModel().SetRoadColor(x, y, road.isRoad);
    road.CheckOneGridRoad(x, y);
    road.UpdateOneGridRoad(x, y);
    static const GridPoint around[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // The four side neighbours are rebuilt because their pieces may now join or lose this cell.
    // Diagonal cells are not touched.
    for (GridPoint d : around) {
        road.CheckOneGridRoad(x + d.x, y + d.y);
        road.UpdateOneGridRoad(x + d.x, y + d.y);
    }
}

// Records the hill change for the whole brush first, then adds or removes the original hill items
// for chunks on display.
void MapEditorInputCtrl::DrawHill(std::int32_t x, std::int32_t y) {
    MapEditorModel& model = GetModel();
    float r = ShowBrushView::Instance().brushSize / 2;
    Span s = Stored(BrushSpan(x, y, r), model);
    bool on = ShowDrawHillView::Instance().isHill;
    GetArtModel().SetHillColorByBrush(x, y, s.minX, s.maxX, s.minY, s.maxY, r, on);
    // The large map needs no single hill items, so the change of flags and colour is enough there.
    if (MapEditorLayerCtrl::Instance().isShowLargeMap) return;
    MapEditorObjPool& pool = MapEditorObjPool::Instance();
    for (std::int32_t i = s.minX; i <= s.maxX; ++i)
        for (std::int32_t j = s.minY; j <= s.maxY; ++j) {
            if (!InCircle(i, j, x, y, r)) continue;
            // Cells of chunks that are not shown have no display record: their flags are already set.
            MapAreaGridData* d = model.GetAreaGridDataByXY(i, j);
            if (!d) continue;
            // Testing for an existing item keeps repeated strokes from stacking a second one on
            // the same cell. If the pool returns null, the cell is left without an item and the
            // next one is tried.
            if (on && !d->hillOrigGrid) {
                MapHillItem* item = pool.GetHillOrigGrid();
                if (!item) continue;
                d->hillOrigGrid = item;
                if (MapAreaObj* a = model.GetAreaObjByXY(i, j))
                    CommonUtil::SetParent(item->sceneObject(), a->hillOrigRoot);
                item->sceneObject()->transform()->SetPosition(CommonUtil::GetTranslatePosByXY(i, j));
            } else if (!on && d->hillOrigGrid) {
                // The pointer is cleared right after the item goes back; otherwise this record
                // would still refer to an item that the pool may hand to another cell.
                pool.RecoverHillOrigGrid(d->hillOrigGrid);
                d->hillOrigGrid = nullptr;
            }
        }
}

// Blends the selected land layer into the land texture through the brush picture, then updates the
// edge masks around the stroke. px and py are texture pixels with landTexMul of them to a cell,
// and the painted region is a square, not a circle.
void MapEditorInputCtrl::DrawLand(std::int32_t px, std::int32_t py) {
    MapEditorModel& model = GetModel();
    MapEditorArtObjModel& art = GetArtModel();
    ShowBrushView& brush = ShowBrushView::Instance();
    ShowDrawLandView& land = ShowDrawLandView::Instance();
    constexpr std::int32_t mul = CommonUtil::landTexMul;
    // Land pixels are shifted by 4 cells against cell numbers. The shift is added here and taken
    // off again where cell records are looked up with i - 4 and j - 4.
    float cx = static_cast<float>(px + mul * 4), cy = static_cast<float>(py + mul * 4);
    float h = brush.brushSize * mul / 2;
    std::int32_t texW = mul * (model.mapMaxX - model.mapMinX), texH = mul * (model.mapMaxY - model.mapMinY);
    // Rounded inwards and clipped to the texture, so a brush over the edge paints just the part
    // that exists.
    std::int32_t x0 = std::max(static_cast<std::int32_t>(std::ceil(cx - h)), 0);
    std::int32_t x1 = std::min(static_cast<std::int32_t>(std::floor(cx + h)), texW - 1);
    std::int32_t y0 = std::max(static_cast<std::int32_t>(std::ceil(cy - h)), 0);
    std::int32_t y1 = std::min(static_cast<std::int32_t>(std::floor(cy + h)), texH - 1);
    std::shared_ptr<Engine::Texture> pic = GetResModel().GetBrushById(brush.selectedBrushIndex);
    std::int32_t W = pic ? pic->width() : 0, H = pic ? pic->height() : 0;
    // Guards the division when the brush is one pixel wide; the loop then samples the middle of
    // the brush picture instead.
    float f = x1 == x0 ? 1.0f : static_cast<float>(x1 - x0);
    std::int32_t layer = land.selectLandIndex;
    for (std::int32_t i = x0; i <= x1; ++i)
        for (std::int32_t j = y0; j <= y1; ++j) {
            std::int32_t sx = W / 2, sy = H / 2;
            if (x1 != x0) {
                // Maps the pixel to its place in the brush picture. With cx = 20, h = 4 and a
                // picture 64 wide, x0 = 16 and f = 8, so pixel 20 reads column (20 - 16) / 8 * 64
                // = 32, the middle.
                sx = std::clamp(static_cast<std::int32_t>(std::floor((i - (cx - h)) / f * W)), 0, W);
                sy = std::clamp(static_cast<std::int32_t>(std::floor((j - (cy - h)) / f * H)), 0, H);
            }
            float a = pic ? CommonUtil::GetColFromTex(pic.get(), sx, sy).a : 0.0f;
            // The old colour is read before it is overwritten, because the new one is mixed from
            // it. The weight is the picture's alpha times brushAlpha, so soft brush rims blend
            // gently.
            Engine::Color old = art.GetLandTexColor(i, j);
            art.SetLandTexColor(i, j, CommonUtil::GetChangeColor(old, layer, a * brush.brushAlpha));
            if (GridEditorInfo* g = model.GetGridInfoByXY(i - 4, j - 4)) g->landType = layer;
        }
    art.isLandTexDirty = true;
    // Edge type 0 marks borders, 1 clears the masks in the region, and any other value leaves them
    // as they are.
    if (land.edgeType != 0 && land.edgeType != 1) return;
    // The painted cells are x0 - 4 to x1 - 4, widened here by 2 on each side: pixels 16 to 24
    // touch cells 12 to 20, and the window runs from 10 to 22. This has to follow the painting
    // loop, since CheckIsEdge asks for the land types of the finished stroke.
    for (std::int32_t i = x0 - 6; i <= x1 - 2; ++i)
        for (std::int32_t j = y0 - 6; j <= y1 - 2; ++j)
            if (GridEditorInfo* g = model.GetGridInfoByXY(i, j))
                g->landMaskId = land.edgeType == 1 ? 0 : CheckIsEdge(i, j, layer);
    // Derives the mask pieces once all ids in the window are final, as in DrawLandMask.
    for (std::int32_t i = x0 - 6; i <= x1 - 2; ++i)
        for (std::int32_t j = y0 - 6; j <= y1 - 2; ++j)
            if (model.GetGridInfoByXY(i, j)) {
                model.CheckOneGridLandMask(i, j);
                model.UpdateOneGridLandMask(i, j);
            }
}

// Asks the art model for the type, not the cell record's landType.
std::int32_t MapEditorInputCtrl::GetGridEdgeType(std::int32_t x, std::int32_t y) {
    return GetArtModel().GetLandTypeAt(x, y);
}

// Filled on first use with the eight surrounding offsets, diagonals included, and reused by later
// calls.
const std::vector<GridPoint>& MapEditorInputCtrl::GetBesidePoints() {
    if (besidePoint_.empty())
        besidePoint_ = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    return besidePoint_;
}

// Returns id when the cell lies on a border of that land type, else 0. Cells on both sides of the
// border count: for id 3, a 3 beside a 2 gives 3, and so does the 2 beside it. A 2 beside a 5
// gives 0, since neither is of type 3.
std::int32_t MapEditorInputCtrl::CheckIsEdge(std::int32_t x, std::int32_t y, std::int32_t id) {
    MapEditorModel& model = GetModel();
    std::int32_t t = GetGridEdgeType(x, y);
    std::int32_t count = 0;
    for (GridPoint d : GetBesidePoints()) {
        std::int32_t nx = x + d.x, ny = y + d.y;
        // Neighbours beyond the map are skipped, so the map's rim alone does not count as a
        // border.
        if (nx < 0 || nx >= model.maxWidth() || ny < 0 || ny >= model.maxHeight()) continue;
        if ((t == id) != (GetGridEdgeType(nx, ny) == id)) ++count;
    }
    return count > 0 ? id : 0;
}

}  // namespace VorlinMapEditor
