/*
 * Draws the map tab with its create, load, restore, save, delete and export controls, and pushes
 * the open map's state to the pictures, layers and other tabs. The display methods reach the
 * models and tabs through their singletons, so a replaced model or tab is picked up by the next
 * call. Actions that could discard or overwrite work pass through the Ask methods, which either
 * act at once or leave a callback for the user's answer. SetAsideDisplay and PutBackDisplay
 * bracket a restore, and ShowPutBackMap redraws once the records are back. CreateMatrix builds the
 * meshes, textures and camera limits for the map's size.
 */
#include "mapeditor/files/ShowMapMgrView.h"

#include <array>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/platform/Application.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "mapeditor/core/files/MapFilesJson.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"
#include "mapeditor/scene/MapEditorAreaShowCtrl.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorInputCtrl.h"
#include "mapeditor/scene/MapEditorLayerCtrl.h"
#include "mapeditor/views/PaintTabViews.h"
#include "mapeditor/views/PlaceTabViews.h"
#include "mapeditor/views/ShowCreateBornPointView.h"
#include "mapeditor/views/ShowCreateViewFieldView.h"
#include "mapeditor/views/ShowDrawAreaView.h"
#include "mapeditor/views/ShowLandDecorateView.h"
#include "mapeditor/views/ShowYiJunSettingView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

// Built on the first call and kept until the program ends, so the dialog callbacks that hold this
// can be answered many frames later.
ShowMapMgrView& ShowMapMgrView::Instance() {
    static ShowMapMgrView instance;
    return instance;
}

// ---- what the files show ----

void ShowMapMgrView::ShowError(const std::string& why) {
    MapEditorCommonView::Instance().ShowError(why);
}

// Runs in a fixed order: shown objects are removed while their records still exist, then the model
// is dropped, then the tabs that refer to it are reset.
void ShowMapMgrView::ResetToEmptyModel() {
    // The shown chunks give their objects back first: the pools and their container outlive the model.
    MapEditorAreaShowCtrl::Instanc().RemoveAllAreas();
    ShowLandDecorateView::Instance().RemoveAllDecorateItem();
    ResetMapModel();
    // Assigning a default-built view resets its fields in place. The singleton keeps its address,
    // so references to it held elsewhere stay valid.
    auto& born = ShowCreateBornPointView::Instance();
    born = ShowCreateBornPointView();
    auto& sec = ShowCreateSecBornPointView::Instance();
    sec = ShowCreateSecBornPointView();
    // Every tab that holds records of the dropped model starts over; the picker picture is the scene's.
    auto& area = ShowDrawAreaView::Instance();
    // Taken out before the assignment below, which would otherwise release the picture along with
    // the tab's old fields.
    auto picker = std::move(area.pickColorTex);
    area = ShowDrawAreaView();
    area.pickColorTex = std::move(picker);
    ShowDrawBuildingView::Instance() = ShowDrawBuildingView();
    ShowDrawDockView::Instance() = ShowDrawDockView();
    ShowYiJunSettingView::Instance() = ShowYiJunSettingView();
    MapEditorArtObjModel::Instance().landMapTex.reset();
}

void ShowMapMgrView::ResetModel() {
    ResetToEmptyModel();
}

std::shared_ptr<Engine::Texture> ShowMapMgrView::LandPicture() const {
    return MapEditorArtObjModel::Instance().landMapTex;
}

// Only stores the picture; nothing is redrawn here.
void ShowMapMgrView::SetLandPicture(std::shared_ptr<Engine::Texture> t) {
    MapEditorArtObjModel::Instance().landMapTex = std::move(t);
}

