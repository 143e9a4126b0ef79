/*
 * Lets the user create, edit, save and load footprint templates for buildings, docks and hills on
 * a grid of cell markers. Update reads the mouse, applies changed offsets and scales to the
 * pictures and reacts to a new tab; OnGUI draws the menu and at most one window. The open template
 * lives in one shared pointer per kind. The UpdateCur...Show methods spread it over grid, pictures
 * and bars, and the SetParamToCur... methods collect it again, so edits on screen reach the
 * template only when one of the latter runs. titleIndex decides which kind is worked on.
 */
#include "mapeditor/unit/UnitEditorCtrl.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/files/SafeName.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Gui;
using Engine::GuiOptions;
using Engine::Vec2;
using Engine::Vec3;

namespace {

// Tab numbers: titleIndex is compared with them throughout, so the tab titles have to stand in
// this order.
constexpr int kBuilding = 0, kDock = 1, kHill = 2;

GuiOptions W(float w, float h = 0) {
    return GuiOptions{w, h};
}

// Parses the whole text or gives none. Spaces around the number and a leading plus are skipped by
// hand because from_chars accepts neither: " 1.5 " and "+1.5" give 1.5, while "1.5x" and an empty
// text give none.
std::optional<float> ParseFloat(const std::string& s) {
    float v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    if (b < e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p == b) return std::nullopt;
    while (p < e && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p != e) return std::nullopt;
    return v;
}

// Decimal int32 as the size fields take it; the error text names what failed.
std::optional<std::int32_t> ParseSize(const std::string& s, std::string& error) {
    // Stricter than ParseFloat: from_chars takes digits with an optional minus and nothing is
    // skipped around them, so "12" gives 12, but " 12" and "+12" end in the format error.
    std::int32_t v = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, v);
    // Tested first so that digits too large for the type, such as 3000000000, get their own
    // message instead of the format error.
    if (ec == std::errc::result_out_of_range) {
        error = "数值超出范围:" + s;
        return std::nullopt;
    }
    // p != e catches a number with something behind it: for "12a" from_chars succeeds with 12 and
    // stops at the "a".
    if (ec != std::errc() || p != e || b == e) {
        error = "输入的字符串格式不正确:" + s;
        return std::nullopt;
    }
    return v;
}

// "f0" gives a whole number and any other format text two decimals: 12.6 becomes "13" with "f0",
// and 0.456 becomes "0.46" with "f2".
std::string Format(float v, const std::string& format) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format == "f0" ? "%.0f" : "%.2f", static_cast<double>(v));
    return buf;
}

// A folder without a file list gives an empty result, and a file for which GetFileNameRemoveEx
// finds no name is left out.
std::vector<std::string> ListNames(const std::string& folder) {
    std::vector<std::string> out;
    auto files = Tools::FileManager::GetAllFiles(folder, "txt");
    if (!files) return out;
    for (const auto& f : *files)
        if (auto n = Tools::FilePathHelper::GetFileNameRemoveEx(f)) out.push_back(*n);
    return out;
}

// Takes the pointer by reference and nulls it, so the field that held the object does not dangle
// afterwards. A null pointer is accepted.
void DestroyObj(Engine::SceneObject*& o) {
    if (o) Engine::Object::DestroyImmediate(o);
    o = nullptr;
}

// Sets either the position or the scale, as offset tells; the other pair is ignored and callers
// pass 0 for it. Offsets are hundredths of a world unit, so 250 moves the picture by 2.5. A null
// object is skipped, which lets callers run without a picture.
void Place(Engine::SceneObject* o, float ox, float oy, float sx, float sy, bool offset) {
    if (!o) return;
    if (offset)
        o->transform()->SetLocalPosition({ox / 100, oy / 100, 0});
    else
        o->transform()->SetLocalScale({sx, sy, 1});
}

}  // namespace

// The first match wins, so the order of the tests is the priority. A centre that is both selected
// and river shows the light yellow of the first line, and a selected river cell that is not the
// centre shows green, not blue.
Engine::Color UnitGridLine::Colour() const {
    if (_isCenter && _isSelected) return {1, 1, 0.5f, 1};
    if (_isCenter && _isRiver) return {1, 0, 1, 1};
    if (_isCenter) return {0, 0, 0, 1};
    if (_isSelected) return {0, 1, 0, 1};
    if (_isRiver) return {0, 0, 1, 1};
    return {0.5f, 0.5f, 0.5f, 1};
}

// Brings the marker's material in line with its flags. Without a renderer or a shared material
// nothing is drawn differently, but the flags keep their values and still count when the template
// is collected.
void UnitGridLine::UpdateView() {
    if (!img) return;
    // Each marker colours its own copy: the copies of the marker template share one material.
    if (img->materials.empty()) {
        if (!img->sharedMaterial()) return;
        // The copy stays in materials, so it is made once per marker and later calls only recolour
        // it. Colouring the shared material instead would change every marker at once.
        img->materials.push_back(img->sharedMaterial()->Copy());
    }
    img->materials[0]->SetColor(Colour());
}

void UnitEditorCtrl::Start() {
    CreateMatrix();
}

// CheckMovePic passes on bar values that OnGUI changed, and CheckShowRoot acts on a tab chosen
// there, so what is set in the menu takes effect in the next Update.
void UnitEditorCtrl::Update() {
    CheckRoleInput();
    CheckMovePic();
    CheckShowRoot();
}

// The windows hide the menu when they open and bring it back when they close, both through
// isShowMenu. The error display comes last and is independent of the menu and the windows.
void UnitEditorCtrl::OnGUI() {
    if (isShowMenu)
        ShowMenu();
    else if (Gui::Button({0, 0, 80, 40}, "显示菜单"))
        isShowMenu = true;
    CheckShowAddWindow();
    MapEditorCommonView::Instance().ShowErrorCodeUI();
}

// Copies the angles and the cell size into static fields of CommonUtil, then builds the projection
// from there, so the call has to stay last. The fields are shared by the whole program, and a
// later change to targetWidth or the like has no effect on them until this runs again.
void UnitEditorCtrl::CreateMatrix() {
    CommonUtil::ang1 = ang1;
    CommonUtil::ang2 = ang2;
    CommonUtil::rotaZ = rotaZ;
    CommonUtil::targetWidth = targetWidth;
    CommonUtil::targetHeight = targetHeight;
    CommonUtil::BuildProjection();
}

// Null when no marker is stored under the cell's index, for instance while there is no marker
// template; callers have to check.
UnitGridLine* UnitEditorCtrl::GetGridLine(std::int32_t x, std::int32_t y) const {
    auto it = gridLines.find(GetIndex(x, y));
    return it == gridLines.end() ? nullptr : it->second;
}

// True for names that end in "_l" and digits: "house_l2" matches, "house_l2a" and "house_L2" do
// not. SaveLandVariants forms such names, and callers use the test to keep from making variants of
// variants. The regex is compiled once, on the first call.
bool UnitEditorCtrl::IsLandTypeVariedBuilding(const std::string& idName) {
    static const std::regex re("_l\\d+$");
    return std::regex_search(idName, re);
}

// Any number other than the building and dock tabs gives the hill root. The result is null when
// that root was not set.
Engine::SceneObject* UnitEditorCtrl::RootOf(int tab) const {
    return tab == kBuilding ? buildRoot : tab == kDock ? dockRoot : hillRoot;
}

// ---- input ----

bool UnitEditorCtrl::CheckIsOnPanel(Vec2 p) const {
    // The mouse y counts up from the bottom while the panel hangs from the top, hence the
    // subtraction: on a screen 1000 high with a panel 300 high, y between 700 and 1000 is on the
    // panel. A hidden menu covers nothing.
    float sh = static_cast<float>(Engine::Screen::height());
    return isShowMenu && p.x > 0 && p.x < static_cast<float>(panelWidth) &&
           p.y > sh - static_cast<float>(panelHeight) && p.y < sh;
}

