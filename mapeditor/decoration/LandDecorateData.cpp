#include "mapeditor/decoration/LandDecorateData.h"

#include <algorithm>

#include "engine/platform/Log.h"
#include "mapeditor/core/files/EditorJson.h"

namespace VorlinMapEditor {

void LandDecorateSubData::AddItem(std::shared_ptr<LandDecorateItemData> item) {
    if (!itemDataList) itemDataList.emplace();
    itemDataList->push_back(std::move(item));
}

void LandDecorateSubData::RemoveItem(const std::shared_ptr<LandDecorateItemData>& item) {
    if (!itemDataList) return;
    auto it = std::find(itemDataList->begin(), itemDataList->end(), item);
    if (it != itemDataList->end()) itemDataList->erase(it);
}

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
        auto sub = std::make_shared<LandDecorateSubData>();
        sub->layerId = i;
        d.SetSubData(i, sub);
    }
    return d;
}

std::string WriteLandDecorateJson(const LandDecorateTotalData& data) {
    JsonWriter w;
    w.BeginObject();
    w.Key("layers");
    if (!data.layers) {
        w.Null();
    } else {
        w.BeginObject();
        for (const auto& [id, sub] : *data.layers) {
            w.IntKey(id);
            w.BeginObject();
            w.Key("layerId");
            w.Int(sub->layerId);
            w.Key("width");
            w.Int(sub->width);
            w.Key("height");
            w.Int(sub->height);
            w.Key("tilingX");
            w.Float(sub->tilingX);
            w.Key("tilingY");
            w.Float(sub->tilingY);
            w.Key("itemDataList");
            if (!sub->itemDataList) {
                w.Null();
            } else {
                w.BeginArray();
                for (const auto& item : *sub->itemDataList) {
                    w.BeginObject();
                    w.Key("decorateId");
                    w.Int(item->decorateId);
                    const std::pair<const char*, float> fields[] = {{"posX", item->posX},
                                                                    {"posY", item->posY},
                                                                    {"angle", item->angle},
                                                                    {"scale", item->scale},
                                                                    {"mirror", item->mirror}};
                    for (const auto& [k, v] : fields) {
                        w.Key(k);
                        w.Float(v);
                    }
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
        ReadField(m.value, "layerId", sub->layerId);
        ReadField(m.value, "width", sub->width);
        ReadField(m.value, "height", sub->height);
        ReadField(m.value, "tilingX", sub->tilingX);
        ReadField(m.value, "tilingY", sub->tilingY);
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
                ReadField(i, "decorateId", item->decorateId);
                ReadField(i, "posX", item->posX);
                ReadField(i, "posY", item->posY);
                ReadField(i, "angle", item->angle);
                ReadField(i, "scale", item->scale);
                ReadField(i, "mirror", item->mirror);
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
    if (!data || data->type != JsonValue::Type::Array) return out;
    for (const JsonValue& e : data->items) {
        DecorateListData d;
        ReadField(e, "id", d.id);
        ReadField(e, "folder", d.folder);
        ReadField(e, "name", d.name);
        ReadField(e, "path", d.path);
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace VorlinMapEditor
