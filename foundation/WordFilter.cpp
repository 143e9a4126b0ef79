/*
 * Finds listed words in chat text and masks or marks them. The dictionary is a character trie:
 * dentry holds the nodes, seinfo the hash tables leading from a node to its children, and lmlist
 * the words, all linked by index. It is filled from a binary file, from a ready cfg, or word by
 * word through LoadDict. LoadDataPath and LoadData merely store bytes, which the next Replace
 * parses; contain and replaceToRed use whatever cfg is already present. Matching works in UTF-16
 * units, so texts are converted on the way in and out.
 */
#include "foundation/WordFilter.h"

#include "engine/platform/SafeFile.h"
#include "foundation/Constants.h"
#include "foundation/Utf16Text.h"
#include "foundation/UtilLog.h"
#include "foundation/ZlibUtil.h"

namespace Zentho::game::wordfilter {

using Zentho::util::ByteArray;
using Zentho::util::Utf16ToUtf8;
using Zentho::util::Utf8ToUtf16;

namespace {

// Holds the one shared instance; a function-local static is created on first use, whatever the
// start-up order of other statics.
std::shared_ptr<WordFilter>& Slot() {
    static std::shared_ptr<WordFilter> instance;
    return instance;
}

std::optional<std::vector<uint8_t>> ReadPlainFile(const std::string& path) {
    std::string error;
    auto bytes = Engine::SafeFile::ReadBytes(path, Engine::SafeFile::ReadKind::Asset, &error);
    // A failed read without an error text passes silently and just returns no bytes.
    if (!bytes && !error.empty()) Zentho::util::detail::UtilLogError("word filter: " + error, false);
    return bytes;
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

constexpr std::u16string_view kRedOpen = u"<font color='#ff0000'>";
constexpr std::u16string_view kRedClose = u"</font>";

}  // namespace

// ---- dictionary file ----

bool WordFilterCfg::readData(ByteArray& in, std::string* error) {
    // Counts are checked against the bytes left before anything is allocated for them.
    auto fits = [&in](int64_t ints) { return ints >= 0 && ints * 4 <= in.size(); };
    // Everything is read into a local object and moved into this one at the very end, so a
    // rejected file leaves the current dictionary unchanged.
    WordFilterCfg out;
    if (!fits(1)) return Fail(error, "dictionary ends before the node count");
    const int32_t n = in.readInt();
    if (n > 0) {
        if (!fits(static_cast<int64_t>(n) * 4)) return Fail(error, "node count exceeds the data");
        out.dentry.resize(static_cast<size_t>(n));
        for (auto& d : out.dentry) {
            (void)in.readInt();
            d.value = in.readInt();
            d.lemma_pos = in.readInt();
            d.suffix_pos = in.readInt();
        }
    }
    if (!fits(1)) return Fail(error, "dictionary ends before the table count");
    const int32_t m = in.readInt();
    if (m > 0) {
        // Four ints per table is just the lower bound, as slots follow each header. The header and
        // slot checks inside the loop cover what earlier tables have used up.
        if (!fits(static_cast<int64_t>(m) * 4)) return Fail(error, "table count exceeds the data");
        out.seinfo.resize(static_cast<size_t>(m));
        for (auto& t : out.seinfo) {
            if (!fits(4)) return Fail(error, "table record cut short");
            (void)in.readInt();
            t.hashsize = in.readInt();
            t.backsepos = in.readInt();
            const int32_t k = in.readInt();
            if (k > 0) {
                if (!fits(k)) return Fail(error, "slot count exceeds the data");
                t.hashList.resize(static_cast<size_t>(k));
                for (auto& s : t.hashList) s = in.readInt();
            }
        }
    }
    if (!fits(2)) return Fail(error, "dictionary ends before the word count");
    out.sebufsize = in.readInt();
    const int32_t p = in.readInt();
    if (p > 0) {
        if (!fits(static_cast<int64_t>(p) * 4)) return Fail(error, "word count exceeds the data");
        out.lmlist.resize(static_cast<size_t>(p));
        for (auto& w : out.lmlist) {
            (void)in.readInt();
            w.prop = in.readInt();
            w.len = in.readInt();
            w.poff = in.readInt();
        }
    }
    if (!fits(1)) return Fail(error, "dictionary ends before the entrance");
    out.entrance = in.readInt();

    // Indexes can be checked only now, because nodes refer to tables and words that come later in
    // the file. In these links -1 stands for no target.
    const auto nodes = static_cast<int64_t>(out.dentry.size());
    const auto tables = static_cast<int64_t>(out.seinfo.size());
    const auto words = static_cast<int64_t>(out.lmlist.size());
    for (size_t i = 0; i < out.dentry.size(); ++i) {
        const auto& d = out.dentry[i];
        if (d.lemma_pos < -1 || d.lemma_pos >= words || d.suffix_pos < -1 || d.suffix_pos >= tables)
            return Fail(error, "node " + std::to_string(i) + " points outside the lists");
    }
    for (size_t j = 0; j < out.seinfo.size(); ++j) {
        const auto& t = out.seinfo[j];
        const bool ownerOk = t.backsepos == -2 || (t.backsepos >= 0 && t.backsepos < nodes);
        // SeekEntry picks a slot by value % hashsize, so the list must hold at least hashsize
        // entries.
        if (t.hashsize < 0 || static_cast<int64_t>(t.hashList.size()) < t.hashsize || !ownerOk)
            return Fail(error, "table " + std::to_string(j) + " is malformed");
        for (int32_t s : t.hashList)
            if (s < -1 || s >= nodes)
                return Fail(error, "table " + std::to_string(j) + " points outside the nodes");
    }
    for (size_t w = 0; w < out.lmlist.size(); ++w)
        if (out.lmlist[w].len < 0) return Fail(error, "word " + std::to_string(w) + " has a negative length");
    if (out.entrance < -1 || out.entrance >= tables) return Fail(error, "entrance points outside the tables");

    *this = std::move(out);
    return true;
}

// Writes the layout readData expects, in the same order, with 0 for the leading int of each record
// that readData skips. A cfg with no nodes, tables or words gives five ints: three zero counts,
// sebufsize and entrance.
std::vector<int32_t> WordFilterCfg::ToFileInts() const {
    std::vector<int32_t> v;
    v.push_back(static_cast<int32_t>(dentry.size()));
    for (const auto& d : dentry) v.insert(v.end(), {0, d.value, d.lemma_pos, d.suffix_pos});
    v.push_back(static_cast<int32_t>(seinfo.size()));
    for (const auto& t : seinfo) {
        v.insert(v.end(), {0, t.hashsize, t.backsepos, static_cast<int32_t>(t.hashList.size())});
        v.insert(v.end(), t.hashList.begin(), t.hashList.end());
    }
    v.push_back(sebufsize);
    v.push_back(static_cast<int32_t>(lmlist.size()));
    for (const auto& w : lmlist) v.insert(v.end(), {0, w.prop, w.len, w.poff});
    v.push_back(entrance);
    return v;
}

// ---- instance ----

WordFilter::BytesLoader& WordFilter::bytesLoader() {
    static BytesLoader loader = ReadPlainFile;
    return loader;
}

WordFilter& WordFilter::Instance() {
    return *SharedInstance();
}

// Creates the filter on demand and returns a shared owner, so a caller holding the result keeps it
// alive across Dispose. A plain reference from Instance has no such protection.
std::shared_ptr<WordFilter> WordFilter::SharedInstance() {
    auto& s = Slot();
    if (!s) s = std::make_shared<WordFilter>();
    return s;
}

void WordFilter::Dispose() {
    Slot().reset();
}

// A failed read or inflate returns early and leaves the earlier data and loadComplete as they
// were. Success stores the inflated bytes unparsed.
void WordFilter::LoadDataPath(const std::string& path) {
    const auto& loader = bytesLoader();
    auto bytes = loader ? loader(path) : ReadPlainFile(path);
    if (!bytes) return;
    auto inflated =
        CommonLib::zlib::ZlibUtil::Decompress(*bytes, CommonLib::zlib::ZlibUtil::FileInflateCap());
    if (!inflated) return;  // the inflate error is already logged
    data = std::make_shared<ByteArray>(std::move(*inflated));
    loadComplete = true;
}

void WordFilter::LoadData(std::shared_ptr<ByteArray> d) {
    data = std::move(d);
    loadComplete = true;
}

void WordFilter::loadCfg(std::shared_ptr<WordFilterCfg> c) {
    cfg = std::move(c);
    // Marks the dictionary as read, so Replace does not parse stored bytes over it.
    readComplete = true;
}

// Init discards the previous dictionary, so the words replace it rather than add to it. Loading
// stops at the first word that cannot be inserted and keeps those before it.
void WordFilter::LoadDict(std::span<const std::string> arr) {
    Init();
    for (const auto& word : arr)
        if (AddLemma(Utf8ToUtf16(word), 0) < 0) break;
}

// ---- trie ----

void WordFilter::Init() {
    cfg = std::make_shared<WordFilterCfg>();
    cfg->sebufsize = DM_DEFAULT_SEBUFSIZE;
    cfg->entrance = 0;
    cfg->seinfo.push_back(InitSufentry(1, DM_DENTRY_FIRST));
}

sufentry WordFilter::InitSufentry(int32_t hashsize, int32_t backsepos) {
    sufentry t;
    t.hashsize = hashsize;
    t.backsepos = backsepos;
    t.hashList.assign(static_cast<size_t>(std::max(hashsize, 0)), DM_COMMON_NULL);
    return t;
}

// Gives the field that points to the owner's child table: entrance for the root, suffix_pos for a
// node. The reference points into dentry, so it must not be kept while nodes are added. The index
// is not checked here.
int32_t& WordFilter::OwnerSlot(int32_t owner) {
    return owner == DM_DENTRY_FIRST ? cfg->entrance : cfg->dentry[static_cast<size_t>(owner)].suffix_pos;
}

// Finds the child of node lde that carries this character, with one slot lookup and no probing. An
// index outside its list ends in DM_DENTRY_NULL.
int32_t WordFilter::SeekEntry(int32_t lde, int32_t value) const {
    const WordFilterCfg& c = *cfg;
    int32_t t;
    if (lde == DM_DENTRY_FIRST) {
        t = c.entrance;
    } else {
        if (lde < 0 || static_cast<size_t>(lde) >= c.dentry.size()) return DM_DENTRY_NULL;
        t = c.dentry[static_cast<size_t>(lde)].suffix_pos;
    }
    if (t < 0 || static_cast<size_t>(t) >= c.seinfo.size()) return DM_DENTRY_NULL;
    const sufentry& table = c.seinfo[static_cast<size_t>(t)];
    const int64_t slot = table.hashsize > 0 ? value % table.hashsize : value;
    if (slot < 0 || static_cast<size_t>(slot) >= table.hashList.size()) return DM_DENTRY_NULL;
    const int32_t k = table.hashList[static_cast<size_t>(slot)];
    if (k < 0 || static_cast<size_t>(k) >= c.dentry.size()) return DM_DENTRY_NULL;
    // Different characters can share a slot, so the stored value decides: in a table of 3, a (97)
    // and d (100) both map to slot 1.
    return c.dentry[static_cast<size_t>(k)].value == value ? k : DM_DENTRY_NULL;
}

int32_t WordFilter::SeekLemma(const std::u16string& term) const {
    int32_t node = DM_DENTRY_FIRST;
    for (char16_t u : term) {
        node = SeekEntry(node, u);
        if (node < 0) return DM_LEMMA_NULL;
    }
    // Reaching a node is not enough: with just "hello" stored, "he" ends on a node whose lemma_pos
    // is still DM_LEMMA_NULL.
    return node >= 0 ? cfg->dentry[static_cast<size_t>(node)].lemma_pos : DM_LEMMA_NULL;
}

// Returns 1 when the word is added, 0 when it is empty or already known (the old prop then stays),
// and -1 when a table cannot be added.
int32_t WordFilter::AddLemma(const std::u16string& term, int32_t prop) {
    if (term.empty() || SeekLemma(term) != DM_LEMMA_NULL) return 0;
    int32_t last = DM_DENTRY_FIRST;
    for (char16_t u : term) {
        last = InsertDentry(last, u);
        if (last < 0) return -1;
    }
    // The word's index is the list size before the push, so this line must come first. The length
    // is in UTF-16 units.
    cfg->dentry[static_cast<size_t>(last)].lemma_pos = static_cast<int32_t>(cfg->lmlist.size());
    cfg->lmlist.push_back(Lemma{prop, static_cast<int32_t>(term.size()), 0});
    return 1;
}

// Returns the child of lastpos for this character, creating it if needed. Children of one table
// occupy separate slots, which is what lets SeekEntry compare a single candidate.
int32_t WordFilter::InsertDentry(int32_t lastpos, int32_t value) {
    WordFilterCfg& c = *cfg;
    if (OwnerSlot(lastpos) == DM_SUFENTRY_NULL) {
        if (static_cast<int64_t>(c.seinfo.size()) > c.sebufsize && !ResizeInfo()) return -1;
        OwnerSlot(lastpos) = static_cast<int32_t>(c.seinfo.size());
        c.seinfo.push_back(InitSufentry(1, lastpos));
    }
    // Read after the possible ResizeInfo above, which renumbers tables.
    const int32_t tableIdx = OwnerSlot(lastpos);
    const int32_t oldSize = c.seinfo[static_cast<size_t>(tableIdx)].hashsize;
    const size_t slot = static_cast<size_t>(value % oldSize);
    const int32_t there = c.seinfo[static_cast<size_t>(tableIdx)].hashList[slot];
    if (there != DM_COMMON_NULL && c.dentry[static_cast<size_t>(there)].value == value) return there;

    const auto node = static_cast<int32_t>(c.dentry.size());
    c.dentry.push_back(dm_entry_t{value, DM_LEMMA_NULL, DM_SUFENTRY_NULL});
    if (there == DM_COMMON_NULL) {
        c.seinfo[static_cast<size_t>(tableIdx)].hashList[slot] = node;
        return node;
    }

    // The slot is taken: grow the table one slot at a time until every child has a slot of its own.
    std::vector<int32_t> children;
    // The children are collected up front because ResizeInfo in the loop below may move or drop
    // tables, after which tableIdx is no longer valid. Node indexes stay the same.
    for (int32_t k : c.seinfo[static_cast<size_t>(tableIdx)].hashList)
        if (k != DM_COMMON_NULL) children.push_back(k);
    children.push_back(node);
    int32_t h = oldSize;
    for (;;) {
        if (static_cast<int64_t>(c.seinfo.size()) > c.sebufsize && !ResizeInfo()) return -1;
        // With a (97) and b (98) in a table of 2, adding c (99) hits the slot of a; at size 3 the
        // remainders are 1, 2 and 0, so it fits. Distinct values fit at the latest once h exceeds
        // the largest, so the search ends.
        ++h;
        sufentry grown = InitSufentry(h, lastpos);
        bool clash = false;
        for (int32_t k : children) {
            int32_t& s = grown.hashList[static_cast<size_t>(c.dentry[static_cast<size_t>(k)].value % h)];
            if (s != DM_COMMON_NULL) {
                clash = true;
                break;
            }
            s = k;
        }
        if (clash) continue;
        // Redirecting the owner is what retires the old table; it stays in seinfo until ResizeInfo
        // drops it.
        OwnerSlot(lastpos) = static_cast<int32_t>(c.seinfo.size());
        c.seinfo.push_back(std::move(grown));
        return node;
    }
}

bool WordFilter::ResizeInfo() {
    WordFilterCfg& c = *cfg;
    const auto nodes = static_cast<int64_t>(c.dentry.size());
    // Owners are checked before anything moves, because OwnerSlot indexes dentry unchecked and a
    // failure must leave the tables untouched.
    for (const auto& t : c.seinfo)
        if (t.backsepos != DM_DENTRY_FIRST && (t.backsepos < 0 || t.backsepos >= nodes)) return false;
    size_t w = 0;
    for (size_t i = 0; i < c.seinfo.size(); ++i) {
        const int32_t owner = c.seinfo[i].backsepos;
        int32_t& ref = OwnerSlot(owner);
        // A table is live only if its owner points back to it. With root tables at 0 and 1 and
        // entrance 1, table 0 is dropped, table 1 moves to 0 and entrance becomes 0.
        if (ref != static_cast<int32_t>(i)) continue;  // replaced by a bigger table: dropped
        if (w != i) c.seinfo[w] = std::move(c.seinfo[i]);
        ref = static_cast<int32_t>(w);
        ++w;
    }
    c.seinfo.resize(w);
    // Doubles the limit when more than half is still in use, so that compaction does not recur
    // after a few inserts: with a limit of 100, 60 live tables raise it to 200 and 40 leave it.
    if (static_cast<int64_t>(w) > c.sebufsize / 2) c.sebufsize *= 2;
    return true;
}

// ---- search ----

void WordFilter::SearchUnits(std::u16string_view text, int32_t opertype, std::vector<Lemma>& out) const {
    out.clear();
    if (!cfg || opertype < DM_OUT_FMM || opertype > DM_OUT_CONTAIN) return;
    const auto& c = *cfg;
    auto wordAt = [&c](int32_t node) -> const Lemma* {
        const int32_t lp = c.dentry[static_cast<size_t>(node)].lemma_pos;
        return lp >= 0 && static_cast<size_t>(lp) < c.lmlist.size() ? &c.lmlist[static_cast<size_t>(lp)]
                                                                    : nullptr;
    };
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        int32_t node = DM_DENTRY_FIRST;
        const Lemma* best = nullptr;
        size_t bestEnd = 0;
        for (size_t j = i; j < n; ++j) {
            node = SeekEntry(node, text[j]);
            if (node < 0) break;
            if (const Lemma* w = wordAt(node)) {
                if (opertype == DM_OUT_FMM) {
                    best = w, bestEnd = j;
                } else {
                    // In results poff holds the position of the hit in the text, not the value
                    // stored in the dictionary.
                    out.push_back(Lemma{w->prop, w->len, static_cast<int32_t>(i)});
                    if (opertype == DM_OUT_CONTAIN) return;
                }
            }
        }
        if (opertype == DM_OUT_FMM && best) {
            out.push_back(Lemma{best->prop, best->len, static_cast<int32_t>(i)});
            // bestEnd is the index of the last matched unit, so the next start is one past it and
            // hits do not overlap.
            i = bestEnd + 1;
        } else {
            ++i;
        }
    }
}

// Offsets and lengths in the result count UTF-16 units, so they cannot be used as byte positions
// in inbuf.
std::vector<Lemma> WordFilter::Search(std::string_view inbuf, int32_t opertype) {
    std::vector<Lemma> out;
    SearchUnits(Utf8ToUtf16(inbuf), opertype, out);
    return out;
}

std::string WordFilter::Replace(std::string_view str) {
    std::u16string whole = Utf8ToUtf16(str);
    static const std::u16string marker = Utf8ToUtf16(Zentho::util::Constants::LINK_EVENT_VOICE_NEW);
    std::u16string_view textPart = whole;
    std::optional<std::u16string_view> voicePart;
    // From the marker on, the text bypasses the filter and is appended unchanged at the end. A
    // marker at position 0 or 1 is not split off, and the whole text is filtered.
    if (const size_t first = whole.find(marker); first != std::u16string::npos && first >= 2) {
        textPart = std::u16string_view(whole).substr(0, first);
        std::u16string_view rest = std::u16string_view(whole).substr(first + marker.size());
        voicePart = rest.substr(0, rest.find(marker));  // anything after a second marker is dropped
    }

    // Parsing waits for the first Replace after loading. Once readComplete is set, here or by
    // loadCfg, stored bytes are not parsed again.
    if (!readComplete && loadComplete && data) {
        auto parsed = std::make_shared<WordFilterCfg>();
        ByteArray view(data->sharedBuffer());
        view.setEnd(data->end());
        std::string error;
        if (parsed->readData(view, &error)) {
            cfg = std::move(parsed);
            readComplete = true;
        } else {
            // Reported once: the rejected data is dropped until Lua loads another file.
            Zentho::util::detail::UtilLogError("word filter dictionary rejected: " + error, false);
            data.reset();
            loadComplete = false;
        }
    }

    std::u16string out;
    // Both tests are needed: loadCfg can set readComplete with a null cfg, and Init fills cfg
    // without setting readComplete. Otherwise the text passes unfiltered.
    if (readComplete && cfg) {
        SearchUnits(textPart, DM_OUT_FMM, lemmaPool);
        out.reserve(textPart.size());
        size_t cursor = 0;
        for (const Lemma& m : lemmaPool) {
            // The length comes from the dictionary and may differ from the units actually matched,
            // so start and count are clamped to the cursor and the text end. In "xabcy" a hit at 1
            // of length 3 gives "x***y".
            const auto start = std::max(static_cast<size_t>(m.poff), cursor);
            if (start > textPart.size()) break;
            const size_t stars = std::min(static_cast<size_t>(m.len), textPart.size() - start);
            out.append(textPart.substr(cursor, start - cursor));
            out.append(stars, u'*');
            cursor = start + stars;
        }
        out.append(textPart.substr(std::min(cursor, textPart.size())));
    } else {
        out.assign(textPart);
    }
    if (voicePart) out.append(marker).append(*voicePart);
    return Utf16ToUtf8(out);
}

// Searches the whole text, including any voice part, and stops at the first hit. The local vector
// leaves lemmaPool alone.
bool WordFilter::contain(std::string_view str) {
    if (!cfg) return false;
    std::vector<Lemma> found;
    SearchUnits(Utf8ToUtf16(str), DM_OUT_CONTAIN, found);
    return !found.empty();
}

bool WordFilter::replaceToRed(std::string_view str, std::string& s) {
    s.clear();
    // With no dictionary the result is true and s stays empty, so true by itself does not prove a
    // hit.
    if (!cfg) return true;
    const std::u16string text = Utf8ToUtf16(str);
    SearchUnits(text, DM_OUT_FMM, lemmaPool);
    std::u16string out;
    size_t cursor = 0;
    bool wrapped = false;
    for (const Lemma& m : lemmaPool) {
        const auto start = std::max(static_cast<size_t>(m.poff), cursor);
        if (start > text.size()) break;
        const size_t count = std::min(static_cast<size_t>(m.len), text.size() - start);
        out.append(std::u16string_view(text).substr(cursor, start - cursor));
        // Each matched unit gets its own pair of tags, so a three-unit word yields three tagged
        // pieces. A word of length zero adds none and leaves wrapped false.
        for (size_t k = 0; k < count; ++k) {
            out.append(kRedOpen).push_back(text[start + k]);
            out.append(kRedClose);
            wrapped = true;
        }
        cursor = start + count;
    }
    out.append(std::u16string_view(text).substr(std::min(cursor, text.size())));
    s = Utf16ToUtf8(out);
    return wrapped;
}

}  // namespace Zentho::game::wordfilter
