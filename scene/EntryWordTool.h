#pragma once
// The Lua scripts' keyword dictionary: entries (id, weight) under keys of UTF-16 code units, held as a
// prefix tree. Exact lookups, lookups along the path of a text, and a first-character test.
// Main thread only (reached from Lua); no lock inside.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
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
    std::unique_ptr<std::unordered_map<int, std::unique_ptr<EntryWordData>>> nextDict;
    std::unique_ptr<std::vector<EntryConfigData>> cfgList;
    // Ids of `cfgList` in list order; built on demand and dropped when an entry is added.
    std::optional<std::vector<int>> cfgIdList;

    EntryWordData* Child(int code) const;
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
    EntryWordData* Find(std::u16string_view str) const;
    void AddAlias(std::u16string_view alias, int id, float weight);
    // First-level nodes by first code unit; null until the first entry or `InitData`.
    std::unique_ptr<std::unordered_map<int, std::unique_ptr<EntryWordData>>> wordData;
};

}  // namespace Zentho::game
