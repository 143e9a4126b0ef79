#pragma once
// The Lua scripts' keyword dictionary: entries (id, weight) under keys of UTF-16 code units, held as a
// prefix tree. Exact lookups, lookups along the path of a text, and a first-character test.
// Main thread only (reached from Lua); no lock inside.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Zentho::game {

struct EntryConfigData {
    EntryConfigData(int cid, float w) : id(cid), weight(w) {}
    std::int32_t id;
    float weight;
};

// One tree node: the entries whose key ends here, by descending weight, and the ids cached in that order.
struct EntryWordData {
    explicit EntryWordData(int code) : keycode(code) {}
    int keycode;
    std::uint32_t childCount = 0;
    std::unique_ptr<std::vector<EntryConfigData>> cfgList;
    // Ids of `cfgList` in list order; built on demand and dropped when an entry is added.
    std::optional<std::vector<int>> cfgIdList;

    // The cached id array, or null when the node holds no entry.
    const std::vector<int>* ReturnCfgIds();
};

class EntryWordTool {
  public:
    static EntryWordTool& Instance();

    void InitData();
    // Adds the entry under each "|"-separated alias of `key`; empty aliases add nothing.
    void AddOneEntry(std::u16string_view key, int id, float weight);
    void AddOneEntry(std::string_view utf8Key, int id, float weight);
    // Ids of the entries whose key is exactly `str`, by descending weight; null when none. The array is the
    // node's cache: valid until the next add or `InitData`.
    const std::vector<int>* Search(std::u16string_view str);
    const std::vector<int>* Search(std::string_view utf8);
    // Ids of the entries whose keys end at the nodes along the path of `str`, shorter keys first, each id
    // once.
    std::optional<std::vector<int>> SearchStack(std::u16string_view str);
    std::optional<std::vector<int>> SearchStack(std::string_view utf8);
    bool isFirstKey(std::u16string_view str) const;
    bool isFirstKey(std::string_view utf8) const;

  private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // The tree's edges live in one open-addressing table keyed by (parent node, code unit): a lookup is one
    // probe run per code unit instead of a walk through per-node maps, which is what dominates on large
    // dictionaries. Node 0 is the root; its children are the first-level nodes.
    struct Edge {
        std::uint64_t key = 0;  // (parent + 1) << 16 | unit; 0 marks a free slot
        std::uint32_t child = kNone;
    };
    std::uint32_t Child(std::uint32_t parent, char16_t unit) const;
    std::uint32_t GetOrAddChild(std::uint32_t parent, char16_t unit);
    void Grow();
    std::uint32_t Find(std::u16string_view str) const;
    void AddAlias(std::u16string_view alias, int id, float weight);

    std::vector<EntryWordData> nodes_;  // empty until the first entry or `InitData`
    std::vector<Edge> edges_;
    std::size_t edgeCount_ = 0;
};

}  // namespace Zentho::game