void ShowMapMgrView::ShowCreatedMap() {
    MapEditorModel& m = GetModel();
    MapEditorArtObjModel& art = GetArtModel();
    // The grid object, its renderer or its material may be absent, and then only the tiling is
    // skipped. The scale is the one CreateMatrix gives the grid picture, set again for the size of
    // the created map.
    if (auto* r = art.gridLineImg ? art.gridLineImg->GetComponent<Engine::Renderer>() : nullptr)
        if (auto mat = r->sharedMaterial())
            mat->SetMainTextureScale(
                {static_cast<float>(m.realWidth / 2), static_cast<float>(m.realHeight / 2)});
    art.UpdateAllTexColor();
    art.ShowLandTex();
    MapEditorLayerCtrl::Instance().CheckAllLayer();
}

// Refreshes just the land and river pictures, where RefreshPictures recolours the whole set.
void ShowMapMgrView::ShowBaseCells() {
    MapEditorArtObjModel& art = GetArtModel();
    art.ShowLandTex();
    art.UpdateRiverTexColor();
}

bool ShowMapMgrView::HillsDirty() const {
    return MapEditorArtObjModel::Instance().isHillChangeDirty;
}

void ShowMapMgrView::FitHills() {
    ShowDrawHillView::Instance().CheckAllHill(false);
}

void ShowMapMgrView::RefreshPictures() {
    GetArtModel().UpdateAllTexColor();
}

void ShowMapMgrView::ShowDecorations() {
    ShowLandDecorateView::Instance().RefreshAllDecorate();
}

// Fills the text fields of the two born-point tabs, which edit numbers as text. It must come after
// any ResetToEmptyModel, since that replaces both tabs and would lose these values.
void ShowMapMgrView::ShowSaveConfig(const MapEditorSaveConfig& c) {
    auto& bv = ShowCreateBornPointView::Instance();
    auto& sv = ShowCreateSecBornPointView::Instance();
    bv.bornPointSpaceXStr = std::to_string(c.bornPointSpaceX);
    bv.bornPointSpaceYStr = std::to_string(c.bornPointSpaceY);
    bv.canCreateBornPointAreaListStr = c.bornAreaStr;
    sv.bornPointSpaceXStr = std::to_string(c.secBornPointSpaceX);
    sv.bornPointSpaceYStr = std::to_string(c.secBornPointSpaceY);
    sv.canCreateBornPointAreaListStr = c.secBornAreaStr;
}

void ShowMapMgrView::ShowLoaded() {
    MapEditorArtObjModel& art = GetArtModel();
    art.UpdateBornPointTex();
    GetBornModel().UpdateShowBornPoint();
    art.UpdateSecBornPointTex();
    GetSecBornModel().UpdateShowBornPoint();
    ShowDrawAreaView::Instance().ResetAreaShow();
    MapEditorLayerCtrl::Instance().CheckAllLayer();
}

// The same first two steps as ResetToEmptyModel, but the model and the tabs' records stay as they
// are.
void ShowMapMgrView::DropShownMap() {
    MapEditorAreaShowCtrl::Instanc().RemoveAllAreas();
    ShowLandDecorateView::Instance().RemoveAllDecorateItem();
}

namespace {
// The tabs' records of the open map while a restore reads a fresh one.
struct OpenTabs {
    ShowCreateBornPointView bornView;
    ShowCreateSecBornPointView secBornView;
    ShowDrawAreaView area;
    ShowDrawBuildingView building;
    ShowDrawDockView dock;
    ShowYiJunSettingView campView;
};
}  // namespace

// Moves the tabs' records into one bundle and returns it as an untyped handle, so callers needn't
// know OpenTabs; the shared pointer still destroys it as the right type. Dropping the handle
// without PutBackDisplay frees the records for good.
std::shared_ptr<void> ShowMapMgrView::SetAsideDisplay() {
    auto open = std::make_shared<OpenTabs>();
    open->bornView = std::move(ShowCreateBornPointView::Instance());
    open->secBornView = std::move(ShowCreateSecBornPointView::Instance());
    open->area = std::move(ShowDrawAreaView::Instance());
    // Copied back rather than moved: the live tab needs the picker while the fresh map is read,
    // and the bundle needs it for the way back.
    ShowDrawAreaView::Instance().pickColorTex = open->area.pickColorTex;
    open->building = std::move(ShowDrawBuildingView::Instance());
    open->dock = std::move(ShowDrawDockView::Instance());
    open->campView = std::move(ShowYiJunSettingView::Instance());
    return open;
}