// Handles one frame of mouse input: a left click marks a cell, the wheel zooms and a middle drag
// pans. The returns in the left button part end the whole method, so zoom and pan are skipped in
// such a frame.
void UnitEditorCtrl::CheckRoleInput() {
    Vec2 mouse = Engine::Input::mousePosition();
    if (Engine::Input::GetMouseButtonDown(0)) {
        if (CheckIsOnPanel(mouse)) return;
        mouseDownPos = mouse;
    }
    if (Engine::Input::GetMouseButtonUp(0)) {
        Vec2 d = mouse - mouseDownPos;
        // Only a release within 2 pixels of the press counts as a click, so a drag marks nothing:
        // a move of (1, 1) is about 1.41 and passes, (2, 1) is about 2.24 and does not.
        if (std::sqrt(d.x * d.x + d.y * d.y) > 2 || CheckIsOnPanel(mouse)) return;
        if (cam) {
            Vec3 world = cam->ScreenToWorldPoint({mouse.x, mouse.y, 0});
            GridPoint g = CommonUtil::GetPointByPos({world.x, world.y});
            SelectGrid(g.x, g.y);
        }
    }
    float wheel = Engine::Input::GetAxis("Mouse ScrollWheel");
    if (wheel != 0) {
        // Below addScaleLimit the zoom speed is constant; from there on it grows with curScale, so
        // large views do not take ages to cross. deltaTime makes the step depend on time and not
        // on the frame rate.
        float a = curScale < addScaleLimit ? 1 : curScale * addScaleMul;
        float step = a * scaleSpace * static_cast<float>(Engine::Time::deltaTime());
        // Only the sign of the wheel counts. A negative value shrinks the visible area down to
        // minCamDis, a positive one widens it up to maxCamDis.
        curScale = wheel < 0 ? std::max(minCamDis, curScale - step) : std::min(maxCamDis, curScale + step);
        if (cam) cam->orthographicSize = curScale;
    }
    if (!cam) return;
    Engine::Transform* ct = cam->transform();
    if (Engine::Input::GetMouseButtonDown(2)) {
        // The drag is measured from the pointer and camera positions at the press, not from frame
        // to frame, so moving the pointer back also brings the camera back and no rounding adds
        // up.
        mouseMoveDownPos = mouse;
        camPos1 = ct->localPosition();
        float sw = static_cast<float>(Engine::Screen::width()),
              sh = static_cast<float>(Engine::Screen::height());
        minCamPosX = -sw;
        maxCamPosX = sw;
        minCamPosY = -sh;
        maxCamPosY = sh;
    }
    if (Engine::Input::GetMouseButton(2) && !CheckIsOnPanel(mouse)) {
        // The camera moves against the pointer, which makes the grid follow it. The factor
        // curScale keeps the pace fitting at each zoom: 100 pixels move the camera by 1 unit at
        // curScale 5 and by 2 units at 10.
        float x = camPos1.x - (mouse.x - mouseMoveDownPos.x) * curScale / 500;
        float y = camPos1.y - (mouse.y - mouseMoveDownPos.y) * curScale / 500;
        ct->SetLocalPosition(
            {std::clamp(x, minCamPosX, maxCamPosX), std::clamp(y, minCamPosY, maxCamPosY), -15});
    }
}

// The numbers repeat the camera setup that BuildToolScene makes for this tool.
void UnitEditorCtrl::ResetCam() {
    if (!cam) return;
    cam->transform()->SetPosition({0, 0, -30});
    cam->orthographicSize = 5;
}

// Does its work once per tab change, with lastIndex as the memory. All three open templates are
// dropped, so edits that were not saved are gone after switching tabs.
void UnitEditorCtrl::CheckShowRoot() {
    if (titleIndex == lastIndex) return;
    ResetCam();
    curBuildingData.reset();
    curDockData.reset();
    curHillData.reset();
    // Has to come before UpdateGridRoot, which takes the grid size from these fields: a fresh tab
    // shows a single cell until a template is created or loaded.
    width = height = 1;
    lastIndex = titleIndex;
    UpdateGridRoot();
    if (buildRoot) buildRoot->SetActive(titleIndex == kBuilding);
    if (dockRoot) dockRoot->SetActive(titleIndex == kDock);
    if (hillRoot) hillRoot->SetActive(titleIndex == kHill);
}

// Destroys all markers and makes width times height new ones; 3 by 2 gives six, named "0_0" to
// "2_1". Centre, selected and river marks are lost with the old markers, so callers set them again
// through SetGridType, and a UnitGridLine pointer from before the call must not be used after it.
void UnitEditorCtrl::UpdateGridRoot() {
    // The parent is made once and kept, so the layer chosen in ShowGridLayer survives each rebuild
    // of the markers.
    if (!gridParent) {
        gridParent = Engine::SceneObject::Create("grid");
        CommonUtil::SetParent(gridParent, gridRoot);
        gridParent->transform()->SetLocalPosition({0, 0, -2});
    }
    // The map holds plain pointers, so clearing it alone would leave the old marker objects in the
    // scene.
    for (auto& [k, line] : gridLines) Engine::Object::DestroyImmediate(line->sceneObject());
    gridLines.clear();
    if (!gridUnitTemplate) return;
    for (std::int32_t x = 0; x < width; ++x)
        for (std::int32_t y = 0; y < height; ++y) {
            Engine::SceneObject* o = Engine::Instantiate(*gridUnitTemplate, gridParent->transform());
            o->SetName(std::to_string(x) + "_" + std::to_string(y));
            o->transform()->SetLocalPosition(CommonUtil::GetTranslatePosByXY(x, y));
            if (auto* line = o->GetComponent<UnitGridLine>()) {
                // UpdateView does nothing without img, so a copy that came without one takes the
                // renderer on its own object.
                if (!line->img) line->img = o->GetComponent<Engine::Renderer>();
                gridLines[GetIndex(x, y)] = line;
            }
        }
}

void UnitEditorCtrl::SelectGrid(std::int32_t x, std::int32_t y) {
    Engine::Log::Info("SelectGrid:" + std::to_string(x) + "," + std::to_string(y));
    if (!IsCanSelect()) return;
    // These are the two fields that PanelOf ties to the type selector of the tabs, so a click
    // applies the type the open tab shows as chosen.
    SetGridType(x, y, titleIndex == kDock ? selectDockGridType : curSelectGridType);
}

// Puts one mark on a cell. The centre is unique and also moves the picture root; selected and
// river touch only the given cell, and any other type takes the centre and selected marks off it.
void UnitEditorCtrl::SetGridType(std::int32_t x, std::int32_t y, std::int32_t t) {
    UnitGridLine* line = GetGridLine(x, y);
    if (t == UnitSelectGridType::CENTER) {
        // Goes over all markers so that the former centre loses its mark in the same pass. This
        // happens before the null test, so a centre cell without a marker leaves the grid with no
        // centre.
        for (auto& [k, l] : gridLines) l->setCenter(k == GetIndex(x, y));
        if (!line) return;
        // The root that holds the picture moves to the centre cell, so picture offsets count from
        // the centre. Buildings take over the marker's z as well, while docks and hills are put at
        // z 0.
        Vec3 p = line->transform()->localPosition();
        if (titleIndex == kBuilding) {
            if (buildRoot) buildRoot->transform()->SetLocalPosition(p);
        } else if (auto* root = RootOf(titleIndex)) {
            root->transform()->SetLocalPosition({p.x, p.y, 0});
        }
        return;
    }
    if (!line) return;
    if (t == UnitSelectGridType::SELECTED) {
        line->setSelected(true);
    } else if (t == UnitSelectGridType::RIVER) {
        line->setRiver(true);
        // SetParamToCurDockData tests selected before river, so a cell that kept its selected mark
        // would be stored as pier instead of river.
        line->setSelected(false);
    } else {
        line->setCenter(false);
        line->setSelected(false);
    }
}

// ---- menu ----

void UnitEditorCtrl::ShowMenu() {
    Gui::Box({0, 0, static_cast<float>(panelWidth), static_cast<float>(panelHeight)}, "");
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("隐藏菜单", W(80, 40))) isShowMenu = false;
    // Only the number changes here; the next Update compares it with lastIndex in CheckShowRoot
    // and then rebuilds the grid.
    titleIndex = Gui::LayoutSelectionGrid(titleIndex, titleStrs, 4, W(200, 35));
    Gui::EndHorizontal();
    Gui::Box({0, 0, static_cast<float>(panelWidth), 1}, "");
    Gui::LayoutLabel("", W(0, 2));
    ShowEditPanel(PanelOf(titleIndex));
}

