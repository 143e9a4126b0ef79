#include "scene/EntryWordTool.h"

#include <algorithm>

#include "foundation/Utf16Text.h"

namespace Zentho::game {

namespace {

using NodeMap = std::unordered_map<int, std::unique_ptr<EntryWordData>>;

EntryWordData* FindIn(const NodeMap* map, int code) {
    if (!map) return nullptr;
    auto it = map->find(code);
    return it == map->end() ? nullptr : it->second.get();
}

EntryWordData& GetOrAdd(std::unique_ptr<NodeMap>& map, int code) {
    if (!map) map = std::make_unique<NodeMap>();
    auto& slot = (*map)[code];
    if (!slot) slot = std::make_unique<EntryWordData>(code);
    return *slot;
}

}  // namespace

EntryWordData* EntryWordData::Child(int code) const {
    return FindIn(nextDict.get(), code);
}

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
    wordData = std::make_unique<NodeMap>();
}

void EntryWordTool::AddOneEntry(std::u16string_view key, int id, float weight) {
    std::size_t start = 0;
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
    EntryWordData* node = &GetOrAdd(wordData, alias[0]);
    for (std::size_t i = 1; i < alias.size(); ++i) node = &GetOrAdd(node->nextDict, alias[i]);
    if (!node->cfgList) node->cfgList = std::make_unique<std::vector<EntryConfigData>>();
    auto& list = *node->cfgList;
    // Before the first strictly lower weight: among equal weights the earlier entry stays first.
    auto pos =
        std::find_if(list.begin(), list.end(), [&](const EntryConfigData& e) { return e.weight < weight; });
    list.insert(pos, EntryConfigData(id, weight));
    node->cfgIdList.reset();
}

EntryWordData* EntryWordTool::Find(std::u16string_view str) const {
    if (str.empty()) return nullptr;
    EntryWordData* node = FindIn(wordData.get(), str[0]);
    for (std::size_t i = 1; node && i < str.size(); ++i) node = node->Child(str[i]);
    return node;
}

const std::vector<int>* EntryWordTool::Search(std::u16string_view str) {
    EntryWordData* node = Find(str);
    return node ? node->ReturnCfgIds() : nullptr;
}

const std::vector<int>* EntryWordTool::Search(std::string_view utf8) {
    return Search(std::u16string_view(util::Utf8ToUtf16(utf8)));
}

std::optional<std::vector<int>> EntryWordTool::SearchStack(std::u16string_view str) {
    if (str.empty()) return std::nullopt;
    std::vector<int> out;
    // Every node along the matched path contributes its ids; the walk stops where the text ends, where the
    // node has no children, or where no child matches the next unit (that node still answers its own ids).
    EntryWordData* node = FindIn(wordData.get(), str[0]);
    for (std::size_t i = 1; node; ++i) {
        if (const auto* ids = node->ReturnCfgIds()) {
            for (int id : *ids)
                if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
        }
        if (i >= str.size()) break;
        node = node->Child(str[i]);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::vector<int>> EntryWordTool::SearchStack(std::string_view utf8) {
    return SearchStack(std::u16string_view(util::Utf8ToUtf16(utf8)));
}

bool EntryWordTool::isFirstKey(std::u16string_view str) const {
    return !str.empty() && FindIn(wordData.get(), str[0]) != nullptr;
}

bool EntryWordTool::isFirstKey(std::string_view utf8) const {
    return isFirstKey(std::u16string_view(util::Utf8ToUtf16(utf8)));
}

}  // namespace Zentho::game
