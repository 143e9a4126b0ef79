#pragma once
// Born-point generators: points on a regular lattice inside the allowed states and counties, with a clear
// 9 x 9 block and no rebel camp within 10 columns and rows, each with the footprint of a building template.
// The spare generator is the same scan with its own flags, no fort test, and drops points that stand on a
// regular point's cell. Each run rebuilds every point. One instance of each; main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mapeditor/core/unit/UnitInfoData.h"
#include "mapgrid/GridPoint.h"

namespace VorlinMapEditor {

class MapEditorModel;
struct GridEditorInfo;

struct BornPointData {
    std::int32_t x = 0, y = 0;
    std::int32_t bigAreaId = 0;
    std::int32_t samllAreaId = 0;
    std::optional<std::vector<GridPoint>> selectPoints;
    std::int32_t highBits = 682;
    std::int32_t lowBits = 819;
    std::int32_t bigAndSmallAreaId() const { return samllAreaId | (bigAreaId << 10); }
    void setBigAndSmallArea(std::int32_t big, std::int32_t small) {
        bigAreaId = big;
        samllAreaId = small;
    }
};

// Points by area id; areas keep the order in which their first point was found.
class BornPointDict {
  public:
    using List = std::vector<std::shared_ptr<BornPointData>>;
    List& operator[](std::int32_t area);
    const List* Find(std::int32_t area) const;
    List* Find(std::int32_t area);
    const std::vector<std::int32_t>& areas() const { return order_; }
    bool empty() const { return order_.empty(); }
    std::size_t PointCount() const;

  private:
    std::vector<std::int32_t> order_;
    std::unordered_map<std::int32_t, List> lists_;
};

class BornPointGenerator {
  public:
    std::optional<BornPointDict> bornPointDict;
    std::optional<std::vector<std::int32_t>> canSetBornPointAreas;
    std::int32_t bornPointSpaceX = 7;
    std::int32_t bornPointSpaceY = 7;
    std::string createBornPointConfigName = "zhucheng";
    std::optional<BuildingInfoData> bornPointInfo;
    // The allowed-areas text read from the save set; the window's born-point tab, when there is one,
    // holds the text instead (its hook).
    std::string areaListText;
    std::string AreaListText() const;
    // The allowed-areas text a new map starts with, the same for the window's tab and the command line.
    static constexpr const char* kDefaultAreaText = "1,2,3,4";
    static constexpr const char* kDefaultSpareAreaText = "1,2,3,4,5,6,7,8";

    // Parses the allowed-areas text (state:county,county;...).
    void InitCanSetBornPointAreas(const std::string& text);
    void InitBornPointInfo();
    void InitBornPointData();
    // Clears the flag and the point of every cell of the map proper in rows from .. to - 1.
    void ClearRows(std::int32_t from, std::int32_t to);
    void Scan();
    void CheckOnePointCanSetBornPoint(const GridEditorInfo& cell);
    bool CheckIsBornPointArea(const GridEditorInfo& cell) const;
    bool CheckIsBornPointCrossPoint(const GridEditorInfo& cell) const;
    bool CheckCanSetBornPoint(const GridEditorInfo& cell) const;
    std::shared_ptr<BornPointData> GetOneBornPointData(const GridEditorInfo& cell) const;
    void AddOneBornPoint(std::shared_ptr<BornPointData> data);
    const std::optional<BornPointDict>& GetBornPointDict() const { return bornPointDict; }
    static std::int32_t getBigAndSmallAreaId(std::int32_t big, std::int32_t small) {
        return small | (big << 10);
    }
    MapEditorModel& GetModel();
    // The count lines per allowed area ("区域洲1郡2:14"), or the no-data message.
    void PrintBornPointCount() const;
    // Refreshes the born-point markers of the shown chunks (a hook until chunks exist).
    void UpdateShowBornPoint();
    void CheckAllDisplayAreaBornPoint() { UpdateShowBornPoint(); }
    std::function<void()> showMarkersHook;
    // Drops all points and restores the initial settings.
    void Reset();

  protected:
    explicit BornPointGenerator(bool spare)
        : areaListText(spare ? kDefaultSpareAreaText : kDefaultAreaText), spare_(spare) {}
    void SetFlag(GridEditorInfo& g, bool on) const;
    void SetData(GridEditorInfo& g, BornPointData* d) const;

  private:
    bool spare_;
};

class MapEditorBornpointModel : public BornPointGenerator {
  public:
    static MapEditorBornpointModel& Instance();
    MapEditorBornpointModel() : BornPointGenerator(false) {}
    // Areas from the born-point tab's text, template, scan.
    void CreateBornPointPointFun();
    void SetBornPointInfo();
};

class MapEditorSecBornpointModel : public BornPointGenerator {
  public:
    static MapEditorSecBornpointModel& Instance();
    MapEditorSecBornpointModel() : BornPointGenerator(true) {}
    // Areas, template; the scan and duplicate drop only when both spacings are non-zero.
    void CreateBornPointPointFun();
    void SetBornPointInfo();
    void RemoveRepeatIndex();
};

}  // namespace VorlinMapEditor
