#include "mapeditor/views/ShowCreateViewFieldView.h"

#include <charconv>

#include "engine/gui/Gui.h"
#include "foundation/StringTools.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/MapEditorCommonView.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace {
std::optional<std::int32_t> ParseInt(const std::string& s) {
    std::int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}
}  // namespace

ShowCreateViewFieldView& ShowCreateViewFieldView::Instance() {
    static ShowCreateViewFieldView instance;
    return instance;
}

void ShowCreateViewFieldView::ShowUI() {
    using Engine::Gui;
    Gui::BeginHorizontal();
    Gui::LayoutLabel("最小视野范围：", {100, 0});
    minViewFieldStr = Gui::LayoutTextField(minViewFieldStr, {80, 0});
    Gui::EndHorizontal();
    Gui::BeginHorizontal();
    Gui::LayoutLabel("最大视野范围:", {100, 0});
    maxViewFieldStr = Gui::LayoutTextField(maxViewFieldStr, {80, 0});
    Gui::EndHorizontal();
    if (Gui::LayoutButton("生成", {80, 60})) CreateViewFieldFun();
}

bool ShowCreateViewFieldView::CreateViewFieldFun() {
    auto lo = ParseInt(minViewFieldStr);
    auto hi = ParseInt(maxViewFieldStr);
    if (!lo || !hi) {
        std::string bad = !lo ? minViewFieldStr : maxViewFieldStr;
        ShowMapMgrView::Instance().lastError = "视野范围不是整数:" + bad;
        MapEditorCommonView::Instance().ShowError(ShowMapMgrView::Instance().lastError);
        return false;
    }
    // A range of r holds 3r²+3r+1 offsets per parity, and every range from the minimum up gets its list.
    std::string refused;
    if (*lo < 0) refused = "最小视野范围不能小于0:" + std::to_string(*lo);
    if (*hi > kMaxViewField)
        refused = "最大视野范围不能大于" + std::to_string(kMaxViewField) + ":" + std::to_string(*hi);
    if (refused.empty() && *lo > *hi)
        refused = "最小视野范围大于最大视野范围:" + std::to_string(*lo) + ">" + std::to_string(*hi);
    if (!refused.empty()) {
        ShowMapMgrView::Instance().lastError = refused;
        MapEditorCommonView::Instance().ShowError(refused);
        return false;
    }
    minViewField = *lo;
    maxViewField = *hi;
    evenViewFieldDict.emplace();
    oddViewFieldDict.emplace();
    for (std::int32_t r = minViewField; r <= maxViewField; ++r) {
        (*evenViewFieldDict)[r] = CommonUtil::GetViewFieldList(r, true);
        (*oddViewFieldDict)[r] = CommonUtil::GetViewFieldList(r, false);
    }
    return ShowMapMgrView::Instance().SaveViewFieldFile();
}

std::string ShowCreateViewFieldView::GetViewFileStrByDict(
    const std::optional<std::map<std::int32_t, std::vector<GridPoint>>>& dict, bool isEven,
    std::int32_t minRange, std::int32_t maxRange) {
    std::string s = isEven ? "\t[0] = {\n" : "\t[1] = {\n";
    if (dict)
        for (std::int32_t r = minRange; r <= maxRange; ++r)
            if (auto it = dict->find(r); it != dict->end()) s += GetOneListViewFileStr(r, it->second);
    s += "\t},\n";
    return s;
}

std::string ShowCreateViewFieldView::GetOneListViewFileStr(std::int32_t index,
                                                           const std::vector<GridPoint>& list) {
    std::string offsets;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) offsets += ",";
        offsets += GetOneGridPointStr(list[i]);
    }
    StringTools::OptText args[] = {std::to_string(index), offsets};
    return StringTools::Format("\t\t[{0}] = {{1}},\n", args);
}

std::string ShowCreateViewFieldView::GetOneGridPointStr(GridPoint point) {
    StringTools::OptText args[] = {std::to_string(point.x), std::to_string(point.y)};
    return StringTools::Format("{x = {0},y = {1}}", args);
}

}  // namespace VorlinMapEditor
