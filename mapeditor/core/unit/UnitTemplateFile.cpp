#include "mapeditor/core/unit/UnitTemplateFile.h"

#include <cassert>
#include <initializer_list>
#include <utility>

#include "engine/platform/Log.h"
#include "foundation/FileManager.h"
#include "foundation/OutsideText.h"
#include "mapeditor/core/files/EditorJson.h"
#include "mapeditor/core/files/SafeName.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

namespace {

// `nameEnds`, when given, receives where the name, id name and picture name texts end (after their quote).
void WriteBase(JsonWriter& w, const BaseUnitInfoData& d, std::size_t* nameEnds = nullptr) {
    w.Key("width");
    w.Int(d.width);
    w.Key("height");
    w.Int(d.height);
    w.Key("center");
    w.Point(d.center);
    w.Key("name");
    w.String(d.name);
    if (nameEnds) nameEnds[0] = w.str().size();
    w.Key("unitType");
    w.Int(d.unitType);
    w.Key("idName");
    w.String(d.idName);
    if (nameEnds) nameEnds[1] = w.str().size();
    w.Key("imgName");
    w.String(d.imgName);
    if (nameEnds) nameEnds[2] = w.str().size();
    w.Key("selectPoints");
    w.Points(d.selectPoints);
    w.Key("selectPointsOnMap");
    w.Points(d.selectPointsOnMap);
    w.Key("minX");
    w.Int(d.minX);
    w.Key("minY");
    w.Int(d.minY);
}

void ReadBase(const JsonValue& o, BaseUnitInfoData& d) {
    ReadField(o, "width", d.width);
    ReadField(o, "height", d.height);
    ReadField(o, "center", d.center);
    ReadField(o, "name", d.name);
    ReadField(o, "unitType", d.unitType);
    ReadField(o, "idName", d.idName);
    ReadField(o, "imgName", d.imgName);
    ReadField(o, "selectPoints", d.selectPoints);
    ReadField(o, "selectPointsOnMap", d.selectPointsOnMap);
    ReadField(o, "minX", d.minX);
    ReadField(o, "minY", d.minY);
}

// False, with a line naming the file and field, when a footprint list is longer than any map file holds.
bool FootprintsFit(
    std::string_view source,
    std::initializer_list<std::pair<const char*, const std::optional<std::vector<GridPoint>>*>> lists) {
    for (const auto& [field, pts] : lists)
        if (*pts && (*pts)->size() > kMaxFootprintPoints) {
            Engine::Log::Error("模板格子数超出上限(" + std::to_string((*pts)->size()) + ">" +
                               std::to_string(kMaxFootprintPoints) + "):" + std::string(source) + " " +
                               field);
            return false;
        }
    return true;
}

void WritePicture(JsonWriter& w, float ox, float oy, float sx, float sy, std::string_view suffix) {
    std::string k;
    auto key = [&](const char* base) {
        k = base;
        k += suffix;
        w.Key(k);
    };
    key("offsetX");
    w.Float(ox);
    key("offsetY");
    w.Float(oy);
    key("scaleX");
    w.Float(sx);
    key("scaleY");
    w.Float(sy);
}

std::optional<JsonValue> ParseObject(std::string_view text, std::string_view source) {
    JsonParseResult r = ParseJson(text);
    if (!r.value) {
        Engine::Log::Error("模板读取失败:" + std::string(source) + " " + r.error);
        return std::nullopt;
    }
    if (r.value->type != JsonValue::Type::Object) {
        Engine::Log::Error("模板读取失败:" + std::string(source) + " not an object");
        return std::nullopt;
    }
    return std::move(r.value);
}

bool SaveChecked(const std::optional<std::string>& idName, const std::string& root, const std::string& text) {
    if (!idName || !IsSafeName(*idName)) {
        Engine::Log::Error("模板名称不能用作文件名:" + Zentho::util::QuoteOutside(idName.value_or("")));
        return false;
    }
    Tools::FileManager::SaveFile(root + *idName + ".txt", text, true);
    return true;
}

}  // namespace

namespace {
std::string WriteBuilding(const BuildingInfoData& d, std::size_t* nameEnds) {
    JsonWriter w;
    w.BeginObject();
    WritePicture(w, d.offsetX, d.offsetY, d.scaleX, d.scaleY, "");
    w.Key("configId");
    w.String(d.configId);
    WriteBase(w, d, nameEnds);
    w.EndObject();
    return w.Take();
}
}  // namespace

std::string WriteBuildingJson(const BuildingInfoData& d) {
    return WriteBuilding(d, nullptr);
}

std::array<std::string, 2> WriteLandVariantsJson(const BuildingInfoData& base) {
    // The two texts differ only in the digit ending the three suffixed texts ("_l2" and "_l3" need no
    // escape), so the second is the first with those bytes changed: one JSON pass instead of two.
    std::size_t ends[3];
    std::array<std::string, 2> out{WriteBuilding(*MakeLandVariant(base, 2), ends), {}};
    out[1] = out[0];
    for (std::size_t e : ends) out[1][e - 2] = '3';
    assert(out[1] == WriteBuildingJson(*MakeLandVariant(base, 3)));
    return out;
}

std::string WriteHillJson(const HillInfoData& d) {
    JsonWriter w;
    w.BeginObject();
    WritePicture(w, d.offsetX, d.offsetY, d.scaleX, d.scaleY, "");
    w.Key("size");
    w.Int(d.size);
    w.Key("landType");
    w.Int(d.landType);
    WriteBase(w, d);
    w.EndObject();
    return w.Take();
}

