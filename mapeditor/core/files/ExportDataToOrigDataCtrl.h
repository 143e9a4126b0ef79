#pragma once
// Restore of a map model from its client export, for when the save set is lost. What the export does not
// carry (states, decorations, camps, born-point settings) is not restored here; over a live save set the
// file tab reads those from the set. A chunk set that leaves a cell uncovered, or a land picture that is
// not one pixel a cell, fails the restore. One instance; main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mapgrid/GridPoint.h"

namespace Engine {
class Texture;
}

namespace VorlinMapEditor {

class MapEditorModel;
struct MapObjClientExportData;

struct RebuildInfoData {
    bool isSuccess = false;
    std::optional<std::vector<std::string>> rebuildList;
    std::optional<std::vector<std::string>> missList;
    // Parts the export lacks that the live save set gave instead.
    std::optional<std::vector<std::string>> keptList;
    std::string desc;
    // Buildings and docks of the export whose template is missing (left out of the model), and their
    // anchor indexes: over a live save set its own records there are kept instead.
    std::int32_t notRestored = 0;
    std::set<std::int32_t> notRestoredAt;

    void AddToRebuildList(const std::string& name);
    void AddToMissingList(const std::string& name);
    void AddToKeptList(const std::string& name);
    std::string GetShowStr() const;
};

// A cell value that no table holds: land type, hill, resource (other than the fort's), state, or county
// (asked of its state's counties where the state has any).
struct UnknownCellValue {
    GridPoint cell;
    std::string what;
    std::string Text() const;
};
// The first such cell of the model. The state table is asked when `statesRead` (a save set's area file
// was read) or the model holds states; resources and hills only with `resAndHills`, each table only
// when it was read.
std::optional<UnknownCellValue> FirstUnknownCellValue(const MapEditorModel& m, bool statesRead,
                                                      bool resAndHills, std::int32_t fort = 201);

class ExportDataToOrigDataCtrl {
  public:
    static ExportDataToOrigDataCtrl& Instance();

    RebuildInfoData CheckFile(const std::string& mapName);
    bool CheckHasExportFile(const std::string& mapName) const;
    static std::string GetExportRootPath(const std::string& mapName);
    MapEditorModel& GetModel();
    // `error` names a short or malformed file; false with an empty error means the part is missing.
    bool RebuildBaseData(const std::string& mapName, std::string& error);
    // `error` names a picture that does not decode or is not one pixel a cell (margins included).
    bool RebuildLandTexData(const std::string& mapName, std::string& error);
    // The first cell no chunk file gave, with the chunk file that should have held it; none when all came.
    std::optional<std::string> FirstUncoveredCell(const std::string& mapName);
    // The first cell whose land type, hill, resource (other than the fort's) or state no table holds, with
    // its chunk file; none when all are known.
    // With statesRead (a live set's area file was read) a state or county the set lacks is unknown too.
    std::optional<std::string> FirstUnknownValue(const std::string& mapName, std::int32_t fort = 201,
                                                 bool statesRead = false);
    // The chunk file that holds cell (x, y) of the model's map.
    std::string ChunkFileOf(const std::string& mapName, std::int32_t x, std::int32_t y);
    bool RebuildRiverData(const std::string& mapName, std::string& error);
    bool RebuildRoadData(const std::string& mapName, std::string& error);
    bool RebuildLandEdgeData(const std::string& mapName, std::string& error);
    bool RebuildBuildingData(const std::string& mapName, RebuildInfoData& info, std::string& error);
    bool ParseOneAreaGrid(const std::string& mapName, const std::string& path, std::string& error);
    // All chunk files at once, the cells stored row by row; false on overlapping or faulty chunks.
    bool FillRowByRow(const std::string& mapName, const std::string& head,
                      const std::vector<std::string>& files);
    bool AddOneBuilding(const MapObjClientExportData& entry);
    bool AddOneDock(const MapObjClientExportData& entry);

    // The land picture of the last restore, when its export had one.
    std::shared_ptr<Engine::Texture> landPicture;

  private:
    std::vector<std::uint8_t> chunkBytes_;  // the chunk files of the last restore, kept for the next one
};

}  // namespace VorlinMapEditor
