// Runs PCRE2 patterns over UTF-8 text and reports the results by value, with positions counted in
// UTF-16 units. Every public function goes through RawMatches, which gets its compiled pattern
// from a per-thread cache and collects matches as byte offsets. FirstMatch and AllMatches pass
// those through Cook, where an IndexMapper converts offsets to indexes; Split and Replace cut the
// text by the byte offsets directly. The code unit width has to be defined before pcre2.h is
// included, because the header chooses its function names from it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "foundation/Regex.h"

#include <pcre2.h>

#include <list>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "foundation/Utf16Text.h"

namespace Zentho::util::Regex {
namespace {

struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct DataDeleter {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
using CodePtr = std::shared_ptr<pcre2_code>;

// Small per-thread cache: the utilities use a handful of fixed patterns over and over.
CodePtr Compile(std::string_view pattern) {
    // Being thread_local, both containers need no lock. They hold the same keys: the map finds a
    // pattern, the list remembers the order of insertion.
    thread_local std::unordered_map<std::string, CodePtr> cache;
    thread_local std::list<std::string> order;
    std::string key(pattern);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    int err = 0;
    PCRE2_SIZE off = 0;
    // The length is passed, so the pattern need not end in a zero byte. With these flags \d and \w
    // follow Unicode properties, and malformed UTF-8 in the searched text is not reported as an
    // error.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &err, &off, nullptr);
    if (!code) {
        // A pattern that fails to compile is not cached, so each use of it compiles and throws
        // again. The offset in the message counts bytes.
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(err, buf, sizeof buf);
        throw std::invalid_argument("invalid pattern \"" + key + "\" at " + std::to_string(off) + ": " +
                                    reinterpret_cast<const char*>(buf));
    }
    // The result can be ignored: where JIT is unavailable, pcre2_match falls back to the
    // interpreter.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    CodePtr ptr(code, CodeDeleter{});
    // The 65th distinct pattern drops the one inserted first; a cache hit does not renew a
    // pattern's place. A caller still matching with a dropped pattern keeps it alive through its
    // own shared pointer.
    if (order.size() >= 64) {
        cache.erase(order.front());
        order.pop_front();
    }
    // The list takes its copy first, since the next line moves the key away.
    order.push_back(key);
    cache.emplace(std::move(key), ptr);
    return ptr;
}

// Byte offsets → UTF-16 indexes, walking forward only.
class IndexMapper {
  public:
    explicit IndexMapper(std::string_view text) : text_(text) {}
    // Counts only the stretch since the previous call, so rising offsets cost one pass over the
    // text. For "é😀x", byte offset 6 (the x) gives 1 + 2 = 3.
    int32_t At(size_t byteOff) {
        // A group captured in a look-around can lie before the last offset asked for; counting
        // then restarts at the beginning.
        if (byteOff < lastByte_) lastByte_ = 0, lastUnits_ = 0;
        lastUnits_ += Utf16Length(text_.substr(lastByte_, byteOff - lastByte_));
        lastByte_ = byteOff;
        return static_cast<int32_t>(lastUnits_);
    }

  private:
    std::string_view text_;
    size_t lastByte_ = 0;
    size_t lastUnits_ = 0;
};

// Byte offsets into the searched text, with the end exclusive.
struct RawMatch {
    size_t start, end;
    std::vector<std::pair<size_t, size_t>> groups;  // PCRE2_UNSET for groups that did not take part
};

// Collects matches from left to right, or just the first one. After an empty match it tries for a
// non-empty one at the same place before moving on: "a*" over "baa" gives the byte ranges 0-0, 1-3
// and 3-3.
std::vector<RawMatch> RawMatches(std::string_view text, std::string_view pattern, bool firstOnly) {
    CodePtr code = Compile(pattern);
    std::unique_ptr<pcre2_match_data, DataDeleter> md(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    std::vector<RawMatch> out;
    const auto* subj = reinterpret_cast<PCRE2_SPTR>(text.data());
    size_t start = 0;
    uint32_t opts = 0;
    // The end position itself is tried too, so that empty text and an empty match at the end are
    // found.
    while (start <= text.size()) {
        int rc = pcre2_match(code.get(), subj, text.size(), start, opts, md.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            // Without options the search covered all the remaining text, so nothing is left to
            // find. With them it only looked at one position.
            if (opts == 0) break;
            // No non-empty match at the same place: move one character on.
            opts = 0;
            if (start >= text.size()) break;
            // Continuation bytes (10xxxxxx) are skipped so that the next search starts on a
            // character boundary.
            ++start;
            while (start < text.size() && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) ++start;
            continue;
        }
        if (rc < 0) throw std::runtime_error("regular expression match failed (" + std::to_string(rc) + ")");
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
        // This is the pattern's full group count, not the number that matched, so each match has
        // the same number of entries and group numbers can index them directly.
        const uint32_t pairs = pcre2_get_ovector_count(md.get());
        RawMatch m{ov[0], ov[1], {}};
        for (uint32_t g = 0; g < pairs; ++g) m.groups.emplace_back(ov[2 * g], ov[2 * g + 1]);
        out.push_back(std::move(m));
        if (firstOnly) break;
        start = ov[1];
        opts = (ov[0] == ov[1]) ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
    }
    return out;
}

// Pass the same mapper for successive matches of one text, so that counting goes on from the last
// position.
RegexMatch Cook(std::string_view text, const RawMatch& m, IndexMapper& map) {
    RegexMatch r;
    r.value = std::string(text.substr(m.start, m.end - m.start));
    r.index = map.At(m.start);
    r.length = static_cast<int32_t>(Utf16Length(r.value));
    for (const auto& [s, e] : m.groups) {
        RegexGroup g;
        if (s != PCRE2_UNSET) {
            g.success = true;
            g.value = std::string(text.substr(s, e - s));
            g.index = map.At(s);
            g.length = static_cast<int32_t>(Utf16Length(g.value));
        }
        // A group that took no part still gets an entry, with success false, which keeps later
        // group numbers in place.
        r.groups.push_back(std::move(g));
    }
    return r;
}

}  // namespace

std::optional<RegexMatch> FirstMatch(std::string_view text, std::string_view pattern) {
    auto raw = RawMatches(text, pattern, true);
    if (raw.empty()) return std::nullopt;
    IndexMapper map(text);
    return Cook(text, raw.front(), map);
}

std::vector<RegexMatch> AllMatches(std::string_view text, std::string_view pattern) {
    std::vector<RegexMatch> out;
    IndexMapper map(text);
    for (const auto& m : RawMatches(text, pattern, false)) out.push_back(Cook(text, m, map));
    return out;
}

bool IsMatch(std::string_view text, std::string_view pattern) {
    return !RawMatches(text, pattern, true).empty();
}

// Splitting "a1b2c" by "(\d)" gives a, 1, b, 2, c. Without a match the whole text is the only
// piece, and neighbouring matches leave empty pieces between them.
std::vector<std::string> Split(std::string_view text, std::string_view pattern) {
    std::vector<std::string> out;
    size_t prev = 0;
    for (const auto& m : RawMatches(text, pattern, false)) {
        out.emplace_back(text.substr(prev, m.start - prev));
        for (size_t g = 1; g < m.groups.size(); ++g) {
            const auto [s, e] = m.groups[g];
            if (s != PCRE2_UNSET) out.emplace_back(text.substr(s, e - s));
        }
        prev = m.end;
    }
    out.emplace_back(text.substr(prev));
    return out;
}

std::string Replace(std::string_view text, std::string_view pattern, std::string_view replacement) {
    // Expand the replacement by hand so that a lone "$" stays literal and "$&" means the whole match.
    const auto raw = RawMatches(text, pattern, false);
    std::string out;
    out.reserve(text.size());
    size_t prev = 0;
    for (const auto& m : raw) {
        out.append(text.substr(prev, m.start - prev));
        for (size_t i = 0; i < replacement.size(); ++i) {
            const char c = replacement[i];
            if (c != '$' || i + 1 >= replacement.size()) {
                out.push_back(c);
                continue;
            }
            const char n = replacement[i + 1];
            // SIZE_MAX means that no group reference was recognised; consumed counts the
            // characters after the "$" that belong to the reference.
            size_t group = SIZE_MAX;
            size_t consumed = 0;
            if (n == '$') {
                out.push_back('$');
                ++i;
                continue;
            } else if (n == '&') {
                group = 0, consumed = 1;
            } else if (n >= '0' && n <= '9') {
                group = static_cast<size_t>(n - '0'), consumed = 1;
                // Greedy digits while the number still names a group.
                while (i + 1 + consumed < replacement.size() && replacement[i + 1 + consumed] >= '0' &&
                       replacement[i + 1 + consumed] <= '9') {
                    // With groups 0 to 2, "$12" stops at 1 because 12 names no group, and the "2"
                    // is then copied as text.
                    size_t next = group * 10 + static_cast<size_t>(replacement[i + 1 + consumed] - '0');
                    if (next >= m.groups.size()) break;
                    group = next, ++consumed;
                }
            } else if (n == '{') {
                // For "${1}" the brace closes at i + 3, so consumed is 3 and the loop's own step
                // moves past it. Empty or non-numeric braces are left as text.
                size_t close = replacement.find('}', i + 2);
                if (close != std::string_view::npos && close > i + 2) {
                    bool digits = true;
                    size_t v = 0;
                    for (size_t k = i + 2; k < close; ++k) {
                        if (replacement[k] < '0' || replacement[k] > '9')
                            digits = false;
                        else
                            v = v * 10 + static_cast<size_t>(replacement[k] - '0');
                    }
                    if (digits) group = v, consumed = close - i;
                }
            }
            // A group that took no part inserts nothing, yet its reference is still swallowed. An
            // unknown number leaves the "$" literal, and the characters after it are copied in
            // turn.
            if (group != SIZE_MAX && group < m.groups.size()) {
                const auto [s, e] = m.groups[group];
                if (s != PCRE2_UNSET) out.append(text.substr(s, e - s));
                i += consumed;
            } else {
                out.push_back(c);
            }
        }
        prev = m.end;
    }
    out.append(text.substr(prev));
    return out;
}

}  // namespace Zentho::util::Regex
