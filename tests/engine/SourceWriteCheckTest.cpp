// Every write goes through the safe writer (engine/platform/SafeFile): this reads the source tree and fails
// for code that opens a file for writing another way (fopen "w"/"a"/"+", an output stream, open/openat with
// write flags, a copy, a folder made, a rename, a truncate, a removal, SQLite without SQLITE_OPEN_NOFOLLOW,
// libzip creating an archive by name). Every read goes through the safe reader (SafeFile::ReadAll,
// ReadBytes, OpenForRead) the same way: an input stream, fopen "r", open/openat for reading a file (a folder
// opened for the *at calls is no read) or libzip opening an archive by name is found. The exceptions are
// named, with their reason, in WriteAllowList.txt and ReadAllowList.txt beside this file; an entry that no
// longer matches anything fails too, so the lists stay true.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Holds the root folder that the whole check works from. Scan reads the C and C++ sources of the
// listed folders below it, Code blanks what must not be searched, and Find runs a table of rules
// over the result, giving one Hit per finding. Uncovered then sets the hits against the entries
// read by AllowList and returns those left over, which the two tree tests require to be none. Code
// must keep every character at its offset, since Find and Scan turn offsets into lines. The two
// RulesFind tests run the same Code and Find on short samples, without the tree.
const fs::path kSource = ZENTHO_SOURCE_DIR;