std::string WriteDockJson(const DockInfoData& d) {
    JsonWriter w;
    w.BeginObject();
    w.Key("width");
    w.Int(d.width);
    w.Key("height");
    w.Int(d.height);
    w.Key("configId");
    w.String(d.configId);
    w.Key("name");
    w.String(d.name);
    w.Key("idName");
    w.String(d.idName);
    w.Key("center");
    if (d.center)
        w.Point(*d.center);
    else
        w.Null();
    w.Key("selectPoints");
    w.Points(d.selectPoints);
    w.Key("selectPointsOnMap");
    w.Points(d.selectPointsOnMap);
    w.Key("riverPoints");
    w.Points(d.riverPoints);
    w.Key("riverPointsOnMap");
    w.Points(d.riverPointsOnMap);
    w.Key("imgName1");
    w.String(d.imgName1);
    w.Key("imgName2");
    w.String(d.imgName2);
    WritePicture(w, d.offsetX1, d.offsetY1, d.scaleX1, d.scaleY1, "1");
    WritePicture(w, d.offsetX2, d.offsetY2, d.scaleX2, d.scaleY2, "2");
    w.EndObject();
    return w.Take();
}

std::optional<BuildingInfoData> ReadBuildingJson(std::string_view text, std::string_view source) {
    auto o = ParseObject(text, source);
    if (!o) return std::nullopt;
    FieldErrorScope fields{std::string(source)};
    BuildingInfoData d;
    ReadField(*o, "offsetX", d.offsetX);
    ReadField(*o, "offsetY", d.offsetY);
    ReadField(*o, "scaleX", d.scaleX);
    ReadField(*o, "scaleY", d.scaleY);
    ReadField(*o, "configId", d.configId);
    ReadBase(*o, d);
    if (!FootprintsFit(source,
                       {{"selectPoints", &d.selectPoints}, {"selectPointsOnMap", &d.selectPointsOnMap}}))
        return std::nullopt;
    return d;
}

std::optional<HillInfoData> ReadHillJson(std::string_view text, std::string_view source) {
    auto o = ParseObject(text, source);
    if (!o) return std::nullopt;
    FieldErrorScope fields{std::string(source)};
    HillInfoData d;
    ReadField(*o, "offsetX", d.offsetX);
    ReadField(*o, "offsetY", d.offsetY);
    ReadField(*o, "scaleX", d.scaleX);
    ReadField(*o, "scaleY", d.scaleY);
    ReadField(*o, "size", d.size);
    ReadField(*o, "landType", d.landType);
    ReadBase(*o, d);
    if (!FootprintsFit(source,
                       {{"selectPoints", &d.selectPoints}, {"selectPointsOnMap", &d.selectPointsOnMap}}))
        return std::nullopt;
    return d;
}

std::optional<DockInfoData> ReadDockJson(std::string_view text, std::string_view source) {
    auto o = ParseObject(text, source);
    if (!o) return std::nullopt;
    FieldErrorScope fields{std::string(source)};
    DockInfoData d;
    ReadField(*o, "width", d.width);
    ReadField(*o, "height", d.height);
    ReadField(*o, "configId", d.configId);
    ReadField(*o, "name", d.name);
    ReadField(*o, "idName", d.idName);
    ReadField(*o, "center", d.center);
    ReadField(*o, "selectPoints", d.selectPoints);
    ReadField(*o, "selectPointsOnMap", d.selectPointsOnMap);
    ReadField(*o, "riverPoints", d.riverPoints);
    ReadField(*o, "riverPointsOnMap", d.riverPointsOnMap);
    ReadField(*o, "imgName1", d.imgName1);
    ReadField(*o, "imgName2", d.imgName2);
    ReadField(*o, "offsetX1", d.offsetX1);
    ReadField(*o, "offsetY1", d.offsetY1);
    ReadField(*o, "scaleX1", d.scaleX1);
    ReadField(*o, "scaleY1", d.scaleY1);
    ReadField(*o, "offsetX2", d.offsetX2);
    ReadField(*o, "offsetY2", d.offsetY2);
    ReadField(*o, "scaleX2", d.scaleX2);
    ReadField(*o, "scaleY2", d.scaleY2);
    if (!FootprintsFit(source, {{"selectPoints", &d.selectPoints},
                                {"selectPointsOnMap", &d.selectPointsOnMap},
                                {"riverPoints", &d.riverPoints},
                                {"riverPointsOnMap", &d.riverPointsOnMap}}))
        return std::nullopt;
    return d;
}

bool SaveBuildingTemplate(const BuildingInfoData& d) {
    return SaveBuildingText(d.idName, WriteBuildingJson(d));
}

bool SaveBuildingText(const std::optional<std::string>& idName, const std::string& text) {
    return SaveChecked(idName, CommonUtil::GetBuildingConfigRootPath(), text);
}

bool SaveHillTemplate(const HillInfoData& d) {
    return SaveChecked(d.idName, CommonUtil::GetHillConfigRootPath(), WriteHillJson(d));
}

bool SaveDockTemplate(const DockInfoData& d) {
    return SaveChecked(d.idName, CommonUtil::GetDockConfigRootPath(), WriteDockJson(d));
}

bool SaveBuildingLandVariants(const BuildingInfoData& base) {
    bool ok = true;
    for (int land : {2, 3}) ok = SaveBuildingTemplate(*MakeLandVariant(base, land)) && ok;
    return ok;
}

std::optional<BuildingInfoData> LoadBuildingTemplate(std::string_view idName) {
    if (!IsSafeName(idName)) {
        Engine::Log::Error("模板名称不能用作文件名:" + Zentho::util::QuoteOutside(idName));
        return std::nullopt;
    }
    std::string path = CommonUtil::GetBuildingConfigPath(idName);
    std::string text = Tools::FileManager::ReadFileText(path, true);
    if (text.empty()) return std::nullopt;
    return ReadBuildingJson(text, path);
}

}  // namespace VorlinMapEditor
