#pragma once
// JSON texts of the map files: the building file of the save set and of the client export, the rebel-camp
// file and the per-map settings file, in the editor's dialect (EditorJson.h). Readers answer none, with the
// parse error in `error`, when the text is not such a record. Main thread; no shared state.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapeditor/core/model/MapBuildingData.h"
#include "mapeditor/core/model/MapEditYiJunModel.h"
#include "mapeditor/core/model/MapEditorResModel.h"

namespace VorlinMapEditor {

// "_building.txt": both tables as the model holds them (null for an absent table).
std::string WriteSaveBuildingJson(
    const std::optional<std::map<std::int32_t, std::shared_ptr<MapBuildingData>>>& b,
    const std::optional<std::map<std::int32_t, std::shared_ptr<MapDockData>>>& d);
struct SaveBuildingData {
    std::vector<std::shared_ptr<MapBuildingData>> buildingDict;  // in file order; the keys are not trusted
    std::vector<std::shared_ptr<MapDockData>> dockDict;
};
std::optional<SaveBuildingData> ReadSaveBuildingJson(std::string_view text, std::string& error);

// "_building.bytes" of the client export: {"buildings":[...]} or {"buildings":null}.
std::string WriteClientBuildingJson(const std::optional<std::vector<MapObjClientExportData>>& list);
std::optional<std::vector<MapObjClientExportData>> ReadClientBuildingJson(std::string_view text,
                                                                          std::string& error);

// "_yijun.txt": {"data":[camp,...]}.
std::string WriteYiJunJson(const std::vector<std::shared_ptr<MapYiJunMainData>>& camps);
std::optional<std::vector<std::shared_ptr<MapYiJunMainData>>> ReadYiJunJson(std::string_view text,
                                                                            std::string& error);

// "_save.txt".
std::string WriteSaveConfigJson(const MapEditorSaveConfig& c);
std::optional<MapEditorSaveConfig> ReadSaveConfigJson(std::string_view text, std::string& error);

}  // namespace VorlinMapEditor
