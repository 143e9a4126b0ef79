// The editor's JSON dialect: bare int keys, float text, escapes, and clean failures on bad text.
#include "mapeditor/core/files/EditorJson.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "mapeditor/core/files/MapFilesJson.h"
#include "mapeditor/core/files/SaveAreaJson.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapeditor/decoration/LandDecorateData.h"

namespace VorlinMapEditor {
namespace {

// Checks the JSON writer and parser on their own and then through the file formats built on them.
// Text goes from JsonWriter through ParseJson into a JsonValue tree, and ReadField copies members
// from it into typed variables, leaving them alone where the form does not fit. Numbers stay text
// in the tree until they are asked for as int or float. The last test runs a sample of each listed
// format through mutation, reading and writing, and expects the same text back.
std::string FloatText(float v) {
    std::string s;
    JsonWriter::AppendFloat(s, v);
    return s;
}

TEST(EditorJson, FloatsShortestWithinSevenDigits) {
    // The seventh digit is rounded, so 12.345678 becomes 12.34568, and larger whole numbers are
    // filled with zeros, so 123456789 becomes 123456800. Very small and very large values take a
    // capital E, with a plus sign for positive exponents and no padding zeros.
    struct Case {
        float v;
        const char* text;
    } cases[] = {{1, "1"},
                 {0.5f, "0.5"},
                 {12.345678f, "12.34568"},
                 {-2.25f, "-2.25"},
                 {0.1f, "0.1"},
                 {100, "100"},
                 {1.5e-7f, "1.5E-7"},
                 {3e20f, "3E+20"},
                 {0.00012f, "0.00012"},
                 {123456789.0f, "123456800"},
                 {0, "0"}};
    for (const auto& c : cases) EXPECT_EQ(FloatText(c.v), c.text) << c.v;
    // Values that need more than 7 digits are cut to 7.
    EXPECT_EQ(FloatText(1.0f / 3), "0.3333333");
    // The smallest normal float needs an eighth digit, so its text does not read back to the same
    // value.
    EXPECT_EQ(FloatText(1.1754944e-38f), "1.175494E-38");
    // Values that fit in 7 digits read back to the same float.
    for (float v : {0.3f, 116.0f, 58.0f, 0.48f, 0.93f, 1e-30f, -7.5e12f}) {
        // The value is built by hand because AsFloat converts from the number's text; this tests
        // the conversion without the parser.
        JsonValue n;
        n.type = JsonValue::Type::Number;
        n.text = FloatText(v);
        EXPECT_EQ(n.AsFloat(), v) << n.text;
    }
}

// A comma-decimal C locale: an installed one, else one compiled into a temporary folder.
bool UseCommaLocale(const std::filesystem::path& dir) {
    // Success leaves the comma locale in force for the whole process, so the caller has to set
    // LC_NUMERIC back to "C".
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
    std::filesystem::create_directories(dir);
    std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // localedef can exit with a non-zero status for mere warnings and still write the locale, so
    // the result counts as failed only if the output is absent too.
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir / "de_DE.UTF-8")) return false;
    // glibc searches LOCPATH for locales, so it must be set before the second setlocale can find
    // the one just compiled.
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(EditorJson, FloatsIgnoreTheProcessLocale) {
    auto dir = std::filesystem::temp_directory_path() / "mapeditor_json_locale";
    if (!UseCommaLocale(dir)) GTEST_SKIP() << "no comma-decimal locale can be made here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // the locale is really in force
    std::string text = FloatText(0.5f);
    auto r = ParseJson("{\"v\":1.25}");
    float v = 0;
    // An ASSERT here would leave the test early with the locale and LOCPATH still changed. A
    // failed parse instead leaves v at 0 and shows up in the check at the end.
    if (r.value) ReadField(*r.value, "v", v);
    // Locale and environment are restored before the results are checked, so that nothing later
    // runs with a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(text, "0.5");
    EXPECT_EQ(v, 1.25f);
}

TEST(EditorJson, WriterEscapesOnlyQuoteBackslashAndControls) {
    JsonWriter w;
    w.String(
        std::string_view("a\"b\\c\n\x01"
                         "洲"));
    EXPECT_EQ(w.str(), "\"a\\\"b\\\\c\\n\\u0001洲\"");
    auto r = ParseJson(w.str());
    ASSERT_TRUE(r.value);
    EXPECT_EQ(r.value->text,
              "a\"b\\c\n\x01"
              "洲");
}

TEST(EditorJson, BareIntKeysRoundTrip) {
    JsonWriter w;
    w.BeginObject();
    w.IntKey(12);
    w.BeginObject();
    w.Key("id");
    w.Int(12);
    w.EndObject();
    w.IntKey(-3);
    w.Null();
    w.EndObject();
    // Integer keys are written without quotes, which standard JSON does not allow, while text keys
    // keep theirs.
    EXPECT_EQ(w.str(), "{12:{\"id\":12},-3:null}");
    auto r = ParseJson(w.str());
    ASSERT_TRUE(r.value);
    ASSERT_EQ(r.value->members.size(), 2u);
    // A member's key is itself a JsonValue, so a bare key keeps its number form, sign included.
    EXPECT_EQ(r.value->members[0].key.AsInt(), 12);
    EXPECT_EQ(r.value->members[1].key.AsInt(), -3);
    EXPECT_TRUE(r.value->members[1].value.IsNull());
}

TEST(EditorJson, ReaderTakesExponentsEscapesAndWhiteSpace) {
    auto r = ParseJson(" { \"a\" : 1.5e2 , \"b\":2E1, \"s\":\"\\u00e9\\ud83d\\ude00\\/\", \"i\": 3e0 } ");
    ASSERT_TRUE(r.value) << r.error;
    float a = 0;
    std::int32_t b = 0, i = 0;
    std::string s;
    ReadField(*r.value, "a", a);
    ReadField(*r.value, "b", b);
    ReadField(*r.value, "i", i);
    ReadField(*r.value, "s", s);
    EXPECT_EQ(a, 150.0f);
    // An exponent is accepted for an integer field when the result is whole: 2E1 is 20.
    EXPECT_EQ(b, 20);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(s, "é\xF0\x9F\x98\x80/");
}

TEST(EditorJson, BadTextFailsCleanly) {
    // Covers text cut short, a trailing comma, a missing colon, broken numbers and escapes, and a
    // second value after the first. "{a:1}" fails because only integers may stand as bare keys.
    const char* bad[] = {
        "",          "{",          "{\"a\":",          "{\"a\":1",  "[1,2", "{\"a\":\"x",
        "{\"a\" 1}", "{\"a\":1,}", "{\"a\":tru}",      "{\"a\":-}", "1 2",  "{\"a\":\"\\q\"}",
        "{a:1}",     "[1.]",       "{\"a\":\"\\u12\"}"};
    for (const char* t : bad) {
        auto r = ParseJson(t);
        EXPECT_FALSE(r.value) << t;
        EXPECT_FALSE(r.error.empty()) << t;
    }
    // Nesting this deep has to end in a refusal; a parser recursing once per bracket without a
    // limit could exhaust the stack.
    std::string deep(100000, '[');
    EXPECT_FALSE(ParseJson(deep).value);
}

TEST(EditorJson, FieldsKeepDefaultsForMissingOrOtherForms) {
    auto r = ParseJson("{\"n\":null,\"big\":3000000000,\"frac\":1.5,\"s\":5}");
    ASSERT_TRUE(r.value);
    // The 7s show whether a field was touched. 3000000000 is above the int32 maximum of 2147483647
    // and 1.5 is not whole, so neither is stored, cut or wrapped.
    std::int32_t big = 7, frac = 7, missing = 7;
    std::optional<std::string> n = "x", s = "keep";
    ReadField(*r.value, "big", big);
    ReadField(*r.value, "frac", frac);
    ReadField(*r.value, "missing", missing);
    ReadField(*r.value, "n", n);
    ReadField(*r.value, "s", s);
    EXPECT_EQ(big, 7);
    EXPECT_EQ(frac, 7);
    EXPECT_EQ(missing, 7);
    // An explicit null empties an optional field, unlike a missing member or one of another type,
    // which leaves it as it was.
    EXPECT_EQ(n, std::nullopt);
    EXPECT_EQ(s, "keep");
}

TEST(EditorJson, StateFileBeginsWithBareKeys) {
    auto big = std::make_shared<BigAreaData>();
    big->id = 1;
    big->name = "北";
    auto c = std::make_shared<SmallAreaData>();
    c->bigAreaId = 1;
    c->id = 2;
    c->name = "东";
    c->r = 0.5f;
    c->a = 1;
    big->AddSmallArea(c);
    std::map<std::int32_t, std::shared_ptr<BigAreaData>> areas{{1, big}};
    std::string text = WriteAreaJson(areas);
    // rfind with start 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(text.rfind("{\"bigareas\":{1:{\"id\":1,\"name\":", 0), 0u) << text;
    EXPECT_EQ(text,
              "{\"bigareas\":{1:{\"id\":1,\"name\":\"北\",\"smallAreas\":{2:{\"bigAreaId\":1,\"id\":2,"
              "\"name\":\"东\",\"r\":0.5,\"g\":0,\"b\":0,\"a\":1}}}}}");
    auto back = ReadAreaJson(text);
    ASSERT_TRUE(back);
    auto county = back->at(1)->GetSmallArea(2);
    ASSERT_TRUE(county);
    EXPECT_EQ(county->GetColor(), (Engine::Color{0.5f, 0, 0, 1}));
    // Text that breaks off gives no result at all, not the states read up to that point.
    EXPECT_FALSE(ReadAreaJson("{\"bigareas\":{1:{\"id\":1"));
}

// Every member a record's writer puts in its file is read back: a text whose every number and text holds a
// value no record has by default reads, and writes out again, unchanged. Run on one text of each format.
void Rewrite(JsonWriter& w, const JsonValue& v) {
    // Call this only on a tree that went through Mutate: stoll stops at the decimal point, so 0.5
    // would be written as 0.
    switch (v.type) {
        case JsonValue::Type::Null:
            return w.Null();
        case JsonValue::Type::Bool:
            return w.Bool(v.boolean);
        case JsonValue::Type::Number:
            return w.Int(std::stoll(v.text));
        case JsonValue::Type::String:
            return w.String(std::string_view(v.text));
        case JsonValue::Type::Array:
            w.BeginArray();
            for (const JsonValue& i : v.items) Rewrite(w, i);
            return w.EndArray();
        case JsonValue::Type::Object:
            w.BeginObject();
            for (const auto& m : v.members) {
                // The key's own type decides between a bare and a quoted key; otherwise the text
                // would differ from what the real writers produce.
                if (m.key.type == JsonValue::Type::Number)
                    w.IntKey(std::stoll(m.key.text));
                else
                    w.Key(m.key.text);
                Rewrite(w, m.value);
            }
            return w.EndObject();
    }
}

// Each number becomes a fresh small whole number and each text a fresh word; keys stay.
void Mutate(JsonValue& v, int& next) {
    // Null and bool values stay as they are, so a member left null in the sample is not tested
    // beyond being null.
    if (v.type == JsonValue::Type::Number) v.text = std::to_string(next++);
    if (v.type == JsonValue::Type::String) v.text = "w" + std::to_string(next++);
    for (JsonValue& i : v.items) Mutate(i, next);
    // Keys keep their old value while an id inside the record changes, so a format with bare keys
    // must restore the key from the text and not from the id.
    for (auto& m : v.members) Mutate(m.value, next);
}

TEST(EditorJson, EveryWrittenMemberOfEveryFormatIsReadBack) {
    // The optional lists and positions are filled with one entry each, because the members of a
    // nested record appear in the text only if the record exists.
    auto pts = std::vector<GridPoint>{{1, 2}};
    BuildingInfoData building;
    building.selectPoints = building.selectPointsOnMap = pts;
    HillInfoData hill;
    hill.selectPoints = hill.selectPointsOnMap = pts;
    DockInfoData dock;
    dock.center = GridPoint{1, 1};
    dock.selectPoints = dock.selectPointsOnMap = dock.riverPoints = dock.riverPointsOnMap = pts;
    auto big = std::make_shared<BigAreaData>();
    big->smallAreas.emplace()[1] = std::make_shared<SmallAreaData>();
    LandDecorateTotalData deco = LandDecorateTotalData::Defaults();
    deco.GetSubData(0)->AddItem(std::make_shared<LandDecorateItemData>());
    auto camp = std::make_shared<MapYiJunMainData>();
    camp->pos = MapPoint{};
    camp->buildings.emplace().push_back(std::make_shared<MapYiJunBuildingData>());
    (*camp->buildings)[0]->pos = MapPoint{};
    camp->stayPoints.emplace().push_back(std::make_shared<MapYiJunStayPointData>());
    (*camp->stayPoints)[0]->pos = MapPoint{};
    auto patrol = std::make_shared<MapYiJunPatrolData>();
    patrol->pointList.emplace().push_back(std::make_shared<MapYiJunPatrolPoint>());
    (*patrol->pointList)[0]->pos = MapPoint{};
    camp->patrolList.emplace().push_back(patrol);
    auto placed = std::make_shared<MapBuildingData>();
    placed->area = pts;
    auto placedDock = std::make_shared<MapDockData>();
    placedDock->area = placedDock->river = pts;
    std::string error;

    struct Row {
        const char* name;
        std::string text;                                        // a default record's file
        // A failed read makes value() throw, which the test framework reports as a failure of this
        // test.
        std::function<std::string(const std::string&)> rewrite;  // read, then write
    };
    const std::vector<Row> rows = {
        {"building template", WriteBuildingJson(building),
         [](const std::string& t) { return WriteBuildingJson(ReadBuildingJson(t).value()); }},
        {"hill template", WriteHillJson(hill),
         [](const std::string& t) { return WriteHillJson(ReadHillJson(t).value()); }},
        {"dock template", WriteDockJson(dock),
         [](const std::string& t) { return WriteDockJson(ReadDockJson(t).value()); }},
        {"areas", WriteAreaJson({{1, big}}),
         [](const std::string& t) { return WriteAreaJson(ReadAreaJson(t).value()); }},
        {"decorations", WriteLandDecorateJson(deco),
         [](const std::string& t) { return WriteLandDecorateJson(ReadLandDecorateJson(t, "t").value()); }},
        {"camps", WriteYiJunJson({camp}),
         [&](const std::string& t) { return WriteYiJunJson(ReadYiJunJson(t, error).value()); }},
        {"save config", WriteSaveConfigJson({}),
         [&](const std::string& t) { return WriteSaveConfigJson(ReadSaveConfigJson(t, error).value()); }},
        {"client buildings", WriteClientBuildingJson(std::vector<MapObjClientExportData>(1)),
         [&](const std::string& t) {
             return WriteClientBuildingJson(ReadClientBuildingJson(t, error).value());
         }},
        {"placed buildings and docks",
         WriteSaveBuildingJson(std::map<std::int32_t, std::shared_ptr<MapBuildingData>>{{0, placed}},
                               std::map<std::int32_t, std::shared_ptr<MapDockData>>{{0, placedDock}}),
         [&](const std::string& t) {
             SaveBuildingData d = ReadSaveBuildingJson(t, error).value();
             std::map<std::int32_t, std::shared_ptr<MapBuildingData>> b;
             std::map<std::int32_t, std::shared_ptr<MapDockData>> k;
             // The sample holds one record of each kind, so the fixed key 0 is enough; a second
             // record would overwrite the first.
             for (auto& e : d.buildingDict) b[0] = e;
             for (auto& e : d.dockDict) k[0] = e;
             return WriteSaveBuildingJson(b, k);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto parsed = ParseJson(r.text);
        ASSERT_TRUE(parsed.value) << parsed.error;
        // Starts above the 1 and 2 used to fill the samples. As the counter never repeats a
        // number, two members swapped by a reader show up as well.
        int next = 3;
        Mutate(*parsed.value, next);
        JsonWriter w;
        Rewrite(w, *parsed.value);
        const std::string text = w.Take();
        // A member the reader ignores returns with its default: an id changed from 0 to 3 would be
        // written as 0 again and the texts would differ.
        EXPECT_EQ(r.rewrite(text), text);
    }
}

}  // namespace
}  // namespace VorlinMapEditor
