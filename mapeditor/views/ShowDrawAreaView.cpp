/*
 * Edits a two-level division of the map, big areas holding small ones, and assigns cells to it.
 * ShowUI draws the tab from a chosen big area, a chosen small area and copies of their names and
 * lists; the copies must be taken again after the model changes, which ChooseBigArea and
 * TakeSmallList do for the small level. Popups run on flags: a button sets one and calls
 * OpenPopup, ShowAddWindow draws the matching window, and that window clears the flag and calls
 * ClosePopup. The report methods scan the whole grid, log their text and return it.
 */
#include "mapeditor/views/ShowDrawAreaView.h"

#include <charconv>
#include <cmath>
#include <map>

#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Texture.h"
#include "foundation/StringTools.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapeditor/scene/MapEditorInputCtrl.h"
#include "mapeditor/scene/MapEditorLayerCtrl.h"
#include "mapeditor/scene/ShowBrushView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Gui;

namespace {
// Takes the whole string or nothing: "12" gives 12, while "", " 12" and "12x" give nullopt, so a
// half-typed coordinate counts as no coordinate.
std::optional<std::int32_t> ParseInt(const std::string& s) {
    std::int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}
// Names are optional in the model; a missing one reads as "" so that labels and text fields can
// take it directly.
std::string NameOf(const std::optional<std::string>& n) {
    return n.value_or("");
}
}  // namespace

ShowDrawAreaView& ShowDrawAreaView::Instance() {
    static ShowDrawAreaView instance;
    return instance;
}

// Call together with setting one of the popup flags. It hides the menu and marks input as busy
// until ClosePopup.
void ShowDrawAreaView::OpenPopup() {
    MapEditorCommonView::Instance().isShowMenu = false;
    MapEditorInputCtrl::Instance().isInputting = true;
}

// Leaves isInputting as it is and raises needCancelInput instead, so the input controller ends the
// busy state.
void ShowDrawAreaView::ClosePopup() {
    MapEditorInputCtrl::Instance().needCancelInput = true;
    MapEditorCommonView::Instance().isShowMenu = true;
}

void ShowDrawAreaView::TakeSmallList() {
    // Cleared first, so that no chosen big area, or one without a list, leaves an empty list and
    // not the previous area's entries.
    smallAreaList.clear();
    if (curBigAreaData)
        if (auto* l = curBigAreaData->GetSmallList()) smallAreaList = *l;
}

// Switches both levels at once: the small choice moves to the first entry of the new big area, or
// to none, so it cannot stay with the old parent. big must not be null.
void ShowDrawAreaView::ChooseBigArea(const std::shared_ptr<BigAreaData>& big) {
    curBigAreaData = big;
    curBigAreaName = NameOf(big->name);
    curSmallAreaData = big->GetFirstSmallArea();
    if (curSmallAreaData) curSmallAreaName = NameOf(curSmallAreaData->name);
    TakeSmallList();
}

void ShowDrawAreaView::ResetAreaShow() {
    MapEditorModel& model = GetModel();
    std::shared_ptr<BigAreaData> first = model.GetFirstBigArea();
    curBigAreaData = first;
    if (!first) return;
    // A copy of the model's optional list, with a missing list read as empty. It does not follow
    // later changes to the model, so adding an area takes the copy again.
    bigAreaDatas = model.bigAreaList.value_or(std::vector<std::shared_ptr<BigAreaData>>{});
    ChooseBigArea(first);
}

