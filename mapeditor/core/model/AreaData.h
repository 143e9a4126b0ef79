#pragma once
// States (big areas) and their counties (small areas). Each state keeps its counties by id and as a list
// sorted by id. Main thread.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {
class Texture;
}

namespace VorlinMapEditor {

class SmallAreaData {
  public:
    std::int32_t bigAreaId = 0;
    std::int32_t id = 0;
    std::optional<std::string> name;
    float r = 0, g = 0, b = 0, a = 0;
    bool isInitColor = false;
    Engine::Color color{0, 0, 0, 0};
    std::int32_t texWidth = 128;
    std::int32_t texHeight = 64;

    void SetColor(Engine::Color col);
    // Takes the stored components on the first call.
    Engine::Color GetColor();
    void CreateTex();
    std::shared_ptr<Engine::Texture> GetTexture();

  private:
    std::shared_ptr<Engine::Texture> tex_;
};

class BigAreaData {
  public:
    std::int32_t id = 0;
    std::optional<std::string> name;
    // Counties by id; absent until the first county.
    std::optional<std::map<std::int32_t, std::shared_ptr<SmallAreaData>>> smallAreas;

    std::int32_t GetSmallId() const;
    // Built on first use; null while the state has no counties.
    std::vector<std::shared_ptr<SmallAreaData>>* GetSmallList();
    void CreateSmallList();
    void SortList();
    void AddSmallArea(std::shared_ptr<SmallAreaData> data);
    std::shared_ptr<SmallAreaData> GetSmallArea(std::int32_t smallId) const;
    std::shared_ptr<SmallAreaData> GetFirstSmallArea() const;
    void RemoveSmallArea(const std::shared_ptr<SmallAreaData>& data);

  private:
    std::optional<std::vector<std::shared_ptr<SmallAreaData>>> smallAreaList_;
};

// Ascending id, equal ids in their old order: the same order as inserting each entry before the first one
// with a greater id.
template <class T>
void SortById(std::vector<std::shared_ptr<T>>& list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
}

}  // namespace VorlinMapEditor
