/*
 * Pins down the text helpers: placeholder formatting, version comparison, URL encoding, regular
 * expressions, paths, numbers, UTF-16 positions and two DES ciphers. Most tests run a table of
 * inputs and expected results, and the odd cases in those tables are behaviour to be kept. Missing
 * text is passed and returned as an empty optional, while malformed arguments mostly raise
 * exceptions. The ciphers are held against output of the openssl tool so that stored or exchanged
 * data stays readable.
 */
#include "foundation/StringTools.h"

#include <gtest/gtest.h>

#include <thread>

#include "UtilsTestSupport.h"

using Opt = std::optional<std::string>;

namespace {
// Lets a test write nullptr for a missing value, which becomes an empty optional.
std::vector<Opt> V(std::initializer_list<const char*> items) {
    std::vector<Opt> out;
    for (const char* s : items) out.push_back(s ? Opt(s) : std::nullopt);
    return out;
}
}  // namespace

// The number of placeholders in the text fixes how many indices are tried, from 0 up. "x{3}" has
// one, so only {0} is looked for and {3} stays. Replacements work on the text produced so far:
// "{0}{1}" with "{1}" and "z" becomes "{1}{1}" and then "zz". An index without a value is replaced
// by nothing, but a null value throws.
TEST(StringToolsTest, FormatCountsPlaceholdersThenReplacesInOrder) {
    struct Case {
        const char* text;
        std::vector<Opt> values;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"{0}-{1}", V({"a"}), "a-"},
        {"x{3}", V({"a", "b", "c", "d"}), "x{3}"},
        {"{0}", V({"{1}"}), "{1}"},
        {"{0}{1}", V({"{1}", "z"}), "zz"},
        {"{1}{0}", V({"a", "b"}), "ba"},
        {"{0}{0}", V({"a"}), "aa"},
        {"a{2}", V({"x", "y", "z"}), "a{2}"},
        {"{x = {0},y = {1}}", V({"3", "4"}), "{x = 3,y = 4}"},
        {"[{0}] = {{1}}", V({"a", "b"}), "[a] = {b}"},
        {"no placeholders", V({"a"}), "no placeholders"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringTools::Format(c.text, c.values), c.expected) << c.text;
    EXPECT_THROW(StringTools::Format("{0}", V({nullptr})), std::invalid_argument);
}

TEST(StringToolsTest, FormatTableUsesTheLuaSequence) {
    const std::vector<std::string> ab = {"a", "b"}, a = {"a"};
    EXPECT_EQ(StringTools::FormatTable("{0}/{1}", ab), "a/b");
    EXPECT_EQ(StringTools::FormatTable("{0}/{1}", a), "a/");
}

// Parts are compared as numbers, so 1.2.10 is newer than 1.2.9. The two functions disagree when
// one version only has more parts: CompareVer calls 1.0 newer than 1, while isNeedUpdata sees no
// need to update. Blanks and signs around a part are accepted.
TEST(StringToolsTest, DottedVersionTests) {
    struct Case {
        const char* a;
        const char* b;
        bool compareVer;  // CompareVer(a, b): a newer than b
        bool needUpdate;  // isNeedUpdata(remote a, local b): local older
    };
    const std::vector<Case> cases = {
        {"1.2.10", "1.2.9", true, true}, {"1.0", "1", true, false},     {"1", "1.0", false, false},
        {"1.2", "1.2", false, false},    {"2", "1.9.9", true, true},    {"1.9.9", "2", false, false},
        {" 1 . +2", "1.1", true, true},  {"1.-1", "1.0", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringTools::CompareVer(c.a, c.b), c.compareVer) << c.a << " vs " << c.b;
        EXPECT_EQ(StringTools::isNeedUpdata(c.a, c.b), c.needUpdate) << c.a << " vs " << c.b;
    }
    // A missing or empty local version counts as outdated; a missing remote version is an error.
    EXPECT_TRUE(StringTools::isNeedUpdata("1.0", ""));
    EXPECT_TRUE(StringTools::isNeedUpdata("1.0", std::nullopt));
    EXPECT_THROW(StringTools::isNeedUpdata(std::nullopt, "1"), std::invalid_argument);
    EXPECT_THROW(StringTools::CompareVer("1.a", "1.0"), std::invalid_argument);
    // The first parts are equal, so the comparison has to reach the empty middle part, which is
    // not a number.
    EXPECT_THROW(StringTools::CompareVer("1..2", "1.0.0"), std::invalid_argument);
    EXPECT_THROW(StringTools::isNeedUpdata("1.99999999999", "1"), std::overflow_error);
    EXPECT_THROW(StringTools::CompareVer("1.2147483648", "1.0"), std::overflow_error);  // one past int32
}