// Draws the tab from top to bottom: big area row, its name and removal, small area row, its name
// and colour, then painting. Rows are opened and closed by hand, so each early return has to come
// after the EndHorizontal of the open row.
void ShowDrawAreaView::ShowUI() {
    MapEditorModel& model = GetModel();
    MapEditorCommonView::Instance().ShowMovePos();
    // State row.
    Gui::BeginHorizontal();
    std::string bigName = curBigAreaData ? NameOf(curBigAreaData->name) : "暂无区域";
    // The row has two modes: expanded it lists the big areas to pick from, collapsed it shows the
    // add, legend and report buttons.
    if (isShowBigAreaList) {
        if (Gui::LayoutButton(bigName)) isShowBigAreaList = false;
        if (bigAreaDatas.empty()) Gui::LayoutLabel("没有大区域数据");
        for (std::size_t i = 0; i < bigAreaDatas.size(); ++i)
            if (Gui::LayoutButton(NameOf(bigAreaDatas[i]->name))) {
                ChooseBigArea(bigAreaDatas[i]);
                isShowBigAreaList = false;
                break;
            }
    } else {
        if (curBigAreaData) {
            if (Gui::LayoutButton(bigName)) isShowBigAreaList = true;
        } else {
            Gui::LayoutBox("暂无区域", {100, 20});
        }
        if (Gui::LayoutButton("+大区域")) {
            // A draft outside the model: its id is taken now, but the area joins the model on
            // confirmation and is dropped on cancel.
            tempBigAreaData = std::make_shared<BigAreaData>();
            tempBigAreaData->id = model.GetNextAreaId();
            tempBigAreaData->name = "";
            isShowAddBigArea = true;
            OpenPopup();
        }
        if (Gui::LayoutButton(isShowAllAreas ? "隐藏区域颜色说明" : "显示区域颜色说明"))
            isShowAllAreas = !isShowAllAreas;
        if (Gui::LayoutButton("打印区域格子数")) PrintAreaGridCount();
        if (Gui::LayoutButton("打印区域左上右下点")) PrintAreaLeftRight();
        if (Gui::LayoutButton("打印落单区域点")) PrintIsErrorArea();
    }
    Gui::EndHorizontal();
    // Chosen state.
    if (curBigAreaData) {
        Gui::BeginHorizontal();
        Gui::LayoutLabel("大区域id：" + std::to_string(curBigAreaData->id));
        Gui::LayoutLabel("名称:");
        // The edit goes to a separate string, so the area keeps its old name until the rename
        // button is pressed.
        curBigAreaName = Gui::LayoutTextField(curBigAreaName, {100, 0});
        if (Gui::LayoutButton("改名")) curBigAreaData->name = curBigAreaName;
        bool removed = false;
        if (Gui::LayoutButton("删除")) {
            model.RemoveBigArea(curBigAreaData);
            ResetAreaShow();
            removed = true;
        }
        Gui::EndHorizontal();
        // The choice has just changed under this pass, so the remaining rows wait for the next
        // one. The return sits after EndHorizontal to keep the row balanced.
        if (removed) return;
    }
    // County row.
    Gui::BeginHorizontal();
    std::string smallName = curSmallAreaData ? NameOf(curSmallAreaData->name) : "暂无小区域";
    if (!curBigAreaData) {
        Gui::LayoutLabel("请选选择大区域");
    } else if (isShowSmallAreaList) {
        if (Gui::LayoutButton(smallName)) isShowSmallAreaList = false;
        // Picking an entry leaves this list open; the button above, which carries the current
        // name, closes it.
        for (std::size_t i = 0; i < smallAreaList.size(); ++i)
            if (Gui::LayoutButton(NameOf(smallAreaList[i]->name))) {
                curSmallAreaData = smallAreaList[i];
                curSmallAreaName = NameOf(curSmallAreaData->name);
            }
    } else {
        if (curSmallAreaData) {
            if (Gui::LayoutButton(smallName)) isShowSmallAreaList = true;
        } else {
            Gui::LayoutBox("暂无小区域", {100, 20});
        }
        if (Gui::LayoutButton("+小区域")) {
            tempSmallAreaData = std::make_shared<SmallAreaData>();
            // Small ids are issued by the parent area, unlike big ids, which come from the model.
            tempSmallAreaData->id = curBigAreaData->GetSmallId();
            tempSmallAreaData->name = "";
            isShowAddSmallArea = true;
            OpenPopup();
        }
    }
    Gui::EndHorizontal();
    // The rows below dereference the small area, so they are skipped without one. The legend needs
    // just the big area list and is still drawn.
    if (!curSmallAreaData) {
        if (isShowAllAreas) ShowAllAreaDesc();
        return;
    }
    // Chosen county.
    Gui::BeginHorizontal();
    Gui::LayoutLabel("小区域id:" + std::to_string(curSmallAreaData->id));
    Gui::LayoutLabel("名称:");
    curSmallAreaName = Gui::LayoutTextField(curSmallAreaName, {100, 0});
    if (Gui::LayoutButton("改名")) curSmallAreaData->name = curSmallAreaName;
    if (Gui::LayoutButton("删除")) {
        model.RemoveSmallArea(curSmallAreaData);
        // Chosen after the removal, so the removed area cannot be picked again. The result is null
        // when the parent has none left.
        curSmallAreaData = curBigAreaData ? curBigAreaData->GetFirstSmallArea() : nullptr;
        TakeSmallList();
        if (curSmallAreaData) curSmallAreaName = NameOf(curSmallAreaData->name);
        Gui::EndHorizontal();
        return;
    }
    Gui::LayoutLabel("选择颜色:");
    Gui::LayoutTexture(curSmallAreaData->GetTexture().get(), {20, 20});
    if (Gui::LayoutButton("颜色", {40, 20})) {
        isShowPickColor = true;
        OpenPopup();
    }
    // Picking a colour changes the small area and the brush; this button is what asks for the area
    // texture to be updated.
    if (Gui::LayoutButton("刷新颜色")) GetArtModel().UpdateAreaColorTex();
    Gui::EndHorizontal();
    // Painting.
    Gui::BeginHorizontal();
    if (!isDrawArea) {
        if (Gui::LayoutButton("开始绘制")) {
            isDrawArea = true;
            // The brush takes the small area's colour when painting starts, and the area layer is
            // switched on so that the strokes can be seen.
            Engine::Color c = curSmallAreaData->GetColor();
            ShowBrushView::Instance().SetOtherBrushColor(c.r, c.g, c.b, c.a);
            MapEditorLayerCtrl::Instance().isShowAreaLayer = true;
        }
        Gui::EndHorizontal();
        // The single-cell editor is offered while painting is off; during painting its place goes
        // to the brush settings.
        ShowEditOneGridArea();
    } else {
        if (Gui::LayoutButton("取消绘制")) isDrawArea = false;
        if (Gui::LayoutButton(isCancelArea ? "正常绘制" : "删除区域")) isCancelArea = !isCancelArea;
        Gui::EndHorizontal();
        ShowBrushView::Instance().ShowBrush(false);
    }
    if (isShowAllAreas) ShowAllAreaDesc();
}

