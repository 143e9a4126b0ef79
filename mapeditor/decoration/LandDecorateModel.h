#pragma once
// The land-decoration tool's model: the land pictures, the decoration catalogue and its pictures, and the
// three layers being edited. One instance; main thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mapeditor/decoration/LandDecorateData.h"

namespace Engine {
class Texture;
}

namespace VorlinMapEditor {

class LandDecorateModel {
  public:
    static LandDecorateModel& Instance();

    // Catalogue ids above this are refused: the picture list is sized by the largest id.
    static constexpr std::int32_t kMaxDecorateId = 65535;

    std::array<std::shared_ptr<Engine::Texture>, 4> mapLandTexs;
    // Slot id - 1 holds the picture of catalogue id `id`; none before the first reading or without a file.
    std::optional<std::vector<std::shared_ptr<Engine::Texture>>> decorateTexs;
    LandDecorateTotalData landDecorateData;
    std::map<std::int32_t, DecorateListData> decorateTexDict;

    void LoadAllRes();
    void LoadLandTexs();
    void LoadDecorateTexs();
    std::shared_ptr<Engine::Texture> GetLandTex(std::int32_t id) const;
    const std::optional<std::vector<std::shared_ptr<Engine::Texture>>>& GetDecorateTexs() const {
        return decorateTexs;
    }
    const DecorateListData* GetTexNameById(std::int32_t id) const;
    static std::string GetSaveDataPath();
    void SetTotalData(LandDecorateTotalData data) { landDecorateData = std::move(data); }
    LandDecorateTotalData& GetTotalData() { return landDecorateData; }
    std::shared_ptr<LandDecorateSubData> GetSubData(std::int32_t id) const {
        return landDecorateData.GetSubData(id);
    }
    // Reads the layout file, or the three default layers when it is missing, empty or unreadable.
    void LoadSaveData();
    void SaveData() const;
};

}  // namespace VorlinMapEditor
