/*
 * Holds the working state for editing building, dock and hill templates, with one shared pointer
 * per kind, and ties it to a grid of markers whose flags record each cell's role. Loading runs
 * through LoadOne, which replaces the working pointer of its kind and takes the method that shows
 * the result. In the other direction, MarkedFootprint turns the marker flags back into a list of
 * points and a centre. The windows, lists and bars share the public fields here, so a change to
 * one field can affect several panels.
 */
#pragma once
// The unit-template editor's scene: the template grid with its cell markers, the camera and pointer input,
// the building, dock and hill tabs with their create/edit windows and load lists, saving (with the
// land-type variants of buildings), and the picture choice and alignment bars. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "mapeditor/core/unit/UnitInfoData.h"
#include "mapeditor/unit/UnitEditorModel.h"

namespace Engine {
class Camera;
class Renderer;
class SceneObject;
}  // namespace Engine

namespace VorlinMapEditor {

// Tab numbers start at 0, in the order of titleStrs. UnitType numbers the same three kinds from 1,
// so the two sets can't be swapped: 1 is DOCK here but BUILD there.
struct UnitTitleType {
    static constexpr std::int32_t BUINDING = 0;
    static constexpr std::int32_t DOCK = 1;
    static constexpr std::int32_t HILL = 2;
};
// Each value is also the position of its label in selectDockGridStrs, and the first three match
// selectGridStrs, which has no river entry. Reordering either side breaks that match.
struct UnitSelectGridType {
    // The trailing underscore keeps the name clear of the standard NULL macro.
    static constexpr std::int32_t NULL_ = 0;
    static constexpr std::int32_t SELECTED = 1;
    static constexpr std::int32_t CENTER = 2;
    static constexpr std::int32_t RIVER = 3;
};
struct UnitType {
    static constexpr std::int32_t BUILD = 1;
    static constexpr std::int32_t DOCK = 2;
    static constexpr std::int32_t HILL = 3;
};

// A cell marker; its renderer's colour shows the cell's state.
class UnitGridLine : public Engine::Component {
  public:
    Engine::Renderer* img = nullptr;
    bool isSelected() const { return _isSelected; }
    // Each setter ends in UpdateView so that the colour follows the flags. Selecting leaves the
    // river flag as it is.
    void setSelected(bool v) {
        _isSelected = v;
        UpdateView();
    }
    bool isCenter() const { return _isCenter; }
    void setCenter(bool v) {
        _isCenter = v;
        UpdateView();
    }
    bool IsRiver() const { return _isRiver; }
    // Marking river drops the selection, but clearing river does not bring it back. Order
    // therefore matters: setSelected(true) followed by setRiver(true) leaves only river of the
    // two, while the reverse order leaves both set.
    void setRiver(bool v) {
        _isRiver = v;
        if (v) _isSelected = false;
        UpdateView();
    }
    Engine::Color Colour() const;
    void UpdateView();
    // The clone is a fresh marker, not a copy: all three flags are false and img is null, so the
    // renderer must be assigned again.
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<UnitGridLine>(); }

  private:
    bool _isSelected = false, _isCenter = false, _isRiver = false;
};

class UnitEditorCtrl : public Engine::Component {
  public:
    // Scene references.
    Engine::SceneObject* gridRoot = nullptr;
    Engine::SceneObject* gridUnitTemplate = nullptr;
    Engine::Camera* cam = nullptr;
    Engine::SceneObject *buildRoot = nullptr, *dockRoot = nullptr, *hillRoot = nullptr;
    Engine::SceneObject *buildingImg = nullptr, *dockImg1 = nullptr, *dockImg2 = nullptr, *hillImg = nullptr;

    float ang1 = 36.1f, ang2 = 0, rotaZ = -26.67254f;
    float targetWidth = 318, targetHeight = 160;
    float minCamDis = 3, maxCamDis = 10;
    float curScale = 5;
    float scaleSpace = 0.1f, addScaleLimit = 0.1f, addScaleMul = 16;
    int panelWidth = 650, panelHeight = 400;
    int createPanelWidth = 350, createPanelHeight = 100;
    // Four building items of 150 or six dock or hill items of 100 both make a row of 600, which
    // fits the panelWidth of 650. Change width and count together.
    int loadBuildingItemWidth = 150, loadBuildingItemCount = 4;
    int loadDockItemWidth = 100, loadDockItemCount = 6;
    int loadHillItemWidth = 100, loadHillItemCount = 6;
    std::int32_t width = 5, height = 5;
    // Text forms of the sizes, separate from the numbers in width and height; they start out equal
    // but nothing here keeps them in step.
    std::string widthStr = "5", heightStr = "5";
    bool isShowMenu = true;
    // Starts at -1, which is neither a tab number nor an index that GetIndex gives for a cell
    // inside the grid.
    std::int32_t lastIndex = -1;
    std::vector<std::string> titleStrs{"建筑", "码头", "山脉"};
    std::vector<std::string> selectGridStrs{"无", "范围", "中心点"};
    std::vector<std::string> selectDockGridStrs{"无", "范围", "中心点", "河流"};
    std::vector<std::string> landType{"草地", "荒地", "雪地"};
    std::int32_t curLandType = 1;