// Reassigns one cell, taken from the input controller's move-to texts, to the chosen small area.
// It draws nothing while the texts do not give a cell on the map.
void ShowDrawAreaView::ShowEditOneGridArea() {
    MapEditorModel& model = GetModel();
    MapEditorInputCtrl& input = MapEditorInputCtrl::Instance();
    auto x = ParseInt(input.moveToXStr);
    auto y = ParseInt(input.moveToYStr);
    // Upper bounds are exclusive: on a map 100 wide, x 99 passes and x 100 does not.
    if (!x || !y || *x < 0 || *x >= model.maxWidth() || *y < 0 || *y >= model.maxHeight() ||
        !curSmallAreaData)
        return;
    Gui::LayoutLabel("修改单个格子的区域归属");
    Gui::BeginHorizontal();
    Gui::LayoutLabel("当前选择格子：x:" + std::to_string(*x) + ",y:" + std::to_string(*y) + "  " +
                     model.GetAreaInfoByXY(*x, *y));
    if (Gui::LayoutButton("修改")) {
        if (GridEditorInfo* g = model.GetGridInfoByXY(*x, *y)) {
            // Both indices come from the small area itself, so the cell's two levels agree.
            g->bigAreaIndex = curSmallAreaData->bigAreaId;
            g->smallAreaIndex = curSmallAreaData->id;
        }
        // Recolours this one cell in the texture, which spares a repaint of the whole map; the
        // dirty flag then marks the texture as changed.
        CommonUtil::SetColToTexToRealPos(GetArtModel().areaMapTex.get(), *x, *y, curSmallAreaData->GetColor(),
                                         false);
        GetArtModel().isAreaTexDirty = true;
    }
    Gui::EndHorizontal();
}

// Draws at most one popup per pass. If several flags were set, the big area window would win, then
// the small area window, then the colour picker.
void ShowDrawAreaView::ShowAddWindow() {
    if (isShowAddBigArea)
        ShowAddBigArea();
    else if (isShowAddSmallArea)
        ShowAddSmallArea();
    else if (isShowPickColor)
        ShowPickColor();
}

