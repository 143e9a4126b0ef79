/*
 * Draws the camp editor in immediate-mode style: a call to ShowUI lays out the widgets and acts at
 * once on the buttons pressed during that call. ShowSelectData edits the chosen camp itself, while
 * ShowSubPanel switches on subPanelType to pick one of five panels. Cells handed to SelectGrid
 * change the same selection state as the list buttons do. Choosing a building, stay point or
 * patrol line copies its values into text fields, and the 修改 buttons parse that text back into the
 * data. Since a button can clear a selection halfway through a call, the drawing code tests the
 * selected pointers again before it uses them.
 */
#include "mapeditor/views/ShowYiJunSettingView.h"

#include <algorithm>
#include <charconv>

#include "engine/gui/Gui.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "mapeditor/core/model/MapEditorBornpointModel.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorInputCtrl.h"
#include "mapeditor/views/YiJunDisplayItems.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Gui;

namespace {
// Accepts a string that is one whole decimal integer. from_chars skips no blanks and takes no plus
// sign, so "-3" gives -3 while " 3", "+3" and "12a" give none; the last one stops at the 'a',
// short of the end of the text. A number too large for 32 bits sets r.ec and gives none as well.
std::optional<std::int32_t> ParseInt(const std::string& s) {
    std::int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}
// One-button message; the empty second caption and the null callback mean that nothing here waits
// for an answer.
void Tip(const char* text) {
    MapEditorCommonView::ShowTips(text, "确定", "", nullptr);
}
// The cell index typed in the jump row's fields, or none (logged).
std::optional<std::int32_t> TypedIndex() {
    // The building, stay point and patrol panels edit these same two strings, so a position typed
    // there also changes the jump row, and the other way round.
    MapEditorInputCtrl& in = MapEditorInputCtrl::Instance();
    auto x = ParseInt(in.moveToXStr);
    auto y = ParseInt(in.moveToYStr);
    if (!x || !y) {
        Engine::Log::Error("坐标不是整数:" + in.moveToXStr + "," + in.moveToYStr);
        return std::nullopt;
    }
    return CommonUtil::GetIndex(*x, *y);
}
// An absent point gives an empty text, so the box or button that shows it stays blank.
std::string PosText(const std::optional<MapPoint>& p) {
    return p ? std::to_string(p->x) + "," + std::to_string(p->y) : std::string();
}
void MoveTo(const std::optional<MapPoint>& p) {
    if (p) MapEditorInputCtrl::Instance().MoveToXY(p->x, p->y);
}
// Items in rows of `perRow`: the selected one as a box, the others as buttons; the index pressed or -1.
template <class T, class Label>
int ItemRows(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& selected, int perRow,
             Label label) {
    // The index is handed back instead of being acted on here, so the caller changes the selection
    // after the loop has finished with the list and with `selected`.
    int pressed = -1;
    Gui::BeginHorizontal();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Starts a new row before items perRow, 2*perRow and so on: with perRow 10, 23 items give
        // rows of 10, 10 and 3. A perRow of 0 or less keeps one row, and that test also guards the
        // modulo against a zero divisor.
        if (i > 0 && perRow > 0 && i % static_cast<std::size_t>(perRow) == 0) {
            Gui::EndHorizontal();
            Gui::BeginHorizontal();
        }
        std::string text = label(*list[i]);
        // Compares pointers, not contents, so two items with equal values are still told apart.
        if (list[i] == selected)
            Gui::LayoutBox(text, {100, 20});
        else if (Gui::LayoutButton(text, {100, 0}))
            pressed = static_cast<int>(i);
    }
    Gui::EndHorizontal();
    return pressed;
}
}  // namespace

ShowYiJunSettingView& ShowYiJunSettingView::Instance() {
    static ShowYiJunSettingView instance;
    return instance;
}

// Drops what was selected inside the camp but keeps selectYiJunData, so the camp's own rows stay
// on screen. subPanelType keeps its old value, which has no effect while isShowSubPanel is false.
// YiJunModelItem's pointer does not own the line, so it is cleared together with the shared_ptr
// that kept the line alive.
void ShowYiJunSettingView::CloseSubPanel() {
    isShowSubPanel = false;
    selectedBuildingData.reset();
    selectedStayPointData.reset();
    selectedPatrolData.reset();
    selectedPatrolPoint.reset();
    YiJunModelItem::selectedPatrolData = nullptr;
}

