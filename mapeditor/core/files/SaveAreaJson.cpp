#include "mapeditor/core/files/SaveAreaJson.h"

#include "engine/platform/Log.h"
#include "foundation/OutsideText.h"
#include "mapeditor/core/files/EditorJson.h"

namespace VorlinMapEditor {

std::string WriteAreaJson(const std::map<std::int32_t, std::shared_ptr<BigAreaData>>& areas) {
    JsonWriter w;
    w.BeginObject();
    w.Key("bigareas");
    w.BeginObject();
    for (const auto& [key, big] : areas) {
        w.IntKey(key);
        w.BeginObject();
        w.Key("id");
        w.Int(big->id);
        w.Key("name");
        w.String(big->name);
        w.Key("smallAreas");
        if (!big->smallAreas) {
            w.Null();
        } else {
            w.BeginObject();
            for (const auto& [sk, s] : *big->smallAreas) {
                w.IntKey(sk);
                w.BeginObject();
                w.Key("bigAreaId");
                w.Int(s->bigAreaId);
                w.Key("id");
                w.Int(s->id);
                w.Key("name");
                w.String(s->name);
                const std::pair<const char*, float> colour[] = {
                    {"r", s->r}, {"g", s->g}, {"b", s->b}, {"a", s->a}};
                for (const auto& [k, v] : colour) {
                    w.Key(k);
                    w.Float(v);
                }
                w.EndObject();
            }
            w.EndObject();
        }
        w.EndObject();
    }
    w.EndObject();
    w.EndObject();
    return w.Take();
}

std::optional<std::map<std::int32_t, std::shared_ptr<BigAreaData>>> ReadAreaJson(std::string_view text) {
    JsonParseResult r = ParseJson(text);
    if (!r.value) {
        Engine::Log::Error("读取区域失败:" + r.error);
        return std::nullopt;
    }
    std::map<std::int32_t, std::shared_ptr<BigAreaData>> out;
    const JsonValue* areas = r.value->Get("bigareas");
    if (!areas || areas->type != JsonValue::Type::Object) return out;
    for (const auto& m : areas->members) {
        auto key = m.key.AsInt();
        if (!key || m.value.type != JsonValue::Type::Object) {
            Engine::Log::Error("读取区域失败: bad state entry " + Zentho::util::QuoteOutside(m.key.text));
            continue;
        }
        auto big = std::make_shared<BigAreaData>();
        ReadField(m.value, "id", big->id);
        ReadField(m.value, "name", big->name);
        if (const JsonValue* smalls = m.value.Get("smallAreas");
            smalls && smalls->type == JsonValue::Type::Object) {
            big->smallAreas.emplace();
            for (const auto& sm : smalls->members) {
                auto sk = sm.key.AsInt();
                if (!sk || sm.value.type != JsonValue::Type::Object) {
                    Engine::Log::Error("读取区域失败: bad county entry " +
                                       Zentho::util::QuoteOutside(sm.key.text));
                    continue;
                }
                auto s = std::make_shared<SmallAreaData>();
                ReadField(sm.value, "bigAreaId", s->bigAreaId);
                ReadField(sm.value, "id", s->id);
                ReadField(sm.value, "name", s->name);
                ReadField(sm.value, "r", s->r);
                ReadField(sm.value, "g", s->g);
                ReadField(sm.value, "b", s->b);
                ReadField(sm.value, "a", s->a);
                (*big->smallAreas)[*sk] = s;
            }
        }
        out[*key] = big;
    }
    return out;
}

}  // namespace VorlinMapEditor
