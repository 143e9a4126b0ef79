/*
 * Checks the forbidden-word filter from its table building and file parsing up to masking and
 * searching text. A dictionary reaches the filter either as a word list, which LoadDict turns into
 * linked tables at once, or as file data, which is loaded first and parsed by the first Replace.
 * The filter is one shared instance with public state flags, so the fixture disposes of it around
 * each test, and tests that loop over dictionaries dispose of it between rows. Damaged or
 * oversized data must leave text unmasked and produce a log line.
 */
#include "foundation/WordFilter.h"

#include <gtest/gtest.h>

#include "UtilsTestSupport.h"
#include "foundation/Utf16Text.h"
#include "foundation/ZlibUtil.h"

using namespace Zentho::game::wordfilter;
using Zentho::util::ByteArray;

namespace {

// The dictionary of the single word "ab" in the file layout, zlib-compressed by python3's zlib:
// 2; 0 97 -1 1; 0 98 0 -1; 2; 0 1 -2 1 0; 0 1 0 1 1; 1024000; 1; 0 0 2 0; 0
constexpr const char* kAbDictionary =
    "789c636280804420fe0f048c507e129406893141d920b97f486a6062301acc5ec0cf802ccf84c40600e61d0d73";

// Lays the integers out as the dictionary data holds them, four bytes each with the lowest first:
// 258 becomes 02 01 00 00 and -1 becomes FF FF FF FF. The cast to unsigned keeps the shift well
// defined for negative values.
std::vector<uint8_t> IntsToBytes(const std::vector<int32_t>& ints) {
    std::vector<uint8_t> out;
    for (int32_t v : ints)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return out;
}

// Gives a test an empty filter and a temporary folder. Tests may set the filter's flags and tables
// directly, because disposal discards them.
class WordFilterTest : public ::testing::Test {
  protected:
    void SetUp() override { WordFilter::Dispose(); }
    void TearDown() override {
        WordFilter::Dispose();
        // The loader is separate from the dictionary, and a test may install a lambda holding
        // references to its own locals, so it must be cleared before another test can load through
        // it.
        WordFilter::bytesLoader() = nullptr;
    }
    WordFilter& WithWords(std::vector<std::string> words) {
        WordFilter& f = WordFilter::Instance();
        f.LoadDict(words);
        f.readComplete = true;  // a built dictionary is used by Replace once marked in use
        return f;
    }
    utils_test::TempDir dir;
};

}  // namespace

TEST_F(WordFilterTest, MasksLeftmostLongestNonOverlappingMatches) {
    struct Case {
        std::vector<std::string> words;
        const char* text;
        const char* masked;
    };
    // The earliest start wins, then the longest word: in "xabcd", "abc" beats "ab". In "abc" with
    // the words "ab" and "bc", "ab" uses up the "b", so "bc" can't match and "c" stays. Matching
    // is case-sensitive, and a mask has one star per UTF-16 unit, not per byte or visible
    // character.
    const std::vector<Case> cases = {
        {{"ab", "abc", "bc"}, "xabcd", "x***d"},
        {{"ab", "bc"}, "abc", "**c"},
        {{"ab"}, "AB", "AB"},
        {{"ab"}, "a b", "a b"},
        {{"ab"}, "abab", "****"},
        {{"\xE4\xB8\xAD\xE6\x96\x87"}, "x\xE4\xB8\xAD\xE6\x96\x87y", "x**y"},  // two UTF-16 units
        {{"\xF0\x9F\x98\x80"}, "\xF0\x9F\x98\x80!", "**!"},  // a surrogate pair is two units
        {{"ab"}, "", ""},
    };
    for (const auto& c : cases) {
        WordFilter::Dispose();
        EXPECT_EQ(WithWords(c.words).Replace(c.text), c.masked) << c.text;
    }
}

TEST_F(WordFilterTest, VoicePartIsSplitOffOnlyFromIndexTwo) {
    WordFilter& f = WithWords({"ab"});
    // The marker starts at index 2, so only the text before it is filtered and the later "ab"
    // survives.
    EXPECT_EQ(f.Replace("abVOICE_KFP9ab"), "**VOICE_KFP9ab");
    // A second marker ends the kept text: it and what follows are dropped from the result.
    EXPECT_EQ(f.Replace("abVOICE_KFP9abVOICE_KFPdropped"), "**VOICE_KFP9ab");
    EXPECT_EQ(f.Replace("xVOICE_KFPab"), "xVOICE_KFP**");  // marker at index 1: everything is filtered
    EXPECT_EQ(f.Replace("VOICE_KFPab"), "VOICE_KFP**");
}