void ShowDrawAreaView::ShowAddBigArea() {
    if (!tempBigAreaData) return;
    // Integer halving, then a fixed offset from the centre: on a screen 1280 wide, left is 640 -
    // 150 = 490.
    float left = static_cast<float>(Engine::Screen::width() / 2 - 150);
    float top = static_cast<float>(Engine::Screen::height() / 2 - 55);
    const Engine::Rect box{left, top, AddBigAreaPanelWidth, AddBigAreaPanelHeight};
    Gui::Box(box, "");
    Gui::BeginArea(box);
    Gui::LayoutLabel("添加大区域");
    Gui::BeginHorizontal();
    Gui::LayoutLabel("大区域id:" + std::to_string(tempBigAreaData->id));
    Gui::LayoutLabel("区域名称:");
    tempBigAreaData->name = Gui::LayoutTextField(NameOf(tempBigAreaData->name), {100, 0});
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("确认", {80, 40})) {
        MapEditorModel& model = GetModel();
        // The draft goes to the model before the pointer is reset below, and bigAreaDatas is read
        // again afterwards because it is a copy.
        model.AddBigArea(tempBigAreaData);
        isShowAddBigArea = false;
        tempBigAreaData.reset();
        ClosePopup();
        bigAreaDatas = model.bigAreaList.value_or(std::vector<std::shared_ptr<BigAreaData>>{});
        // An existing choice is kept; the first area is chosen just when there was none.
        if (!curBigAreaData)
            if (auto first = model.GetFirstBigArea()) ChooseBigArea(first);
    } else if (Gui::LayoutButton("取消", {80, 40})) {
        isShowAddBigArea = false;
        tempBigAreaData.reset();
        ClosePopup();
    }
    Gui::EndHorizontal();
    Gui::EndArea();
}

void ShowDrawAreaView::ShowAddSmallArea() {
    // Needs the parent as well as the draft, since the parent's name is shown and its id decides
    // where the draft is added.
    if (!tempSmallAreaData || !curBigAreaData) return;
    float left = static_cast<float>(Engine::Screen::width() / 2 - 150);
    float top = static_cast<float>(Engine::Screen::height() / 2 - 55);
    const Engine::Rect box{left, top, AddSmallAreaPanelWidth, AddSmallAreaPanelHeight};
    Gui::Box(box, "");
    Gui::BeginArea(box);
    Gui::LayoutLabel("所属区域：" + NameOf(curBigAreaData->name) + "  添加小区域");
    Gui::BeginHorizontal();
    Gui::LayoutLabel("小区域id:" + std::to_string(tempSmallAreaData->id));
    Gui::LayoutLabel("区域名称:");
    tempSmallAreaData->name = Gui::LayoutTextField(NameOf(tempSmallAreaData->name), {100, 0});
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    if (Gui::LayoutButton("确定", {80, 40})) {
        GetModel().AddSmallArea(curBigAreaData->id, tempSmallAreaData);
        // Taken after the add so that the list includes the new entry. The choice then moves to
        // the parent's first small area, which need not be the new one.
        TakeSmallList();
        curSmallAreaData = curBigAreaData->GetFirstSmallArea();
        if (curSmallAreaData) curSmallAreaName = NameOf(curSmallAreaData->name);
        isShowAddSmallArea = false;
        tempSmallAreaData.reset();
        ClosePopup();
    } else if (Gui::LayoutButton("取消", {80, 40})) {
        isShowAddSmallArea = false;
        tempSmallAreaData.reset();
        ClosePopup();
    }
    Gui::EndHorizontal();
    Gui::EndArea();
}

// Shows the palette as a 512-pixel square centred on the screen. At width 1280 it spans x 384 to
// 896, and the close button starts at 901, outside it, so closing does not pick a colour.
void ShowDrawAreaView::ShowPickColor() {
    float hw = static_cast<float>(Engine::Screen::width() / 2),
          hh = static_cast<float>(Engine::Screen::height() / 2);
    if (Gui::Button({hw + 256 + 5, hh - 256 - 10, 20, 20}, "X")) {
        isShowPickColor = false;
        ClosePopup();
        return;
    }
    Gui::DrawTexture({hw - 256, hh - 256, 512, 512}, pickColorTex.get());
    // A button without text laid over the picture catches the click; the exact spot is then read
    // from the mouse position.
    if (Gui::Button({hw - 256, hh - 256, pickColorPanelWidth, pickColorPanelHeight}, "")) {
        PickColor(Engine::Input::mousePosition());
        isShowPickColor = false;
        ClosePopup();
    }
}

