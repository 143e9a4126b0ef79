/*
 * Turns a ".prefab" path into an object template made in code. Registration hands Resolve to the
 * asset hook; Resolve strips the extension, compares the rest with the known item and brush names,
 * then with patterns for markers and pictures. The template carries a builder that adds components
 * to the object it is given, and a path that matches nothing gives null.
 */
#include "mapeditor/scene/EditorPlaceholderAssets.h"

#include <array>
#include <regex>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/resources/EditorAssets.h"
#include "engine/resources/ObjectTemplate.h"
#include "mapeditor/core/files/SafeName.h"
#include "mapeditor/scene/MapBrushes.h"
#include "mapeditor/scene/MapEditorObjPool.h"

namespace VorlinMapEditor {

namespace {

using Engine::SceneObject;

// Gives o four children, sub0 to sub3, and stores each in the anchor slot of the same number. The
// cell component has to be added first, because the array belongs to it.
template <class T>
void Quarters(SceneObject& o, std::array<SceneObject*, 4>& anchors) {
    for (int q = 0; q < 4; ++q) {
        SceneObject* a = SceneObject::Create("sub" + std::to_string(q));
        a->transform()->SetParent(o.transform(), false);
        anchors[static_cast<std::size_t>(q)] = a;
    }
}

std::shared_ptr<Engine::Object> Resolve(std::string_view path) {
    static const std::string editor = "Assets/MapEditor/EditorResources/";
    std::string p(path);
    if (!p.ends_with(".prefab")) return nullptr;
    // Seven characters is the length of ".prefab". "Assets/Res/prefab/road/road3.prefab" loses
    // that ending here and has the name "road3".
    std::string stem = p.substr(0, p.size() - 7);
    std::string name = stem.substr(stem.rfind('/') + 1);
    // Stays empty for markers and pictures, so their templates add no components.
    Engine::ObjectTemplate::Builder build;
    if (stem == editor + "mapHillItem") {
        build = [](SceneObject& o) { o.AddComponent<MapHillItem>(); };
    } else if (stem == editor + "mapRiverItem") {
        build = [](SceneObject& o) { Quarters<GridObjRiver>(o, o.AddComponent<GridObjRiver>()->subImgRoot); };
    } else if (stem == editor + "mapLandMaskItem") {
        build = [](SceneObject& o) {
            Quarters<GridObjLandMask>(o, o.AddComponent<GridObjLandMask>()->subImgRoot);
        };
    } else if (stem == editor + "mapRoadItem") {
        build = [](SceneObject& o) { o.AddComponent<GridObjRoad>(); };
    } else if (stem == editor + "mapBuildingItem") {
        build = [](SceneObject& o) { o.AddComponent<MapBuildingItem>(); };
    } else if (stem == editor + "mapDockItem") {
        build = [](SceneObject& o) { o.AddComponent<MapDockItem>(); };
    } else if (stem == editor + "mapBuildingBrush" || stem == editor + "mapDockBrush") {
        bool dock = stem == editor + "mapDockBrush";
        // dock is captured by value, because the builder is kept in the template after this call
        // returns.
        build = [dock](SceneObject& o) {
            auto child = [&](const char* n) {
                SceneObject* c = SceneObject::Create(n);
                c->transform()->SetParent(o.transform(), false);
                return c;
            };
            if (dock) {
                auto* b = o.AddComponent<MapDockBrush>();
                b->gridRoot = child("gridRoot");
                b->dockRoot = child("dockRoot");
            } else {
                auto* b = o.AddComponent<MapBuildingBrush>();
                b->gridRoot = child("gridRoot");
                b->buildingRoot = child("buildingRoot");
            }
        };
    } else if (stem.starts_with(editor)) {
        // The item and brush names are tested above because this branch would refuse them; it
        // takes only names that match the list in full.
        static const std::regex plain(
            "bornPointItem|buildingGridUnit|jiantaEditor|jumaEditor|"
            "soldier2standdirEditor|mapYiJunPatrolPoint");
        if (!std::regex_match(name, plain)) return nullptr;
    } else {
        static const std::regex numbered(
            "Assets/Res/prefab/(res/res|waterMask/river_|landMask/landMask_|road/road)"
            "[0-9]+");
        static const std::regex named(
            "Assets/Res/prefab/(building|dock|hill|decorate)/[^/]+|"
            "Assets/Res/prefab/gridFile/frame1_6a|"
            "Assets/Res/prefab/selection/gridSelectEffect1_1_1");
        // Numbered pictures need digits to the end, so road/road12 passes and road/road12b does
        // not. In the named folders the pattern allows one path level, and the name must also pass
        // IsSafeName.
        if (!std::regex_match(stem, numbered) && !(std::regex_match(stem, named) && IsSafeName(name, false)))
            return nullptr;
    }
    return std::make_shared<Engine::ObjectTemplate>(name, build);
}

}  // namespace

void RegisterEditorPlaceholderAssets() {
    Engine::EditorAssets::SetResolver(Resolve);
}

}  // namespace VorlinMapEditor