// Works as a toggle: asking for the panel that is already open closes it and drops the item
// selections, while asking for another one switches over and keeps them. With panel 2 open, t = 3
// shows the stay points and t = 2 closes the panel.
void ShowYiJunSettingView::TryShowSubPanel(std::int32_t t) {
    if (isShowSubPanel && subPanelType == t) {
        CloseSubPanel();
        return;
    }
    isShowSubPanel = true;
    subPanelType = t;
}

// Passes the camp's main cell whichever building, stay point or patrol point was changed. Without
// a camp or a main position it does nothing, so callers need no check of their own.
void ShowYiJunSettingView::RefreshSelectYiJun() {
    if (!selectYiJunData || !selectYiJunData->pos) return;
    MapEditorModel::Instance().RefreshOneGridYiJun(selectYiJunData->pos->x, selectYiJunData->pos->y);
}

// Loads the edit fields from the building, so that they don't show the previous one's values. Null
// clears the selection and both fields.
void ShowYiJunSettingView::SetSelectBuilding(const std::shared_ptr<MapYiJunBuildingData>& b) {
    selectedBuildingData = b;
    editBuildingTypeStr = b ? std::to_string(b->buildingType) : "";
    editBuildingLevelStr = b ? std::to_string(b->buildingLevel) : "";
}

// Same pattern as SetSelectBuilding, with direction and level as the copied values.
void ShowYiJunSettingView::SetSelectStayPoint(const std::shared_ptr<MapYiJunStayPointData>& s) {
    selectedStayPointData = s;
    staypointDirStr = s ? std::to_string(s->dir) : "";
    staypointLevelStr = s ? std::to_string(s->level) : "";
}

// The point selection belongs to the former line, so it is reset first. Null is the way to
// deselect: it also clears the pointer shared with YiJunModelItem, but leaves the level text as it
// was.
void ShowYiJunSettingView::SetSelectPatrolData(const std::shared_ptr<MapYiJunPatrolData>& line) {
    selectedPatrolData = line;
    selectedPatrolPoint.reset();
    // A plain pointer without ownership; selectedPatrolData above has to hold the line for as long
    // as this is set.
    YiJunModelItem::selectedPatrolData = line.get();
    if (line) selectPatrolLevelStr = std::to_string(line->level);
    RefreshSelectYiJun();
}

// Regenerates both sets first, then updates the texture and the displayed points for the first set
// and after that for the second. Called after a camp has been added or deleted.
void ShowYiJunSettingView::RecreateBointPoints() {
    MapEditorArtObjModel& art = MapEditorArtObjModel::Instance();
    MapEditorBornpointModel::Instance().CreateBornPointPointFun();
    MapEditorSecBornpointModel::Instance().CreateBornPointPointFun();
    art.UpdateBornPointTex();
    MapEditorBornpointModel::Instance().UpdateShowBornPoint();
    art.UpdateSecBornPointTex();
    MapEditorSecBornpointModel::Instance().UpdateShowBornPoint();
}

void ShowYiJunSettingView::CreateNewYiJun() {
    MapEditorInputCtrl& in = MapEditorInputCtrl::Instance();
    std::string q = "是否在坐标(" + in.moveToXStr + "," + in.moveToYStr + ")创建新异军据点?";
    // The callback may run after this function has returned. Capturing `this` works because the
    // view is a static instance, and the coordinates are taken from the input fields again on
    // confirmation, not from the question text.
    MapEditorCommonView::ShowTips(q, "确定", "取消", [this](bool ok) {
        if (!ok) return;
        // Text that is no integer still opens the dialog; it is rejected here with a log line, and
        // no camp is made.
        auto index = TypedIndex();
        if (!index) return;
        auto camp = GetModel().AddOneNewYiJunData(*index);
        if (!camp) return;
        selectYiJunData = camp;
        RecreateBointPoints();
        // Uses the radius that the new camp was given by the model. DeleteSelectYiJun and the
        // radius button pass the camp's current radius to RemoveYiJun in the same way, so the two
        // calls stay paired.
        MapEditorArtObjModel::Instance().AddYiJun(*index, camp->radius);
    });
}

void ShowYiJunSettingView::DeleteSelectYiJun() {
    if (!selectYiJunData || !selectYiJunData->pos) return;
    // Copied out because the position belongs to the camp, which is removed from the model and
    // released below. The art goes first, while the radius can still be read.
    std::int32_t index = selectYiJunData->pos->index;
    MapEditorArtObjModel::Instance().RemoveYiJun(index, selectYiJunData->radius);
    GetModel().DelOneYiJunData(index);
    selectYiJunData.reset();
    RecreateBointPoints();
}

