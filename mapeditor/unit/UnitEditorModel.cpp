/*
 * Makes scene objects for buildings, docks and hills from prefab paths, and loads and caches their
 * pictures. Picture lookups by name go through Get or Reload, which are told the kind by the
 * dictionary and folder passed in. Both use Load and store nothing when it fails. The template
 * lists do not exist until Init or the first Add call for that kind creates them.
 */
#include "mapeditor/unit/UnitEditorModel.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/render/Texture.h"
#include "engine/resources/ObjectTemplate.h"
#include "mapeditor/core/unit/UnitInfoData.h"
#include "mapeditor/scene/EditorBaseView.h"

namespace VorlinMapEditor {

namespace {
// Gives null when the template can't be loaded, so callers must test the result, as GetHillByName
// does.
Engine::SceneObject* Make(const std::string& path) {
    auto t = EditorResourceLoader::LoadAsset<Engine::ObjectTemplate>(path);
    return t ? t->Instantiate() : nullptr;
}

std::shared_ptr<UnitSpriteData> Load(const std::string& path, const std::string& name) {
    auto tex = EditorResourceLoader::LoadAsset<Engine::Texture>(path + name + ".png");
    if (!tex) return nullptr;
    auto d = std::make_shared<UnitSpriteData>();
    // The file is found under the full name, but the entry's own name stops at the first dot:
    // "a.b" loads "a.b.png" and is stored as "a". Without a dot, find gives npos and substr keeps
    // the whole name.
    d->name = name.substr(0, name.find('.'));
    d->tex = std::move(tex);
    return d;
}

template <class T>
void AddOnce(std::optional<std::vector<std::shared_ptr<T>>>& list, std::shared_ptr<T> d) {
    if (!list) list.emplace();
    // The comparison is between pointers, so two separate records with equal content are both
    // kept.
    if (std::find(list->begin(), list->end(), d) == list->end()) list->push_back(std::move(d));
}
}  // namespace

UnitEditorModel& UnitEditorModel::Instance() {
    static UnitEditorModel instance;
    return instance;
}

Engine::SceneObject* UnitEditorModel::GetBuildingByName(const std::string& name) {
    return Make("Assets/Res/prefab/building/" + name + ".prefab");
}
Engine::SceneObject* UnitEditorModel::GetDockByName(const std::string& name) {
    return Make("Assets/Res/prefab/dock/" + name + ".prefab");
}
Engine::SceneObject* UnitEditorModel::GetHillByName(const std::string& name) {
    Engine::SceneObject* o = Make("Assets/Res/prefab/hill/" + name + ".prefab");
    if (o) o->SetName(name);
    return o;
}

std::shared_ptr<UnitSpriteData> UnitEditorModel::Get(SpriteDict& dict, const std::string& path,
                                                     const std::string& name) {
    if (dict)
        for (const auto& [k, v] : *dict)
            if (k == name) return v;
    // Reached on a miss. A failed load is not remembered, so the next call for that name tries the
    // loader again.
    auto d = Load(path, name);
    if (!d) return nullptr;
    if (!dict) dict.emplace();
    dict->emplace_back(name, d);
    return d;
}

void UnitEditorModel::Reload(SpriteDict& dict, const std::string& path, const std::string& name) {
    auto d = Load(path, name);
    if (!d) return;
    if (!dict) dict.emplace();
    for (auto& [k, v] : *dict)
        if (k == name) {
            // Swaps the pointer in the dictionary; code still holding the old entry keeps the old
            // texture until it asks again.
            v = d;
            return;
        }
    dict->emplace_back(name, d);
}

std::shared_ptr<UnitSpriteData> UnitEditorModel::GetBuildSprite(const std::string& name) {
    return Get(buildSpriteDict, buildingTexPath, name);
}
std::shared_ptr<UnitSpriteData> UnitEditorModel::GetDockSprite(const std::string& name) {
    return Get(dockSpriteDict, dockTexPath, name);
}
std::shared_ptr<UnitSpriteData> UnitEditorModel::GetHillSprite(const std::string& name) {
    return Get(hillSpriteDict, hillTexPath, name);
}
void UnitEditorModel::ReloadBuildSprite(const std::string& name) {
    Reload(buildSpriteDict, buildingTexPath, name);
}
void UnitEditorModel::ReloadDockSprite(const std::string& name) {
    Reload(dockSpriteDict, dockTexPath, name);
}
void UnitEditorModel::ReloadHillSprite(const std::string& name) {
    Reload(hillSpriteDict, hillTexPath, name);
}

// Hills have no type number here: a type other than 1 or 2 gives null.
std::shared_ptr<UnitSpriteData> UnitEditorModel::GetSprite(std::int32_t type, const std::string& name) {
    if (type == 2) return GetDockSprite(name);
    if (type == 1) return GetBuildSprite(name);
    return nullptr;
}

void UnitEditorModel::Init() {
    // emplace replaces a list that already exists, so a second Init empties all three lists. The
    // picture dictionaries stay as they are.
    buildingList.emplace();
    dockList.emplace();
    hillList.emplace();
}
void UnitEditorModel::AddBuilding(std::shared_ptr<BuildingInfoData> data) {
    AddOnce(buildingList, std::move(data));
}
void UnitEditorModel::AddDock(std::shared_ptr<DockInfoData> data) {
    AddOnce(dockList, std::move(data));
}
void UnitEditorModel::AddHill(std::shared_ptr<HillInfoData> data) {
    AddOnce(hillList, std::move(data));
}

}  // namespace VorlinMapEditor