TEST_F(WordFilterTest, NoDictionaryLeavesTextAlone) {
    WordFilter& f = WordFilter::Instance();
    EXPECT_EQ(f.Replace("abVOICE_KFPab"), "abVOICE_KFPab");
    EXPECT_FALSE(f.contain("ab"));
    std::string s = "stale";
    // Without a dictionary the call still answers true, but it clears the output string instead of
    // copying the text into it.
    EXPECT_TRUE(f.replaceToRed("ab", s));
    EXPECT_EQ(s, "");
    // A LoadDict dictionary is not used by Replace until it is marked in use.
    f.LoadDict(std::vector<std::string>{"ab"});
    // Replace depends on the readComplete flag while contain needs only the built tables, so the
    // two answer differently here.
    EXPECT_EQ(f.Replace("ab"), "ab");
    EXPECT_TRUE(f.contain("ab"));
}

TEST_F(WordFilterTest, ReplaceToRedWrapsEachForbiddenCharacter) {
    WordFilter& f = WithWords({"ab"});
    std::string s;
    // With a dictionary in use, the result tells whether a word was found; when none was, the
    // output is the unchanged text.
    EXPECT_TRUE(f.replaceToRed("xab", s));
    EXPECT_EQ(s, "x<font color='#ff0000'>a</font><font color='#ff0000'>b</font>");
    EXPECT_FALSE(f.replaceToRed("xy", s));
    EXPECT_EQ(s, "xy");
}

TEST_F(WordFilterTest, SearchModes) {
    WordFilter& f = WithWords({"ab", "abc", "b"});
    const auto all = f.Search("abc", WordFilter::DM_OUT_ALL);
    ASSERT_EQ(all.size(), 3u);  // by start, then by length
    // The second number is the match length and the third its start: {0, 3, 0} is "abc" at index
    // 0, and {0, 1, 1} is "b" at index 1.
    EXPECT_EQ(all[0], (Lemma{0, 2, 0}));
    EXPECT_EQ(all[1], (Lemma{0, 3, 0}));
    EXPECT_EQ(all[2], (Lemma{0, 1, 1}));
    // This mode only has to show that a match exists, so it stops at one although three words
    // occur in the text.
    EXPECT_EQ(f.Search("abc", WordFilter::DM_OUT_CONTAIN).size(), 1u);
    EXPECT_EQ(f.Search("abc", WordFilter::DM_OUT_FMM), (std::vector<Lemma>{{0, 3, 0}}));
    // Mode values 0 and 4 select no search and give an empty result, not an error.
    EXPECT_TRUE(f.Search("abc", 0).empty());
    EXPECT_TRUE(f.Search("abc", 4).empty());
}

TEST_F(WordFilterTest, LoadDictSkipsRepeatsAndEmptyWordsAndBuildsTheExpectedTables) {
    WordFilter& f = WordFilter::Instance();
    f.LoadDict(std::vector<std::string>{"ab", "ab", ""});
    ASSERT_TRUE(f.cfg);
    EXPECT_EQ(f.cfg->lmlist.size(), 1u);
    // Node 0 is 97 ('a'), ends no word (-1) and leads to table 1; node 1 is 98 ('b'), ends word 0
    // and has no further table (-1). Table 0 is the root with owner -2, and table 1 belongs to
    // node 0. The final 0 is the entrance, the index of the root table.
    const std::vector<int32_t> golden = {2, 0, 97, -1, 1, 0, 98,      0, -1, 2, 0, 1, -2, 1,
                                         0, 0, 1,  0,  1, 1, 1024000, 1, 0,  0, 2, 0, 0};
    EXPECT_EQ(f.cfg->ToFileInts(), golden);
}