// Keeps the coordinates alone and does not look for duplicates: a cell used by two camps is listed
// twice.
void ShowYiJunSettingView::AddToYijunErrorList(const MapPoint& p) {
    yijunErrorPointList.push_back({p.x, p.y});
}

// Looks at the camp's main cell and at the cells of its buildings, stay points and patrol points.
// The other cells inside the radius are not examined. Lists that were never created and items
// without a position are skipped.
void ShowYiJunSettingView::CheckOneYiJunBaseGrid(const MapYiJunMainData& camp) {
    MapEditorModel& m = MapEditorModel::Instance();
    auto visit = [&](const std::optional<MapPoint>& p) {
        if (!p) return;
        // The lookup can return null, in which case the point is passed over and not reported.
        GridEditorInfo* g = m.GetGridInfoByIndex(p->index);
        if (g && g->resType == 201) AddToYijunErrorList(*p);
    };
    visit(camp.pos);
    if (camp.buildings)
        for (const auto& b : *camp.buildings) visit(b->pos);
    if (camp.stayPoints)
        for (const auto& s : *camp.stayPoints) visit(s->pos);
    if (camp.patrolList)
        for (const auto& line : *camp.patrolList)
            if (line->pointList)
                for (const auto& p : *line->pointList) visit(p->pos);
}

// Rebuilds the list from nothing, so results of an earlier check don't pile up. With no camps it
// returns before touching the panel; a check without hits still goes on to the panel, where
// ShowErrorGridPoints prints a message.
void ShowYiJunSettingView::CheckYiJunGrid() {
    yijunErrorPointList.clear();
    const auto& ids = GetModel().GetIdList();
    if (!ids || ids->empty()) return;
    for (std::int32_t id : *ids)
        if (auto camp = GetModel().GetOneYiJunData(id)) CheckOneYiJunBaseGrid(*camp);
    TryShowSubPanel(5);
}

// Camps are looked up by the index of their main cell, so a click on another cell of the camp does
// not match here. On a hit the sub-panel is closed, which drops items that belonged to the
// previous camp.
bool ShowYiJunSettingView::CheckMainPointSelect(std::int32_t index) {
    auto camp = GetModel().GetOneYiJunData(index);
    if (!camp) return false;
    selectYiJunData = camp;
    CloseSubPanel();
    return true;
}

// Searches the selected camp alone; a building of another camp is not found until that camp has
// been selected. The first match wins.
bool ShowYiJunSettingView::CheckBuildingSelect(std::int32_t index) {
    if (!selectYiJunData || !selectYiJunData->buildings) return false;
    for (const auto& b : *selectYiJunData->buildings)
        if (b->pos && b->pos->index == index) {
            SetSelectBuilding(b);
            return true;
        }
    return false;
}

// Counterpart of CheckBuildingSelect for the stay points of the selected camp.
bool ShowYiJunSettingView::CheckStayPointsSelect(std::int32_t index) {
    if (!selectYiJunData || !selectYiJunData->stayPoints) return false;
    for (const auto& s : *selectYiJunData->stayPoints)
        if (s->pos && s->pos->index == index) {
            SetSelectStayPoint(s);
            return true;
        }
    return false;
}

void ShowYiJunSettingView::SelectGrid(std::int32_t x, std::int32_t y) {
    std::int32_t index = CommonUtil::GetIndex(x, y);
    // With no panel open, a camp's main cell takes precedence over a building, and a building over
    // a stay point. A hit on one of the latter two opens its editor; TryShowSubPanel can't act as
    // a close here because isShowSubPanel is false.
    if (!isShowSubPanel) {
        if (CheckMainPointSelect(index)) return;
        if (CheckBuildingSelect(index)) return TryShowSubPanel(2);
        if (CheckStayPointsSelect(index)) return TryShowSubPanel(3);
        return;
    }
    // With a panel open, a cell is matched against that panel's kind of object alone. In panel 1 a
    // hit also closes the panel, through CheckMainPointSelect. Panels 4 and 5 ignore the cell.
    switch (subPanelType) {
        case 1:
            CheckMainPointSelect(index);
            break;
        case 2:
            CheckBuildingSelect(index);
            break;
        case 3:
            CheckStayPointsSelect(index);
            break;
        default:
            break;
    }
}

