#include "mapeditor/core/files/MapFilesJson.h"

#include "mapeditor/core/files/EditorJson.h"

namespace VorlinMapEditor {

namespace {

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

void WriteMapPoint(JsonWriter& w, const std::optional<MapPoint>& p) {
    if (!p) return w.Null();
    w.BeginObject();
    w.Key("index");
    w.Int(p->index);
    w.Key("x");
    w.Int(p->x);
    w.Key("y");
    w.Int(p->y);
    w.EndObject();
}

void ReadMapPoint(const JsonValue& obj, std::string_view name, std::optional<MapPoint>& field) {
    const JsonValue* v = obj.Get(name);
    if (!v || v->type != JsonValue::Type::Object) return;
    MapPoint p;
    ReadField(*v, "index", p.index);
    ReadField(*v, "x", p.x);
    ReadField(*v, "y", p.y);
    field = p;
}

// A list of records, null while absent.
template <class T, class F>
void WriteList(JsonWriter& w, const std::optional<std::vector<std::shared_ptr<T>>>& list, F each) {
    if (!list) return w.Null();
    w.BeginArray();
    for (const auto& e : *list) {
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
    if (!v || v->type != JsonValue::Type::Array) return;
    list.emplace();
    for (const JsonValue& item : v->items) {
        if (item.type != JsonValue::Type::Object) continue;
        auto e = std::make_shared<T>();
        each(item, *e);
        list->push_back(std::move(e));
    }
}

void WriteBuilding(JsonWriter& w, const MapBuildingData& b) {
    w.BeginObject();
    w.Key("id");
    w.Int(b.id);
    w.Key("configId");
    w.String(b.configId);
    w.Key("x");
    w.Int(b.x);
    w.Key("y");
    w.Int(b.y);
    w.Key("area");
    w.Points(b.area);
    w.Key("idName");
    w.String(b.idName);
    w.EndObject();
}

void WriteDock(JsonWriter& w, const MapDockData& d) {
    w.BeginObject();
    w.Key("id");
    w.Int(d.id);
    w.Key("configId");
    w.String(d.configId);
    w.Key("x");
    w.Int(d.x);
    w.Key("y");
    w.Int(d.y);
    w.Key("area");
    w.Points(d.area);
    w.Key("river");
    w.Points(d.river);
    w.Key("idName");
    w.String(d.idName);
    w.EndObject();
}

template <class T, class F>
void WriteDict(JsonWriter& w, const std::optional<std::map<std::int32_t, std::shared_ptr<T>>>& dict, F each) {
    if (!dict) return w.Null();
    w.BeginObject();
    for (const auto& [k, v] : *dict) {
        w.IntKey(k);
        if (v)
            each(w, *v);
        else
            w.Null();
    }
    w.EndObject();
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
    if (const JsonValue* v = root->Get("buildingDict"); v && v->type == JsonValue::Type::Object)
        for (const auto& m : v->members) {
            if (m.value.type != JsonValue::Type::Object) continue;
            auto b = std::make_shared<MapBuildingData>();
            ReadField(m.value, "id", b->id);
            ReadField(m.value, "configId", b->configId);
            ReadField(m.value, "x", b->x);
            ReadField(m.value, "y", b->y);
            ReadField(m.value, "area", b->area);
            ReadField(m.value, "idName", b->idName);
            out.buildingDict.push_back(std::move(b));
        }
    if (const JsonValue* v = root->Get("dockDict"); v && v->type == JsonValue::Type::Object)
        for (const auto& m : v->members) {
            if (m.value.type != JsonValue::Type::Object) continue;
            auto d = std::make_shared<MapDockData>();
            ReadField(m.value, "id", d->id);
            ReadField(m.value, "configId", d->configId);
            ReadField(m.value, "x", d->x);
            ReadField(m.value, "y", d->y);
            ReadField(m.value, "area", d->area);
            ReadField(m.value, "river", d->river);
            ReadField(m.value, "idName", d->idName);
            out.dockDict.push_back(std::move(d));
        }
    return out;
}

std::string WriteClientBuildingJson(const std::optional<std::vector<MapObjClientExportData>>& list) {
    JsonWriter w;
    w.BeginObject();
    w.Key("buildings");
    if (!list) {
        w.Null();
    } else {
        w.BeginArray();
        for (const auto& e : *list) {
            w.BeginObject();
            w.Key("configId");
            w.Int(e.configId);
            w.Key("resName");
            w.String(std::string_view(e.resName));
            w.Key("index");
            w.Int(e.index);
            w.Key("type");
            w.Int(e.type);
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
    if (const JsonValue* v = root->Get("buildings"); v && v->type == JsonValue::Type::Array)
        for (const JsonValue& item : v->items) {
            if (item.type != JsonValue::Type::Object) continue;
            MapObjClientExportData e;
            e.configId = 1;
            ReadField(item, "configId", e.configId);
            ReadField(item, "resName", e.resName);
            ReadField(item, "index", e.index);
            ReadField(item, "type", e.type);
            out.push_back(std::move(e));
        }
    return out;
}

std::string WriteYiJunJson(const std::vector<std::shared_ptr<MapYiJunMainData>>& camps) {
    JsonWriter w;
    w.BeginObject();
    w.Key("data");
    w.BeginArray();
    for (const auto& c : camps) {
        w.BeginObject();
        w.Key("configId");
        w.Int(c->configId);
        w.Key("pos");
        WriteMapPoint(w, c->pos);
        w.Key("radius");
        w.Int(c->radius);
        w.Key("buildings");
        WriteList(w, c->buildings, [&](const MapYiJunBuildingData& b) {
            w.Key("pos");
            WriteMapPoint(w, b.pos);
            w.Key("buildingType");
            w.Int(b.buildingType);
            w.Key("buildingLevel");
            w.Int(b.buildingLevel);
        });
        w.Key("stayPoints");
        WriteList(w, c->stayPoints, [&](const MapYiJunStayPointData& s) {
            w.Key("pos");
            WriteMapPoint(w, s.pos);
            w.Key("dir");
            w.Int(s.dir);
            w.Key("level");
            w.Int(s.level);
        });
        w.Key("patrolList");
        WriteList(w, c->patrolList, [&](const MapYiJunPatrolData& p) {
            w.Key("id");
            w.Int(p.id);
            w.Key("pointList");
            WriteList(w, p.pointList, [&](const MapYiJunPatrolPoint& pt) {
                w.Key("id");
                w.Int(pt.id);
                w.Key("pos");
                WriteMapPoint(w, pt.pos);
            });
            w.Key("level");
            w.Int(p.level);
        });
        w.Key("modelName");
        w.String(std::string_view(c->modelName));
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
    const JsonValue* data = root->Get("data");
    if (!data || data->type != JsonValue::Type::Array) return out;
    for (const JsonValue& item : data->items) {
        if (item.type != JsonValue::Type::Object) continue;
        auto c = std::make_shared<MapYiJunMainData>();
        ReadField(item, "configId", c->configId);
        ReadMapPoint(item, "pos", c->pos);
        ReadField(item, "radius", c->radius);
        ReadList(item, "buildings", c->buildings, [](const JsonValue& o, MapYiJunBuildingData& b) {
            ReadMapPoint(o, "pos", b.pos);
            ReadField(o, "buildingType", b.buildingType);
            ReadField(o, "buildingLevel", b.buildingLevel);
        });
        ReadList(item, "stayPoints", c->stayPoints, [](const JsonValue& o, MapYiJunStayPointData& s) {
            ReadMapPoint(o, "pos", s.pos);
            ReadField(o, "dir", s.dir);
            ReadField(o, "level", s.level);
        });
        ReadList(item, "patrolList", c->patrolList, [](const JsonValue& o, MapYiJunPatrolData& p) {
            ReadField(o, "id", p.id);
            ReadList(o, "pointList", p.pointList, [](const JsonValue& po, MapYiJunPatrolPoint& pt) {
                ReadField(po, "id", pt.id);
                ReadMapPoint(po, "pos", pt.pos);
            });
            ReadField(o, "level", p.level);
        });
        ReadField(item, "modelName", c->modelName);
        out.push_back(std::move(c));
    }
    return out;
}

std::string WriteSaveConfigJson(const MapEditorSaveConfig& c) {
    JsonWriter w;
    w.BeginObject();
    w.Key("bornPointSpaceX");
    w.Int(c.bornPointSpaceX);
    w.Key("bornPointSpaceY");
    w.Int(c.bornPointSpaceY);
    w.Key("bornAreaStr");
    w.String(std::string_view(c.bornAreaStr));
    w.Key("secBornPointSpaceX");
    w.Int(c.secBornPointSpaceX);
    w.Key("secBornPointSpaceY");
    w.Int(c.secBornPointSpaceY);
    w.Key("secBornAreaStr");
    w.String(std::string_view(c.secBornAreaStr));
    w.Key("resConfigName");
    w.String(std::string_view(c.resConfigName));
    w.EndObject();
    return w.Take();
}

std::optional<MapEditorSaveConfig> ReadSaveConfigJson(std::string_view text, std::string& error) {
    auto root = ParseObject(text, error);
    if (!root) return std::nullopt;
    MapEditorSaveConfig c;
    ReadField(*root, "bornPointSpaceX", c.bornPointSpaceX);
    ReadField(*root, "bornPointSpaceY", c.bornPointSpaceY);
    ReadField(*root, "bornAreaStr", c.bornAreaStr);
    ReadField(*root, "secBornPointSpaceX", c.secBornPointSpaceX);
    ReadField(*root, "secBornPointSpaceY", c.secBornPointSpaceY);
    ReadField(*root, "secBornAreaStr", c.secBornAreaStr);
    ReadField(*root, "resConfigName", c.resConfigName);
    return c;
}

}  // namespace VorlinMapEditor
