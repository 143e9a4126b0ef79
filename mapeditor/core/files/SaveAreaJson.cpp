/*
 * Writes and reads the two-level table of states and their counties. The field tables cover the
 * flat members, while the nested smallAreas table is handled by hand around them. Reading stops at
 * the first bad entry, so the caller gets the whole table or none of it.
 */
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
        // Null stands for a state without a county table, {} for one whose table is empty;
        // ReadAreaJson keeps the two apart.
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

std::optional<std::map<std::int32_t, std::shared_ptr<BigAreaData>>> ReadAreaJson(std::string_view text,
                                                                                 std::string* why) {
    std::string error;
    // All failures leave through here. The text is logged before it is moved into why, since the
    // move may leave it empty.
    auto fail = [&](std::string what) -> std::optional<std::map<std::int32_t, std::shared_ptr<BigAreaData>>> {
        Engine::Log::Error("读取区域失败:" + what);
        if (why) *why = std::move(what);
        return std::nullopt;
    };
    JsonParseResult r = ParseJson(text);
    if (!r.value) return fail(r.error);
    std::map<std::int32_t, std::shared_ptr<BigAreaData>> out;
    const JsonValue* areas = r.value->Get("bigareas");
    if (!areas || areas->type != JsonValue::Type::Object) return fail("bigareas");
    if (areas->members.size() > kMaxStates) return fail("bigareas 超过" + std::to_string(kMaxStates) + "个");
    for (const auto& m : areas->members) {
        auto key = m.key.AsInt();
        // The path shows the number when the key reads as one, as in "bigareas.3", and otherwise
        // the raw key passed through QuoteOutside.
        const std::string at =
            "bigareas." + (key ? std::to_string(*key) : Zentho::util::QuoteOutside(m.key.text, 32));
        if (!key || m.value.type != JsonValue::Type::Object) return fail(at);
        auto big = std::make_shared<BigAreaData>();
        if (!ReadJsonFieldsStrict(m.value, kStateFields, *big, error, [&] { return at; })) return fail(error);
        const JsonValue* smalls = m.value.Get("smallAreas");
        if (smalls && !smalls->IsNull()) {
            if (smalls->type != JsonValue::Type::Object) return fail(at + ".smallAreas");
            if (smalls->members.size() > kMaxCountiesPerState)
                return fail(at + ".smallAreas 超过" + std::to_string(kMaxCountiesPerState) + "个");
            // Engaged even when the object has no members, so {} does not turn into an absent
            // table.
            big->smallAreas.emplace();
            for (const auto& sm : smalls->members) {
                auto sk = sm.key.AsInt();
                const std::string sat =
                    at + ".smallAreas." +
                    (sk ? std::to_string(*sk) : Zentho::util::QuoteOutside(sm.key.text, 32));
                if (!sk || sm.value.type != JsonValue::Type::Object) return fail(sat);
                auto s = std::make_shared<SmallAreaData>();
                if (!ReadJsonFieldsStrict(sm.value, kCountyFields, *s, error, [&] { return sat; }))
                    return fail(error);
                (*big->smallAreas)[*sk] = s;
            }
        }
        // Filed under the file's key, which is not compared with the record's own id. A state is
        // added only after all its counties have been read.
        out[*key] = big;
    }
    return out;
}

}  // namespace VorlinMapEditor