// Maps the pointer to a texel through the same 512-pixel square that ShowPickColor draws, so both
// must change together.
void ShowDrawAreaView::PickColor(Engine::Vec2 pointer) {
    if (!pickColorTex || !curSmallAreaData) return;
    float hw = static_cast<float>(Engine::Screen::width() / 2),
          hh = static_cast<float>(Engine::Screen::height() / 2);
    // Screen offset is scaled to the texture's own size: at screen width 1280 and texture width
    // 256, pointer x 512 gives (512 - 384) / 512 * 256 = 64.
    auto px = static_cast<std::int32_t>(std::floor((pointer.x - (hw - 256)) / 512 * pickColorTex->width()));
    auto py = static_cast<std::int32_t>(std::floor((pointer.y - (hh - 256)) / 512 * pickColorTex->height()));
    Engine::Color c = CommonUtil::GetColFromTex(pickColorTex.get(), px, py);
    curSmallAreaData->SetColor(c);
    // The brush is updated too, so painting that is already under way goes on in the new colour.
    ShowBrushView::Instance().SetOtherBrushColor(c.r, c.g, c.b, c.a);
}

// Draws the legend in a strip along the right edge, reading big areas from bigAreaDatas and small
// ones from each area's own list. The early return must close the area it opened.
void ShowDrawAreaView::ShowAllAreaDesc() {
    float sw = static_cast<float>(Engine::Screen::width()), sh = static_cast<float>(Engine::Screen::height());
    Gui::Box({sw - 210, 5, 210, sh - 10}, "");
    Gui::BeginArea({sw - 200, 5, 200, sh - 10});
    if (bigAreaDatas.empty()) {
        Gui::LayoutLabel("没有可以显示的区域");
        Gui::EndArea();
        return;
    }
    for (const auto& big : bigAreaDatas) {
        Gui::LayoutLabel("[大区域:" + NameOf(big->name) + "]");
        auto* list = big->GetSmallList();
        if (!list || list->empty()) {
            Gui::LayoutLabel("没有小区域");
            continue;
        }
        // Three entries to a row, the last row holding the rest: seven entries give rows of 3, 3
        // and 1.
        for (std::size_t i = 0; i < list->size(); i += 3) {
            Gui::BeginHorizontal();
            for (std::size_t k = i; k < std::min(i + 3, list->size()); ++k) {
                Gui::LayoutLabel(NameOf((*list)[k]->name), {25, 0});
                Gui::LayoutTexture((*list)[k]->GetTexture().get(), {20, 20});
            }
            Gui::EndHorizontal();
        }
    }
    Gui::EndArea();
}

// Counts, per big area, the cells that are neither hill, river nor building.
std::string ShowDrawAreaView::PrintAreaGridCount() {
    MapEditorModel& model = GetModel();
    std::map<std::int32_t, std::int32_t> counts;
    for (std::int32_t x = 0; x < model.maxWidth(); ++x)
        for (std::int32_t y = 0; y < model.maxHeight(); ++y)
            if (GridEditorInfo* g = model.GetGridInfoByXY(x, y))
                if (!g->isHill && !g->isRiver && !g->isBuilding) ++counts[g->bigAreaIndex];
    std::string text;
    // The report covers ids 0 to 19 in ascending order and skips those without a counted cell;
    // higher ids are tallied but not listed.
    for (std::int32_t id = 0; id < 20; ++id)
        if (auto it = counts.find(id); it != counts.end() && it->second > 0)
            text += "州id：" + std::to_string(id) + " 可用格子数:" + std::to_string(it->second) + "\n";
    Engine::Log::Info(text);
    return text;
}