void ShowYiJunSettingView::ShowUI() {
    MapEditorCommonView::Instance().ShowMovePos();
    if (isShowSubPanel) ShowSubPanel();
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("新增异军据点", {120, 0})) CreateNewYiJun();
    if (Gui::LayoutButton("选择已有据点", {120, 0})) TryShowSubPanel(1);
    if (selectYiJunData) {
        if (Gui::LayoutButton("删除异军据点", {120, 0})) DeleteSelectYiJun();
        if (Gui::LayoutButton("取消选择", {120, 0})) selectYiJunData.reset();
    }
    if (Gui::LayoutButton("检查异军格子是否有要塞", {200, 0})) CheckYiJunGrid();
    Gui::EndHorizontal();
    // Tested again because the delete and cancel buttons above may have just reset the selection,
    // and ShowSelectData dereferences it.
    if (selectYiJunData)
        ShowSelectData();
    else
        Gui::LayoutLabel("当前没有选择的据点");
}

void ShowYiJunSettingView::ShowSelectData() {
    MapYiJunMainData& camp = *selectYiJunData;
    MapEditorArtObjModel& art = MapEditorArtObjModel::Instance();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("当前据点坐标：", {120, 0});
    Gui::LayoutBox(PosText(camp.pos), {120, 20});
    if (Gui::LayoutButton("跳转", {60, 0})) MoveTo(camp.pos);
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("据点配置id:", {120, 0});
    // Applied on every call without a confirm button. The text is rebuilt from the stored number
    // each time, so an emptied field or a text such as "12a" turns into 0 straight away.
    camp.configId = ParseInt(Gui::LayoutTextField(std::to_string(camp.configId), {100, 0})).value_or(0);
    Gui::LayoutLabel("半径:", {40, 0});
    if (editRadiusStr.empty()) editRadiusStr = std::to_string(camp.radius);
    editRadiusStr = Gui::LayoutTextField(editRadiusStr, {60, 0});
    if (Gui::LayoutButton("修改半径", {60, 0}) && camp.pos) {
        // Has to run before camp.radius is overwritten, since the old art is removed by its old
        // radius. The new value is then clamped: "-3" and "abc" both end as 0, and a number above
        // kMaxRadius ends as kMaxRadius. The field is rewritten to show what was really stored.
        art.RemoveYiJun(camp.pos->index, camp.radius);
        camp.radius = std::clamp(ParseInt(editRadiusStr).value_or(0), 0, MapEditYiJunModel::kMaxRadius);
        editRadiusStr = std::to_string(camp.radius);
        art.AddYiJun(camp.pos->index, camp.radius);
        RefreshSelectYiJun();
    }
    Gui::EndHorizontal();
    // The panel numbers 2, 3 and 4 must match the cases in ShowSubPanel and SelectGrid.
    struct Row {
        const char* label;
        std::int32_t count;
        std::int32_t panel;
    } rows[] = {{"当前建筑数量:", camp.GetBuildingCount(), 2},
                {"当前停留点数量:", camp.GetStayPointCount(), 3},
                {"当前巡逻线数量:", camp.GetPatrolCount(), 4}};
    for (const Row& r : rows) {
        Gui::BeginHorizontal();
        Gui::LayoutLabel(r.label, {120, 0});
        Gui::LayoutLabel(std::to_string(r.count), {60, 0});
        if (Gui::LayoutButton("编辑", {60, 0})) TryShowSubPanel(r.panel);
        Gui::EndHorizontal();
    }
}

void ShowYiJunSettingView::ShowSubPanel() {
    float sw = static_cast<float>(Engine::Screen::width()), sh = static_cast<float>(Engine::Screen::height());
    // Spans the screen width and sits on the bottom edge: on a screen 1080 high with the default
    // height of 340, it starts at y = 740.
    const Engine::Rect box{0, sh - subPanelHeight, sw, subPanelHeight};
    Gui::Box(box, "");
    Gui::BeginArea(box);
    if (Gui::LayoutButton("关闭", {60, 0})) {
        CloseSubPanel();
        // The area opened above must be closed on this early exit too, or later widgets would be
        // laid out inside it.
        Gui::EndArea();
        return;
    }
    // Panels 2 to 4 dereference selectYiJunData, hence their guard; the panel stays open but empty
    // when no camp is selected. Panels 1 and 5 work without a camp.
    switch (subPanelType) {
        case 1:
            ShowSelectMainPointPanel();
            break;
        case 2:
            if (selectYiJunData) ShowEditBuildings();
            break;
        case 3:
            if (selectYiJunData) ShowEditStayPoints();
            break;
        case 4:
            if (selectYiJunData) ShowEditPatrolLines();
            break;
        case 5:
            ShowErrorGridPoints();
            break;
        default:
            break;
    }
    Gui::EndArea();
}