void UnitEditorCtrl::ShowLoadList(std::vector<std::string>& list, int itemWidth, int perRow,
                                  const char* emptyText, int kind) {
    // ShowBuildingLoadList passes an empty text, so a name filter without hits shows a blank label
    // there instead of the request to create a template.
    if (list.empty()) {
        Gui::LayoutLabel(emptyText);
        return;
    }
    std::vector<std::string> names = list;  // a press may rebuild the list
    Gui::BeginHorizontal();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (Gui::LayoutButton(names[i], W(static_cast<float>(itemWidth)))) {
            if (kind == kBuilding) {
                isShowLoadBuildingList = false;
                LoadOneBuilding(names[i]);
            } else if (kind == kDock) {
                isShowLoadDockList = false;
                LoadOneDock(names[i]);
            } else {
                isShowLoadHillList = false;
                LoadOneHill(names[i]);
            }
        }
        // Starts a new row after each perRow buttons except behind the last name, where it would
        // open an empty row: 8 names with perRow 4 give one break, after the fourth. perRow must
        // not be 0, since it is the divisor.
        if ((i + 1) % static_cast<std::size_t>(perRow) == 0 && i + 1 < names.size()) {
            Gui::EndHorizontal();
            Gui::BeginHorizontal();
        }
    }
    Gui::EndHorizontal();
}

// The head every template tab opens with: camera reset, title, then a row with "新建" and the "读取" toggle
// of the tab's load list (refreshed when it opens); the caller adds its buttons and ends the row.
void UnitEditorCtrl::ShowEditHead(const char* title, const char* typeName, bool& isShowLoadList,
                                  void (UnitEditorCtrl::*refreshLoadList)()) {
    if (Gui::LayoutButton("复位摄像机", W(100))) ResetCam();
    Gui::LayoutLabel(title);
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("新建", W(60))) {
        // From here CheckShowAddWindow draws the create window. createTypeName is just the label
        // in it; which kind is made follows from titleIndex in CreateFun.
        isShowMenu = false;
        isShowCreate = true;
        createTypeName = typeName;
    }
    if (Gui::LayoutButton("读取", W(60))) {
        if (isShowLoadList) {
            isShowLoadList = false;
        } else {
            (this->*refreshLoadList)();
            isShowLoadList = true;
        }
    }
}

// What tells the three template panels apart; ShowEditPanel draws the rest the same way for each.
struct UnitEditorCtrl::PanelSpec {
    // A small copy of what the panel prints, so the three template types need no common base
    // class.
    struct Head {
        std::string configId, name;
        std::int32_t width = 0, height = 0;
    };
    int kind;
    const char* title;
    const char* typeName;
    // This and the other members below are pointers to members, not to the fields of one object,
    // so a single static table serves any controller passed in.
    bool UnitEditorCtrl::*showLoadList;
    void (UnitEditorCtrl::*refreshLoadList)();
    void (*headButtons)(UnitEditorCtrl&);                   // after "读取": the save buttons
    void (*loadList)(UnitEditorCtrl&);                      // while the load list is open
    std::optional<Head> (*current)(const UnitEditorCtrl&);  // none: no template open
    const char* idLabel;                                    // null: the tab shows no id
    const char* nameLabel;
    const char* sizeGap;
    void (UnitEditorCtrl::*setParams)();
    void (*beforePicture)(UnitEditorCtrl&);  // may be null
    void (UnitEditorCtrl::*loadSprites)(bool forceReload);
    std::int32_t UnitEditorCtrl::*gridType;
    std::vector<std::string> UnitEditorCtrl::*gridStrs;
    void (*afterBars)(UnitEditorCtrl&);  // may be null
};

const UnitEditorCtrl::PanelSpec& UnitEditorCtrl::PanelOf(int kind) {
    // Turns an open template into a Head, or gives none for a null pointer. Whether the type has a
    // configId is decided at compile time; without one the id stays empty. Unset optional texts
    // become empty as well.
    static constexpr auto headOf = [](const auto& d) -> std::optional<PanelSpec::Head> {
        if (!d) return std::nullopt;
        std::string id;
        if constexpr (requires { d->configId; }) id = d->configId.value_or("");
        return PanelSpec::Head{id, d->name.value_or(""), d->width, d->height};
    };
    static const PanelSpec panels[] = {
        {kBuilding, "建筑编辑", "建筑", &UnitEditorCtrl::isShowLoadBuildingList,
         &UnitEditorCtrl::RefreshCanLoadBuildingList,
         [](UnitEditorCtrl& c) {
             if (Gui::LayoutButton("检查并创建缺少的分支建筑配置", W(200)))
                 c.CheckAndCreateLandVariedBuildings();
             // The pointer has to be tested after the button above has run, since
             // CheckAndCreateLandVariedBuildings leaves no building open.
             if (c.curBuildingData && Gui::LayoutButton("保存", W(60))) c.SaveBuilding(1, false);
             // Not offered for a building that is itself a variant, such as "house_l2". One press
             // saves land types 1, 2 and 3 in turn.
             if (c.curBuildingData && !IsLandTypeVariedBuilding(c.curBuildingData->idName.value_or("")) &&
                 Gui::LayoutButton("根据地面类型保存分支", W(180)))
                 for (int l = 1; l <= 3; ++l) c.SaveBuilding(l, false);
         },
         [](UnitEditorCtrl& c) { c.ShowBuildingLoadList(); },
         [](const UnitEditorCtrl& c) { return headOf(c.curBuildingData); }, "建筑id：", "建筑名称:", "   宽:",
         &UnitEditorCtrl::SetParamToCurBuildingData, nullptr, &UnitEditorCtrl::LoadAllBuildingSprites,
         &UnitEditorCtrl::curSelectGridType, &UnitEditorCtrl::selectGridStrs, nullptr},
        {kDock, "编辑码头", "码头", &UnitEditorCtrl::isShowLoadDockList,
         &UnitEditorCtrl::RefreshCanLoadDockList,
         [](UnitEditorCtrl& c) {
             if (c.curDockData && Gui::LayoutButton("保存", W(60))) c.SaveDock();
         },
         [](UnitEditorCtrl& c) {
             c.ShowLoadList(c.canLoadDockList, c.loadDockItemWidth, c.loadDockItemCount,
                            "没有可以读取的码头，请先创建.", kDock);
         },
         [](const UnitEditorCtrl& c) { return headOf(c.curDockData); },
         "码头id:", "码头名称:", " 宽:", &UnitEditorCtrl::SetParamToCurDockData,
         [](UnitEditorCtrl& c) {
             // Picks which of the two dock pictures the user works on: ShowBars binds its bars to
             // that one, and ChoosePicture replaces it.
             c.nowSelectDockIndex = Gui::LayoutSelectionGrid(c.nowSelectDockIndex, c.dockIndexStr, 2, W(100));
         },
         &UnitEditorCtrl::LoadAllDockSprites, &UnitEditorCtrl::selectDockGridType,
         &UnitEditorCtrl::selectDockGridStrs, nullptr},
        {kHill, "山脉编辑", "山脉", &UnitEditorCtrl::isShowLoadHillList,
         &UnitEditorCtrl::RefreshCanLoadHillList,
         [](UnitEditorCtrl& c) {
             if (c.curHillData && Gui::LayoutButton("保存", W(60))) c.SaveHill();
         },
         [](UnitEditorCtrl& c) {
             c.ShowLoadList(c.canLoadHillList, c.loadHillItemWidth, c.loadHillItemCount,
                            "没有可以读取的山脉，请先创建.", kHill);
         },
         [](const UnitEditorCtrl& c) { return headOf(c.curHillData); }, nullptr, "建筑名称:", "   宽:",
         &UnitEditorCtrl::SetParamToCurHillData, nullptr, &UnitEditorCtrl::LoadAllHillSprites,
         &UnitEditorCtrl::curSelectGridType, &UnitEditorCtrl::selectGridStrs,
         [](UnitEditorCtrl& c) {
             if (!c.curHillData) return;
             // landType counts from 1 and the selector from 0: landType 2 marks the button with
             // index 1, and pressing index 2 stores 3. max keeps a landType of 0 on the first
             // button, and the comparison below then turns it into 1.
             c.curLandType = std::max(0, c.curHillData->landType - 1);
             Gui::BeginHorizontal();
             Gui::LayoutLabel("选择地形类型:", W(90));
             c.curLandType = Gui::LayoutSelectionGrid(c.curLandType, c.landType, 3, W(150));
             Gui::EndHorizontal();
             if (c.curLandType + 1 != c.curHillData->landType) c.curHillData->landType = c.curLandType + 1;
         }},
    };
    // The rows must stay in the order building, dock, hill. Any other kind falls back to the
    // building row.
    return panels[kind == kDock ? 1 : kind == kHill ? 2 : 0];
}

