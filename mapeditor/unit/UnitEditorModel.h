#pragma once
// The pictures of buildings, docks and hills looked up by name through the editor asset hook: new scene
// objects from their object templates, and cached picture textures. Also the unit editor's template lists.
// One instance; main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {
class SceneObject;
class Texture;
}  // namespace Engine

namespace VorlinMapEditor {

class BuildingInfoData;
class DockInfoData;
class HillInfoData;

struct UnitSpriteData {
    std::string name;
    std::shared_ptr<Engine::Texture> tex;
};

class UnitEditorModel {
  public:
    // Picture name -> entry, in insertion order (a reload replaces in place).
    using SpriteDict = std::optional<std::vector<std::pair<std::string, std::shared_ptr<UnitSpriteData>>>>;
    static UnitEditorModel& Instance();

    std::string buildingTexPath = "Assets/res/rawtexture/building/";
    std::string dockTexPath = "Assets/res/rawtexture/dock/";
    std::string hillTexPath = "Assets/ArtWorks/Scene/SceneArt/hill/";
    SpriteDict buildSpriteDict, dockSpriteDict, hillSpriteDict;
    std::optional<std::vector<std::shared_ptr<BuildingInfoData>>> buildingList;
    std::optional<std::vector<std::shared_ptr<DockInfoData>>> dockList;
    std::optional<std::vector<std::shared_ptr<HillInfoData>>> hillList;

    static Engine::SceneObject* GetBuildingByName(const std::string& name);
    static Engine::SceneObject* GetDockByName(const std::string& name);
    static Engine::SceneObject* GetHillByName(const std::string& name);
    std::shared_ptr<UnitSpriteData> GetBuildSprite(const std::string& name);
    std::shared_ptr<UnitSpriteData> GetDockSprite(const std::string& name);
    std::shared_ptr<UnitSpriteData> GetHillSprite(const std::string& name);
    void ReloadBuildSprite(const std::string& name);
    void ReloadDockSprite(const std::string& name);
    void ReloadHillSprite(const std::string& name);
    const SpriteDict& GetBuildSprites() const { return buildSpriteDict; }
    const SpriteDict& GetDockSprites() const { return dockSpriteDict; }
    const SpriteDict& GetHillSprites() const { return hillSpriteDict; }
    std::shared_ptr<UnitSpriteData> GetSprite(std::int32_t type, const std::string& name);
    void Init();
    void AddBuilding(std::shared_ptr<BuildingInfoData> data);
    void AddDock(std::shared_ptr<DockInfoData> data);
    void AddHill(std::shared_ptr<HillInfoData> data);
    const auto& GetBuildList() const { return buildingList; }
    const auto& GetDockList() const { return dockList; }
    const auto& GetHillList() const { return hillList; }

  private:
    std::shared_ptr<UnitSpriteData> Get(SpriteDict& dict, const std::string& path, const std::string& name);
    void Reload(SpriteDict& dict, const std::string& path, const std::string& name);
};

}  // namespace VorlinMapEditor