void ShowYiJunSettingView::ShowOneSelectPoint(const std::shared_ptr<MapYiJunMainData>& camp) {
    // Set before CloseSubPanel, which leaves the camp selection alone but clears the items chosen
    // in the former camp.
    selectYiJunData = camp;
    MoveTo(camp->pos);
    CloseSubPanel();
}

void ShowYiJunSettingView::ShowSelectMainPointPanel() {
    const auto& ids = GetModel().GetIdList();
    if (!ids || ids->empty()) {
        Gui::LayoutLabel("没有据点信息，请先新建");
        return;
    }
    float sw = static_cast<float>(Engine::Screen::width());
    subPanelScrollPos = Gui::BeginScrollView(subPanelScrollPos, {sw, subPanelHeight - 40});
    // The pressed camp is remembered and applied after the loop and the scroll view have ended,
    // because applying it closes the panel that is being drawn.
    std::shared_ptr<MapYiJunMainData> chosen;
    Gui::BeginHorizontal();
    for (std::size_t i = 0; i < ids->size(); ++i) {
        // Rows break by position in the id list: with 9 per line, i = 9 and i = 18 start new rows.
        // An id without a camp still uses up its position, so its row comes out shorter.
        if (i > 0 && i % static_cast<std::size_t>(subPanelLineItemCount) == 0) {
            Gui::EndHorizontal();
            Gui::BeginHorizontal();
        }
        auto camp = GetModel().GetOneYiJunData((*ids)[i]);
        if (!camp) continue;
        if (Gui::LayoutButton(std::to_string(camp->configId) + "\n" + PosText(camp->pos),
                              {subPanelItemWidth, 40}))
            chosen = camp;
    }
    Gui::EndHorizontal();
    Gui::EndScrollView();
    if (chosen) ShowOneSelectPoint(chosen);
}

// Checks type, then level, then position, and stops at the first failure. The first two show a
// tip; a bad position is logged by TypedIndex. A null from AddNewBuilding is reported as a cell
// that is already taken.
void ShowYiJunSettingView::OnCreateNewBuilding() {
    auto type = ParseInt(newBuildingTypeStr);
    if (!type) return Tip("请正确输入建筑类型");
    auto level = ParseInt(newBuildingLevelStr);
    if (!level) return Tip("请正确输入建筑等级");
    auto index = TypedIndex();
    if (!index || !selectYiJunData) return;
    auto b = selectYiJunData->AddNewBuilding(*index, *type, *level);
    if (!b) return Tip("该坐标已有其他单位，不能重复创建");
    SetSelectBuilding(b);
    RefreshSelectYiJun();
}

void ShowYiJunSettingView::OnCreateNewStayPoint() {
    auto index = TypedIndex();
    if (!index || !selectYiJunData) return;
    auto s = selectYiJunData->AddNewStayPoint(*index);
    if (!s) return Tip("该坐标已有其他单位,不能重复创建");
    // Starts from the direction and level last applied in the stay point panel, both 1 at first.
    // They must be stored before SetSelectStayPoint, which copies them into the text fields.
    s->dir = lastStaypointDir;
    s->level = lastStaypointLevel;
    SetSelectStayPoint(s);
    RefreshSelectYiJun();
}

void ShowYiJunSettingView::OnCreatePatrolData() {
    if (!selectYiJunData) return;
    auto line = selectYiJunData->AddNewPatrolLine();
    if (!line) return;
    // Set ahead of the selection for the same reason: SetSelectPatrolData fills the level field
    // from the line. It also refreshes the camp, so no separate call follows.
    line->level = lastSelectPatrolLevel;
    SetSelectPatrolData(line);
}

void ShowYiJunSettingView::OnCreatePatrolPoint() {
    auto index = TypedIndex();
    if (!index || !selectedPatrolData) return;
    // The result of AddNewPoint becomes the selection as it is, so a null result would leave no
    // point selected.
    SetSelectPatrolPoint(selectedPatrolData->AddNewPoint(*index));
    RefreshSelectYiJun();
}