// The code with comments blanked and raw strings emptied, newlines kept (so offsets give line numbers).
std::string Code(const std::string& text) {
    // The scan reads `text` and changes only this copy, so blanking never affects what is
    // recognised next. Characters are replaced, never removed, which keeps both strings the same
    // length.
    std::string out = text;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < n) {
        if (text.compare(i, 2, "//") == 0) {
            // The newline is not part of the comment: the scan resumes on it. A comment on the
            // last line, with no newline after it, runs to the end of the text.
            const std::size_t e = text.find('\n', i);
            blank(i, e == std::string::npos ? n : e);
            i = e == std::string::npos ? n : e;
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t e = text.find("*/", i + 2);
            const std::size_t end = e == std::string::npos ? n : e + 2;
            blank(i, end);
            i = end;
        } else if (text[i] == 'R' && i + 1 < n && text[i + 1] == '"' &&
                   (i == 0 ||
                    !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
            const std::size_t open = text.find('(', i + 2);
            if (open == std::string::npos) break;
            // The closing mark repeats the delimiter that stands between the quote and the
            // parenthesis: for R"re(a)re" the delimiter is "re" and the mark is )re". A plain
            // quote inside the raw string therefore does not end it.
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const std::size_t e = text.find(close, open);
            const std::size_t end = e == std::string::npos ? n : e + close.size();
            // The R and both quotes stay and everything between them goes. R"(ab)" has its end at
            // 7, so offsets 2 to 5 are blanked, leaving R" and " with four spaces between.
            blank(i + 2, end - 1);
            i = end;
        } else if (text[i] == '"' || text[i] == '\'') {
            // An ordinary literal is stepped over but kept: the fopen rules need to read its mode,
            // and a "//" inside it must not start a comment. A backslash skips the next character
            // too, so an escaped quote does not end the literal. Stopping at the newline confines
            // an unpaired quote, such as the digit separator in 16'384, to its own line.
            const char q = text[i];
            std::size_t k = i + 1;
            while (k < n && text[k] != q && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// A rule narrows in three steps, cheapest first: a plain word search on the line, a regex for the
// place, then a judgement of the whole statement. `words` must cover every spelling `at` can
// match, or the line is skipped before the regex sees it.
struct Rule {
    // The name an allow list entry must give, letter for letter, to excuse a hit of this rule.
    const char* kind;
    std::vector<std::string> words;               // a line holding none of these is not searched
    std::regex at;                                // where a candidate starts, within its line
    std::function<bool(const std::string&)> hit;  // given the statement from there to its ';'
};

// A plain substring test that knows no word boundaries: a longer name containing one of the words
// counts too.
bool Any(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s.find(w) != std::string::npos) return true;
    return false;
}

// Many patterns start with a group such as (^|[^\w.>]), which turns down member calls like
// in.open( and longer names like ftruncate(. That group takes in the character before the name, so
// a match may start one character early. Where the set also holds a colon, a call qualified by
// some other class is turned down as well.
std::vector<Rule> Rules() {
    // For the kinds where the name alone decides, whatever the arguments are.
    auto always = [](const std::string&) { return true; };
    return {
        {"fopen-write",
         {"fopen", "freopen"},
         std::regex(R"(\b(std::)?(fopen|fopen64|freopen)\s*\()"),
         [](const std::string& s) {
             if (s.find("freopen") != std::string::npos) return true;
             // Looks for a literal that follows a comma and ends the argument list, so a literal
             // path in first place is not taken for the mode. Being static, the regex is compiled
             // once and not for every candidate.
             static const std::regex mode(R"re(,\s*"([^"]*)"\s*\))re");
             std::smatch m;
             if (!std::regex_search(s, m, mode)) return true;  // a mode that is not a literal
             // "ab" and "r+" each hold one of the three characters and are hits; "rb" holds none
             // and is left to the read rules.
             return m[1].str().find_first_of("wa+") != std::string::npos;
         }},
        {"ofstream",
         {"fstream", "ios"},
         std::regex(
             R"(\b(w?ofstream|fstream|basic_ofstream|basic_fstream)\b|\bios(_base)?::(out|app|trunc)\b)"),
         always},
        {"open-write",
         {"open", "creat"},
         std::regex(R"((^|[^\w.>])(::)?(open|openat|open64|creat)\s*\()"),
         [](const std::string& s) {
             // creat opens for writing without any flag, so its name is enough. The other calls
             // need a write flag somewhere in the statement, which may be on a later line than the
             // call.
             return s.find("creat(") != std::string::npos ||
                    Any(s, {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"});
         }},
        {"copy",
         {"copy"},
         std::regex(R"(\b(copy_file|copy_symlink)\s*\(|\b(fs|filesystem)::copy\s*\()"),
         always},
        {"make-folder",
         {"create_director", "mkdir"},
         std::regex(R"(\bcreate_director(y|ies)\s*\(|(^|[^\w.>])(::)?mkdir(at)?\s*\()"),
         always},
        {"rename",
         {"rename"},
         std::regex(R"(\b(fs|filesystem)::rename\s*\(|(^|[^\w.>:])(::|std::)?rename(at|at2)?\s*\()"),
         always},
        {"truncate",
         {"truncate", "resize_file"},
         std::regex(R"((^|[^\w.>])(::)?truncate\s*\(|\bresize_file\s*\()"),
         always},
        {"remove",
         {"remove", "unlink", "rmdir"},
         std::regex(
             R"(\b(fs|filesystem)::remove(_all)?\s*\(|(^|[^\w.>:])(::)?(unlink|unlinkat|rmdir)\s*\(|(^|[^\w.>:])::remove\s*\()"),
         always},
        {"sqlite-open",
         {"sqlite3_open"},
         std::regex(R"(\bsqlite3_open(_v2|16)?\s*\()"),
         [](const std::string& s) { return s.find("SQLITE_OPEN_NOFOLLOW") == std::string::npos; }},
        {"zip-create",
         {"zip_open"},
         std::regex(R"(\bzip_open\s*\()"),
         [](const std::string& s) {
             // A zip_open with neither flag is no hit here; the read rules take exactly those
             // calls.
             return Any(s, {"ZIP_CREATE", "ZIP_TRUNCATE"});
         }},
    };
}

// Mirrors Rules for the calls that can do either: fopen, open and zip_open are told apart by their
// mode or flags. A change to the flags or modes in one table usually needs the same change in the
// other, or a call could be found by both or by neither.
std::vector<Rule> ReadRules() {
    auto always = [](const std::string&) { return true; };
    return {
        {"ifstream", {"ifstream", "istream"}, std::regex(R"(\b(w?ifstream|basic_ifstream)\b)"), always},
        {"fopen-read",
         {"fopen"},
         std::regex(R"(\b(std::)?(fopen|fopen64)\s*\()"),
         [](const std::string& s) {
             static const std::regex mode(R"re(,\s*"([^"]*)"\s*\))re");
             std::smatch m;
             // A mode that is not a literal gives no match and so no hit, because Rules already
             // counts that call as a write.
             return std::regex_search(s, m, mode) && m[1].str().find_first_of("wa+") == std::string::npos;
         }},
        {"open-read",
         {"open"},
         std::regex(R"((^|[^\w.>])(::)?(open|openat|open64)\s*\()"),
         [](const std::string& s) {
             // Works by exclusion: a call whose flags are held in a variable shows none of these
             // words and counts as a read. O_DIRECTORY and O_PATH are listed because such
             // descriptors are not for reading a file's bytes.
             return !Any(s,
                         {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND", "O_DIRECTORY", "O_PATH"});
         }},
        {"zip-open-read",
         {"zip_open"},
         std::regex(R"(\bzip_open\s*\()"),
         [](const std::string& s) {
             return !Any(s, {"ZIP_CREATE", "ZIP_TRUNCATE"});
         }},
        // Every inflate goes through ZlibUtil, whose every form takes a cap, and is given a real one.
        {"inflate",
         {"inflate", "uncompress", "gz", "zip_fread", "BZ2_"},
         std::regex(
             R"((^|[^\w.>:])(inflate|inflateInit2?_?|inflateBack|uncompress2?|gzopen|gzdopen|gzread|zip_fread|BZ2_bzDecompress)\s*\()"),
         always},
        {"inflate-uncapped",
         {"Decompress"},
         std::regex(R"(\bZlibUtil::(Decompress|DecompressToStream|DecompressThread)\s*\()"),
         [](const std::string& s) {
             // These are spellings of "no limit"; -1 given to an unsigned parameter becomes its
             // largest value. A named cap holds none of them and passes.
             return Any(s, {"SIZE_MAX", "::max()", "UINT64_MAX", "-1)"});
         }},
    };
}

// Offsets in `code` where `r` finds a write (std::regex runs only on lines holding one of the rule's words).
std::vector<std::size_t> Find(const Rule& r, const std::string& code) {
    std::vector<std::size_t> out;
    std::size_t from = 0;
    while (from < code.size()) {
        std::size_t to = code.find('\n', from);
        if (to == std::string::npos) to = code.size();
        // A view into `code`, not a copy. Each line is searched by itself, so ^ in a rule matches
        // at the start of every line.
        const std::string_view line(code.data() + from, to - from);
        bool any = false;
        for (const auto& w : r.words) any = any || line.find(w) != std::string_view::npos;
        // An include line is no use of what it names: without this test, #include <fstream> would
        // be an "ofstream" hit in every file that has it.
        if (any && line.find("#include") == std::string_view::npos) {
            // A candidate that `hit` turns down does not end the search; the next one on the same
            // line is still tried.
            for (std::cregex_iterator it(line.data(), line.data() + line.size(), r.at), e; it != e; ++it) {
                const std::size_t at = from + static_cast<std::size_t>(it->position());
                // The statement is cut from the whole code, not from the line, so "openat(d, n,"
                // with O_RDWR on the next line is judged with its flags. With no semicolon left in
                // the file, at most 200 characters are taken.
                const std::size_t end = code.find(';', at);
                if (r.hit(code.substr(at, end == std::string::npos ? 200 : end - at))) {
                    out.push_back(at);
                    break;  // one line, one hit of a kind
                }
            }
        }
        // On the last line `to` is the code's size, so this goes one past it and ends the loop.
        from = to + 1;
    }
    return out;
}

struct Hit {
    std::string file;  // relative to the source root, "/" separated
    int line;
    std::string kind;
    // The line as Code left it, without its leading spaces; it serves the failure message only.
    std::string text;
};

// The scan also reaches the sample strings of the tests below. They are ordinary literals, which
// Code keeps, so they are hits like real calls and need allow list entries.
std::vector<Hit> Scan(const std::vector<Rule>& rules) {
    std::vector<Hit> hits;
    for (const char* top :
         {"app", "assets", "bench", "bind", "engine", "foundation", "fuzz", "mapeditor", "mapgrid", "net",
          "platform", "proto", "runtime", "scene", "startup", "tests", "ui"}) {
        // A listed folder that does not exist is passed over without a failure.
        if (!fs::is_directory(kSource / top)) continue;
        for (const auto& e : fs::recursive_directory_iterator(kSource / top)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() ||
                (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".c" && ext != ".cc"))
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string code = Code(ss.str());
            // Relative and with "/" on every platform, the form in which the allow lists are
            // compared.
            const std::string rel = fs::relative(e.path(), kSource).generic_string();
            for (const auto& r : rules) {
                for (const std::size_t at : Find(r, code)) {
                    // Searches backwards from just before the hit for the newline that ends the
                    // previous line. On the first line there is none, and the shown text starts at
                    // offset 0.
                    const std::size_t lineStart = code.rfind('\n', at == 0 ? 0 : at - 1);
                    const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
                    std::string shown = code.substr(from, code.find('\n', at) - from);
                    shown.erase(0, shown.find_first_not_of(' '));
                    const int lineNo =
                        1 + static_cast<int>(std::count(code.begin(), code.begin() + at, '\n'));
                    hits.push_back({rel, lineNo, r.kind, shown});
                }
            }
        }
    }
    return hits;
}

// One allowed exception: a file (or a folder ending in "/") and a kind ("*": every kind), with its reason.
struct Allowed {
    std::string path;
    std::string kind;
    std::string reason;
    // Raised by Uncovered for each hit the entry covers; still 0 after the scan means the entry is
    // out of date.
    int used = 0;
};

// A file that cannot be opened gives an empty list, which Uncovered reports. Blank lines and lines
// starting with # are skipped.
std::vector<Allowed> AllowList(const char* name) {
    std::ifstream in(kSource / "tests" / "engine" / name);
    std::vector<Allowed> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        Allowed a;
        ls >> a.path >> a.kind;
        std::getline(ls, a.reason);
        // The reason is what follows the first colon after the kind, and text before that colon is
        // dropped. "engine/a.cpp rename : moves it" gives the kind "rename" and the reason " moves
        // it". The colon needs a space before it: in "rename: moves it" the kind would be read as
        // "rename:", which no rule has.
        const std::size_t colon = a.reason.find(':');
        a.reason = colon == std::string::npos ? std::string() : a.reason.substr(colon + 1);
        out.push_back(a);
    }
    return out;
}

bool Covers(const Allowed& a, const Hit& h) {
    // For a folder entry, rfind from position 0 is a starts-with test: "tests/engine/" covers
    // "tests/engine/a.cpp" and all below it. Without the final slash the path must be equal, so
    // "tests/engine" covers nothing inside that folder.
    const bool pathOk = a.path.back() == '/' ? h.file.rfind(a.path, 0) == 0 : h.file == a.path;
    return pathOk && (a.kind == "*" || a.kind == h.kind);
}

// The hits of `rules` none of the list's entries covers, one line each; also fails for an entry without a
// reason or one that matches nothing.
std::string Uncovered(const std::vector<Rule>& rules, const char* listName) {
    auto allowed = AllowList(listName);
    // An EXPECT, since gtest's ASSERT macros can only be used in functions returning void. The
    // scan goes on, and every hit is then listed as uncovered.
    EXPECT_FALSE(allowed.empty()) << listName << " is missing";
    for (const auto& a : allowed)
        EXPECT_GT(a.reason.find_first_not_of(' '), 0u) << a.path << " has no reason";
    std::ostringstream bad;
    for (const auto& h : Scan(rules)) {
        bool ok = false;
        for (auto& a : allowed)
            if (Covers(a, h)) {
                // The loop does not stop at the first match: when a folder entry and a file entry
                // both cover a hit, both count as used and neither is reported as matching
                // nothing.
                ++a.used;
                ok = true;
            }
        if (!ok) bad << h.file << ":" << h.line << " [" << h.kind << "] " << h.text << "\n";
    }
    // Must come after the whole scan, when the counts are final.
    for (const auto& a : allowed)
        EXPECT_GT(a.used, 0) << "an entry of " << listName << " matches nothing: " << a.path << " " << a.kind;
    return bad.str();
}

TEST(SourceWriteCheck, EveryWriteGoesThroughTheSafeWriterOrIsNamedWithItsReason) {
    // With a wrong root, Scan would skip every folder and find no bypass at all. Stopping here
    // names the root instead of blaming the allow list entries.
    ASSERT_TRUE(fs::is_directory(kSource / "engine" / "platform")) << kSource;
    const std::string bad = Uncovered(Rules(), "WriteAllowList.txt");
    EXPECT_TRUE(bad.empty()) << "writes that bypass the safe writer (mend them, or name them in "
                                "tests/engine/WriteAllowList.txt with the reason):\n"
                             << bad;
}

TEST(SourceReadCheck, EveryReadGoesThroughTheSafeReaderOrIsNamedWithItsReason) {
    ASSERT_TRUE(fs::is_directory(kSource / "engine" / "platform")) << kSource;
    // The two lists are separate: an entry in the write list, even one with the kind "*", excuses
    // no read.
    const std::string bad = Uncovered(ReadRules(), "ReadAllowList.txt");
    EXPECT_TRUE(bad.empty()) << "reads that bypass the safe reader (mend them, or name them in "
                                "tests/engine/ReadAllowList.txt with the reason):\n"
                             << bad;
}

// The check itself finds each kind of write it is meant to find, and none of the safe forms.
TEST(SourceWriteCheck, RulesFindEachKindOfWrite) {
    struct Case {
        const char* code;
        const char* kind;  // nullptr: no hit
    };
    // The samples without a kind are near misses, each close to a pattern: std::remove on
    // iterators is the algorithm, ftruncate works on a descriptor already open, and
    // create_directory_symlink only begins like a folder call. A new rule or spelling belongs here
    // with both a hit and a near miss.
    const std::vector<Case> cases = {
        {"FILE* f = std::fopen(p, \"ab\");", "fopen-write"},
        {"FILE* f = fopen(p.c_str(), \"r+\");", "fopen-write"},
        {"FILE* f = std::fopen(p, \"rb\");", nullptr},
        {"FILE* f = zip_fopen_index(z, 0, 0);", nullptr},
        {"std::ofstream out(p, std::ios::binary);", "ofstream"},
        {"std::fstream io(p);", "ofstream"},
        {"std::ifstream in(p, std::ios::binary);", nullptr},
        {"in.open(p, std::ios::out);", "ofstream"},
        {"int fd = ::open(p, O_WRONLY | O_CREAT, 0644);", "open-write"},
        {"int fd = openat(d, n,\n  O_RDWR);", "open-write"},
        {"int fd = ::open(p, O_RDONLY | O_CLOEXEC);", nullptr},
        {"in.open(src, std::ios::binary);", nullptr},
        {"fs::copy_file(a, b, fs::copy_options::overwrite_existing);", "copy"},
        {"std::filesystem::copy(a, b);", "copy"},
        {"fs::create_directories(p, ec);", "make-folder"},
        {"std::filesystem::create_directory(p);", "make-folder"},
        {"::mkdir(p, 0755);", "make-folder"},
        {"fs::create_directory_symlink(a, b);", nullptr},
        {"fs::rename(a, b, ec);", "rename"},
        {"if (::rename(a, b) != 0) {}", "rename"},
        {"::ftruncate(fd, 0);", nullptr},
        {"::truncate(p, 0);", "truncate"},
        {"fs::remove_all(p, ec);", "remove"},
        {"std::filesystem::remove(p);", "remove"},
        {"::unlinkat(d, n, 0);", "remove"},
        {"std::remove(v.begin(), v.end(), 0);", nullptr},
        {"set.remove(p);", nullptr},
        {"sqlite3_open_v2(p, &db, SQLITE_OPEN_READWRITE, nullptr);", "sqlite-open"},
        {"sqlite3_open_v2(p, &db, f | SQLITE_OPEN_NOFOLLOW, nullptr);", nullptr},
        {"zip_open(p, ZIP_CREATE | ZIP_TRUNCATE, &err);", "zip-create"},
        {"zip_open(p, ZIP_RDONLY, &err);", nullptr},
        {"// std::ofstream in a comment", nullptr},
        {"const char* lua = R\"(io.open('x', 'w'); fopen(\"w\"))\";", nullptr},
    };
    const auto rules = Rules();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Samples take the same path as real files, which is what makes the commented and the raw
        // string sample come out empty.
        const std::string code = Code(c.code);
        std::set<std::string> found;
        for (const auto& r : rules)
            if (!Find(r, code).empty()) found.insert(r.kind);
        // The sets must be equal, so a sample that a second rule finds as well fails too. In the
        // other branch the message reads the first element, which is done only after the check
        // failed, when the set cannot be empty.
        if (c.kind)
            EXPECT_EQ(found, std::set<std::string>{c.kind});
        else
            EXPECT_TRUE(found.empty()) << *found.begin();
    }
}

// The read rules find each kind of read around the safe reader (and of inflate around the capped inflater),
// and none of the writes, folder opens or capped calls.
TEST(SourceReadCheck, RulesFindEachKindOfRead) {
    struct Case {
        const char* code;
        const char* kind;  // nullptr: no hit
    };
    // The writes in this table check the split with Rules: "ab", O_WRONLY and ZIP_CREATE must not
    // be found here. The inflate samples separate the bare zlib call from a member function of the
    // same name, and a capped Decompress from one given the largest value.
    const std::vector<Case> cases = {
        {"std::ifstream in(p, std::ios::binary);", "ifstream"},
        {"std::ifstream in;", "ifstream"},
        {"auto f = std::make_shared<std::ifstream>(path);", "ifstream"},
        {"FILE* f = std::fopen(p, \"rb\");", "fopen-read"},
        {"FILE* f = fopen(p.c_str(), \"r\");", "fopen-read"},
        {"FILE* f = std::fopen(p, \"ab\");", nullptr},
        {"FILE* f = ::fdopen(fd, \"rb\");", nullptr},
        {"int fd = ::open(p, O_RDONLY | O_CLOEXEC);", "open-read"},
        {"int fd = openat(d, n,\n  O_RDONLY | O_NOFOLLOW);", "open-read"},
        {"int fd = ::open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC);", nullptr},
        {"int fd = ::open(p, O_WRONLY | O_CREAT, 0644);", nullptr},
        {"zip_open(p, ZIP_RDONLY, &err);", "zip-open-read"},
        {"zip_open(p, ZIP_CREATE | ZIP_TRUNCATE, &err);", nullptr},
        {"auto t = SafeFile::ReadAll(p, SafeFile::ReadKind::Settings, &error);", nullptr},
        {"std::istringstream in(text);", nullptr},
        {"const int ret = inflate(&strm, Z_NO_FLUSH);", "inflate"},
        {"if (uncompress(out, &n, in, len) != Z_OK) {}", "inflate"},
        {"const zip_int64_t n = zip_fread(zf.get(), buf, sizeof buf);", "inflate"},
        {"auto b = ZlibUtil::Decompress(*bytes, SIZE_MAX);", "inflate-uncapped"},
        {"auto b = ZlibUtil::Decompress(in,\n std::numeric_limits<size_t>::max());", "inflate-uncapped"},
        {"auto b = ZlibUtil::Decompress(*bytes, ZlibUtil::FileInflateCap());", nullptr},
        {"s.inflate(x);", nullptr},
        {"// std::ifstream in a comment", nullptr},
    };
    const auto rules = ReadRules();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string code = Code(c.code);
        std::set<std::string> found;
        // Every rule runs on every sample, so an overlap between two kinds shows up and not just a
        // missing hit.
        for (const auto& r : rules)
            if (!Find(r, code).empty()) found.insert(r.kind);
        if (c.kind)
            EXPECT_EQ(found, std::set<std::string>{c.kind});
        else
            EXPECT_TRUE(found.empty()) << *found.begin();
    }
}

}  // namespace
