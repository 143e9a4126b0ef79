#pragma once
// Template files: one JSON object per file, named after the template's id name, under
// <data>/Res/MapConfig/unit/{building,dock,hill}/. Writers check the id name before it becomes a path.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "mapeditor/core/unit/UnitInfoData.h"

namespace VorlinMapEditor {

std::string WriteBuildingJson(const BuildingInfoData& d);
std::string WriteHillJson(const HillInfoData& d);
std::string WriteDockJson(const DockInfoData& d);
// The texts of the "_l2" and "_l3" variants of a building template, in that order.
std::array<std::string, 2> WriteLandVariantsJson(const BuildingInfoData& base);

// None for a text that is not JSON or not an object (the parse error goes to the error log with `source`).
// The map files count a footprint's points in one byte (docks, born points): a template with more could
// never be exported, and every placed copy would hold them all. The readers refuse it.
inline constexpr std::size_t kMaxFootprintPoints = 255;

std::optional<BuildingInfoData> ReadBuildingJson(std::string_view text, std::string_view source = {});
std::optional<HillInfoData> ReadHillJson(std::string_view text, std::string_view source = {});
std::optional<DockInfoData> ReadDockJson(std::string_view text, std::string_view source = {});

// Save under the kind's folder; false (with an error line) when the id name is not a safe file name.
bool SaveBuildingTemplate(const BuildingInfoData& d);
// A building text already written, under its id name's file; false as above.
bool SaveBuildingText(const std::optional<std::string>& idName, const std::string& text);
bool SaveHillTemplate(const HillInfoData& d);
bool SaveDockTemplate(const DockInfoData& d);
// Saves the "_l2" and "_l3" variants of a building template.
bool SaveBuildingLandVariants(const BuildingInfoData& base);

// One template by id name; none when the name is unsafe, the file is missing or does not parse.
std::optional<BuildingInfoData> LoadBuildingTemplate(std::string_view idName);

}  // namespace VorlinMapEditor