void ShowYiJunSettingView::ShowEditBuildings() {
    MapEditorInputCtrl& in = MapEditorInputCtrl::Instance();
    MapYiJunMainData& camp = *selectYiJunData;
    Gui::BeginHorizontal();
    Gui::LayoutLabel("新建建筑:", {80, 0});
    Gui::LayoutLabel("x:", {15, 0});
    in.moveToXStr = Gui::LayoutTextField(in.moveToXStr, {60, 0});
    Gui::LayoutLabel("y:", {15, 0});
    in.moveToYStr = Gui::LayoutTextField(in.moveToYStr, {60, 0});
    Gui::LayoutLabel("建筑类型:", {80, 0});
    newBuildingTypeStr = Gui::LayoutTextField(newBuildingTypeStr, {100, 0});
    Gui::LayoutLabel("建筑等级:", {80, 0});
    newBuildingLevelStr = Gui::LayoutTextField(newBuildingLevelStr, {50, 0});
    if (Gui::LayoutButton("新建", {60, 0})) OnCreateNewBuilding();
    Gui::EndHorizontal();
    // Drawn after the create button, so a building added in this call is already in the list and
    // shown as the selected box.
    if (camp.buildings && !camp.buildings->empty()) {
        Gui::LayoutLabel("已有建筑:", {80, 0});
        int i = ItemRows(*camp.buildings, selectedBuildingData, oneRowBuildingCount,
                         [](MapYiJunBuildingData& b) { return b.GetShowContent(); });
        if (i >= 0) SetSelectBuilding((*camp.buildings)[static_cast<std::size_t>(i)]);
    } else {
        Gui::LayoutLabel("还没有建筑");
    }
    if (!selectedBuildingData) return;
    Gui::BeginHorizontal();
    Gui::LayoutLabel("当前建筑:", {80, 0});
    if (Gui::LayoutButton(PosText(selectedBuildingData->pos), {100, 0})) MoveTo(selectedBuildingData->pos);
    bool removed = false;
    if (Gui::LayoutButton("删除", {60, 0})) {
        // The selection is dropped whether or not the camp held the building, while the camp is
        // refreshed just when something was removed.
        removed = camp.DelBuilding(selectedBuildingData);
        selectedBuildingData.reset();
        if (removed) RefreshSelectYiJun();
    }
    Gui::EndHorizontal();
    // The delete button may have cleared the selection a moment ago; the rows below dereference
    // it. The horizontal group is closed before this exit.
    if (!selectedBuildingData) return;
    Gui::BeginHorizontal();
    Gui::LayoutLabel("建筑类型:", {80, 0});
    editBuildingTypeStr = Gui::LayoutTextField(editBuildingTypeStr, {60, 0});
    if (Gui::LayoutButton("修改", {60, 0})) {
        auto v = ParseInt(editBuildingTypeStr);
        selectedBuildingData->buildingType = v.value_or(0);
        if (v) RefreshSelectYiJun();
    }
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("建筑等级:", {80, 0});
    editBuildingLevelStr = Gui::LayoutTextField(editBuildingLevelStr, {60, 0});
    if (Gui::LayoutButton("修改", {60, 0})) {
        auto v = ParseInt(editBuildingLevelStr);
        selectedBuildingData->buildingLevel = v.value_or(0);
        if (v) RefreshSelectYiJun();
    }
    Gui::EndHorizontal();
}