// Tests the full list, not the filtered one, so the filter field stays on screen when the typed
// text matches no building and can still be changed.
void UnitEditorCtrl::ShowBuildingLoadList() {
    if (canLoadBuildingList.empty()) {
        Gui::LayoutLabel("没有可以读取的建筑，请先创建.");
        return;
    }
    Gui::BeginHorizontal();
    Gui::LayoutLabel("过滤名字:", W(80));
    buildingFilterStr = Gui::LayoutTextField(buildingFilterStr, W(200));
    Gui::EndHorizontal();
    // The filter runs again only when its text changed, not in each GUI pass;
    // RefreshCanLoadBuildingList runs it itself after reading new names.
    if (buildingFilterStr != oldBuildingFilterStr) {
        FilterBuildingFun();
        oldBuildingFilterStr = buildingFilterStr;
    }
    Gui::Box({0, 160, static_cast<float>(panelWidth), static_cast<float>(panelHeight + 240)}, "");
    showReadBuildingVec = Gui::BeginScrollView(
        showReadBuildingVec, W(static_cast<float>(panelWidth), static_cast<float>(panelHeight + 240)));
    ShowLoadList(filterBuildingList, loadBuildingItemWidth, loadBuildingItemCount, "", kBuilding);
    Gui::EndScrollView();
}

// Draws one tab from its row in PanelOf. An open load list takes the place of everything below the
// head, and without an open template only the head is drawn.
void UnitEditorCtrl::ShowEditPanel(const PanelSpec& p) {
    ShowEditHead(p.title, p.typeName, this->*p.showLoadList, p.refreshLoadList);
    p.headButtons(*this);
    Gui::EndHorizontal();
    if (this->*p.showLoadList) {
        p.loadList(*this);
        return;
    }
    // Read after headButtons, because a press there can drop the open template.
    const std::optional<PanelSpec::Head> d = p.current(*this);
    if (!d) return;
    Gui::BeginHorizontal();
    if (p.idLabel) Gui::LayoutLabel(p.idLabel + d->configId, W(60));
    Gui::LayoutLabel(p.nameLabel + d->name + p.sizeGap + std::to_string(d->width) +
                     " 高:" + std::to_string(d->height));
    // Stores marks and bars in the template before the size window opens. EditUnitFun rebuilds the
    // grid from the template, so marks that were only on the markers would be lost.
    if (Gui::LayoutButton("编辑", W(80))) {
        (this->*p.setParams)();
        isShowEditSize = true;
        isShowMenu = false;
    }
    if (p.beforePicture) p.beforePicture(*this);
    if (Gui::LayoutButton("选择图片", W(80))) {
        (this->*p.loadSprites)(false);
        isShowMenu = false;
        isShowSelectPic = true;
    }
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("设置格子类型:", W(90));
    this->*p.gridType = Gui::LayoutSelectionGrid(this->*p.gridType, this->*p.gridStrs, 4, W(200));
    Gui::EndHorizontal();
    ShowBars(p.kind);
    if (p.afterBars) p.afterBars(*this);
    ShowGridLayer();
}

// ---- windows ----

void UnitEditorCtrl::CheckShowAddWindow() {
    // The order settles which window is drawn when more than one flag is set: create, then edit,
    // then the picture choice.
    if (isShowCreate)
        ShowCreateWindow();
    else if (isShowEditSize)
        ShowEditSizeWindow();
    else if (isShowSelectPic)
        ShowSelectPic();
}

// Confirming closes the window even when CreateFun rejects the input; ParseSizes has then reported
// the reason. The typed texts stay in their fields, which ShowEditSizeWindow also uses, so they
// are there when a window opens again.
void UnitEditorCtrl::ShowCreateWindow() {
    const Engine::Rect box{static_cast<float>(Engine::Screen::width() / 2 - createPanelWidth / 2),
                           static_cast<float>(Engine::Screen::height() / 2 - createPanelHeight / 2),
                           static_cast<float>(createPanelWidth), static_cast<float>(createPanelHeight)};
    Gui::Box(box, "");
    Gui::BeginArea(box);
    Gui::LayoutLabel("新建:" + createTypeName, W(60));
    Gui::BeginHorizontal();
    Gui::LayoutLabel("宽:", W(20));
    widthStr = Gui::LayoutTextField(widthStr, W(50));
    Gui::LayoutLabel("高:", W(20));
    heightStr = Gui::LayoutTextField(heightStr, W(50));
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("程序名称:", W(60));
    createIdName = Gui::LayoutTextField(createIdName, W(100));
    Gui::LayoutLabel("显示名称:", W(60));
    createName = Gui::LayoutTextField(createName, W(100));
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("确定", W(60))) {
        CreateFun();
        isShowCreate = false;
        isShowMenu = true;
    }
    if (Gui::LayoutButton("取消", W(60))) {
        isShowCreate = false;
        isShowMenu = true;
    }
    Gui::EndHorizontal();
    Gui::EndArea();
}

void UnitEditorCtrl::ShowEditSizeWindow() {
    const Engine::Rect box{static_cast<float>(Engine::Screen::width() / 2 - createPanelWidth / 2),
                           static_cast<float>(Engine::Screen::height() / 2 - createPanelHeight / 2),
                           static_cast<float>(createPanelWidth), static_cast<float>(createPanelHeight)};
    Gui::Box(box, "");
    Gui::BeginArea(box);
    Gui::BeginHorizontal();
    Gui::LayoutLabel("宽:", W(20));
    widthStr = Gui::LayoutTextField(widthStr, W(50));
    Gui::LayoutLabel("高:", W(20));
    heightStr = Gui::LayoutTextField(heightStr, W(50));
    // Points into the open template, so the config id is written there in each GUI pass, whereas
    // the other texts reach the template only on confirming, through EditUnitFun. It is null for
    // hills, which then get no such field.
    std::optional<std::string>* configId = titleIndex == kBuilding && curBuildingData
                                               ? &curBuildingData->configId
                                           : titleIndex == kDock && curDockData ? &curDockData->configId
                                                                                : nullptr;
    if (configId) {
        Gui::LayoutLabel("配置id:", W(40));
        *configId = Gui::LayoutTextField(configId->value_or(""), W(80));
    }
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("程序名称:", W(60));
    createIdName = Gui::LayoutTextField(createIdName, W(100));
    Gui::LayoutLabel("显示名称:", W(60));
    createName = Gui::LayoutTextField(createName, W(100));
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("确定", W(60))) {
        EditUnitFun();
        isShowEditSize = false;
        isShowMenu = true;
    }
    if (Gui::LayoutButton("取消", W(60))) {
        isShowEditSize = false;
        isShowMenu = true;
    }
    Gui::EndHorizontal();
    Gui::EndArea();
}

// Checks the texts of the create and edit windows: sizes first, then the two names, then whether
// the program name can be a file name. w and h are written only after all tests have passed, so on
// failure the caller's values are untouched.
bool UnitEditorCtrl::ParseSizes(std::int32_t& w, std::int32_t& h) {
    std::string err;
    auto pw = ParseSize(widthStr, err);
    // The height is parsed only after a good width, so err holds the message of the first field
    // that failed.
    auto ph = pw ? ParseSize(heightStr, err) : std::nullopt;
    if (!pw || !ph) {
        Engine::Log::Error(err);
        return false;
    }
    if (createIdName.empty()) {
        Engine::Log::Error("程序名字不能为空");
        return false;
    }
    if (createName.empty()) {
        Engine::Log::Error("名字不能为空");
        return false;
    }
    // The id name becomes a file name when the template is saved.
    if (!IsSafeName(createIdName)) {
        MapEditorCommonView::Instance().ShowError("程序名称不能用作文件名:" + createIdName);
        return false;
    }
    w = *pw;
    h = *ph;
    return true;
}

