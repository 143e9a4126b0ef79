/*
 * Holds the land-decoration layout in memory and converts it to and from JSON, and also reads the
 * catalogue of decorations. A layout is a map from layer id to a shared layer record, and each
 * layer may own a list of shared item records. Callers that fetch a layer or an item edit the
 * layout itself, and the writer then walks the same records. The reader is lenient below the top
 * level: a bad layer or item is logged and skipped while the rest is kept.
 */
#include "mapeditor/decoration/LandDecorateData.h"

#include <algorithm>

#include "engine/platform/Log.h"
#include "mapeditor/core/files/EditorJson.h"

namespace VorlinMapEditor {

namespace {

#define M ZENTHO_JSON_MEMBER
// The item list is not in this table because it is nested; the writer and the reader below handle
// it by hand, so a change to its form has to be made in both.
constexpr JsonField<LandDecorateSubData> kLayerFields[] = {
    M(LandDecorateSubData, layerId), M(LandDecorateSubData, width), M(LandDecorateSubData, height),
    M(LandDecorateSubData, tilingX), M(LandDecorateSubData, tilingY)};
constexpr JsonField<LandDecorateItemData> kItemFields[] = {
    M(LandDecorateItemData, decorateId), M(LandDecorateItemData, posX),  M(LandDecorateItemData, posY),
    M(LandDecorateItemData, angle),      M(LandDecorateItemData, scale), M(LandDecorateItemData, mirror)};
constexpr JsonField<DecorateListData> kCatalogueFields[] = {
    M(DecorateListData, id), M(DecorateListData, folder), M(DecorateListData, name),
    M(DecorateListData, path)};
#undef M

}  // namespace

void LandDecorateSubData::AddItem(std::shared_ptr<LandDecorateItemData> item) {
    if (!itemDataList) itemDataList.emplace();
    itemDataList->push_back(std::move(item));
}

// Compares pointers, so another record with equal values stays. A list that becomes empty remains
// set and is written as an empty array, not as null.
void LandDecorateSubData::RemoveItem(const std::shared_ptr<LandDecorateItemData>& item) {
    if (!itemDataList) return;
    auto it = std::find(itemDataList->begin(), itemDataList->end(), item);
    if (it != itemDataList->end()) itemDataList->erase(it);
}

// Null when there is no map or no such id. The result shares ownership with the map, so changes
// made through it are changes to the layout.
std::shared_ptr<LandDecorateSubData> LandDecorateTotalData::GetSubData(std::int32_t id) const {
    if (!layers) return nullptr;
    auto it = layers->find(id);
    return it == layers->end() ? nullptr : it->second;
}

void LandDecorateTotalData::SetSubData(std::int32_t layerId, std::shared_ptr<LandDecorateSubData> sub) {
    if (!layers) layers.emplace();
    (*layers)[layerId] = std::move(sub);
}

LandDecorateTotalData LandDecorateTotalData::Defaults() {
    LandDecorateTotalData d;
    for (std::int32_t i = 0; i < 3; ++i) {
        // Made anew in each pass: one record shared by the three ids would make an edit of one
        // layer show up in all of them.
        auto sub = std::make_shared<LandDecorateSubData>();
        sub->layerId = i;
        d.SetSubData(i, sub);
    }
    return d;
}

// Needs non-null layer and item pointers, since both are dereferenced unchecked. The map is
// ordered, so layers come out by rising id whatever order they were set in.
std::string WriteLandDecorateJson(const LandDecorateTotalData& data) {
    JsonWriter w;
    w.BeginObject();
    w.Key("layers");
    // An unset map becomes null, which ReadLandDecorateJson answers with none; an empty map
    // becomes an empty object and reads back as a layout without layers.
    if (!data.layers) {
        w.Null();
    } else {
        w.BeginObject();
        for (const auto& [id, sub] : *data.layers) {
            w.IntKey(id);
            w.BeginObject();
            WriteJsonFields(w, kLayerFields, *sub);
            w.Key("itemDataList");
            if (!sub->itemDataList) {
                w.Null();
            } else {
                w.BeginArray();
                for (const auto& item : *sub->itemDataList) {
                    w.BeginObject();
                    WriteJsonFields(w, kItemFields, *item);
                    w.EndObject();
                }
                w.EndArray();
            }
            w.EndObject();
        }
        w.EndObject();
    }
    w.EndObject();
    return w.Take();
}

std::optional<LandDecorateTotalData> ReadLandDecorateJson(std::string_view text, std::string_view source) {
    JsonParseResult r = ParseJson(text);
    if (!r.value) {
        Engine::Log::Error("读取装饰配置失败:" + std::string(source) + " " + r.error);
        return std::nullopt;
    }
    const JsonValue* layers = r.value->Get("layers");
    if (!layers || layers->type != JsonValue::Type::Object) {
        Engine::Log::Error("读取装饰配置失败:" + std::string(source) + " layers");
        return std::nullopt;
    }
    LandDecorateTotalData d;
    d.layers.emplace();
    // If two keys read as the same number, the later layer replaces the earlier one.
    for (const auto& m : layers->members) {
        const std::string& layerName = m.key.text;
        auto key = m.key.AsInt();
        if (!key || m.value.type != JsonValue::Type::Object) {
            Engine::Log::Error("配置字段错误:" + std::string(source) + " 层" + layerName +
                               (key ? " 不是对象" : " 层号不是整数"));
            continue;
        }
        FieldErrorScope fields(std::string(source) + " 层" + std::to_string(*key));
        auto sub = std::make_shared<LandDecorateSubData>();
        ReadJsonFields(m.value, kLayerFields, *sub);
        // A missing or null list leaves `itemDataList` unset without a report, and any other form
        // that is no array is reported and also leaves it unset. An empty array gives a set but
        // empty list, so the writer's null and empty array both survive a round trip.
        const JsonValue* items = m.value.Get("itemDataList");
        if (items && !items->IsNull() && items->type != JsonValue::Type::Array)
            FieldErrorScope::Report("itemDataList");
        if (items && items->type == JsonValue::Type::Array) {
            sub->itemDataList.emplace();
            for (const JsonValue& i : items->items) {
                if (i.type != JsonValue::Type::Object) {
                    FieldErrorScope::Report("itemDataList");
                    continue;
                }
                auto item = std::make_shared<LandDecorateItemData>();
                ReadJsonFields(i, kItemFields, *item);
                sub->itemDataList->push_back(std::move(item));
            }
        }
        (*d.layers)[*key] = std::move(sub);
    }
    return d;
}

std::optional<std::vector<DecorateListData>> ReadDecorateCatalogue(std::string_view text) {
    JsonParseResult r = ParseJson(text);
    if (!r.value) {
        Engine::Log::Error("读取装饰列表失败:" + r.error);
        return std::nullopt;
    }
    std::vector<DecorateListData> out;
    const JsonValue* data = r.value->Get("data");
    // Text that parses but has no "data" array gives an empty list, so a caller can tell it from
    // the none of broken JSON.
    if (!data || data->type != JsonValue::Type::Array) return out;
    for (const JsonValue& e : data->items) {
        // The id starts at 0, which LandDecorateModel refuses, so an entry that gets no id does
        // not enter its catalogue.
        DecorateListData d;
        ReadJsonFields(e, kCatalogueFields, d);
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace VorlinMapEditor
