/*
 * Turns placed buildings and docks into client export records that differ in their type field, 1
 * or 2, and take the cell index from the anchor.
 */
#include "mapeditor/core/model/MapBuildingData.h"

#include <charconv>

#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

std::int32_t ConfigIdNum(const std::optional<std::string>& configId) {
    if (!configId || configId->empty()) return 0;
    const std::string& s = *configId;
    const char* b = s.data();
    // std::from_chars rejects a leading plus, so it is skipped here.
    if (*b == '+') ++b;
    std::int32_t v = 0;
    auto r = std::from_chars(b, s.data() + s.size(), v);
    // The whole text must be consumed: "12a" and the overflowing "2147483648" both give 0.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
    return v;
}

void MapBuildingData::SetData(std::shared_ptr<BuildingInfoData> d) {
    data_ = std::move(d);
    idName = data_ ? data_->idName : std::nullopt;
}

MapObjClientExportData MapBuildingData::GetClientExportData() const {
    return {GetConfigIdNum(), idName.value_or(""), CommonUtil::GetIndex(x, y), 1};
}

void MapDockData::SetData(std::shared_ptr<DockInfoData> d) {
    data_ = std::move(d);
    idName = data_ ? data_->idName : std::nullopt;
}

MapObjClientExportData MapDockData::GetClientExportData() const {
    return {GetConfigIdNum(), idName.value_or(""), CommonUtil::GetIndex(x, y), 2};
}

}  // namespace VorlinMapEditor