// Makes a new template for the open tab and replaces the one held there; when ParseSizes fails
// nothing changes. Buildings and hills start with the full rectangle as footprint, so 3 by 2 gives
// six points, while a dock starts without pier or river cells.
void UnitEditorCtrl::CreateFun() {
    std::int32_t w = 0, h = 0;
    if (!ParseSizes(w, h)) return;
    width = w;
    height = h;
    std::vector<GridPoint> all;
    for (std::int32_t x = 0; x < w; ++x)
        for (std::int32_t y = 0; y < h; ++y) all.push_back({x, y});
    if (titleIndex == kHill) {
        curHillData = std::make_shared<HillInfoData>();
        curHillData->width = w;
        curHillData->height = h;
        curHillData->name = createName;
        curHillData->idName = createIdName;
        curHillData->selectPoints = all;
        UpdateCurHillShow();
        for (auto& [k, l] : gridLines) l->setSelected(true);
        // The centre starts on the middle cell, rounded down: 5 by 4 gives (2, 2). It must come
        // after UpdateCurHillShow, which rebuilds the markers and marks the centre stored in the
        // template. The new centre is on the markers only, until SetParamToCurHillData collects
        // it.
        SetGridType(static_cast<std::int32_t>(std::floor(w * 0.5)),
                    static_cast<std::int32_t>(std::floor(h * 0.5)), UnitSelectGridType::CENTER);
        curSelectGridType = 1;
    } else if (titleIndex == kDock) {
        curDockData = std::make_shared<DockInfoData>(w, h);
        curDockData->name = createName;
        curDockData->idName = createIdName;
        curDockData->selectPoints = std::vector<GridPoint>{};
        curDockData->riverPoints = std::vector<GridPoint>{};
        UpdateCurDockShow();
    } else {
        curBuildingData = std::make_shared<BuildingInfoData>();
        curBuildingData->center = {0, 0};
        curBuildingData->width = w;
        curBuildingData->height = h;
        curBuildingData->name = createName;
        curBuildingData->idName = createIdName;
        curBuildingData->selectPoints = all;
        UpdateCurBuildingShow();
    }
    // The bars are set after the show calls above, because those fill them from the new template
    // through TakeBarsFrom and would overwrite values set earlier.
    int kind = titleIndex;
    if (kind == kBuilding) buildOffsetX = buildOffsetY = 0, buildScaleX = buildScaleY = 1;
    if (kind == kHill) hillOffsetX = hillOffsetY = 0, hillScaleX = hillScaleY = 1;
    if (kind == kDock) {
        dock1OffsetX = dock1OffsetY = dock2OffsetX = dock2OffsetY = 0;
        dock1ScaleX = dock1ScaleY = dock2ScaleX = dock2ScaleY = 1;
    }
}

// Puts the texts of the edit window into the open template and shows it again. The marks on the
// new grid come from the template's point lists, not from the old markers. Nothing changes when
// ParseSizes rejects the input.
void UnitEditorCtrl::EditUnitFun() {
    std::int32_t w = 0, h = 0;
    if (!ParseSizes(w, h)) return;
    width = w;
    height = h;
    if (titleIndex == kBuilding && curBuildingData) {
        curBuildingData->width = w;
        curBuildingData->height = h;
        curBuildingData->name = createName;
        curBuildingData->idName = createIdName;
        UpdateCurBuildingShow();
    } else if (titleIndex == kDock && curDockData) {
        curDockData->SetSize(w, h);
        curDockData->name = createName;
        curDockData->idName = createIdName;
        UpdateCurDockShow();
    } else if (titleIndex == kHill && curHillData) {
        curHillData->width = w;
        curHillData->height = h;
        curHillData->name = createName;
        curHillData->idName = createIdName;
        UpdateCurHillShow();
    }
}

// ---- template <-> grid ----

std::vector<GridPoint> UnitEditorCtrl::MarkedFootprint(GridPoint& center) const {
    // The centre belongs to the footprint even when it is not marked as selected. center keeps its
    // former value when no marker is the centre.
    std::vector<GridPoint> pts;
    ForEachGridLine([&](std::int32_t x, std::int32_t y, const UnitGridLine& l) {
        if (l.isCenter()) center = {x, y};
        if (l.isCenter() || l.isSelected()) pts.push_back({x, y});
    });
    return pts;
}

// Collects bars and marks into the building, the reverse of UpdateCurBuildingShow. The picture
// name is not needed here, because ChoosePicture writes it to the template at once.
void UnitEditorCtrl::SetParamToCurBuildingData() {
    if (!curBuildingData) return;
    auto& d = *curBuildingData;
    d.offsetX = buildOffsetX;
    d.offsetY = buildOffsetY;
    d.scaleX = buildScaleX;
    d.scaleY = buildScaleY;
    // One call yields both: the points as its result and the centre through the reference.
    // UpdateSelectPoints follows because it has to see the new points.
    d.selectPoints = MarkedFootprint(d.center);
    d.UpdateSelectPoints();
}

void UnitEditorCtrl::SetParamToCurHillData() {
    if (!curHillData) return;
    auto& d = *curHillData;
    d.offsetX = hillOffsetX;
    d.offsetY = hillOffsetY;
    d.scaleX = hillScaleX;
    d.scaleY = hillScaleY;
    // Without a picture object the stored name is kept, so a hill whose picture could not be made
    // does not lose it.
    if (hillImg) d.imgName = hillImg->name();
    d.selectPoints = MarkedFootprint(d.center);
    d.UpdateSelectPoints();
}

void UnitEditorCtrl::SetParamToCurDockData() {
    if (!curDockData) return;
    auto& d = *curDockData;
    d.offsetX1 = dock1OffsetX;
    d.offsetY1 = dock1OffsetY;
    d.scaleX1 = dock1ScaleX;
    d.scaleY1 = dock1ScaleY;
    d.offsetX2 = dock2OffsetX;
    d.offsetY2 = dock2OffsetY;
    d.scaleX2 = dock2ScaleX;
    d.scaleY2 = dock2ScaleY;
    // Differs from MarkedFootprint: the centre alone does not make a cell part of the pier, only
    // the selected mark does. Since selected is tested first, a cell goes into at most one of the
    // two lists.
    std::vector<GridPoint> pier, river;
    ForEachGridLine([&](std::int32_t x, std::int32_t y, UnitGridLine& l) {
        if (l.isCenter()) d.center = GridPoint{x, y};
        if (l.isSelected())
            pier.push_back({x, y});
        else if (l.IsRiver())
            river.push_back({x, y});
    });
    d.selectPoints = pier;
    d.riverPoints = river;
    d.UpdateSelectPoints();
}

// Loads the bars from the open template and applies them to the pictures, so those must already
// exist when this is called. The Set...Offset and Set...Scale calls also record the values as the
// last ones, which leaves CheckMovePic nothing to do in the next frame.
void UnitEditorCtrl::TakeBarsFrom(int kind) {
    if (kind == kBuilding && curBuildingData) {
        buildOffsetX = curBuildingData->offsetX;
        buildOffsetY = curBuildingData->offsetY;
        buildScaleX = curBuildingData->scaleX;
        buildScaleY = curBuildingData->scaleY;
        lastBuildOffsetX = lastBuildOffsetY = 0;
        lastBuildScaleX = lastBuildScaleY = 1;
        SetBuildingOffset();
        SetBuildingScale();
    } else if (kind == kHill && curHillData) {
        hillOffsetX = curHillData->offsetX;
        hillOffsetY = curHillData->offsetY;
        hillScaleX = curHillData->scaleX;
        hillScaleY = curHillData->scaleY;
        lastHillOffsetX = lastHillOffsetY = 0;
        lastHillScaleX = lastHillScaleY = 1;
        SetHillOffset();
        SetHillScale();
    } else if (kind == kDock && curDockData) {
        auto& d = *curDockData;
        dock1OffsetX = d.offsetX1, dock1OffsetY = d.offsetY1, dock1ScaleX = d.scaleX1,
        dock1ScaleY = d.scaleY1;
        dock2OffsetX = d.offsetX2, dock2OffsetY = d.offsetY2, dock2ScaleX = d.scaleX2,
        dock2ScaleY = d.scaleY2;
        lastDock1OffsetX = lastDock1OffsetY = lastDock2OffsetX = lastDock2OffsetY = 0;
        lastDockScaleX = lastDockScaleY = lastDock2ScaleX = lastDock2ScaleY = 1;
        SetDockOffset();
        SetDockScale();
    }
}

// Shows the open building from scratch. The grid comes first because marks need markers, and the
// bars come last because they place the new picture. With no building open, the old picture goes
// and an unmarked grid of the current size remains.
void UnitEditorCtrl::UpdateCurBuildingShow() {
    if (curBuildingData) {
        width = curBuildingData->width;
        height = curBuildingData->height;
    }
    UpdateGridRoot();
    DestroyObj(buildingImg);
    if (!curBuildingData) return;
    auto& d = *curBuildingData;
    if (d.imgName && !d.imgName->empty()) {
        buildingImg = UnitEditorModel::GetBuildingByName(*d.imgName);
        if (buildingImg) CommonUtil::SetParent(buildingImg, buildRoot);
    }
    // Marking a cell as selected does not take the centre mark away, so a centre inside the
    // footprint ends up with both.
    SetGridType(d.center.x, d.center.y, UnitSelectGridType::CENTER);
    if (d.selectPoints)
        for (auto p : *d.selectPoints) SetGridType(p.x, p.y, UnitSelectGridType::SELECTED);
    TakeBarsFrom(kBuilding);
}

