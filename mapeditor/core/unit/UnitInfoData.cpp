/*
 * Derives unit geometry relative to the centre cell, and names of land variants. Offsets are
 * computed on request, so UpdateSelectPoints must run again after points or centre change.
 */
#include "mapeditor/core/unit/UnitInfoData.h"

#include <cmath>

namespace VorlinMapEditor {

namespace {
// Point (4,6) with centre (3,3) becomes (1,3); a missing list gives an empty one.
std::vector<GridPoint> Offsets(const std::optional<std::vector<GridPoint>>& points, GridPoint c) {
    std::vector<GridPoint> out;
    if (!points) return out;
    out.reserve(points->size());
    for (GridPoint p : *points) out.emplace_back(p.x - c.x, p.y - c.y);
    return out;
}
}  // namespace

void BaseUnitInfoData::UpdateSelectPoints() {
    selectPointsOnMap = Offsets(selectPoints, center);
}

void BaseUnitInfoData::InitMin() {
    minX = width - center.x;
    minY = height - center.y;
}

void HillInfoData::CreateSize() {
    size = (selectPoints && !selectPoints->empty()) ? static_cast<std::int32_t>(selectPoints->size()) : 1;
}

void DockInfoData::SetSize(std::int32_t w, std::int32_t h) {
    width = w;
    height = h;
    // floor rounds down: width 5 puts the centre at 2.
    center = GridPoint(static_cast<std::int32_t>(std::floor(w * 0.5)),
                       static_cast<std::int32_t>(std::floor(h * 0.5)));
}

void DockInfoData::UpdateSelectPoints() {
    GridPoint c = center.value_or(GridPoint{});
    selectPointsOnMap = Offsets(selectPoints, c);
    riverPointsOnMap = Offsets(riverPoints, c);
}

bool IsLandVariantName(std::string_view idName) {
    std::size_t d = idName.size();
    while (d > 0 && idName[d - 1] >= '0' && idName[d - 1] <= '9') --d;
    // Needs "_l" right before the final digits: "hut_l2" passes, "wall2" and "hut_l" do not.
    return d < idName.size() && d >= 2 && idName[d - 2] == '_' && idName[d - 1] == 'l';
}

std::optional<BuildingInfoData> MakeLandVariant(const BuildingInfoData& base, std::int32_t landType) {
    if (landType != 2 && landType != 3) return std::nullopt;
    std::string suffix = landType == 2 ? "_l2" : "_l3";
    BuildingInfoData v = base;
    // A missing name becomes the bare suffix. The base stays unchanged, since v is a copy.
    auto add = [&](std::optional<std::string>& s) { s = s.value_or("") + suffix; };
    add(v.name);
    add(v.idName);
    add(v.imgName);
    return v;
}

}  // namespace VorlinMapEditor
