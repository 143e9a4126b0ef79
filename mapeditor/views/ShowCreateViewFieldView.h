#pragma once
// The "视野" tab: a range interval, and the view-field tables (cells within hexagonal distance r of a centre
// in an even and in an odd column) written for the client as Lua and for the server as bytes. One instance;
// main thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mapeditor/core/files/MapFilesCtrl.h"
#include "mapeditor/scene/EditorBaseView.h"
#include "mapgrid/GridPoint.h"

namespace VorlinMapEditor {

class ShowCreateViewFieldView : public EditorBaseView {
  public:
    static ShowCreateViewFieldView& Instance();
    // The largest range written: the tables of 1..100 hold about two million offsets.
    static constexpr std::int32_t kMaxViewField = ViewFieldTables::kMaxViewField;

    std::int32_t minViewField = 1;
    std::int32_t maxViewField = 10;
    std::string minViewFieldStr = "1";
    std::string maxViewFieldStr = "10";
    std::optional<std::map<std::int32_t, std::vector<GridPoint>>> evenViewFieldDict;
    std::optional<std::map<std::int32_t, std::vector<GridPoint>>> oddViewFieldDict;

    void ShowUI();
    // A range text that does not parse, a minimum below 0 or a maximum above kMaxViewField is shown on the
    // error label and nothing is written.
    bool CreateViewFieldFun();

    static std::string GetViewFileStrByDict(
        const std::optional<std::map<std::int32_t, std::vector<GridPoint>>>& dict, bool isEven,
        std::int32_t minRange, std::int32_t maxRange);
    static std::string GetOneListViewFileStr(std::int32_t index, const std::vector<GridPoint>& list);
    static std::string GetOneGridPointStr(GridPoint point);
};

}  // namespace VorlinMapEditor
