// The editor's JSON dialect: bare int keys, float text, escapes, and clean failures on bad text.
#include "mapeditor/core/files/EditorJson.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "mapeditor/core/files/SaveAreaJson.h"

namespace VorlinMapEditor {
namespace {

std::string FloatText(float v) {
    std::string s;
    JsonWriter::AppendFloat(s, v);
    return s;
}

TEST(EditorJson, FloatsShortestWithinSevenDigits) {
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
    EXPECT_EQ(FloatText(1.1754944e-38f), "1.175494E-38");
    // Values that fit in 7 digits read back to the same float.
    for (float v : {0.3f, 116.0f, 58.0f, 0.48f, 0.93f, 1e-30f, -7.5e12f}) {
        JsonValue n;
        n.type = JsonValue::Type::Number;
        n.text = FloatText(v);
        EXPECT_EQ(n.AsFloat(), v) << n.text;
    }
}

// A comma-decimal C locale: an installed one, else one compiled into a temporary folder.
bool UseCommaLocale(const std::filesystem::path& dir) {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
    std::filesystem::create_directories(dir);
    std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir / "de_DE.UTF-8")) return false;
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
    if (r.value) ReadField(*r.value, "v", v);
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
    EXPECT_EQ(w.str(), "{12:{\"id\":12},-3:null}");
    auto r = ParseJson(w.str());
    ASSERT_TRUE(r.value);
    ASSERT_EQ(r.value->members.size(), 2u);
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
    EXPECT_EQ(b, 20);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(s, "é\xF0\x9F\x98\x80/");
}

TEST(EditorJson, BadTextFailsCleanly) {
    const char* bad[] = {
        "",          "{",          "{\"a\":",          "{\"a\":1",  "[1,2", "{\"a\":\"x",
        "{\"a\" 1}", "{\"a\":1,}", "{\"a\":tru}",      "{\"a\":-}", "1 2",  "{\"a\":\"\\q\"}",
        "{a:1}",     "[1.]",       "{\"a\":\"\\u12\"}"};
    for (const char* t : bad) {
        auto r = ParseJson(t);
        EXPECT_FALSE(r.value) << t;
        EXPECT_FALSE(r.error.empty()) << t;
    }
    std::string deep(100000, '[');
    EXPECT_FALSE(ParseJson(deep).value);
}

TEST(EditorJson, FieldsKeepDefaultsForMissingOrOtherForms) {
    auto r = ParseJson("{\"n\":null,\"big\":3000000000,\"frac\":1.5,\"s\":5}");
    ASSERT_TRUE(r.value);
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
    EXPECT_EQ(text.rfind("{\"bigareas\":{1:{\"id\":1,\"name\":", 0), 0u) << text;
    EXPECT_EQ(text,
              "{\"bigareas\":{1:{\"id\":1,\"name\":\"北\",\"smallAreas\":{2:{\"bigAreaId\":1,\"id\":2,"
              "\"name\":\"东\",\"r\":0.5,\"g\":0,\"b\":0,\"a\":1}}}}}");
    auto back = ReadAreaJson(text);
    ASSERT_TRUE(back);
    auto county = back->at(1)->GetSmallArea(2);
    ASSERT_TRUE(county);
    EXPECT_EQ(county->GetColor(), (Engine::Color{0.5f, 0, 0, 1}));
    EXPECT_FALSE(ReadAreaJson("{\"bigareas\":{1:{\"id\":1"));
}

}  // namespace
}  // namespace VorlinMapEditor