void UnitEditorCtrl::UpdateCurDockShow() {
    if (curDockData) {
        width = curDockData->width;
        height = curDockData->height;
    }
    UpdateGridRoot();
    DestroyObj(dockImg1);
    DestroyObj(dockImg2);
    if (!curDockData) return;
    auto& d = *curDockData;
    if (d.imgName1 && !d.imgName1->empty()) {
        dockImg1 = UnitEditorModel::GetDockByName(*d.imgName1);
        if (dockImg1) CommonUtil::SetParent(dockImg1, dockRoot);
    }
    if (d.imgName2 && !d.imgName2->empty()) {
        dockImg2 = UnitEditorModel::GetDockByName(*d.imgName2);
        if (dockImg2) CommonUtil::SetParent(dockImg2, dockRoot);
    }
    // A dock can be without a centre; then no cell is marked as one and dockRoot stays where it
    // was.
    if (d.center) SetGridType(d.center->x, d.center->y, UnitSelectGridType::CENTER);
    if (d.selectPoints)
        for (auto p : *d.selectPoints) SetGridType(p.x, p.y, UnitSelectGridType::SELECTED);
    // Comes after the pier cells, so a cell found in both lists ends up as river: SetGridType
    // takes its selected mark off.
    if (d.riverPoints)
        for (auto p : *d.riverPoints) SetGridType(p.x, p.y, UnitSelectGridType::RIVER);
    TakeBarsFrom(kDock);
}

void UnitEditorCtrl::UpdateCurHillShow() {
    if (curHillData) {
        width = curHillData->width;
        height = curHillData->height;
    }
    UpdateGridRoot();
    DestroyObj(hillImg);
    if (!curHillData) return;
    auto& d = *curHillData;
    bool pictureMissing = false;
    // A hill without any picture name does not count as missing its picture, so its marks are
    // still shown. Only a name that yields no object sets the flag.
    if (d.imgName && !d.imgName->empty()) {
        hillImg = UnitEditorModel::GetHillByName(*d.imgName);
        if (hillImg)
            CommonUtil::SetParent(hillImg, hillRoot);
        else
            pictureMissing = true;
    }
    // A hill whose named picture cannot be made shows an empty grid.
    if (!pictureMissing) {
        SetGridType(d.center.x, d.center.y, UnitSelectGridType::CENTER);
        if (d.selectPoints)
            for (auto p : *d.selectPoints) SetGridType(p.x, p.y, UnitSelectGridType::SELECTED);
    }
    TakeBarsFrom(kHill);
}

// ---- saving and loading ----

void UnitEditorCtrl::SaveBuilding(std::int32_t land, bool onlyCopy) {
    if (!curBuildingData) {
        Engine::Log::Error("没有数据保存");
        return;
    }
    // With onlyCopy the template is written as it stands; otherwise the marks and bars on screen
    // are collected first.
    if (!onlyCopy) SetParamToCurBuildingData();
    std::optional<BuildingInfoData> variant = MakeLandVariant(*curBuildingData, land);
    // Without a variant for this land type the open template itself is written. The reference
    // points into variant, which therefore has to live until the text is made.
    const BuildingInfoData& out = variant ? *variant : *curBuildingData;
    SaveBuildingText(out.idName.value_or(""), WriteBuildingJson(out));
}

void UnitEditorCtrl::SaveBuildingText(const std::string& idName, const std::string& text) {
    // The namespace in front is needed: inside the class the bare name would find this member
    // function and call it again. A false result is shown as a name that cannot be a file name,
    // and no success line is logged.
    if (!VorlinMapEditor::SaveBuildingText(idName, text)) {
        MapEditorCommonView::Instance().ShowError("程序名称不能用作文件名:" + idName);
        return;
    }
    // The log line carries the very text written.
    const std::string path = CommonUtil::GetBuildingConfigPath(idName);
    static constexpr std::string_view kSaved = "保存成功：content:";
    std::string line;
    // Room for all three parts is taken at once, so the appends below need not move a long
    // template text again.
    line.reserve(kSaved.size() + text.size() + path.size());
    line.append(kSaved).append(text).append(path);
    Engine::Log::Info(line);
}

// Writes the variants for land types 2 and 3, so "house" gives "house_l2" and "house_l3". Unlike
// SaveBuilding it does not collect marks and bars, because CheckAndCreateLandVariedBuildings calls
// it with records fresh from disk that the grid does not show.
void UnitEditorCtrl::SaveLandVariants() {
    if (!curBuildingData) {
        // One message for each of the two variants that are not written.
        for (int i = 0; i < 2; ++i) Engine::Log::Error("没有数据保存");
        return;
    }
    const auto texts = WriteLandVariantsJson(*curBuildingData);
    const std::string base = curBuildingData->idName.value_or("");
    SaveBuildingText(base + "_l2", texts[0]);
    SaveBuildingText(base + "_l3", texts[1]);
}

void UnitEditorCtrl::SaveDock() {
    if (!curDockData) {
        Engine::Log::Error("没有数据保存");
        return;
    }
    // Marks and bars live outside the template until this call, so it has to come before the
    // write.
    SetParamToCurDockData();
    if (!SaveDockTemplate(*curDockData)) {
        MapEditorCommonView::Instance().ShowError("程序名称不能用作文件名:" +
                                                  curDockData->idName.value_or(""));
        return;
    }
    Engine::Log::Info("保存成功:" + CommonUtil::GetDockConfigPath(curDockData->idName.value_or("")));
}

// SetGridType keeps the centre unique, so the first one found settles the answer. A grid without a
// centre gives false, which makes SaveHill refuse it too.
bool UnitEditorCtrl::CheckHillCenterIsSelect() const {
    for (std::int32_t x = 0; x < width; ++x)
        for (std::int32_t y = 0; y < height; ++y) {
            UnitGridLine* l = GetGridLine(x, y);
            if (l && l->isCenter()) return l->isSelected();
        }
    return false;
}

void UnitEditorCtrl::SaveHill() {
    if (!curHillData) {
        Engine::Log::Error("没有数据保存");
        return;
    }
    // Has to be tested on the markers before the template is collected: MarkedFootprint adds the
    // centre to the points in any case, and afterwards an unselected centre could no longer be
    // told from a selected one.
    if (!CheckHillCenterIsSelect()) {
        MapEditorCommonView::Instance().ShowError("中心点必须是选择范围内");
        return;
    }
    SetParamToCurHillData();
    curHillData->CreateSize();
    if (!SaveHillTemplate(*curHillData)) {
        MapEditorCommonView::Instance().ShowError("程序名称不能用作文件名:" +
                                                  curHillData->idName.value_or(""));
        return;
    }
    Engine::Log::Info("保存成功：" + CommonUtil::GetHillConfigPath(curHillData->idName.value_or("")));
}

// Goes through the building files and has both land variants written for each one that is not a
// variant itself. curBuildingData carries the records to SaveLandVariants, so whatever building
// was open is replaced and none is open at the end.
void UnitEditorCtrl::CheckAndCreateLandVariedBuildings() {
    auto files = Tools::FileManager::GetAllFiles(CommonUtil::GetBuildingConfigRootPath(), "txt");
    if (!files || files->empty()) return;
    for (const auto& f : *files) {
        // Cuts the folder and the last extension: "a/b/house.v1.txt" gives "house.v1". A path
        // without a slash is kept whole, because npos + 1 wraps to 0.
        std::string base = f.substr(f.find_last_of('/') + 1);
        base = base.substr(0, base.rfind('.'));
        if (IsLandTypeVariedBuilding(base)) continue;
        auto rec = ReadBuildingJson(Tools::FileManager::ReadFileText(f, true), f);
        // A file that cannot be read as a building gives null; SaveLandVariants then logs errors
        // instead of writing, and the loop goes on with the next file.
        curBuildingData = rec ? std::make_shared<BuildingInfoData>(std::move(*rec)) : nullptr;
        SaveLandVariants();
    }
    curBuildingData.reset();
}

// The menu shows the filtered list and filters again only when the text changes, so new names
// would not appear without the call at the end.
void UnitEditorCtrl::RefreshCanLoadBuildingList() {
    canLoadBuildingList = ListNames(CommonUtil::GetBuildingConfigRootPath());
    filterBuildingList.clear();
    FilterBuildingFun();
}