void ShowYiJunSettingView::ShowEditStayPoints() {
    MapEditorInputCtrl& in = MapEditorInputCtrl::Instance();
    MapYiJunMainData& camp = *selectYiJunData;
    Gui::BeginHorizontal();
    Gui::LayoutLabel("新建停留点:", {100, 0});
    Gui::LayoutLabel("x:", {15, 0});
    in.moveToXStr = Gui::LayoutTextField(in.moveToXStr, {60, 0});
    Gui::LayoutLabel("y:", {15, 0});
    in.moveToYStr = Gui::LayoutTextField(in.moveToYStr, {60, 0});
    if (Gui::LayoutButton("新建", {60, 0})) OnCreateNewStayPoint();
    Gui::EndHorizontal();
    if (selectedStayPointData) {
        Gui::BeginHorizontal();
        Gui::LayoutLabel("当前选择停留点:", {100, 0});
        if (Gui::LayoutButton(PosText(selectedStayPointData->pos), {100, 0}))
            MoveTo(selectedStayPointData->pos);
        if (Gui::LayoutButton("删除", {60, 0})) {
            // The shared_ptr is reset after the call, so the stay point is still valid while the
            // camp searches for it.
            bool removed = camp.DelStayPoint(selectedStayPointData);
            selectedStayPointData.reset();
            if (removed) RefreshSelectYiJun();
        }
        Gui::EndHorizontal();
    }
    // Checked once more, here and for the level row, because the row above can delete the stay
    // point.
    if (selectedStayPointData) {
        Gui::BeginHorizontal();
        Gui::LayoutLabel("方向:", {60, 0});
        staypointDirStr = Gui::LayoutTextField(staypointDirStr, {60, 0});
        if (Gui::LayoutButton("修改", {60, 0})) {
            auto v = ParseInt(staypointDirStr);
            // Directions run from 1 to 6. An accepted value is also remembered for the next new
            // stay point; for 0 or 7 the data stays untouched and a tip appears.
            if (v && *v >= 1 && *v <= 6) {
                selectedStayPointData->dir = lastStaypointDir = *v;
                RefreshSelectYiJun();
            } else {
                Tip("输入方向有误");
            }
        }
        Gui::EndHorizontal();
    }
    if (selectedStayPointData) {
        Gui::BeginHorizontal();
        Gui::LayoutLabel("难度:", {60, 0});
        staypointLevelStr = Gui::LayoutTextField(staypointLevelStr, {60, 0});
        if (Gui::LayoutButton("修改", {60, 0})) {
            // Any integer is accepted as a level and remembered for new stay points. Text that
            // does not parse is replaced by the stored level, so the field matches the data again.
            if (auto v = ParseInt(staypointLevelStr)) {
                selectedStayPointData->level = lastStaypointLevel = *v;
                Tip("设置等级成功");
            } else {
                Tip("输入等级有误");
                staypointLevelStr = std::to_string(selectedStayPointData->level);
            }
        }
        // The lookup is repeated on each call with the current level, so the label follows an edit
        // at once; a level without army data shows no label.
        if (const MapYiJunArmyData* a = GetModel().GetArmyDataByLevel(selectedStayPointData->level))
            Gui::LayoutLabel(a->GetShowStr(), {200, 0});
        Gui::EndHorizontal();
    }
    if (camp.stayPoints && !camp.stayPoints->empty()) {
        Gui::LayoutLabel("已有停留点：", {80, 0});
        float sw = static_cast<float>(Engine::Screen::width());
        // With the default panel height of 340 the list gets 140, leaving the rest to the rows
        // above.
        stayScollPos = Gui::BeginScrollView(stayScollPos, {sw - 20, subPanelHeight - 200});
        int i = ItemRows(*camp.stayPoints, selectedStayPointData, oneRowStaypointCount,
                         [](MapYiJunStayPointData& s) { return s.GetShowContent(); });
        Gui::EndScrollView();
        // The editor rows were laid out earlier in this call, so a stay point picked here appears
        // in them from the next call on.
        if (i >= 0) SetSelectStayPoint((*camp.stayPoints)[static_cast<std::size_t>(i)]);
    } else {
        Gui::LayoutLabel("还没有停留点");
    }
}

