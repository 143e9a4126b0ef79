#include "mapeditor/core/files/SaveAreaJson.h"

#include "engine/platform/Log.h"
#include "foundation/OutsideText.h"
#include "mapeditor/core/files/EditorJson.h"

namespace VorlinMapEditor {

namespace {

#define M ZENTHO_JSON_MEMBER
constexpr JsonField<BigAreaData> kStateFields[] = {M(BigAreaData, id), M(BigAreaData, name)};
constexpr JsonField<SmallAreaData> kCountyFields[] = {
    M(SmallAreaData, bigAreaId), M(SmallAreaData, id), M(SmallAreaData, name), M(SmallAreaData, r),
    M(SmallAreaData, g),         M(SmallAreaData, b),  M(SmallAreaData, a)};
#undef M

}  // namespace

std::string WriteAreaJson(const std::map<std::int32_t, std::shared_ptr<BigAreaData>>& areas) {
    JsonWriter w;
    w.BeginObject();
    w.Key("bigareas");
    w.BeginObject();
    for (const auto& [key, big] : areas) {
        w.IntKey(key);
        w.BeginObject();
        WriteJsonFields(w, kStateFields, *big);
        w.Key("smallAreas");
        if (!big->smallAreas) {
            w.Null();
        } else {
            w.BeginObject();
            for (const auto& [sk, s] : *big->smallAreas) {
                w.IntKey(sk);
                w.BeginObject();
                WriteJsonFields(w, kCountyFields, *s);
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
        ReadJsonFields(m.value, kStateFields, *big);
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
                ReadJsonFields(sm.value, kCountyFields, *s);
                (*big->smallAreas)[*sk] = s;
            }
        }
        out[*key] = big;
    }
    return out;
}

}  // namespace VorlinMapEditor
