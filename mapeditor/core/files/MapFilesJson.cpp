/*
 * Turns map records into JSON text and back through constexpr field tables, where an entry pairs a
 * member's name with its writer and reader, so one table serves both directions. Writers stream
 * into a JsonWriter, put the braces around each record themselves and return the text with Take.
 * Readers get an object root from ParseObject, then fill records with ReadJsonFieldsStrict. The
 * first entry that fails ends the read, and the records gathered so far are dropped. Point and
 * list members inside a record have void readers, so they signal a bad value through
 * FieldErrorScope instead.
 */
#include "mapeditor/core/files/MapFilesJson.h"

#include "mapeditor/core/files/EditorJson.h"

namespace VorlinMapEditor {

namespace {

// Gives the readers one place to refuse text they cannot use: a syntax error passes on the
// parser's message, and valid JSON with another root, such as [1,2], gets "not an object". On
// success the error string is left as it was.
std::optional<JsonValue> ParseObject(std::string_view text, std::string& error) {
    JsonParseResult r = ParseJson(text);
    if (!r.value) {
        error = r.error;
        return std::nullopt;
    }
    if (r.value->type != JsonValue::Type::Object) {
        error = "not an object";
        return std::nullopt;
    }
    return std::move(r.value);
}

#define M ZENTHO_JSON_MEMBER

constexpr JsonField<MapPoint> kMapPointFields[] = {M(MapPoint, index), M(MapPoint, x), M(MapPoint, y)};

void WriteMapPoint(JsonWriter& w, const std::optional<MapPoint>& p) {
    // An empty optional becomes null, and ReadMapPoint leaves the field untouched when it meets
    // null.
    if (!p) return w.Null();
    w.BeginObject();
    WriteJsonFields(w, kMapPointFields, *p);
    w.EndObject();
}

void ReadMapPoint(const JsonValue& obj, std::string_view name, std::optional<MapPoint>& field) {
    const JsonValue* v = obj.Get(name);
    // A missing member and null both pass silently. Another non-object value, such as "pos": 5, is
    // reported and then skipped by the next line, so the field keeps what it had.
    if (v && !v->IsNull() && v->type != JsonValue::Type::Object) FieldErrorScope::Report(name);
    if (!v || v->type != JsonValue::Type::Object) return;
    MapPoint p;
    ReadJsonFields(*v, kMapPointFields, p);
    // The point is set whatever members the object held, so even {} gives a present point rather
    // than an absent one.
    field = p;
}

// The entry of a record's map point member.
template <class R, std::optional<MapPoint> R::*Member>
constexpr JsonField<R> PointMember(const char* name) {
    // Member is a template argument and not a captured value, so both lambdas are captureless and
    // the entry can stand in a constexpr table.
    return {name, [](JsonWriter& w, const R& r) { WriteMapPoint(w, r.*Member); },
            [](const JsonValue& obj, std::string_view n, R& r) { ReadMapPoint(obj, n, r.*Member); }};
}

// WriteBuilding and ReadSaveBuildingJson share this table, so a member added or removed here
// changes the written text and the accepted text together.
constexpr JsonField<MapBuildingData> kBuildingFields[] = {
    M(MapBuildingData, id), M(MapBuildingData, configId), M(MapBuildingData, x),
    M(MapBuildingData, y),  M(MapBuildingData, area),     M(MapBuildingData, idName)};
constexpr JsonField<MapDockData> kDockFields[] = {
    M(MapDockData, id),   M(MapDockData, configId), M(MapDockData, x),     M(MapDockData, y),
    M(MapDockData, area), M(MapDockData, river),    M(MapDockData, idName)};
constexpr JsonField<MapObjClientExportData> kClientBuildingFields[] = {
    M(MapObjClientExportData, configId), M(MapObjClientExportData, resName), M(MapObjClientExportData, index),
    M(MapObjClientExportData, type)};
constexpr JsonField<MapYiJunBuildingData> kCampBuildingFields[] = {
    PointMember<MapYiJunBuildingData, &MapYiJunBuildingData::pos>("pos"),
    M(MapYiJunBuildingData, buildingType), M(MapYiJunBuildingData, buildingLevel)};
constexpr JsonField<MapYiJunStayPointData> kStayPointFields[] = {
    PointMember<MapYiJunStayPointData, &MapYiJunStayPointData::pos>("pos"), M(MapYiJunStayPointData, dir),
    M(MapYiJunStayPointData, level)};
// Must be defined ahead of kPatrolFields, which takes this table as a template argument of its
// ListMember entry.
constexpr JsonField<MapYiJunPatrolPoint> kPatrolPointFields[] = {
    M(MapYiJunPatrolPoint, id), PointMember<MapYiJunPatrolPoint, &MapYiJunPatrolPoint::pos>("pos")};
// These members sit directly in the root object of the settings file, without a container key
// around them.
constexpr JsonField<MapEditorSaveConfig> kSaveConfigFields[] = {
    M(MapEditorSaveConfig, bornPointSpaceX),    M(MapEditorSaveConfig, bornPointSpaceY),
    M(MapEditorSaveConfig, bornAreaStr),        M(MapEditorSaveConfig, secBornPointSpaceX),
    M(MapEditorSaveConfig, secBornPointSpaceY), M(MapEditorSaveConfig, secBornAreaStr),
    M(MapEditorSaveConfig, resConfigName)};

#undef M

// A list of records, null while absent.
template <class T, class F>
void WriteList(JsonWriter& w, const std::optional<std::vector<std::shared_ptr<T>>>& list, F each) {
    // Absent and empty stay distinct: no list gives null, a list without elements gives [], and
    // ReadList turns [] back into a present, empty list.
    if (!list) return w.Null();
    w.BeginArray();
    for (const auto& e : *list) {
        // A null pointer holds its place in the array as null, so the callback is handed real
        // records only.
        if (!e) {
            w.Null();
            continue;
        }
        w.BeginObject();
        each(*e);
        w.EndObject();
    }
    w.EndArray();
}

template <class T, class F>
void ReadList(const JsonValue& obj, std::string_view name,
              std::optional<std::vector<std::shared_ptr<T>>>& list, F each) {
    const JsonValue* v = obj.Get(name);
    // Mirrors ReadMapPoint: only a value that is neither null nor an array is reported, and the
    // list then stays as it was.
    if (v && !v->IsNull() && v->type != JsonValue::Type::Array) FieldErrorScope::Report(name);
    if (!v || v->type != JsonValue::Type::Array) return;
    // Engaged before the loop so that [] still yields a present list; it also discards elements
    // the list held before.
    list.emplace();
    for (const JsonValue& item : v->items) {
        if (item.type != JsonValue::Type::Object) {
            // A bad item is reported under the list's own name, without its position, and the loop
            // goes on to the items after it.
            FieldErrorScope::Report(name);
            continue;
        }
        auto e = std::make_shared<T>();
        each(item, *e);
        list->push_back(std::move(e));
    }
}

// The entry of a record's list member, each element by its own table.
template <class R, class E, std::optional<std::vector<std::shared_ptr<E>>> R::*Member, const auto& Fields>
constexpr JsonField<R> ListMember(const char* name) {
    // Fields is a reference to a table with static storage, fixed at compile time, so the lambdas
    // reach it without a capture. As an element table may itself contain ListMember entries, lists
    // can nest to any depth.
    return {name,
            [](JsonWriter& w, const R& r) {
                WriteList(w, r.*Member, [&](const E& e) { WriteJsonFields(w, Fields, e); });
            },
            [](const JsonValue& obj, std::string_view n, R& r) {
                ReadList(obj, n, r.*Member, [](const JsonValue& o, E& e) { ReadJsonFields(o, Fields, e); });
            }};
}

constexpr JsonField<MapYiJunPatrolData> kPatrolFields[] = {
    ZENTHO_JSON_MEMBER(MapYiJunPatrolData, id),
    ListMember<MapYiJunPatrolData, MapYiJunPatrolPoint, &MapYiJunPatrolData::pointList, kPatrolPointFields>(
        "pointList"),
    ZENTHO_JSON_MEMBER(MapYiJunPatrolData, level)};
// The deepest record here: a camp's patrolList uses kPatrolFields, whose pointList uses
// kPatrolPointFields, whose pos goes through ReadMapPoint. The tables for the inner records
// therefore have to come first.
constexpr JsonField<MapYiJunMainData> kCampFields[] = {
    ZENTHO_JSON_MEMBER(MapYiJunMainData, configId),
    PointMember<MapYiJunMainData, &MapYiJunMainData::pos>("pos"),
    ZENTHO_JSON_MEMBER(MapYiJunMainData, radius),
    ListMember<MapYiJunMainData, MapYiJunBuildingData, &MapYiJunMainData::buildings, kCampBuildingFields>(
        "buildings"),
    ListMember<MapYiJunMainData, MapYiJunStayPointData, &MapYiJunMainData::stayPoints, kStayPointFields>(
        "stayPoints"),
    ListMember<MapYiJunMainData, MapYiJunPatrolData, &MapYiJunMainData::patrolList, kPatrolFields>(
        "patrolList"),
    ZENTHO_JSON_MEMBER(MapYiJunMainData, modelName)};

// Has the signature WriteDict expects of its callback. The braces are added here because
// WriteJsonFields writes members only.
void WriteBuilding(JsonWriter& w, const MapBuildingData& b) {
    w.BeginObject();
    WriteJsonFields(w, kBuildingFields, b);
    w.EndObject();
}

void WriteDock(JsonWriter& w, const MapDockData& d) {
    w.BeginObject();
    WriteJsonFields(w, kDockFields, d);
    w.EndObject();
}

template <class T, class F>
void WriteDict(JsonWriter& w, const std::optional<std::map<std::int32_t, std::shared_ptr<T>>>& dict, F each) {
    if (!dict) return w.Null();
    w.BeginObject();
    // The map iterates in ascending key order, so the same table gives its entries in the same
    // order at each save. A null record keeps its key with a null value.
    for (const auto& [k, v] : *dict) {
        w.IntKey(k);
        if (v)
            each(w, *v);
        else
            w.Null();
    }
    w.EndObject();
}

// A table of records under bare int keys, null while absent; an entry of another form or with a member
// that does not read fails it, naming the entry.
template <class T, std::size_t N>
bool ReadDict(const JsonValue& root, const char* name, const JsonField<T> (&fields)[N],
              std::vector<std::shared_ptr<T>>& out, std::string& error) {
    const JsonValue* v = root.Get(name);
    // A missing or null table is not an error: out stays empty and the caller goes on to the next
    // table.
    if (!v || v->IsNull()) return true;
    if (v->type != JsonValue::Type::Object) {
        error = name;
        return false;
    }
    // Entries are named by their place in the file, as the keys are not trusted.
    for (const auto& m : v->members) {
        // Each accepted entry adds one record and the first bad one ends the loop, so the size of
        // out is the entry's zero-based place. With two records read, a failure in the third is
        // named "buildingDict.2".
        auto where = [&, i = out.size()] { return std::string(name) + "." + std::to_string(i); };
        // The key has to read as an integer, but its value is not stored; callers identify a
        // record by its own members.
        if (!m.key.AsInt() || m.value.type != JsonValue::Type::Object) {
            error = where();
            return false;
        }
        auto e = std::make_shared<T>();
        if (!ReadJsonFieldsStrict(m.value, fields, *e, error, where)) return false;
        out.push_back(std::move(e));
    }
    return true;
}

// A list of records under `name`; an item of another form or with a member that does not read fails it.
template <class T, class Make>
bool ReadRecords(const JsonValue& root, const char* name, std::string& error, Make make) {
    // Same contract as ReadDict for a missing or null member, but the records are built by the
    // caller's make, which may start them from its own defaults.
    const JsonValue* v = root.Get(name);
    if (!v || v->IsNull()) return true;
    if (v->type != JsonValue::Type::Array) {
        error = name;
        return false;
    }
    for (std::size_t i = 0; i < v->items.size(); ++i) {
        auto where = [&] { return std::string(name) + "." + std::to_string(i); };
        if (v->items[i].type != JsonValue::Type::Object) {
            error = where();
            return false;
        }
        // make sets the error itself before it answers false, so nothing is added here.
        if (!make(v->items[i], where)) return false;
    }
    return true;
}

}  // namespace

std::string WriteSaveBuildingJson(
    const std::optional<std::map<std::int32_t, std::shared_ptr<MapBuildingData>>>& b,
    const std::optional<std::map<std::int32_t, std::shared_ptr<MapDockData>>>& d) {
    JsonWriter w;
    w.BeginObject();
    w.Key("buildingDict");
    WriteDict(w, b, WriteBuilding);
    w.Key("dockDict");
    WriteDict(w, d, WriteDock);
    w.EndObject();
    return w.Take();
}

std::optional<SaveBuildingData> ReadSaveBuildingJson(std::string_view text, std::string& error) {
    auto root = ParseObject(text, error);
    if (!root) return std::nullopt;
    SaveBuildingData out;
    // The second table is read only when the first succeeded, so the error names the earliest
    // failure. Absent and null tables both come back as empty vectors.
    if (!ReadDict(*root, "buildingDict", kBuildingFields, out.buildingDict, error) ||
        !ReadDict(*root, "dockDict", kDockFields, out.dockDict, error))
        return std::nullopt;
    return out;
}

std::string WriteClientBuildingJson(const std::optional<std::vector<MapObjClientExportData>>& list) {
    JsonWriter w;
    w.BeginObject();
    w.Key("buildings");
    // The records are held by value, so unlike WriteList there is no null element to handle, only
    // the absent list.
    if (!list) {
        w.Null();
    } else {
        w.BeginArray();
        for (const auto& e : *list) {
            w.BeginObject();
            WriteJsonFields(w, kClientBuildingFields, e);
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndObject();
    return w.Take();
}

std::optional<std::vector<MapObjClientExportData>> ReadClientBuildingJson(std::string_view text,
                                                                          std::string& error) {
    auto root = ParseObject(text, error);
    if (!root) return std::nullopt;
    std::vector<MapObjClientExportData> out;
    if (!ReadRecords<MapObjClientExportData>(
            *root, "buildings", error, [&](const JsonValue& item, auto where) {
                MapObjClientExportData e;
                // Set before the members are read, so that a configId in the item takes the place
                // of 1.
                e.configId = 1;
                if (!ReadJsonFieldsStrict(item, kClientBuildingFields, e, error, where)) return false;
                out.push_back(std::move(e));
                return true;
            }))
        return std::nullopt;
    return out;
}

std::string WriteYiJunJson(const std::vector<std::shared_ptr<MapYiJunMainData>>& camps) {
    JsonWriter w;
    w.BeginObject();
    w.Key("data");
    w.BeginArray();
    // Each camp pointer must be non-null, as it is dereferenced directly.
    for (const auto& c : camps) {
        w.BeginObject();
        WriteJsonFields(w, kCampFields, *c);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.Take();
}

std::optional<std::vector<std::shared_ptr<MapYiJunMainData>>> ReadYiJunJson(std::string_view text,
                                                                            std::string& error) {
    auto root = ParseObject(text, error);
    if (!root) return std::nullopt;
    std::vector<std::shared_ptr<MapYiJunMainData>> out;
    // A file whose "data" is missing or null gives an empty list, not none; none is kept for text
    // that fails to read.
    if (!ReadRecords<MapYiJunMainData>(*root, "data", error, [&](const JsonValue& item, auto where) {
            auto c = std::make_shared<MapYiJunMainData>();
            if (!ReadJsonFieldsStrict(item, kCampFields, *c, error, where)) return false;
            out.push_back(std::move(c));
            return true;
        }))
        return std::nullopt;
    return out;
}

std::string WriteSaveConfigJson(const MapEditorSaveConfig& c) {
    JsonWriter w;
    w.BeginObject();
    WriteJsonFields(w, kSaveConfigFields, c);
    w.EndObject();
    return w.Take();
}

std::optional<MapEditorSaveConfig> ReadSaveConfigJson(std::string_view text, std::string& error) {
    auto root = ParseObject(text, error);
    if (!root) return std::nullopt;
    MapEditorSaveConfig c;
    // The record is the root itself, so there is no parent path to put before a member's name.
    if (!ReadJsonFieldsStrict(*root, kSaveConfigFields, c, error, [] { return std::string(); }))
        return std::nullopt;
    return c;
}

}  // namespace VorlinMapEditor