void ShowYiJunSettingView::ShowEditPatrolLines() {
    MapEditorInputCtrl& in = MapEditorInputCtrl::Instance();
    MapYiJunMainData& camp = *selectYiJunData;
    // Comes before the empty check, so the first line created is listed within the same call.
    if (Gui::LayoutButton("新建巡逻路线", {150, 0})) OnCreatePatrolData();
    if (!camp.patrolList || camp.patrolList->empty()) {
        Gui::LayoutLabel("没有巡逻路线，请先新建");
        return;
    }
    Gui::BeginHorizontal();
    Gui::LayoutLabel("已有巡逻路线:", {100, 0});
    Gui::EndHorizontal();
    int li = ItemRows(*camp.patrolList, selectedPatrolData, oneRowPatrolLineCount, [](MapYiJunPatrolData& l) {
        return std::to_string(l.id) + ":" + std::to_string(l.level);
    });
    if (li >= 0) SetSelectPatrolData((*camp.patrolList)[static_cast<std::size_t>(li)]);
    if (!selectedPatrolData) return;
    Gui::BeginHorizontal();
    Gui::LayoutLabel("当前选择的路线:" + std::to_string(selectedPatrolData->id), {150, 0});
    if (Gui::LayoutButton("删除", {60, 0})) {
        bool removed = camp.DelOnePatrolLine(selectedPatrolData);
        // Clears the shared pointer in YiJunModelItem along with the local selection. It must
        // follow DelOnePatrolLine, which needs the selected line as its argument.
        SetSelectPatrolData(nullptr);
        if (removed) RefreshSelectYiJun();
        Gui::EndHorizontal();
        // Nothing further may be drawn in this call, because the rest of the panel dereferences
        // selectedPatrolData. The row is closed first.
        return;
    }
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("新建路线点:", {100, 0});
    Gui::LayoutLabel("x:", {15, 0});
    in.moveToXStr = Gui::LayoutTextField(in.moveToXStr, {60, 0});
    Gui::LayoutLabel("y:", {15, 0});
    in.moveToYStr = Gui::LayoutTextField(in.moveToYStr, {60, 0});
    if (Gui::LayoutButton("新建", {60, 0})) OnCreatePatrolPoint();
    Gui::EndHorizontal();
    if (selectedPatrolData->pointList && !selectedPatrolData->pointList->empty()) {
        Gui::LayoutLabel("当前选择巡逻点:", {100, 0});
        int pi = ItemRows(*selectedPatrolData->pointList, selectedPatrolPoint, oneRowPatrolPointCount,
                          [](MapYiJunPatrolPoint& p) { return std::to_string(p.id); });
        if (pi >= 0) SetSelectPatrolPoint((*selectedPatrolData->pointList)[static_cast<std::size_t>(pi)]);
    } else {
        Gui::LayoutLabel("当前路线还没有巡逻点，请先新建");
    }
    if (selectedPatrolPoint) {
        Gui::BeginHorizontal();
        Gui::LayoutLabel("当前选择点:" + std::to_string(selectedPatrolPoint->id), {100, 0});
        if (Gui::LayoutButton("删除", {60, 0})) {
            bool removed = selectedPatrolData->DelOnePoint(selectedPatrolPoint);
            selectedPatrolPoint.reset();
            if (removed) RefreshSelectYiJun();
        }
        // The first test covers a deletion by the button just above. The new position comes from
        // the same x and y fields that are used to create points, and the point keeps its place in
        // the line.
        if (selectedPatrolPoint && Gui::LayoutButton("修改坐标", {80, 0}))
            if (auto index = TypedIndex()) {
                selectedPatrolPoint->SetIndex(*index);
                RefreshSelectYiJun();
            }
        Gui::EndHorizontal();
    }
    Gui::BeginHorizontal();
    Gui::LayoutLabel("难度:", {60, 0});
    selectPatrolLevelStr = Gui::LayoutTextField(selectPatrolLevelStr, {80, 0});
    if (Gui::LayoutButton("修改", {60, 0})) {
        // The level belongs to the whole line, not to the selected point. A valid one is also kept
        // as the starting level for the next new line, and invalid text falls back to the stored
        // level.
        if (auto v = ParseInt(selectPatrolLevelStr)) {
            selectedPatrolData->level = lastSelectPatrolLevel = *v;
            Tip("设置等级成功");
        } else {
            Tip("输入的难度有误");
            selectPatrolLevelStr = std::to_string(selectedPatrolData->level);
        }
    }
    if (const MapYiJunArmyData* a = GetModel().GetArmyDataByLevel(selectedPatrolData->level))
        Gui::LayoutLabel(a->GetShowStr(), {200, 0});
    Gui::EndHorizontal();
}

// Shows what the last CheckYiJunGrid run found. Later edits to the camps don't change the list
// until the check runs again.
void ShowYiJunSettingView::ShowErrorGridPoints() {
    if (yijunErrorPointList.empty()) {
        Gui::LayoutLabel("没有找到错误的格子");
        return;
    }
    Gui::LayoutLabel("有问题的格子:", {120, 0});
    Gui::BeginHorizontal();
    for (std::size_t i = 0; i < yijunErrorPointList.size(); ++i) {
        // Shares oneRowBuildingCount with the building list, so changing that number reflows both.
        // At 10 per row, 25 cells give rows of 10, 10 and 5.
        if (i > 0 && i % static_cast<std::size_t>(oneRowBuildingCount) == 0) {
            Gui::EndHorizontal();
            Gui::BeginHorizontal();
        }
        GridPoint p = yijunErrorPointList[i];
        if (Gui::LayoutButton(std::to_string(p.x) + "," + std::to_string(p.y), {100, 0}))
            MapEditorInputCtrl::Instance().MoveToXY(p.x, p.y);
    }
    Gui::EndHorizontal();
}

}  // namespace VorlinMapEditor
