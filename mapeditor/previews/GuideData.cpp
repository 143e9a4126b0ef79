/*
 * Keeps guides in a map by id, each holding an ordered list of steps. Both containers are optional
 * and are created by the first insertion, so readers treat an absent one as empty. Inserting or
 * deleting a step ends in SortSubList, which keeps step ids equal to their positions.
 */
#include "mapeditor/previews/GuideData.h"

#include <algorithm>

namespace GuideEditor {

std::int32_t GuideData::GetCount() const {
    return subData ? static_cast<std::int32_t>(subData->size()) : 0;
}

void GuideData::InsertData(std::int32_t ind) {
    if (!subData) subData.emplace();
    auto step = std::make_shared<GuideSubData>();
    // An index past the end appends instead of failing.
    if (ind < 0 || static_cast<std::size_t>(ind) >= subData->size())
        subData->push_back(std::move(step));
    else
        subData->insert(subData->begin() + ind, std::move(step));
    SortSubList();
}

void GuideData::DelData(std::int32_t ind) {
    if (subData && !subData->empty() && static_cast<std::int64_t>(subData->size()) >= ind) {
        // Step 3 erases index 2; a number above the count is ignored by the test above.
        subData->erase(subData->begin() + std::max(ind - 1, 0));
        SortSubList();
    }
}

void GuideData::SortSubList() {
    if (!subData) return;
    // Ids come from position alone, so deleting step 2 of 4 turns old steps 3 and 4 into 2 and 3.
    for (std::size_t i = 0; i < subData->size(); ++i) (*subData)[i]->id = static_cast<std::int32_t>(i + 1);
}

std::int32_t GuideSaveData::GetCount() const {
    return data ? static_cast<std::int32_t>(data->size()) : 0;
}

std::optional<std::vector<std::shared_ptr<GuideData>>> GuideSaveData::GetDataList() const {
    if (!data) return std::nullopt;
    std::vector<std::shared_ptr<GuideData>> list;
    for (const auto& [k, g] : *data) {
        // Inserts before the first larger id, giving ascending order with ties in map order. The
        // list shares the stored guides, so edits through it reach the map.
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->id > g->id; });
        list.insert(it, g);
    }
    return list;
}

bool GuideSaveData::IsGuideExist(std::int32_t id) const {
    return data && data->contains(id);
}

std::shared_ptr<GuideData> GuideSaveData::GetGuideData(std::int32_t id) const {
    if (!data) return nullptr;
    auto it = data->find(id);
    return it == data->end() ? nullptr : it->second;
}

void GuideSaveData::AddGuide(std::int32_t id) {
    if (!data) data.emplace();
    auto g = std::make_shared<GuideData>();
    g->id = id;
    (*data)[id] = std::move(g);
}

void GuideSaveData::DelGuide(std::int32_t id) {
    if (data) data->erase(id);
}

}  // namespace GuideEditor