// The handle must come from SetAsideDisplay, because the cast can't check its type. Null is
// ignored. The records are moved out, so a handle can be used only once.
void ShowMapMgrView::PutBackDisplay(std::shared_ptr<void> display) {
    auto* open = static_cast<OpenTabs*>(display.get());
    if (!open) return;
    ShowCreateBornPointView::Instance() = std::move(open->bornView);
    ShowCreateSecBornPointView::Instance() = std::move(open->secBornView);
    ShowDrawAreaView::Instance() = std::move(open->area);
    ShowDrawBuildingView::Instance() = std::move(open->building);
    ShowDrawDockView::Instance() = std::move(open->dock);
    ShowYiJunSettingView::Instance() = std::move(open->campView);
}

// Call it after both the model and the tabs are back, since the redraw reads them. Like
// ShowCreatedMap and ShowLoaded, it ends with CheckAllLayer, once the pictures have been updated.
void ShowMapMgrView::ShowPutBackMap() {
    MapEditorArtObjModel& art = GetArtModel();
    art.ShowLandTex();
    art.UpdateAllTexColor();
    art.UpdateBornPointTex();
    art.UpdateSecBornPointTex();
    GetBornModel().UpdateShowBornPoint();
    GetSecBornModel().UpdateShowBornPoint();
    ShowLandDecorateView::Instance().RefreshAllDecorate();
    ShowDrawAreaView::Instance().ResetAreaShow();
    MapEditorLayerCtrl::Instance().CheckAllLayer();
}

// Copies the tab's limits and tables into a plain struct and passes it to the overload that takes
// one, whose result is returned. The tab itself is left unchanged.
bool ShowMapMgrView::SaveViewFieldFile() {
    const auto& v = ShowCreateViewFieldView::Instance();
    ViewFieldTables t;
    t.minViewField = v.minViewField;
    t.maxViewField = v.maxViewField;
    t.evenViewFieldDict = v.evenViewFieldDict;
    t.oddViewFieldDict = v.oddViewFieldDict;
    return SaveViewFieldFile(t);
}

// ---- the tab ----

