/*
 * Turns building, hill and dock templates into one JSON object each and back, and stores them in
 * the folder of their kind. Constant tables list the members, and the same tables drive writing
 * and reading, so both directions stay in step. A save first builds the text, then passes one
 * shared gate that checks the id name before it becomes a path. A read parses the text, requires
 * an object, fills a default-built record and refuses it if a footprint list is too long.
 */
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

#define M ZENTHO_JSON_MEMBER

// A member missing from this table is neither written nor read. The order counts: kNameFields
// below points into it by index, so a row put in before `imgName` has to shift those numbers too.
constexpr JsonField<BaseUnitInfoData> kBaseFields[] = {
    M(BaseUnitInfoData, width),   M(BaseUnitInfoData, height),       M(BaseUnitInfoData, center),
    M(BaseUnitInfoData, name),    M(BaseUnitInfoData, unitType),     M(BaseUnitInfoData, idName),
    M(BaseUnitInfoData, imgName), M(BaseUnitInfoData, selectPoints), M(BaseUnitInfoData, selectPointsOnMap),
    M(BaseUnitInfoData, minX),    M(BaseUnitInfoData, minY),
};
// Where kBaseFields has the name, the id name and the picture name.
constexpr std::size_t kNameFields[] = {3, 5, 6};

// The picture placement of a building or hill.
template <class R>
constexpr JsonField<R> kPictureFields[] = {M(R, offsetX), M(R, offsetY), M(R, scaleX), M(R, scaleY)};

constexpr JsonField<BuildingInfoData> kBuildingOwnFields[] = {M(BuildingInfoData, configId)};
constexpr JsonField<HillInfoData> kHillOwnFields[] = {M(HillInfoData, size), M(HillInfoData, landType)};

// DockInfoData does not derive from BaseUnitInfoData, so its table repeats the common members and
// adds river points and a second picture.
constexpr JsonField<DockInfoData> kDockFields[] = {
    M(DockInfoData, width),        M(DockInfoData, height),
    M(DockInfoData, configId),     M(DockInfoData, name),
    M(DockInfoData, idName),       M(DockInfoData, center),
    M(DockInfoData, selectPoints), M(DockInfoData, selectPointsOnMap),
    M(DockInfoData, riverPoints),  M(DockInfoData, riverPointsOnMap),
    M(DockInfoData, imgName1),     M(DockInfoData, imgName2),
    M(DockInfoData, offsetX1),     M(DockInfoData, offsetY1),
    M(DockInfoData, scaleX1),      M(DockInfoData, scaleY1),
    M(DockInfoData, offsetX2),     M(DockInfoData, offsetY2),
    M(DockInfoData, scaleX2),      M(DockInfoData, scaleY2),
};

#undef M

// `nameEnds`, when given, receives where the name, id name and picture name texts end (after their quote).
void WriteBase(JsonWriter& w, const BaseUnitInfoData& d, std::size_t* nameEnds = nullptr) {
    // The callback gets the index of the field just written, so the size of the text at that
    // moment is where that field ends. Indexes 3, 5 and 6 fill slots 0, 1 and 2 of `nameEnds`.
    WriteJsonFields(w, kBaseFields, d, [&](std::size_t i) {
        if (!nameEnds) return;
        for (std::size_t k = 0; k < 3; ++k)
            if (kNameFields[k] == i) nameEnds[k] = w.str().size();
    });
}

// False, with a line naming the file and field, when a footprint list is longer than any map file holds.
bool FootprintsFit(
    std::string_view source,
    std::initializer_list<std::pair<const char*, const std::optional<std::vector<GridPoint>>*>> lists) {
    // A list that is not set passes, and so does one of exactly 255 points; 256 is refused. The
    // first overlong list ends the check, so one call logs at most one line.
    for (const auto& [field, pts] : lists)
        if (*pts && (*pts)->size() > kMaxFootprintPoints) {
            Engine::Log::Error("模板格子数超出上限(" + std::to_string((*pts)->size()) + ">" +
                               std::to_string(kMaxFootprintPoints) + "):" + std::string(source) + " " +
                               field);
            return false;
        }
    return true;
}

// The two failures log different tails, the parser's error or "not an object", so a text like
// `[1]` can be told from broken JSON. On success the parsed tree is moved out, not copied.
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

// The name is checked before it is joined to the folder, so a name that fails never reaches the
// file system. True means that the name passed and the text was handed to SaveFile.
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
// `nameEnds` may be null; otherwise it needs room for three positions. They count from the start
// of the whole text, because all parts go through the same writer.
std::string WriteBuilding(const BuildingInfoData& d, std::size_t* nameEnds) {
    JsonWriter w;
    w.BeginObject();
    WriteJsonFields(w, kPictureFields<BuildingInfoData>, d);
    WriteJsonFields(w, kBuildingOwnFields, d);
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
    // Each end lies just behind the closing quote, so the digit is two bytes before it. If the
    // text "a_l2" has its opening quote at byte 10, it ends at 16 and the digit sits at 14.
    for (std::size_t e : ends) out[1][e - 2] = '3';
    assert(out[1] == WriteBuildingJson(*MakeLandVariant(base, 3)));
    return out;
}

std::string WriteHillJson(const HillInfoData& d) {
    JsonWriter w;
    w.BeginObject();
    WriteJsonFields(w, kPictureFields<HillInfoData>, d);
    WriteJsonFields(w, kHillOwnFields, d);
    WriteBase(w, d);
    w.EndObject();
    return w.Take();
}

std::string WriteDockJson(const DockInfoData& d) {
    JsonWriter w;
    w.BeginObject();
    WriteJsonFields(w, kDockFields, d);
    w.EndObject();
    return w.Take();
}

std::optional<BuildingInfoData> ReadBuildingJson(std::string_view text, std::string_view source) {
    auto o = ParseObject(text, source);
    if (!o) return std::nullopt;
    FieldErrorScope fields{std::string(source)};
    BuildingInfoData d;
    ReadJsonFields(*o, kPictureFields<BuildingInfoData>, d);
    ReadJsonFields(*o, kBuildingOwnFields, d);
    ReadJsonFields(*o, kBaseFields, d);
    // The limit applies to the decoded lists, so it is tested after the reads; one overlong list
    // refuses the whole template.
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
    ReadJsonFields(*o, kPictureFields<HillInfoData>, d);
    ReadJsonFields(*o, kHillOwnFields, d);
    ReadJsonFields(*o, kBaseFields, d);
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
    ReadJsonFields(*o, kDockFields, d);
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

// `idName` is not compared with the text, so the caller has to pass the name that the text was
// written from.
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
    // The save stands left of &&, so the "_l3" file is still tried when "_l2" has failed; the
    // result is true only if both succeed.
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
    // Empty text stands for a missing file as well as an empty one; both give none without an
    // error line from here.
    if (text.empty()) return std::nullopt;
    return ReadBuildingJson(text, path);
}

}  // namespace VorlinMapEditor
