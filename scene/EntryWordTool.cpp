/*
 * Builds a prefix tree of keywords and answers lookups on it. Nodes sit in one vector and refer to
 * each other by index, while a single hash table maps a parent index and code unit to the child.
 * Adding a key walks or creates one node per unit and files the entry at the last node; searches
 * walk the same edges without creating any. Id arrays are built from the entries on first request
 * and dropped when that node gains another entry.
 */
#include "scene/EntryWordTool.h"

#include <algorithm>

#include "foundation/Utf16Text.h"

namespace Zentho::game {

namespace {
std::uint64_t EdgeKey(std::uint32_t parent, char16_t unit) {
    // The +1 keeps root edges distinct from the free-slot mark 0: parent 0 with unit 0x61 gives
    // 0x10061. The low 16 bits hold the whole unit, so two different edges cannot share a key.
    return (static_cast<std::uint64_t>(parent) + 1) << 16 | unit;
}
std::size_t Slot(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}
}  // namespace

const std::vector<int>* EntryWordData::ReturnCfgIds() {
    if (!cfgList || cfgList->empty()) return nullptr;
    if (!cfgIdList) {
        cfgIdList.emplace();
        cfgIdList->reserve(cfgList->size());
        for (const auto& e : *cfgList) cfgIdList->push_back(e.id);
    }
    return &*cfgIdList;
}

EntryWordTool& EntryWordTool::Instance() {
    static EntryWordTool instance;
    return instance;
}

void EntryWordTool::InitData() {
    nodes_.clear();
    nodes_.emplace_back(0);
    // The size must be a power of two, since probing wraps with `size - 1` as a bit mask; `Grow`
    // keeps this by doubling.
    edges_.assign(64, Edge{});
    edgeCount_ = 0;
}

std::uint32_t EntryWordTool::Child(std::uint32_t parent, char16_t unit) const {
    // Before the first entry there is no table, and the mask below would be computed from size 0.
    if (edges_.empty()) return kNone;
    const std::uint64_t key = EdgeKey(parent, unit);
    const std::size_t mask = edges_.size() - 1;
    // Ends at the key or at the first free slot. The table is kept at most half full, so a free
    // slot always exists and the loop terminates.
    for (std::size_t i = Slot(key, mask);; i = (i + 1) & mask) {
        const Edge& e = edges_[i];
        if (e.key == key) return e.child;
        if (e.key == 0) return kNone;
    }
}

void EntryWordTool::Grow() {
    std::vector<Edge> old(edges_.size() * 2);
    old.swap(edges_);
    const std::size_t mask = edges_.size() - 1;
    for (const Edge& e : old) {
        if (e.key == 0) continue;
        // Slots depend on the mask, so each edge is placed anew; keys are already unique, so
        // finding a free slot is enough.
        std::size_t i = Slot(e.key, mask);
        while (edges_[i].key != 0) i = (i + 1) & mask;
        edges_[i] = e;
    }
}

std::uint32_t EntryWordTool::GetOrAddChild(std::uint32_t parent, char16_t unit) {
    if (std::uint32_t c = Child(parent, unit); c != kNone) return c;
    // Must come before the slot is computed, as growing moves the edges. With 64 slots the 33rd
    // edge triggers it: 33 * 2 = 66 > 64.
    if ((edgeCount_ + 1) * 2 > edges_.size()) Grow();
    const std::uint64_t key = EdgeKey(parent, unit);
    const std::size_t mask = edges_.size() - 1;
    std::size_t i = Slot(key, mask);
    while (edges_[i].key != 0) i = (i + 1) & mask;
    const auto child = static_cast<std::uint32_t>(nodes_.size());
    edges_[i] = {key, child};
    ++edgeCount_;
    nodes_.emplace_back(unit);
    ++nodes_[parent].childCount;
    return child;
}

void EntryWordTool::AddOneEntry(std::u16string_view key, int id, float weight) {
    std::size_t start = 0;
    // `<=` admits a final empty piece: "a|" yields "a" and then "", which `AddAlias` ignores. `bar
    // + 1` passes the size after the last piece and ends the loop.
    while (start <= key.size()) {
        std::size_t bar = key.find(u'|', start);
        if (bar == std::u16string_view::npos) bar = key.size();
        AddAlias(key.substr(start, bar - start), id, weight);
        start = bar + 1;
    }
}

void EntryWordTool::AddOneEntry(std::string_view utf8Key, int id, float weight) {
    AddOneEntry(std::u16string_view(util::Utf8ToUtf16(utf8Key)), id, weight);
}

void EntryWordTool::AddAlias(std::u16string_view alias, int id, float weight) {
    if (alias.empty()) return;
    if (nodes_.empty()) InitData();
    std::uint32_t n = 0;
    for (char16_t unit : alias) n = GetOrAddChild(n, unit);
    // Taken only after the walk, because adding nodes can reallocate `nodes_` and would invalidate
    // an earlier reference.
    EntryWordData& node = nodes_[n];
    if (!node.cfgList) node.cfgList = std::make_unique<std::vector<EntryConfigData>>();
    auto& list = *node.cfgList;
    // Before the first strictly lower weight: among equal weights the earlier entry stays first.
    auto pos =
        std::find_if(list.begin(), list.end(), [&](const EntryConfigData& e) { return e.weight < weight; });
    // With weights 5, 3 in the list, a new 5 lands between them. Ids are not checked for repeats,
    // so adding the same id twice to a key lists it twice in `Search`.
    list.insert(pos, EntryConfigData(id, weight));
    node.cfgIdList.reset();
}

std::uint32_t EntryWordTool::Find(std::u16string_view str) const {
    if (str.empty()) return kNone;
    std::uint32_t n = 0;
    for (char16_t unit : str) {
        n = Child(n, unit);
        if (n == kNone) return kNone;
    }
    return n;
}

const std::vector<int>* EntryWordTool::Search(std::u16string_view str) {
    const std::uint32_t n = Find(str);
    return n == kNone ? nullptr : nodes_[n].ReturnCfgIds();
}

const std::vector<int>* EntryWordTool::Search(std::string_view utf8) {
    return Search(std::u16string_view(util::Utf8ToUtf16(utf8)));
}

// Matches only from the start of the text. With keys "a" (id 1) and "abc" (id 3), "abx" gives {1}:
// the node for "ab" holds no entry and has no child for "x".
std::optional<std::vector<int>> EntryWordTool::SearchStack(std::u16string_view str) {
    if (str.empty()) return std::nullopt;
    std::vector<int> out;
    // Every node along the matched path contributes its ids; the walk stops where the text ends, where the
    // node has no children, or where no child matches the next unit (that node still answers its own ids).
    std::uint32_t n = Child(0, str[0]);
    for (std::size_t i = 1; n != kNone; ++i) {
        EntryWordData& node = nodes_[n];
        if (const auto* ids = node.ReturnCfgIds()) {
            for (int id : *ids)
                if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
        }
        if (i >= str.size() || node.childCount == 0) break;
        n = Child(n, str[i]);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::vector<int>> EntryWordTool::SearchStack(std::string_view utf8) {
    return SearchStack(std::u16string_view(util::Utf8ToUtf16(utf8)));
}

// Tests a single UTF-16 unit, so true means some key begins with that unit, not that a whole key
// matches.
bool EntryWordTool::isFirstKey(std::u16string_view str) const {
    return !str.empty() && Child(0, str[0]) != kNone;
}

bool EntryWordTool::isFirstKey(std::string_view utf8) const {
    return isFirstKey(std::u16string_view(util::Utf8ToUtf16(utf8)));
}

}  // namespace Zentho::game