    std::int32_t titleIndex = 0;
    // Any of these three can be empty, for instance after a failed load, so test the pointer
    // before using it.
    std::shared_ptr<BuildingInfoData> curBuildingData;
    std::shared_ptr<DockInfoData> curDockData;
    std::shared_ptr<HillInfoData> curHillData;
    std::int32_t curSelectGridType = 0, selectDockGridType = 0;
    Engine::SceneObject* gridParent = nullptr;
    // The map holds plain pointers, so clearing it does not destroy the markers.
    std::map<std::int32_t, UnitGridLine*> gridLines;
    bool isShowCreate = false, isShowEditSize = false, isShowSelectPic = false;
    std::string createTypeName, createName, createIdName;
    std::vector<std::string> canLoadBuildingList, filterBuildingList, canLoadDockList, canLoadHillList;
    std::string buildingFilterStr, oldBuildingFilterStr;
    bool isShowLoadBuildingList = false, isShowLoadDockList = false, isShowLoadHillList = false;
    Engine::Vec2 showReadBuildingVec{};
    Engine::Vec2 mouseDownPos{}, mouseMoveDownPos{};
    Engine::Vec3 camPos1{};
    float minCamPosX = 0, minCamPosY = 0, maxCamPosX = 0, maxCamPosY = 0;

    // Pictures and bars.
    float buildOffsetX = 0, buildOffsetY = 0, buildScaleX = 1, buildScaleY = 1;
    float hillOffsetX = 0, hillOffsetY = 0, hillScaleX = 1, hillScaleY = 1;
    float dock1OffsetX = 0, dock1OffsetY = 0, dock1ScaleX = 1, dock1ScaleY = 1;
    float dock2OffsetX = 0, dock2OffsetY = 0, dock2ScaleX = 1, dock2ScaleY = 1;
    float lastBuildOffsetX = 0, lastBuildOffsetY = 0, lastBuildScaleX = 1, lastBuildScaleY = 1;
    float lastHillOffsetX = 0, lastHillOffsetY = 0, lastHillScaleX = 1, lastHillScaleY = 1;
    float lastDock1OffsetX = 0, lastDock1OffsetY = 0, lastDockScaleX = 1, lastDockScaleY = 1;
    float lastDock2OffsetX = 0, lastDock2OffsetY = 0, lastDock2ScaleX = 1, lastDock2ScaleY = 1;
    float minOffsetX = -1000, minOffsetY = -1000, maxOffsetX = 1000, maxOffsetY = 1000;
    std::int32_t nowSelectDockIndex = 0;
    std::vector<std::string> dockIndexStr{"码头1", "码头2"};
    // An unset optional is distinct from a list that is present but has no pictures.
    std::optional<std::vector<std::shared_ptr<UnitSpriteData>>> buildSpriteList, dockSpriteList,
        hillSpriteList;
    // A 640 wide panel has room for ten 64 wide items when nothing is left between them.
    int selectPicPanelWidth = 640, selectPicPanelHeight = 640, selectPicItemSize = 64;
    Engine::Vec2 showSelectVect{};

    void Start() override;
    void Update() override;
    void OnGUI() override;

    void CreateMatrix();
    UnitGridLine* GetGridLine(std::int32_t x, std::int32_t y) const;
    // Packs a cell into one number: (3, 2) gives 3 + 2 * 10000 = 20003. It is unique only while x
    // stays within 0 to 9999, since (10000, 0) and (0, 1) both give 10000.
    static std::int32_t GetIndex(std::int32_t x, std::int32_t y) { return x + y * 10000; }
    // Any one of the create, size and picture windows blocks selection; the load list flags are
    // not considered.
    bool IsCanSelect() const { return !isShowCreate && !isShowEditSize && !isShowSelectPic; }
    UnitEditorModel& GetModel() const { return UnitEditorModel::Instance(); }
    void SelectGrid(std::int32_t x, std::int32_t y);
    void SetGridType(std::int32_t x, std::int32_t y, std::int32_t type);
    static bool IsLandTypeVariedBuilding(const std::string& idName);