TEST_F(WordFilterTest, ChildTablesGrowOneSlotAtATimeWithoutCollisions) {
    WordFilter& f = WordFilter::Instance();
    f.LoadDict(std::vector<std::string>{"a", "b"});
    auto& root = f.cfg->seinfo[static_cast<size_t>(f.cfg->entrance)];
    // The slots match the character value modulo the table size: with two slots, 97 falls in slot
    // 1 and 98 in slot 0. With three, 97, 98 and 99 fall in slots 1, 2 and 0, so growing the table
    // also moves entries.
    EXPECT_EQ(root.hashsize, 2);
    EXPECT_EQ(f.cfg->dentry[static_cast<size_t>(root.hashList[1])].value, 97);
    EXPECT_EQ(f.cfg->dentry[static_cast<size_t>(root.hashList[0])].value, 98);
    f.LoadDict(std::vector<std::string>{"a", "b", "c"});
    // Look the root up again: a reference taken before the second LoadDict may no longer be valid.
    auto& grown = f.cfg->seinfo[static_cast<size_t>(f.cfg->entrance)];
    ASSERT_EQ(grown.hashsize, 3);
    EXPECT_EQ(f.cfg->dentry[static_cast<size_t>(grown.hashList[1])].value, 97);
    EXPECT_EQ(f.cfg->dentry[static_cast<size_t>(grown.hashList[2])].value, 98);
    EXPECT_EQ(f.cfg->dentry[static_cast<size_t>(grown.hashList[0])].value, 99);
}

namespace Zentho::game::wordfilter {
// Adds a single word to the live tables, so a test can alter them between words, which LoadDict
// doesn't allow. The tests rely on 1 for a word added and -1 for a failure.
struct WordFilterTestAccess {
    static int32_t Add(WordFilter& f, const std::string& word) {
        return f.AddLemma(Zentho::util::Utf8ToUtf16(word), 0);
    }
};
}  // namespace Zentho::game::wordfilter

TEST_F(WordFilterTest, CompactionDropsReplacedTablesAndKeepsEveryWord) {
    WordFilter& f = WordFilter::Instance();
    // An empty list still creates cfg, which has to exist before its budget can be changed.
    f.LoadDict(std::vector<std::string>{});
    f.cfg->sebufsize = 4;  // a small budget makes the compaction run
    std::vector<std::string> words;
    for (char a = 'a'; a <= 'z'; ++a) words.push_back(std::string{a, 'x', a});
    for (const auto& w : words) ASSERT_EQ(WordFilterTestAccess::Add(f, w), 1) << w;
    // Every table left is referenced by its owner, and the budget doubled as it filled.
    for (size_t i = 0; i < f.cfg->seinfo.size(); ++i) {
        // Table and owner must point at each other: the owner node's suffix_pos, or the entrance
        // for the root (-2), has to equal the table's own index. A leftover table, or an index not
        // updated when tables moved, breaks this.
        const int32_t owner = f.cfg->seinfo[i].backsepos;
        const int32_t ref =
            owner == -2 ? f.cfg->entrance : f.cfg->dentry[static_cast<size_t>(owner)].suffix_pos;
        EXPECT_EQ(ref, static_cast<int32_t>(i));
    }
    EXPECT_GT(f.cfg->sebufsize, 4);
    f.readComplete = true;
    for (const auto& w : words) EXPECT_EQ(f.Replace("-" + w + "-"), "-***-") << w;
}

TEST_F(WordFilterTest, CompactionMeetingABadOwnerStopsTheWordList) {
    WordFilter& f = WordFilter::Instance();
    f.LoadDict(std::vector<std::string>{});
    // With no budget, the next word that needs a table triggers compaction, which then follows the
    // bad owner set below.
    f.cfg->sebufsize = 0;
    ASSERT_EQ(WordFilterTestAccess::Add(f, "a"), 1);
    f.cfg->seinfo.back().backsepos = 99;  // owner beyond the node list
    EXPECT_EQ(WordFilterTestAccess::Add(f, "ab"), -1);
}

TEST_F(WordFilterTest, DictionaryFileIsParsedByTheFirstReplace) {
    const auto z = utils_test::FromHex(kAbDictionary);
    utils_test::WriteFile(dir / "dict.bytes", std::string(z.begin(), z.end()));
    WordFilter& f = WordFilter::Instance();
    f.LoadDataPath(dir / "dict.bytes");
    EXPECT_TRUE(f.loadComplete);
    EXPECT_FALSE(f.readComplete);
    EXPECT_FALSE(f.contain("xaby"));  // loaded but not parsed yet
    EXPECT_EQ(f.Replace("xaby"), "x**y");
    EXPECT_TRUE(f.readComplete);
    EXPECT_TRUE(f.contain("xaby"));

    // A missing file changes nothing; the Lua layer's loader is used when installed.
    f.LoadDataPath(dir / "missing.bytes");
    EXPECT_TRUE(f.loadComplete);
    std::string asked;
    // Captures the local string by reference, so the loader mustn't outlive this test; TearDown
    // removes it.
    WordFilter::bytesLoader() = [&](const std::string& p) -> std::optional<std::vector<uint8_t>> {
        asked = p;
        return std::nullopt;
    };
    f.LoadDataPath("config/wordfilter");
    EXPECT_EQ(asked, "config/wordfilter");
}

