#pragma once
// The state file's JSON: {"bigareas":{id:{"id":..,"name":..,"smallAreas":{id:{...}}}}}. Only the stored
// fields are written; sorted lists, colour caches and swatches are not.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mapeditor/core/model/AreaData.h"

namespace VorlinMapEditor {

std::string WriteAreaJson(const std::map<std::int32_t, std::shared_ptr<BigAreaData>>& areas);
// None (with an error line) when the text does not parse; entries with an unreadable key are skipped.
std::optional<std::map<std::int32_t, std::shared_ptr<BigAreaData>>> ReadAreaJson(std::string_view text);

}  // namespace VorlinMapEditor
