#pragma once
// The 区域 tab: lists, adds, renames and deletes states and counties, picks county colours from the
// palette, switches area painting and erase mode, reassigns one cell, shows the colour legend and writes
// the three area reports to the log. Its pop-ups block the map input while open. One instance; main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "mapeditor/core/model/AreaData.h"
#include "mapeditor/scene/EditorBaseView.h"
#include "mapgrid/GridPoint.h"

namespace Engine {
class Texture;
}

namespace VorlinMapEditor {

class ShowDrawAreaView : public EditorBaseView {
  public:
    static ShowDrawAreaView& Instance();

    bool isShowBigAreaList = false;
    std::shared_ptr<BigAreaData> curBigAreaData;
    std::string curBigAreaName;
    std::string curSmallAreaName;
    bool isShowAddBigArea = false;
    std::vector<std::shared_ptr<BigAreaData>> bigAreaDatas;
    bool isShowSmallAreaList = false;
    std::shared_ptr<SmallAreaData> curSmallAreaData;
    bool isShowAddSmallArea = false;
    std::shared_ptr<BigAreaData> tempBigAreaData;
    std::shared_ptr<SmallAreaData> tempSmallAreaData;
    float AddBigAreaPanelWidth = 300, AddBigAreaPanelHeight = 110;
    std::vector<std::shared_ptr<SmallAreaData>> smallAreaList;
    bool isShowPickColor = false;
    float AddSmallAreaPanelWidth = 300, AddSmallAreaPanelHeight = 110;
    float pickColorPanelWidth = 512, pickColorPanelHeight = 512;
    std::shared_ptr<Engine::Texture> pickColorTex;
    float showAllAreaPanelWidth = 200;
    bool isShowAllAreas = false;
    bool isDrawArea = false;
    bool isCancelArea = false;

    void ShowUI();
    void ShowAddWindow();
    void ResetAreaShow();
    // Each writes info lines to the log and returns them (tests read them).
    std::string PrintAreaGridCount();
    std::vector<std::string> PrintAreaLeftRight();
    std::vector<std::string> PrintIsErrorArea();
    bool CheckBesideIsSame(std::int32_t x, std::int32_t y);
    const std::vector<GridPoint>& GetBesidePoints1();
    const std::vector<GridPoint>& GetBesidePoints2();
    void ShowEditOneGridArea();
    void ShowAllAreaDesc();
    void ShowAddBigArea();
    void ShowAddSmallArea();
    void ShowPickColor();
    // `pointer` in screen pixels from the bottom-left corner.
    void PickColor(Engine::Vec2 pointer);

  private:
    void OpenPopup();
    void ClosePopup();
    void TakeSmallList();
    void ChooseBigArea(const std::shared_ptr<BigAreaData>& big);
    std::vector<GridPoint> besidePoint1_, besidePoint2_;
};

}  // namespace VorlinMapEditor
