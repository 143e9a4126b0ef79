/*
 * Loads the land pictures, the decoration catalogue with its pictures, and the saved layout, and
 * keeps them for the editor tool. Catalogue entries are checked first, and only accepted ones are
 * used to size the picture list and build file paths. The layout is loaded and saved as a whole,
 * apart from the pictures, and a failed load falls back to the default layers.
 */
#include "mapeditor/decoration/LandDecorateModel.h"

#include <algorithm>

#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "foundation/FileManager.h"
#include "mapeditor/core/files/SafeName.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

LandDecorateModel& LandDecorateModel::Instance() {
    static LandDecorateModel instance;
    return instance;
}

void LandDecorateModel::LoadAllRes() {
    LoadLandTexs();
    LoadDecorateTexs();
}

void LandDecorateModel::LoadLandTexs() {
    // Emptied first, so a picture that fails to load now leaves null rather than the one from an
    // earlier call. Slot 0 takes land1.jpg, and slot 3 is not filled by this loop.
    mapLandTexs = {};
    for (int i = 0; i < 3; ++i) {
        std::string path =
            Engine::Application::dataPath() + "/Res/rawtexture/lands/land" + std::to_string(i + 1) + ".jpg";
        if (auto t = CommonUtil::LoadTextureByPath(path)) {
            t->SetName("land" + std::to_string(i + 1));
            t->wrapMode = Engine::Texture::WrapMode::Repeat;
            mapLandTexs[static_cast<std::size_t>(i)] = std::move(t);
        }
    }
}

void LandDecorateModel::LoadDecorateTexs() {
    std::string path = Engine::Application::dataPath() + "/Res/MapConfig/unit/decorate/decorate.txt";
    if (!Tools::FileManager::IsFileExists(path)) {
        decorateTexs.reset();
        return;
    }
    std::string text = Tools::FileManager::ReadFileText(path, false);
    if (text.empty()) return;
    decorateTexDict.clear();
    auto entries = ReadDecorateCatalogue(text);
    if (!entries || entries->empty()) return;
    std::int32_t maxId = 0;
    for (const auto& e : *entries) {
        // The id becomes slot id - 1 and the largest id becomes the list size, so 0, negative and
        // huge ids have to be stopped here.
        if (e.id < 1 || e.id > kMaxDecorateId) {
            Engine::Log::Error("装饰id超出范围:" + std::to_string(e.id));
            continue;
        }
        // Folder and name become a path under the art folder.
        if (!IsSafeName(e.folder) || !IsSafeName(e.name)) {
            Engine::Log::Error("装饰路径不合法:" + path + " id=" + std::to_string(e.id) + " " + e.folder +
                               "/" + e.name);
            continue;
        }
        // A repeated id replaces the earlier entry.
        decorateTexDict[e.id] = e;
        maxId = std::max(maxId, e.id);
    }
    if (maxId < 1) return;
    // Sized by the largest id, not by the number of entries: ids 2 and 5 give five slots, of which
    // 0, 2 and 3 stay null.
    decorateTexs.emplace(static_cast<std::size_t>(maxId));
    for (const auto& [id, e] : decorateTexDict) {
        std::string file =
            Engine::Application::dataPath() + "/ArtWorks/Scene/SceneArt/" + e.folder + "/" + e.name + ".png";
        auto tex = CommonUtil::LoadTextureByPath(file);
        // Only a file that exists but gives no picture is logged; a missing one just leaves its
        // slot null.
        if (!tex && Tools::FileManager::IsFileExists(file)) Engine::Log::Error("图片无法解码:" + file);
        (*decorateTexs)[static_cast<std::size_t>(id - 1)] = std::move(tex);
    }
}

std::shared_ptr<Engine::Texture> LandDecorateModel::GetLandTex(std::int32_t id) const {
    return (id >= 0 && id < 4) ? mapLandTexs[static_cast<std::size_t>(id)] : nullptr;
}

// The pointer leads into `decorateTexDict`, and LoadDecorateTexs clears that map, so do not keep
// it across a reload.
const DecorateListData* LandDecorateModel::GetTexNameById(std::int32_t id) const {
    auto it = decorateTexDict.find(id);
    return it == decorateTexDict.end() ? nullptr : &it->second;
}

std::string LandDecorateModel::GetSaveDataPath() {
    return Engine::Application::dataPath() + "/ToolConfig/LandDecorateConfig.txt";
}

void LandDecorateModel::LoadSaveData() {
    std::string text = Tools::FileManager::ReadFileText(GetSaveDataPath(), false);
    std::optional<LandDecorateTotalData> data;
    if (!text.empty()) data = ReadLandDecorateJson(text, GetSaveDataPath());
    // Replaces the whole layout. Layer pointers fetched before this call still refer to the old
    // records, so fetch them again.
    landDecorateData = data ? std::move(*data) : LandDecorateTotalData::Defaults();
}

void LandDecorateModel::SaveData() const {
    Tools::FileManager::SaveFile(GetSaveDataPath(), WriteLandDecorateJson(landDecorateData), false);
}

}  // namespace VorlinMapEditor
