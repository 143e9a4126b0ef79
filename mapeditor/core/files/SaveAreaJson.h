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
// A cell names its state and county in a byte: no file holds more of either.
inline constexpr std::size_t kMaxStates = 255, kMaxCountiesPerState = 255;
// The largest area file read: the full tables take about 8 MB; past it the file is refused unparsed.
inline constexpr std::uintmax_t kMaxAreaFileBytes = 32u << 20;
// None when the text does not parse, an entry or member does not read, or a table is past its maximum;
// `why` names the member.
std::optional<std::map<std::int32_t, std::shared_ptr<BigAreaData>>> ReadAreaJson(std::string_view text,
                                                                                 std::string* why = nullptr);

}  // namespace VorlinMapEditor
