#pragma once
// Ground-decoration records: the three layers of the land-decoration layout and the catalogue entries.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapeditor/core/model/LandDecorateItemData.h"

namespace VorlinMapEditor {

struct LandDecorateSubData {
    std::int32_t layerId = 0;
    std::int32_t width = 10, height = 10;
    float tilingX = 116, tilingY = 58;
    std::optional<std::vector<std::shared_ptr<LandDecorateItemData>>> itemDataList;

    void AddItem(std::shared_ptr<LandDecorateItemData> item);
    // Removes the first entry that is this same record.
    void RemoveItem(const std::shared_ptr<LandDecorateItemData>& item);
};

struct LandDecorateTotalData {
    std::optional<std::map<std::int32_t, std::shared_ptr<LandDecorateSubData>>> layers;

    std::shared_ptr<LandDecorateSubData> GetSubData(std::int32_t id) const;
    void SetSubData(std::int32_t layerId, std::shared_ptr<LandDecorateSubData> sub);
    // Layers 0, 1, 2 of 10 x 10 cells with tiling 116 x 58 and no decorations.
    static LandDecorateTotalData Defaults();
};

struct DecorateListData {
    std::int32_t id = 0;
    std::string folder, name, path;
};

std::string WriteLandDecorateJson(const LandDecorateTotalData& data);
// None (with an error line) when the text does not parse or has no "layers" object.
// Odd values (a layer key that is no number, a field of another form, an item list that is no list) are
// logged naming `source`, the layer and the field, and read as the defaults.
std::optional<LandDecorateTotalData> ReadLandDecorateJson(std::string_view text,
                                                          std::string_view source = {});
// The catalogue's "data" entries; none when the text does not parse.
std::optional<std::vector<DecorateListData>> ReadDecorateCatalogue(std::string_view text);

}  // namespace VorlinMapEditor