// The dictionary inflates under the file inflate cap (64 MiB): a bomb is refused, not held.
TEST_F(WordFilterTest, ADictionaryPastTheInflateCapIsNotLoaded) {
    utils_test::TempDir dir;
    // One byte more than 64 MiB, so the refusal has to come from the cap itself; zeros keep the
    // compressed file small.
    const auto z = *CommonLib::zlib::ZlibUtil::Compress(std::vector<uint8_t>((size_t{64} << 20) + 1, 0));
    utils_test::WriteFile(dir / "bomb.bytes", std::string(z.begin(), z.end()));
    // Must exist before the load, since it collects only lines logged during its lifetime.
    utils_test::LogCapture log;
    WordFilter& f = WordFilter::Instance();
    f.LoadDataPath(dir / "bomb.bytes");
    EXPECT_FALSE(f.loadComplete);
    EXPECT_EQ(log.Count("output over 67108864 bytes"), 1u);
}

TEST_F(WordFilterTest, CorruptDictionariesAreRejectedWithAnErrorLine) {
    const std::vector<int32_t> good = {2, 0, 97, -1, 1, 0, 98,      0, -1, 2, 0, 1, -2, 1,
                                       0, 0, 1,  0,  1, 1, 1024000, 1, 0,  0, 2, 0, 0};
    struct Case {
        const char* name;
        std::vector<int32_t> ints;
    };
    // Copies the valid dictionary and changes one integer, so a row breaks one rule at a time. For
    // example, with(4, 2) sends node 0 to table 2 though only tables 0 and 1 exist, and with(11,
    // 4) claims a hash size of 4 for a root that lists one slot.
    auto with = [&](size_t at, int32_t v) {
        auto c = good;
        c[at] = v;
        return c;
    };
    const std::vector<Case> cases = {
        {"node count past the data", with(0, 1000000)},
        {"table count past the data", with(9, 0x7FFFFFFF)},
        {"slot count past the data", with(13, 5000)},
        {"word count past the data", with(21, 400)},
        // Indexes one past the last word, table or node.
        {"lemma index outside the words", with(7, 1)},
        {"suffix index outside the tables", with(4, 2)},
        {"slot pointing past the nodes", with(14, 2)},
        {"owner past the nodes", with(17, 2)},
        {"entrance outside the tables", with(26, 2)},
        {"fewer slots than the hash size", with(11, 4)},
        {"negative word length", with(24, -3)},
        {"cut before the entrance", std::vector<int32_t>(good.begin(), good.end() - 1)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        // Parse directly first, to check the result and the error text without the filter around
        // it.
        WordFilterCfg cfg;
        ByteArray data(IntsToBytes(c.ints));
        std::string error;
        EXPECT_FALSE(cfg.readData(data, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;

        // Start again from an unloaded filter, then feed it the same integers uncompressed;
        // parsing happens inside Replace, which must return the text unmasked.
        WordFilter::Dispose();
        utils_test::LogCapture log;
        WordFilter& f = WordFilter::Instance();
        f.LoadData(std::make_shared<ByteArray>(IntsToBytes(c.ints)));
        EXPECT_EQ(f.Replace("xaby"), "xaby") << c.name;
        EXPECT_EQ(log.Count("word filter dictionary rejected"), 1u) << c.name;
        EXPECT_FALSE(f.readComplete) << c.name;
        EXPECT_EQ(f.Replace("xaby"), "xaby") << c.name;  // reported once
        EXPECT_EQ(log.Count("word filter dictionary rejected"), 1u) << c.name;
    }
    WordFilterCfg cfg;
    ByteArray data(IntsToBytes(good));
    // The unaltered integers parse and are written back identically, so the refusals above come
    // from the changed values and not from the layout.
    EXPECT_TRUE(cfg.readData(data));
    EXPECT_EQ(cfg.ToFileInts(), good);
}