    void CheckRoleInput();
    void CheckShowRoot();
    bool CheckIsOnPanel(Engine::Vec2 pointer) const;
    void ResetCam();
    void UpdateGridRoot();
    void CreateFun();
    void EditUnitFun();
    void SetParamToCurBuildingData();
    void SetParamToCurDockData();
    void SetParamToCurHillData();
    // Every grid line of the template grid, column by column.
    template <class F>
    void ForEachGridLine(F&& f) const {
        // The sizes are read again on every step, so the callback must not change width or height.
        // Cells without a marker are skipped, and a zero size visits nothing. On a 5 by 5 grid the
        // walk goes (0,0) to (0,4), then (1,0).
        for (std::int32_t x = 0; x < width; ++x)
            for (std::int32_t y = 0; y < height; ++y)
                if (UnitGridLine* l = GetGridLine(x, y)) f(x, y, *l);
    }
    // The footprint the grid marks (the centre and the selected cells, in walk order), and its centre.
    std::vector<GridPoint> MarkedFootprint(GridPoint& center) const;
    void UpdateCurBuildingShow();
    void UpdateCurDockShow();
    void UpdateCurHillShow();
    void SaveBuilding(std::int32_t landType, bool onlyCopy);
    void SaveDock();
    void SaveHill();
    bool CheckHillCenterIsSelect() const;
    void CheckAndCreateLandVariedBuildings();
    void RefreshCanLoadBuildingList();
    void FilterBuildingFun();
    void RefreshCanLoadDockList();
    void RefreshCanLoadHillList();
    void LoadOneBuilding(const std::string& name);
    void LoadOneDock(const std::string& name);
    void LoadOneHill(const std::string& name);

    void LoadAllBuildingSprites(bool forceReload);
    void LoadAllDockSprites(bool forceReload);
    void LoadAllHillSprites(bool forceReload);
    // Static, so it can't store the value itself; the caller has to keep the returned number.
    static float ShowValueBar(const std::string& title, float curVal, const std::string& format, float minVal,
                              float maxVal, float w);
    void CheckMovePic();
    void SetBuildingOffset();
    void SetBuildingScale();
    void SetHillOffset();
    void SetHillScale();
    void SetDockOffset();
    void SetDockScale();
    void ShowGridLayer();
    void ResetTransform();

  private:
    // The tail of SaveBuilding: the file of `idName`, its log line, or the error for an unsafe name.
    void SaveBuildingText(const std::string& idName, const std::string& text);
    // SaveBuilding(2, true) then SaveBuilding(3, true), with one JSON pass for both texts.
    void SaveLandVariants();
    // The one road of the three template loads: read `name`'s file into `cur`, or log `failText` and keep
    // none.
    template <class Info, class Read>
    void LoadOne(const std::string& name, std::shared_ptr<Info>& cur, std::string (*pathOf)(std::string_view),
                 Read read, const char* failText, void (UnitEditorCtrl::*show)());
    // LoadOne's pathOf is a plain function pointer, so a lambda passed for it can't capture
    // anything, whereas read may be any callable type.
    void ShowMenu();
    // The flag is taken by reference so one head can serve each tab's own load list flag, with the
    // matching refresh method passed alongside.
    void ShowEditHead(const char* title, const char* typeName, bool& isShowLoadList,
                      void (UnitEditorCtrl::*refreshLoadList)());
    // The three template tabs are one panel told apart by a PanelSpec.
    struct PanelSpec;
    // PanelSpec is only declared at this point, which is enough for references. The returned
    // reference must outlive the call, so it can't point to a local.
    static const PanelSpec& PanelOf(int kind);
    void ShowEditPanel(const PanelSpec& p);
    void ShowBuildingLoadList();
    void ShowLoadList(std::vector<std::string>& list, int itemWidth, int perRow, const char* emptyText,
                      int kind);
    void CheckShowAddWindow();
    void ShowCreateWindow();
    void ShowEditSizeWindow();
    void ShowSelectPic();
    void ShowPicGrid(const std::optional<std::vector<std::shared_ptr<UnitSpriteData>>>& list, int kind);
    void ChoosePicture(int kind, const std::string& name);
    void ShowBars(int kind);
    bool ParseSizes(std::int32_t& w, std::int32_t& h);
    void TakeBarsFrom(int kind);
    Engine::SceneObject* RootOf(int tab) const;
};

}  // namespace VorlinMapEditor