// Keeps the names that contain the filter text anywhere, without regard to the case of Latin
// letters: "HOU" finds "greenhouse". An empty filter keeps all names.
void UnitEditorCtrl::FilterBuildingFun() {
    if (buildingFilterStr.empty()) {
        filterBuildingList = canLoadBuildingList;
        return;
    }
    auto lower = [](std::string s) {
        // Bytes of Chinese names are negative where char is signed, and tolower is undefined for
        // such values, hence the cast to unsigned char.
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string f = lower(buildingFilterStr);
    filterBuildingList.clear();
    for (const auto& n : canLoadBuildingList)
        if (lower(n).find(f) != std::string::npos) filterBuildingList.push_back(n);
}

void UnitEditorCtrl::RefreshCanLoadDockList() {
    canLoadDockList = ListNames(CommonUtil::GetDockConfigRootPath());
}
void UnitEditorCtrl::RefreshCanLoadHillList() {
    canLoadHillList = ListNames(CommonUtil::GetHillConfigRootPath());
}

// The loading path shared by the three kinds. The open template is dropped first, and a name that
// fails IsSafeName is not turned into a path. show runs on failure too: with cur null it removes
// the old picture and marks instead of leaving them on screen.
template <class Info, class Read>
void UnitEditorCtrl::LoadOne(const std::string& name, std::shared_ptr<Info>& cur,
                             std::string (*pathOf)(std::string_view), Read read, const char* failText,
                             void (UnitEditorCtrl::*show)()) {
    cur.reset();
    if (IsSafeName(name)) {
        auto path = pathOf(name);
        if (auto rec = read(Tools::FileManager::ReadFileText(path, true), path))
            cur = std::make_shared<Info>(*rec);
    }
    if (!cur) {
        Engine::Log::Error(failText + name);
        (this->*show)();
        return;
    }
    // These texts and the sizes below fill the fields of the edit window, so it opens with the
    // values of the loaded template.
    createName = cur->name.value_or("");
    createIdName = cur->idName.value_or("");
    (this->*show)();
    widthStr = std::to_string(cur->width);
    heightStr = std::to_string(cur->height);
}

void UnitEditorCtrl::LoadOneBuilding(const std::string& name) {
    LoadOne(name, curBuildingData, &CommonUtil::GetBuildingConfigPath, ReadBuildingJson,
            "读取建筑失败:", &UnitEditorCtrl::UpdateCurBuildingShow);
}

void UnitEditorCtrl::LoadOneDock(const std::string& name) {
    LoadOne(name, curDockData, &CommonUtil::GetDockConfigPath, ReadDockJson,
            "读取码头失败:", &UnitEditorCtrl::UpdateCurDockShow);
}

void UnitEditorCtrl::LoadOneHill(const std::string& name) {
    LoadOne(name, curHillData, &CommonUtil::GetHillConfigPath, ReadHillJson,
            "读取山脉失败:", &UnitEditorCtrl::UpdateCurHillShow);
}

// ---- pictures ----

namespace {
using SpriteList = std::optional<std::vector<std::shared_ptr<UnitSpriteData>>>;
// Runs each png name through get or reload, then builds the list from the model's dictionary and
// not from what those calls return. force chooses reload. A folder without png files leaves the
// list as it was.
template <class Get, class Reload>
void LoadSprites(const std::string& folder, bool force, const UnitEditorModel::SpriteDict& dict,
                 SpriteList& list, Get get, Reload reload) {
    auto files = Tools::FileManager::GetAllFiles(folder, "png");
    if (!files || files->empty()) return;
    for (const auto& f : *files) {
        auto name = Tools::FilePathHelper::GetFileNameRemoveEx(f);
        if (!name) continue;
        if (force)
            reload(*name);
        else
            get(*name);
    }
    // From here on the list has a value even without a dictionary; it is then empty, and
    // ShowSelectPic offers only its button that closes the window.
    list = std::vector<std::shared_ptr<UnitSpriteData>>{};
    if (dict)
        for (const auto& [n, s] : *dict) list->push_back(s);
}
}  // namespace

void UnitEditorCtrl::LoadAllBuildingSprites(bool force) {
    auto& m = GetModel();
    LoadSprites(
        Engine::Application::dataPath() + "/Res/rawtexture/building/", force, m.GetBuildSprites(),
        buildSpriteList, [&](const std::string& n) { m.GetBuildSprite(n); },
        [&](const std::string& n) { m.ReloadBuildSprite(n); });
}

void UnitEditorCtrl::LoadAllDockSprites(bool force) {
    auto& m = GetModel();
    LoadSprites(
        Engine::Application::dataPath() + "/Res/rawtexture/dock/", force, m.GetDockSprites(), dockSpriteList,
        [&](const std::string& n) { m.GetDockSprite(n); },
        [&](const std::string& n) { m.ReloadDockSprite(n); });
}

void UnitEditorCtrl::LoadAllHillSprites(bool force) {
    auto& m = GetModel();
    LoadSprites(
        Engine::Application::dataPath() + "/ArtWorks/Scene/SceneArt/hill/", force, m.GetHillSprites(),
        hillSpriteList, [&](const std::string& n) { m.GetHillSprite(n); },
        [&](const std::string& n) { m.ReloadHillSprite(n); });
}

void UnitEditorCtrl::ShowSelectPic() {
    int left = Engine::Screen::width() / 2 - selectPicPanelWidth / 2 + (titleIndex == kBuilding ? 40 : 0);
    int top = Engine::Screen::height() / 2 - selectPicPanelHeight / 2;
    Gui::Box({static_cast<float>(left), static_cast<float>(top), static_cast<float>(selectPicPanelWidth),
              static_cast<float>(selectPicPanelHeight)},
             "");
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("刷新图片", W(100))) {
        if (titleIndex == kBuilding)
            LoadAllBuildingSprites(true);
        else if (titleIndex == kDock)
            LoadAllDockSprites(true);
        else
            LoadAllHillSprites(true);
    }
    if (Gui::LayoutButton("关闭", W(60))) {
        isShowSelectPic = false;
        isShowMenu = true;
    }
    Gui::EndHorizontal();
    // Picked after the refresh button has been handled, so a refresh shows in the same pass. It is
    // a reference; ShowPicGrid makes the copy.
    const auto& list = titleIndex == kBuilding ? buildSpriteList
                       : titleIndex == kDock   ? dockSpriteList
                                               : hillSpriteList;
    if (!list || list->empty()) {
        if (Gui::LayoutButton("没有可以选择的图片", W(200))) {
            isShowSelectPic = false;
            isShowMenu = true;
        }
        return;
    }
    if (titleIndex == kBuilding) {
        showSelectVect = Gui::BeginScrollView(
            showSelectVect,
            W(static_cast<float>(selectPicPanelWidth), static_cast<float>(selectPicPanelHeight - 40)));
        ShowPicGrid(list, titleIndex);
        Gui::EndScrollView();
    } else {
        ShowPicGrid(list, titleIndex);
    }
}

void UnitEditorCtrl::ShowPicGrid(const SpriteList& list, int kind) {
    auto items = *list;  // a choice may rebuild the list
    const std::size_t n = items.size();
    // With a panel 800 wide and items of 100, buildings get 8 - 1 = 7 per row. The step for the
    // other kinds is 6. Both numbers are divisors below, so the panel has to be wide enough to
    // keep them above 0.
    const std::size_t buildingPerRow = static_cast<std::size_t>(selectPicPanelWidth / selectPicItemSize - 1);
    const std::size_t otherStep = static_cast<std::size_t>(selectPicPanelWidth / selectPicItemSize - 2);
    Gui::BeginHorizontal();
    for (std::size_t c = 0; c < n; ++c) {
        const std::string name = items[c]->name;
        bool pressed = Gui::LayoutButton(
            name, W(static_cast<float>(selectPicItemSize), static_cast<float>(selectPicItemSize)));
        Gui::LayoutLabel(name, W(static_cast<float>(selectPicItemSize)));
        if (pressed) {
            ChoosePicture(kind, name);
            isShowSelectPic = false;
            isShowMenu = true;
        }
        bool last = c + 1 == n;
        // The two rules count differently. With a step of 6, the others break behind the indexes 6
        // and 12, so their first row holds seven pictures and the next six.
        bool newRow = kind == kBuilding ? (c + 1) % buildingPerRow == 0 : c > 0 && c % otherStep == 0;
        if (newRow && !last) {
            Gui::EndHorizontal();
            Gui::BeginHorizontal();
        }
    }
    Gui::EndHorizontal();
}

