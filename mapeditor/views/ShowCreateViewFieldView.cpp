/*
 * Turns two range texts into view-field tables and files. The button leads to CreateViewFieldFun,
 * which parses both texts, has ShowMapMgrView make the files, and then takes over the resulting
 * tables. The static string builders just forward to ViewFieldTables.
 */
#include "mapeditor/views/ShowCreateViewFieldView.h"

#include <charconv>

#include "engine/gui/Gui.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/MapEditorCommonView.h"

namespace VorlinMapEditor {

namespace {
// Accepts a whole decimal number and nothing else: "12" gives 12, while "", " 12", "+12", "12a"
// and a value beyond 32 bits give nullopt. "-3" does parse, so range limits are left to later
// steps.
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
    ShowMapMgrView& files = ShowMapMgrView::Instance();
    auto lo = ParseInt(minViewFieldStr);
    auto hi = ParseInt(maxViewFieldStr);
    if (!lo || !hi) {
        // When both texts are bad, the message quotes the minimum.
        std::string bad = !lo ? minViewFieldStr : maxViewFieldStr;
        files.lastError = "视野范围不是整数:" + bad;
        MapEditorCommonView::Instance().ShowError(files.lastError);
        return false;
    }
    ViewFieldTables t;
    bool ok = files.MakeViewFieldFiles(*lo, *hi, t);
    // Tested apart from ok: tables that were built are kept even if the call reports failure.
    // Without new tables the previous ones stay, together with the range they belong to.
    if (t.evenViewFieldDict) {
        minViewField = t.minViewField;
        maxViewField = t.maxViewField;
        evenViewFieldDict = std::move(t.evenViewFieldDict);
        oddViewFieldDict = std::move(t.oddViewFieldDict);
    }
    return ok;
}

std::string ShowCreateViewFieldView::GetViewFileStrByDict(
    const std::optional<std::map<std::int32_t, std::vector<GridPoint>>>& dict, bool isEven,
    std::int32_t minRange, std::int32_t maxRange) {
    return ViewFieldTables::GetViewFileStrByDict(dict, isEven, minRange, maxRange);
}

std::string ShowCreateViewFieldView::GetOneListViewFileStr(std::int32_t index,
                                                           const std::vector<GridPoint>& list) {
    return ViewFieldTables::GetOneListViewFileStr(index, list);
}

std::string ShowCreateViewFieldView::GetOneGridPointStr(GridPoint point) {
    return ViewFieldTables::GetOneGridPointStr(point);
}

}  // namespace VorlinMapEditor
