#pragma once
// The 资源 tab: random generation around born points and from the county libraries, the batch tool that
// adds resources of one level on free cells of chosen states with a report file under "<data>/MapEditor/",
// and the single-cell editor. One instance; main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapeditor/scene/EditorBaseView.h"

namespace VorlinMapEditor {

struct GridEditorInfo;
class MapAreaObj;

struct BatchAddResGridData {
    std::int32_t x = 0, y = 0, resId = 0;
    std::string GetContent() const;
};

class ShowRandomResView : public EditorBaseView {
  public:
    static ShowRandomResView& Instance();

    std::int32_t selectResGridX = -1, selectResGridY = -1;
    std::string curGridResType;
    std::string batchAddResZhouStr, batchAddResLevelStr, batchAddResNumStr;
    // A file name under "<data>/MapEditor/"; empty writes no file.
    std::string batchAddLogPath = "batchAddResLog.csv";
    std::optional<std::vector<BatchAddResGridData>> batchAddResInfoList;

    void ShowUI();
    void SelectResGrid(std::int32_t x, std::int32_t y);
    void HideRandomResFun();
    void CreateRandomResFun();
    void CreateResFun();
    void RemoveAllRes();
    void CreateBornPointRes();
    void CreateLibRes();
    void RemoveAllAreaRes();
    void UpdateAllDisplayAreaRes();
    // The report text of the batch, or none when it refused or added nothing.
    std::optional<std::string> BatchAddResFun(const std::string& states, const std::string& level,
                                              const std::string& count);
    bool ChangeGridResType();
    void UpdateOneResGrid(std::int32_t x, std::int32_t y);
    static bool CanSetRes(const GridEditorInfo& g);

  private:
    void ShowBatchAddRes();
    void ShowEditoRes();
    void CreateOneAreaLibRes(std::int32_t areaId, std::vector<GridEditorInfo*>& cells);
};

}  // namespace VorlinMapEditor