// Puts the chosen picture in place of the shown one and stores its name in the open template. The
// name is stored even when no object can be made for it. For docks, nowSelectDockIndex decides
// which of the two pictures is meant.
void UnitEditorCtrl::ChoosePicture(int kind, const std::string& name) {
    if (kind == kBuilding) {
        if (curBuildingData) curBuildingData->imgName = name;
        DestroyObj(buildingImg);
        buildingImg = UnitEditorModel::GetBuildingByName(name);
        if (buildingImg) {
            CommonUtil::SetParent(buildingImg, buildRoot);
            // The new object has to be placed here: the bars did not change, so CheckMovePic would
            // see no difference and leave it untouched.
            SetBuildingOffset();
            SetBuildingScale();
        }
    } else if (kind == kHill) {
        if (curHillData) curHillData->imgName = name;
        DestroyObj(hillImg);
        hillImg = UnitEditorModel::GetHillByName(name);
        if (hillImg) {
            CommonUtil::SetParent(hillImg, hillRoot);
            SetHillOffset();
            SetHillScale();
        }
    } else {
        // A reference to the pointer field, so DestroyObj nulls the right one and the new object
        // lands in it.
        Engine::SceneObject*& img = nowSelectDockIndex == 0 ? dockImg1 : dockImg2;
        DestroyObj(img);
        img = UnitEditorModel::GetDockByName(name);
        if (img) CommonUtil::SetParent(img, dockRoot);
        if (curDockData) (nowSelectDockIndex == 0 ? curDockData->imgName1 : curDockData->imgName2) = name;
        SetDockOffset();
        SetDockScale();
    }
}

// Draws a slider with a text field and returns the value for the next pass. minVal and maxVal
// bound the slider only, and text that is not a number is dropped in favour of the slider's value.
float UnitEditorCtrl::ShowValueBar(const std::string& title, float curVal, const std::string& format,
                                   float minVal, float maxVal, float w) {
    Gui::BeginHorizontal();
    Gui::LayoutLabel(title, W(60));
    float s = Gui::LayoutHorizontalSlider(curVal, minVal, maxVal, W(w));
    std::string text = Gui::LayoutTextField(Format(s, format), W(50));
    Gui::EndHorizontal();
    // The field starts from the rounded slider value, so the result is rounded even when nothing
    // is typed: with "f0" a slider at 12.6 shows "13", which differs from 12.6 and is returned as
    // 13.
    if (auto v = ParseFloat(text); v && *v != s) return *v;
    return s;
}

void UnitEditorCtrl::ShowBars(int kind) {
    // Pointers to the bar fields of the kind, so the four bars below write straight into them;
    // CheckMovePic then moves the picture in the next Update. For docks they follow the picture
    // chosen in nowSelectDockIndex.
    float *ox, *oy, *sx, *sy;
    if (kind == kBuilding) {
        if (Gui::LayoutButton("复位", W(80))) buildOffsetX = buildOffsetY = 0, buildScaleX = buildScaleY = 1;
        ox = &buildOffsetX, oy = &buildOffsetY, sx = &buildScaleX, sy = &buildScaleY;
    } else if (kind == kDock) {
        bool first = nowSelectDockIndex == 0;
        ox = first ? &dock1OffsetX : &dock2OffsetX;
        oy = first ? &dock1OffsetY : &dock2OffsetY;
        sx = first ? &dock1ScaleX : &dock2ScaleX;
        sy = first ? &dock1ScaleY : &dock2ScaleY;
        if (Gui::LayoutButton("复位", W(80))) *ox = *oy = 0, *sx = *sy = 1;
    } else {
        ox = &hillOffsetX, oy = &hillOffsetY, sx = &hillScaleX, sy = &hillScaleY;
    }
    *ox = ShowValueBar("x偏移:", *ox, "f0", minOffsetX, maxOffsetX, 200);
    *oy = ShowValueBar("y偏移:", *oy, "f0", minOffsetY, maxOffsetY, 200);
    *sx = ShowValueBar("x缩放:", *sx, "f2", 0.1f, 2, 200);
    *sy = ShowValueBar("y缩放:", *sy, "f2", 0.1f, 2, 200);
}

// Applies the bars only when they differ from the last applied values. Comparing floats exactly
// works here because those are plain copies of the bar values.
void UnitEditorCtrl::CheckMovePic() {
    if (titleIndex == kBuilding) {
        if (buildOffsetX != lastBuildOffsetX || buildOffsetY != lastBuildOffsetY) SetBuildingOffset();
        if (buildScaleX != lastBuildScaleX || buildScaleY != lastBuildScaleY) SetBuildingScale();
    } else if (titleIndex == kHill) {
        // Without a hill picture the last values stay old; ChoosePicture and TakeBarsFrom apply
        // the bars when one is made.
        if (!hillImg) return;
        if (hillOffsetX != lastHillOffsetX || hillOffsetY != lastHillOffsetY) SetHillOffset();
        if (hillScaleX != lastHillScaleX || hillScaleY != lastHillScaleY) SetHillScale();
    } else {
        if (dock1OffsetX != lastDock1OffsetX || dock1OffsetY != lastDock1OffsetY ||
            dock2OffsetX != lastDock2OffsetX || dock2OffsetY != lastDock2OffsetY)
            SetDockOffset();
        if (dock1ScaleX != lastDockScaleX || dock1ScaleY != lastDockScaleY ||
            dock2ScaleX != lastDock2ScaleX || dock2ScaleY != lastDock2ScaleY)
            SetDockScale();
    }
}

// The values are recorded even without a picture, so CheckMovePic does not call this again in each
// frame. The other Set...Offset and Set...Scale methods work the same way.
void UnitEditorCtrl::SetBuildingOffset() {
    Place(buildingImg, buildOffsetX, buildOffsetY, 0, 0, true);
    lastBuildOffsetX = buildOffsetX;
    lastBuildOffsetY = buildOffsetY;
}
void UnitEditorCtrl::SetBuildingScale() {
    Place(buildingImg, 0, 0, buildScaleX, buildScaleY, false);
    lastBuildScaleX = buildScaleX;
    lastBuildScaleY = buildScaleY;
}
void UnitEditorCtrl::SetHillOffset() {
    Place(hillImg, hillOffsetX, hillOffsetY, 0, 0, true);
    lastHillOffsetX = hillOffsetX;
    lastHillOffsetY = hillOffsetY;
}
void UnitEditorCtrl::SetHillScale() {
    Place(hillImg, 0, 0, hillScaleX, hillScaleY, false);
    lastHillScaleX = hillScaleX;
    lastHillScaleY = hillScaleY;
}
// Places both pictures whichever of them changed, since CheckMovePic tests the two together.
void UnitEditorCtrl::SetDockOffset() {
    Place(dockImg1, dock1OffsetX, dock1OffsetY, 0, 0, true);
    Place(dockImg2, dock2OffsetX, dock2OffsetY, 0, 0, true);
    lastDock1OffsetX = dock1OffsetX;
    lastDock1OffsetY = dock1OffsetY;
    lastDock2OffsetX = dock2OffsetX;
    lastDock2OffsetY = dock2OffsetY;
}
void UnitEditorCtrl::SetDockScale() {
    Place(dockImg1, 0, 0, dock1ScaleX, dock1ScaleY, false);
    Place(dockImg2, 0, 0, dock2ScaleX, dock2ScaleY, false);
    // lastDockScaleX and lastDockScaleY, without a number, belong to the first picture.
    lastDockScaleX = dock1ScaleX;
    lastDockScaleY = dock1ScaleY;
    lastDock2ScaleX = dock2ScaleX;
    lastDock2ScaleY = dock2ScaleY;
}

// The sign of the parent's z is the only record of the layer. The camera stands at negative z, so
// -2 brings the grid nearer to it than z 0, and 2 puts it behind; the button offers the other one.
// Before the first UpdateGridRoot there is no parent and no button.
void UnitEditorCtrl::ShowGridLayer() {
    if (!gridParent) return;
    bool above = gridParent->transform()->localPosition().z > 0;
    if (Gui::LayoutButton(above ? "网格置顶" : "网格置底", W(80)))
        gridParent->transform()->SetLocalPosition({0, 0, above ? -2.f : 2.f});
}

void UnitEditorCtrl::ResetTransform() {
    buildOffsetX = hillOffsetX = hillOffsetY = 0;
    buildScaleX = buildScaleY = hillScaleX = hillScaleY = 1;
}

}  // namespace VorlinMapEditor