// Works on the UTF-8 bytes, so one character may give several escapes. Reserved characters such as
// & and = pass unchanged, so a parameter value containing them is not protected. A percent sign is
// escaped even if it already begins an escape, so encoding twice changes the text.
TEST(StringToolsTest, UrlEncodeKeepsUnreservedAndReservedCharacters) {
    struct Case {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"AZaz09-._~", "AZaz09-._~"},
        {":/?#[]@!$&'()*+,;=", ":/?#[]@!$&'()*+,;="},
        {"a b", "a%20b"},
        {"100%", "100%25"},
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"\xC3\xA9", "%C3%A9"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"},
        {"\n", "%0A"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringTools::UrlEncode(c.in), c.out) << c.in;
}

TEST(StringToolsTest, MatchSplitAndReplace) {
    EXPECT_EQ(StringTools::GetFirstMatch("ab12cd345", "[0-9]+"), Opt("12"));
    EXPECT_EQ(StringTools::GetFirstMatch("abc", "x*"), std::nullopt);  // empty match
    EXPECT_EQ(StringTools::GetFirstMatch("", "a"), std::nullopt);
    EXPECT_EQ(StringTools::GetAllMatchs("ab12cd345", "[0-9]+"), (std::vector<std::string>{"12", "345"}));
    EXPECT_EQ(StringTools::GetAllMatchs("abc", "[0-9]"), std::nullopt);
    // The leading character takes three bytes in UTF-8 but one UTF-16 unit; with the dash that
    // puts "ab" at index 2.
    auto m = StringTools::GetFirstMatchStruct("\xE4\xB8\xAD-ab", "(a)(b)");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->index, 2);  // UTF-16 units
    EXPECT_EQ(m->length, 2);
    // Group 0 is the whole match, so two captures make three groups.
    ASSERT_EQ(m->groups.size(), 3u);
    EXPECT_EQ(m->groups[2].value, "b");

    EXPECT_EQ(StringTools::Split("a1b22c", "[0-9]+"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(StringTools::Split("a,b,,c", ","), (std::vector<std::string>{"a", "b", "", "c"}));
    // Captured separators are kept in the result. The dash is captured and appears; the underscore
    // matches outside the group and adds nothing.
    EXPECT_EQ(StringTools::Split("a-b_c", "(-)|_"), (std::vector<std::string>{"a", "-", "b", "c"}));
    EXPECT_EQ(StringTools::SplitStr("a||b", U'|'), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(StringTools::SplitStr("", U'|'), std::nullopt);

    // Replacement text has its own syntax: $1 and $2 are captures, $$ is a plain dollar sign and
    // $& is the whole match.
    EXPECT_EQ(StringTools::Replace("john smith", "(\\w+) (\\w+)", "$2 $1"), Opt("smith john"));
    EXPECT_EQ(StringTools::Replace("a.b", "\\.", "$$"), Opt("a$b"));
    EXPECT_EQ(StringTools::Replace("ab", "b", "[$&]"), Opt("a[b]"));
    EXPECT_EQ(StringTools::Replace("ab", "b", std::nullopt), std::nullopt);
    EXPECT_EQ(StringTools::RemoveReturn("a\r\nb\rc\nd"), Opt("abcd"));
    EXPECT_THROW(StringTools::GetFirstMatch("abc", "(("), std::invalid_argument);
}

TEST(StringToolsTest, PathAndNumberHelpers) {
    EXPECT_EQ(StringTools::GetExName("a.b.png"), Opt("png"));
    EXPECT_EQ(StringTools::GetExName("noext"), std::nullopt);
    EXPECT_EQ(StringTools::GetExName("dot."), std::nullopt);
    EXPECT_EQ(StringTools::RemoveExName("a.b.png"), "a.b");
    // A dot in first place leaves no name before it, so the text is returned unchanged.
    EXPECT_EQ(StringTools::RemoveExName(".png"), ".png");
    EXPECT_EQ(StringTools::ChangePathFormat("a\\b\\c"), "a/b/c");

    for (const char* yes : {"12", "-3.", "0.5", "-10.25"}) EXPECT_TRUE(StringTools::IsNumber(yes)) << yes;
    for (const char* no : {"3e5", ".5", "+1", "", "1.2.3"}) EXPECT_FALSE(StringTools::IsNumber(no)) << no;
    // The address is searched for inside the text, so surrounding characters do not prevent a
    // match.
    EXPECT_TRUE(StringTools::GetLegitimateIP("x10.0.0.1y"));
    EXPECT_TRUE(StringTools::GetLegitimateIP("255.255.255.255"));
    EXPECT_FALSE(StringTools::GetLegitimateIP("256.1.1"));
    EXPECT_FALSE(StringTools::GetLegitimateIP(""));

    // An index equal to the length is already out of range and changes nothing, so Insert cannot
    // append.
    EXPECT_EQ(StringTools::Insert("abc", 3, "X"), "abc");
    EXPECT_EQ(StringTools::Insert("abc", 1, "X"), "aXbc");
    EXPECT_EQ(StringTools::Insert("abc", 1, std::nullopt), "abc");
    EXPECT_EQ(StringTools::RemoveAndInsert("abcdef", 1, 2, "X"), "aXdef");
    // A negative start returns the text unchanged, but a range running past the end, as in the
    // next check, throws.
    EXPECT_EQ(StringTools::RemoveAndInsert("abc", -1, 3, "X"), "abc");
    EXPECT_THROW(StringTools::RemoveAndInsert("abc", 2, 5, "X"), std::out_of_range);
    // Lengths are UTF-16 units: one CJK character is one unit.
    EXPECT_EQ(StringTools::RemoveAndInsert("\xE4\xB8\xAD\xE6\x96\x87", 1, 1, std::nullopt), "\xE4\xB8\xAD");

    EXPECT_EQ(StringTools::String2Unicode("A"), 65);
    EXPECT_EQ(StringTools::String2Unicode("\xE4\xB8\xAD"), 0x4E2D);
    // The first two UTF-16 units are packed into one number, the first in the low 16 bits: 65 + 66
    // * 65536 = 4325441.
    EXPECT_EQ(StringTools::String2Unicode("AB"), 65 + 66 * 65536);
    // A character beyond the 16-bit range gives its two surrogates as separate entries.
    EXPECT_EQ(StringTools::String2Unicodes("\xF0\x9F\x98\x80"), (std::vector<int32_t>{0xD83D, 0xDE00}));
}

TEST(StringToolsTest, AppendStringConcatenatesOnEveryThread) {
    // Arguments of mixed types are joined with no separator, and a bool is written with a capital
    // letter.
    EXPECT_EQ(StringTools::AppendString("a", std::string("b"), 3, '/', 1.5, true), "ab3/1.5True");
    const char* null = nullptr;
    EXPECT_THROW(StringTools::AppendString("a", null), std::invalid_argument);
    std::string fromThread;
    std::thread t([&] { fromThread = StringTools::AppendString("x", 42); });
    // Joined before the result is read, since the other thread writes fromThread without a lock.
    t.join();
    EXPECT_EQ(fromThread, "x42");
    EXPECT_EQ(StringTools::AppendValues(V({"p", "q"})), "pq");
}

TEST(StringToolsTest, ClassKeyCipherMatchesOpenssl) {
    // Key "zthk" as UTF-16LE is 7a00740068006b00; `openssl enc -des-cbc -K <key> -iv <key> | base64` over the
    // UTF-16LE plain text.
    ASSERT_EQ(StringTools::encryptKey(), "zthk");
    EXPECT_FALSE(StringTools::SetEncryptKeySetting("late"));  // fixed at first use
    EXPECT_EQ(StringTools::Encrypt("hello"), "8SJ/CPpJ5L+DROmywvIznw==");
    EXPECT_EQ(StringTools::Encrypt(""), "GijsThvAzCM=");
    EXPECT_EQ(StringTools::Decrypt("8SJ/CPpJ5L+DROmywvIznw=="), "hello");
    // "exactly8" is 16 bytes in UTF-16, already whole 8-byte blocks, so it covers the case where
    // padding adds a full block.
    for (const char* s : {"", "a", "\xE4\xB8\xAD\xE6\x96\x87 text", "exactly8"})
        EXPECT_EQ(StringTools::Decrypt(StringTools::Encrypt(s)), s) << s;
    EXPECT_THROW(StringTools::Decrypt("not base64!"), std::runtime_error);
    EXPECT_THROW(StringTools::Decrypt("GijsThvAzCN="), std::runtime_error);  // wrong final block
}

// Unlike the class-key cipher, this one encrypts UTF-8 bytes and writes hex. Only the first eight
// key characters count: "12345678extra" and "12345678" belong to the same ciphertext. A shorter
// key gives an empty result, and hex is read in either case.
TEST(StringToolsTest, CallerKeyCipherMatchesOpenssl) {
    // `openssl enc -des-cbc -K 6162636465666768 -iv 6162636465666768 | xxd -p -u`
    EXPECT_EQ(StringTools::EncryptDES("Hello, \xE4\xB8\x96\xE7\x95\x8C", "abcdefgh"),
              Opt("B3BF1B8366C2FA8C61FAAC20E9C86E9B"));
    EXPECT_EQ(StringTools::EncryptDES("order=42&sign=x", "12345678extra"),
              Opt("4A0D770B43074C94DDAFCABD56CB7A0D"));
    EXPECT_EQ(StringTools::DecryptDES("4a0d770b43074c94ddafcabd56cb7a0d", "12345678"),
              Opt("order=42&sign=x"));
    EXPECT_EQ(StringTools::DecryptDES(*StringTools::EncryptDES("round trip", "longerkey!"), "longerke"),
              Opt("round trip"));
    EXPECT_EQ(StringTools::EncryptDES("x", "1234567"), std::nullopt);
    EXPECT_EQ(StringTools::EncryptDES(std::nullopt, "12345678"), std::nullopt);

    // Opened only here, so the count of 2 covers just the two failing decryptions: one for the
    // short key, one for text that is not hex.
    utils_test::LogCapture log;
    EXPECT_EQ(StringTools::DecryptDES("4A0D770B43074C94DDAFCABD56CB7A0D", "1234567"), std::nullopt);
    EXPECT_EQ(StringTools::DecryptDES("ZZ", "12345678"), std::nullopt);
    EXPECT_EQ(log.Count("[DEBUG]"), 2u);
}

// Small and very large values switch to an exponent with a sign and at least two digits: 0.0001 is
// still written out, 0.00001 becomes 1E-05.
TEST(StringToolsTest, InvariantNumberTexts) {
    EXPECT_EQ(StringTools::ToText(1.5), "1.5");
    EXPECT_EQ(StringTools::ToText(1000000.0), "1000000");
    EXPECT_EQ(StringTools::ToText(0.0001), "0.0001");
    EXPECT_EQ(StringTools::ToText(1e-5), "1E-05");
    EXPECT_EQ(StringTools::ToText(1e21), "1E+21");
    EXPECT_EQ(StringTools::ToText(-2.25), "-2.25");
}