void ShowMapMgrView::ShowUI() {
    using Engine::Gui;
    Gui::BeginHorizontal();
    Gui::LayoutLabel("宽:", {20, 0});
    widthStr = Gui::LayoutTextField(widthStr, {60, 0});
    Gui::LayoutLabel("高:", {20, 0});
    heightStr = Gui::LayoutTextField(heightStr, {60, 0});
    if (Gui::LayoutButton("生成", {80, 0})) {
        // The typed map name is the tab's field: it outlives the emptied model.
        std::optional<std::string> typed = GetModel().mapName;
        // Held as a callback because up to two questions may come first: one about unsaved
        // changes, one about a saved map of the same name. If CreateMapFun fails, the title, the
        // name and the saved mark are not touched.
        auto create = [this, typed] {
            if (!CreateMapFun()) return;
            GetModel().titleIndex = MapEditorMenuTitleType::AREA;
            GetModel().mapName = typed;
            // The question below was answered: saving the new map under its name asks no more.
            if (typed && HasSaveSet(*typed)) openSetName = typed;
            MarkSaved();
        };
        AskBeforeDiscard("生成新地图", [typed, create] {
            // A save of the new map would replace the saved one of that name.
            if (!typed || !HasSaveSet(*typed)) return create();
            MapEditorCommonView::ShowTips("地图" + *typed + "已有存档,新地图保存时会覆盖它,继续?", "继续",
                                          "取消", [create](bool yes) {
                                              if (yes) create();
                                          });
        });
    }
    if (Gui::LayoutButton("读取", {80, 0})) {
        // The list of maps is read again only when the panel opens, not on every draw or when it
        // closes.
        if (!isShowLoad) GetResModel().CheckCanLoadFiles();
        isShowLoad = !isShowLoad;
    }
    rebuildName = Gui::LayoutTextField(rebuildName, {100, 0});
    if (Gui::LayoutButton("恢复", {60, 0}))
        AskBeforeDiscard("恢复", [this, m = rebuildName] { AskRebuild(m); });
    Gui::EndHorizontal();
    if (isShowLoad) ShowLoadFile();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("场景名称:", {80, 0});
    // From here on the name has a value, at least an empty string, which is what allows the
    // dereference on the next line.
    GetModel().mapName = Gui::LayoutTextField(GetModel().mapName.value_or(""), {100, 0});
    // The callbacks below capture this copy, so typing in the field while a question is open
    // doesn't change which map is saved.
    std::string name = *GetModel().mapName;
    if (Gui::LayoutButton("保存", {80, 0}))
        AskBeforeOverwrite(name, "保存", [this, name] {
            if (SaveClientFile(name)) Tell("保存成功:" + name);
        });
    if (Gui::LayoutButton("删除", {80, 0})) AskDelete(name);
    // The client export writes the save set with it.
    if (Gui::LayoutButton("导出客户端", {80, 0}))
        AskBeforeOverwrite(name, "导出客户端", [this, name] {
            if (ExportClientFile(name)) Tell("导出客户端成功:" + name);
        });
    if (Gui::LayoutButton("导出服务端", {80, 0}) && ExportServiceData(name)) Tell("导出服务端成功:" + name);
    Gui::EndHorizontal();
    // Placed after EndHorizontal so that leaving early doesn't leave a layout row open.
    if (!hasMapData) {
        // A first start shows an empty untitled map: say how to open a saved one, such as the sample.
        Gui::LayoutLabel("没有打开的地图:点\"读取\"打开已保存的地图(样例为sample),或填宽高后点\"生成\"");
        return;
    }
    MapEditorResModel& res = GetResModel();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("当前读取配置名称:", {120, 0});
    // While editing, the typed name lives in editMapConfigNameStr and reaches the resource model
    // only when the button is pressed. Otherwise the current name is shown, green if its
    // configuration was read and red if not.
    if (isEditMapConfigName) {
        editMapConfigNameStr = Gui::LayoutTextField(editMapConfigNameStr, {100, 0});
        if (Gui::LayoutButton("修改", {60, 0})) {
            res.ReadResConfigs(editMapConfigNameStr);
            isEditMapConfigName = false;
        }
    } else {
        // The colour is global to the interface, so it is saved here and put back after the label;
        // otherwise the widgets drawn later would be tinted as well.
        Engine::Color old = Gui::color;
        Gui::color = res.readConfigSuccess ? Engine::Color{0, 1, 0, 1} : Engine::Color{1, 0, 0, 1};
        Gui::LayoutLabel(res.curMapConfigName, {100, 0});
        Gui::color = old;
        if (Gui::LayoutButton("修改", {60, 0})) {
            isEditMapConfigName = true;
            editMapConfigNameStr = res.curMapConfigName;
        }
    }
    Gui::EndHorizontal();
}
// Returns true if go ran at once, false if a question is open. While it waits, asking_ makes
// further requests drop out, so a second click can't stack another dialog. The flag is cleared on
// either answer, before go runs, so that later requests are heard again.
bool ShowMapMgrView::AskBeforeDiscard(const std::string& what, std::function<void()> go) {
    if (!HasUnsavedChanges()) {
        go();
        return true;
    }
    if (asking_) return false;
    asking_ = true;
    MapEditorCommonView::ShowTips("当前地图有未保存的修改," + what + "会丢弃这些修改,继续?", "继续", "取消",
                                  [this, go = std::move(go)](bool yes) {
                                      asking_ = false;
                                      if (yes) go();
                                  });
    return false;
}
// Asks only when m has a save set that isn't the open one. With map "a" open, saving as "a" runs
// at once, while saving as "b" asks first if "b" exists. Returns true if go has already run.
bool ShowMapMgrView::AskBeforeOverwrite(const std::string& m, const std::string& what,
                                        std::function<void()> go) {
    if (openSetName == m || !HasSaveSet(m)) {
        go();
        return true;
    }
    MapEditorCommonView::ShowTips("地图" + m + "已有存档,不是当前打开的地图," + what + "会覆盖它,继续?",
                                  "覆盖", "取消", [go = std::move(go)](bool yes) {
                                      if (yes) go();
                                  });
    return false;
}
// Returns true when no question was needed and false when one is shown. The question lists the
// files found now, but DelMapFiles is given only the name and runs after the answer.
bool ShowMapMgrView::AskDelete(const std::string& m) {
    std::vector<std::string> goes = MapFilesOf(m);
    // Nothing to lose (or a name the delete refuses): the delete says so itself.
    if (goes.empty()) {
        if (DelMapFiles(m)) MapEditorCommonView::ShowTips("地图" + m + "没有文件可删除", "确定", "", nullptr);
        return true;
    }
    const std::string root = Engine::Application::dataPath() + "/";
    std::string text = "删除地图" + m + "会删除以下文件夹和文件,不能恢复,继续?";
    // Shortens paths inside the data folder: with the root "/data/", "/data/maps/a" is listed as
    // "maps/a". A path outside the root is shown whole.
    for (const std::string& p : goes) text += "\n" + (p.rfind(root, 0) == 0 ? p.substr(root.size()) : p);
    MapEditorCommonView::ShowTips(text, "删除", "取消", [this, m](bool yes) {
        if (yes && DelMapFiles(m))
            MapEditorCommonView::ShowTips("删除成功:" + m + "\n删除:" + std::to_string(removed.size()),
                                          "确定", "", nullptr);
    });
    return false;
}
// Reads the written and messages lists as they stand, so call it straight after the save or export
// it reports, before another file action changes them.
void ShowMapMgrView::Tell(const std::string& what) {
    std::string text = what + "\n写入文件:" + std::to_string(written.size());
    for (const std::string& note : messages) text += "\n" + note;
    MapEditorCommonView::ShowTips(text, "确定", "", nullptr);
}
// Runs at once when m has no save set; otherwise asks first. From the tab it comes after
// AskBeforeDiscard, so a user with unsaved changes may have to answer twice.
void ShowMapMgrView::AskRebuild(const std::string& m) {
    auto run = [this, m] {
        RebuildData(m);
        // The summary says what came back and what was missing, or why the restore failed.
        MapEditorCommonView::ShowTips(lastRebuild.GetShowStr(), "确定", "", nullptr);
    };
    if (!HasSaveSet(m)) return run();
    MapEditorCommonView::ShowTips(
        "地图" + m + "已有存档,恢复会覆盖导出中有的部分(格子,地表,河流,道路,边缘,建筑),继续?", "恢复", "取消",
        [run](bool yes) {
            if (yes) run();
        });
}
void ShowMapMgrView::ShowLoadFile() {
    using Engine::Gui;
    MapEditorResModel& res = GetResModel();
    if (res.GetCanLoadFileCount() == 0) Gui::LayoutLabel("没有可以加载的地图");
    // Rows that fit the panel, in a view that scrolls once there are more rows than fit.
    constexpr std::int32_t kPerRow = 6;
    // Rounds up: 13 maps give (13 + 5) / 6 = 3 rows and no scrolling, 19 give 4 rows and a scroll
    // view. The flag is fixed here so that BeginScrollView and EndScrollView stay paired even when
    // a click changes things in between.
    const std::int32_t rows = (res.GetCanLoadFileCount() + kPerRow - 1) / kPerRow;
    const bool scroll = rows > 3;
    if (scroll) loadListScroll_ = Gui::BeginScrollView(loadListScroll_, {0, 100});
    Gui::BeginHorizontal();
    for (std::int32_t i = 0; i < res.GetCanLoadFileCount(); ++i) {
        // Starts a new row before entries 6, 12 and so on. The test for i > 0 keeps the first row,
        // opened above, from being closed empty.
        if (i > 0 && i % kPerRow == 0) {
            Gui::EndHorizontal();
            Gui::BeginHorizontal();
        }
        std::string name = *res.GetCanLoadFileById(i);
        if (Gui::LayoutButton(name, {80, 0})) {
            // Closed before the question, so the panel goes away even if the user then declines to
            // load.
            isShowLoad = false;
            AskBeforeDiscard("读取" + name, [this, name] {
                if (!LoadMap(name)) return;
                GetModel().titleIndex = MapEditorMenuTitleType::AREA;
                MarkSaved();
            });
            // Without unsaved changes the load has already run inside the call above, so the loop
            // stops here instead of reading on through the list. A break, not a return, lets the
            // open row and scroll view be closed.
            break;
        }
    }
    Gui::EndHorizontal();
    if (scroll) Gui::EndScrollView();
}
// Lays out the scene for the current map size: textures and projection first, then the corner
// points, the meshes made from them, and last the objects that show them. Run it again after the
// size changes, because the meshes and camera limits are fixed values worked out here.
void ShowMapMgrView::CreateMatrix() {
    MapEditorArtObjModel& art = GetArtModel();
    // Comes first because the picture table below takes the area, river, road and other textures
    // from the art model.
    art.CreateAllTex();
    CommonUtil::BuildProjection();
    MapEditorModel& m = GetModel();
    float tw = CommonUtil::targetWidth, th = CommonUtil::targetHeight;
    std::int32_t W = m.maxWidth(), H = m.maxHeight();
    auto T = [](std::int32_t x, std::int32_t y) { return CommonUtil::GetTranslatePosByXY2(x, y); };
    using Quad = std::array<Engine::Vec3, 4>;
    // The picture of the cells x0..x1 by y0..y1: its corners reach the outer edges of the corner cells.
    auto outline = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        // Corners in the order left, top, right, bottom. For a single cell all four points
        // coincide, and the half-size shifts turn them into a diamond tw wide and th high around
        // that point.
        Quad q{T(x0, y1), T(x0, y0), T(x1, y0), T(x1, y1)};
        q[0].x -= tw / 2;
        q[1].y += th / 2;
        q[2].x += tw / 2;
        q[3].y -= th / 2;
        return q;
    };
    // A diamond through four neighbouring cell positions, raised by half a cell height so that its
    // top meets the top corner that outline gives cell (0, 0).
    Quad brush{T(0, 1), T(0, 0), T(1, 0), T(1, 1)};
    for (auto& c : brush) c.y += th / 2;
    Quad map = outline(0, 0, W - 1, H - 1);
    // The upper limits are exclusive, hence the - 1: limits of -5 and 105 cover cells -5 to 104.
    Quad full = outline(m.mapMinX, m.mapMinY, m.mapMaxX - 1, m.mapMaxY - 1);
    std::int32_t x0 = m.mapMinX, x1 = m.mapMaxX, y0 = m.mapMinY, y1 = m.mapMaxY;
    // Four strips, each 10 cells across, that overlap the map's edges. With x limits 0 and 100,
    // the first spans x from -4 to 6 and the third from 93 to 103. Each lists its outer corner
    // first, then crosses the strip, then runs along the map; keep that order so the texture
    // repeats along the same side of all four.
    std::array<Quad, 4> clouds{
        Quad{T(x0 - 4, y0 - 4), T(x0 + 6, y0 - 4), T(x0 + 6, y1 + 3), T(x0 - 4, y1 + 3)},
        Quad{T(x1 + 3, y0 - 4), T(x1 + 3, y0 + 6), T(x0 - 4, y0 + 6), T(x0 - 4, y0 - 4)},
        Quad{T(x1 + 3, y1 + 3), T(x1 - 7, y1 + 3), T(x1 - 7, y0 - 4), T(x1 + 3, y0 - 4)},
        Quad{T(x0 - 4, y1 + 3), T(x0 - 4, y1 - 7), T(x1 + 3, y1 - 7), T(x1 + 3, y1 + 3)}};

    auto brushMesh = CommonUtil::CreateMeshByPoints(brush);
    for (Engine::SceneObject* o : {art.brushItem, art.otherBrushItem})
        if (auto* f = o ? o->GetComponent<Engine::MeshFilter>() : nullptr) f->sharedMesh = brushMesh;

    // The camera limits come from the inner map's outline, not the full one, and are copied to the
    // input controller. Both copies must change together.
    minCamPosX = map[0].x;
    maxCamPosX = map[2].x;
    minCamPosY = map[3].y;
    maxCamPosY = map[1].y;
    MapEditorInputCtrl& in = MapEditorInputCtrl::Instance();
    in.minCamPosX = minCamPosX;
    in.maxCamPosX = maxCamPosX;
    in.minCamPosY = minCamPosY;
    in.maxCamPosY = maxCamPosY;

    // One mesh per quad, shared by the pictures that show it.
    auto mapMesh = CommonUtil::CreateMeshByPoints(map);
    auto fullMesh = CommonUtil::CreateMeshByPoints(full);
    float gridX = static_cast<float>(m.realWidth / 2), gridY = static_cast<float>(m.realHeight / 2);
    // The mesh is held by reference, so the two shared meshes above have to outlive the table; as
    // locals of this method they do.
    struct Picture {
        Engine::SceneObject* obj;
        const std::shared_ptr<Engine::Mesh>& mesh;
        std::shared_ptr<Engine::Texture> tex;
        float tilingX, tilingY;
    };
    for (const Picture& p : {Picture{art.landMapImg, fullMesh, nullptr, 1, 1},
                             Picture{art.landMapDecorateImg, fullMesh, nullptr, 1, 1},
                             Picture{art.realMapImg, mapMesh, nullptr, 1, 1},
                             Picture{art.gridLineImg, fullMesh, nullptr, gridX, gridY},
                             Picture{art.areaMapImg, mapMesh, art.areaMapTex, 1, 1},
                             Picture{art.riverMapImg, fullMesh, art.riverMapTex, 1, 1},
                             Picture{art.roadMapImg, fullMesh, art.roadMapTex, 1, 1},
                             Picture{art.hillMapImg, fullMesh, art.hillMapTex, 1, 1},
                             Picture{art.bornPointImg, mapMesh, art.bornPointTex, 1, 1},
                             Picture{art.secBornPointImg, mapMesh, art.secBornPointTex, 1, 1},
                             Picture{art.resMapImg, mapMesh, art.resMapTex, 1, 1},
                             Picture{art.buildMapImg, mapMesh, art.buildMapTex, 1, 1},
                             Picture{art.yijunMapImg, mapMesh, art.yijunMapTex, 1, 1}})
        CommonUtil::InitImgObject(p.obj, p.mesh, p.tex, p.tilingX, p.tilingY);
    Engine::SceneObject* cloudImgs[] = {art.cloudMapImg1, art.cloudMapImg2, art.cloudMapImg3,
                                        art.cloudMapImg4};
    // W / 10 is a whole-number division: a width of 125 repeats the cloud texture 12 times, not
    // 12.5.
    for (std::size_t i = 0; i < clouds.size(); ++i)
        CommonUtil::InitImgObject(cloudImgs[i], CommonUtil::CreateMeshByPoints(clouds[i]), nullptr,
                                  static_cast<float>(W / 10), 1);

    if (art.waterMapImg) {
        // The water is sized from the full picture's right and bottom corners plus a margin. With
        // R = 50 and B = -40 the scale is 20 by 14 and the height is -5 - 20 = -25, half the
        // picture's depth and a little lower.
        float R = full[2].x, B = full[3].y;
        Engine::Transform* t = art.waterMapImg->transform();
        t->SetLocalScale({R / 5 + 10, 1, std::abs(B / 10) + 10});
        t->SetLocalPosition({0, -5 - std::abs(B / 2), 1});
    }
}
}  // namespace VorlinMapEditor