// Finds each big area's extent in world positions, then converts back to cells. Slots 0 and 1 are
// the top-left and bottom-right corners of the bounding box; slots 2 to 5 are the leftmost,
// topmost, rightmost and bottommost cells. For positions (1,5) and (3,8) the corners are (1,8) and
// (3,5), which neither cell occupies.
std::vector<std::string> ShowDrawAreaView::PrintAreaLeftRight() {
    MapEditorModel& model = GetModel();
    std::map<std::int32_t, std::array<Engine::Vec3, 6>> pts;
    for (std::int32_t x = 0; x < model.maxWidth(); ++x)
        for (std::int32_t y = 0; y < model.maxHeight(); ++y) {
            GridEditorInfo* g = model.GetGridInfoByXY(x, y);
            if (!g) continue;
            Engine::Vec3 p = CommonUtil::GetTranslatePosByXY(x, y);
            auto it = pts.find(g->bigAreaIndex);
            if (it == pts.end()) {
                // The first cell fills all six slots, so the comparisons below need no artificial
                // start values.
                pts[g->bigAreaIndex] = {p, p, p, p, p, p};
                continue;
            }
            auto& a = it->second;
            // The comma keeps both assignments under the if. Comparisons are strict, so on a tie
            // the cell scanned first stays.
            if (p.x < a[0].x) a[0].x = p.x, a[2] = p;
            if (p.y > a[0].y) a[0].y = p.y, a[3] = p;
            if (p.x > a[1].x) a[1].x = p.x, a[4] = p;
            if (p.y < a[1].y) a[1].y = p.y, a[5] = p;
        }
    std::vector<std::string> lines;
    for (const auto& [id, a] : pts) {
        std::vector<std::string> vals{std::to_string(id)};
        for (const Engine::Vec3& p : a) {
            // Slot order has to match the placeholders: the id is {0}, and six points with two
            // numbers each fill {1} to {12}.
            GridPoint c = CommonUtil::GetPointByPos({p.x, p.y});
            vals.push_back(std::to_string(c.x));
            vals.push_back(std::to_string(c.y));
        }
        std::vector<StringTools::OptText> args(vals.begin(), vals.end());
        std::string line = StringTools::Format(
            "areaId：{0}  左上坐标：{1},{2}  右下坐标：{3},{4} \n最左点：{5},{6}  最上点：{7},{8}  "
            "最右点：{9},{10}  最下点：{11},{12}  ",
            args);
        Engine::Log::Info(line);
        lines.push_back(line);
    }
    return lines;
}

// Neighbour offsets for even columns, filled on first use. The side columns are touched at rows
// y-1 and y: cell (4,5) borders (5,4), (5,5), (3,5) and (3,4).
const std::vector<GridPoint>& ShowDrawAreaView::GetBesidePoints1() {
    if (besidePoint1_.empty()) besidePoint1_ = {{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}};
    return besidePoint1_;
}

// Neighbour offsets for odd columns, whose side neighbours lie at rows y and y+1: cell (3,5)
// borders (4,5), (4,6), (2,6) and (2,5).
const std::vector<GridPoint>& ShowDrawAreaView::GetBesidePoints2() {
    if (besidePoint2_.empty()) besidePoint2_ = {{0, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    return besidePoint2_;
}

// Tells whether a cell touches at least one cell of its own big area. One match is enough, so two
// cells cut off together both pass. Index 0 passes outright, and a cell without grid info gives
// false.
bool ShowDrawAreaView::CheckBesideIsSame(std::int32_t x, std::int32_t y) {
    MapEditorModel& model = GetModel();
    GridEditorInfo* g = model.GetGridInfoByXY(x, y);
    if (!g) return false;
    if (g->bigAreaIndex == 0) return true;
    const auto& offs = CommonUtil::IsEven(x) ? GetBesidePoints1() : GetBesidePoints2();
    // Neighbours without grid info are skipped and count as no match.
    for (GridPoint d : offs)
        if (GridEditorInfo* n = model.GetGridInfoByXY(x + d.x, y + d.y))
            if (n->bigAreaIndex == g->bigAreaIndex) return true;
    return false;
}

// Lists the cells that have no neighbour of their own big area. Grid info is tested first because
// CheckBesideIsSame also returns false for a missing cell, which would otherwise be listed as
// isolated.
std::vector<std::string> ShowDrawAreaView::PrintIsErrorArea() {
    MapEditorModel& model = GetModel();
    std::vector<std::string> lines;
    for (std::int32_t x = 0; x < model.maxWidth(); ++x)
        for (std::int32_t y = 0; y < model.maxHeight(); ++y)
            if (model.GetGridInfoByXY(x, y) && !CheckBesideIsSame(x, y))
                lines.push_back("落单坐标：" + std::to_string(x) + "," + std::to_string(y));
    for (const auto& l : lines) Engine::Log::Info(l);
    return lines;
}

}  // namespace VorlinMapEditor
