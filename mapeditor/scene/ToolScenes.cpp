/*
 * Builds a ready scene for a tool name: BuildToolScene creates a root object, puts the tool's
 * component on it, makes the camera, roots and preview objects that component works with, and
 * returns the component. Child, MakeCamera and MarkerTemplate make the pieces that several tools
 * have in common. In the unit, decorate and army scenes the component is added to an active root
 * and its fields are filled afterwards, so it must not need them before the function returns.
 */
#include "mapeditor/scene/ToolScenes.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "mapeditor/decoration/MapLandDecorateEditorCtrl.h"
#include "mapeditor/previews/AnimPreviews.h"
#include "mapeditor/previews/ArmyAnimPreview.h"
#include "mapeditor/unit/UnitEditorCtrl.h"

namespace VorlinMapEditor {

using Engine::SceneObject;

namespace {

// With a null parent the new object is simply left without one.
SceneObject* Child(SceneObject* parent, const char* name) {
    SceneObject* o = SceneObject::Create(name);
    if (parent) o->transform()->SetParent(parent->transform(), false);
    return o;
}

// size decides how much of the grid is seen, while z only sets how far off the camera stands: in
// an orthographic view a larger distance does not make the cells smaller.
Engine::Camera* MakeCamera(float z, float size) {
    SceneObject* o = SceneObject::Create("cam");
    o->transform()->SetPosition({0, 0, z});
    auto* c = o->AddComponent<Engine::Camera>();
    c->orthographic = true;  // the tools look straight down on their grids
    c->orthographicSize = size;
    return c;
}

// A marker template: a renderer whose colour shows the cell state. It waits under an inactive holder, so
// it is neither drawn nor updated itself while its copies come out active.
SceneObject* MarkerTemplate() {
    SceneObject* holder = SceneObject::Create("templates");
    holder->SetActive(false);
    SceneObject* m = Child(holder, "gridUnit");
    auto* r = m->AddComponent<Engine::Renderer>();
    r->SetSharedMaterial(Engine::Material::Create("Unlit/Color"));
    // The same grey that UnitGridLine::Colour gives a cell without any state, so a fresh copy
    // already looks like a plain cell before its first UpdateView.
    r->sharedMaterial()->SetColor({0.5f, 0.5f, 0.5f, 1});
    m->AddComponent<UnitGridLine>()->img = r;
    return m;
}

}  // namespace

const std::vector<std::string_view>& ToolNames() {
    // Each name has a matching branch in BuildToolScene, so a new tool needs an entry in both
    // places. The views point at string literals, which live as long as the program.
    static const std::vector<std::string_view> names{"unit",       "decorate", "army-move",
                                                     "army-state", "switch",   "sprite"};
    return names;
}

Engine::Component* BuildToolScene(std::string_view tool) {
    if (tool == "unit") {
        SceneObject* root = SceneObject::Create("UnitEditor");
        auto* c = root->AddComponent<UnitEditorCtrl>();
        // Cells of about one world unit, so the camera's sizes 3 ... 10 show a few of them.
        c->targetHeight = 1.6f;
        // UnitEditorCtrl::Start hands both sizes to CommonUtil through CreateMatrix, so they have
        // to be in place before Start runs.
        c->targetWidth = 3.18f;
        c->gridRoot = Child(root, "gridRoot");
        c->gridUnitTemplate = MarkerTemplate();
        // UnitEditorCtrl::ResetCam goes back to this same distance and size; change the two
        // together.
        c->cam = MakeCamera(-30, 5);
        c->buildRoot = Child(root, "buildRoot");
        c->dockRoot = Child(root, "dockRoot");
        c->hillRoot = Child(root, "hillRoot");
        return c;
    }
    if (tool == "decorate") {
        SceneObject* root = SceneObject::Create("LandDecorateEditor");
        auto* c = root->AddComponent<MapLandDecorateEditorCtrl>();
        c->cam = MakeCamera(-10, c->normalCamSize);
        SceneObject* land = Child(root, "land");
        land->SetLayer(MapLandDecorateEditorCtrl::kGroundLayer);
        c->landMeshFilter = land->AddComponent<Engine::MeshFilter>();
        c->landMeshRender = land->AddComponent<Engine::Renderer>();
        c->landMeshRender->SetSharedMaterial(Engine::Material::Create("Unlit/Texture"));
        land->AddComponent<Engine::MeshCollider>();
        SceneObject* grid = Child(root, "landGrid");
        c->landGridMeshFilter = grid->AddComponent<Engine::MeshFilter>();
        c->landGridMeshRender = grid->AddComponent<Engine::Renderer>();
        c->landGridMeshRender->SetSharedMaterial(Engine::Material::Create("Unlit/Transparent"));
        c->decorateRoot = Child(root, "decorateRoot");
        return c;
    }
    if (tool == "army-move" || tool == "army-state") {
        SceneObject* root = SceneObject::Create("ArmyPreview");
        // ArmyStateAnimPreviewCtrl converts to ArmyMoveAnimPreviewCtrl, so both tools share the
        // setup below and differ only in the component that is added.
        ArmyMoveAnimPreviewCtrl* c = tool == "army-move" ? root->AddComponent<ArmyMoveAnimPreviewCtrl>()
                                                         : root->AddComponent<ArmyStateAnimPreviewCtrl>();
        c->gridUnitTemplate = MarkerTemplate();
        MakeCamera(-10, 5);
        return c;
    }
    if (tool == "switch") {
        SceneObject* root = SceneObject::Create("SwitchPreview");
        root->SetActive(false);  // the references are set before it wakes
        auto* c = root->AddComponent<SkeletonSwitchPreview>();
        c->skeletonRoot = Child(root, "skeleton");
        c->skeletonRoot->AddComponent<Engine::SkeletonAnimation>();
        c->drag = Child(root, "drag");
        c->drag->AddComponent<Engine::RectTransform>();
        c->part1 = Child(root, "part1")->AddComponent<Engine::RectTransform>();
        c->part2 = Child(root, "part2")->AddComponent<Engine::RectTransform>();
        c->slider = Child(root, "slider")->AddComponent<Engine::Slider>();
        root->SetActive(true);
        return c;
    }
    if (tool == "sprite") {
        SceneObject* root = SceneObject::Create("SpritePreview");
        root->AddComponent<Engine::RectTransform>();
        auto* raw = root->AddComponent<Engine::RawImage>();
        raw->material = std::make_shared<Engine::Material>("ArmyUISoldier", nullptr);
        return root->AddComponent<UnitUIAnimEditor>();
    }
    return nullptr;
}

}  // namespace VorlinMapEditor
