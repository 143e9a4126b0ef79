/*
 * Assembles the editor's object tree and turns the present state of the map into coloured quads
 * for the window. The builder makes a root with the controller, a camera, and one plain child per
 * container, storing the pointers in the controller's fields. The collector reads its objects and
 * textures from MapEditorArtObjModel instead, so it yields nothing until that model has an area
 * texture and the map has a width. It appends in drawing order: overview layers, then markers for
 * cell objects, then cursors, so later quads belong on top.
 */
#include "mapeditor/scene/MapEditorScene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/scene/MapEditorArtObjModel.h"
#include "mapeditor/scene/MapEditorCtrl.h"
#include "mapgrid/CommonUtil.h"

namespace VorlinMapEditor {

using Engine::Color;
using Engine::SceneObject;
using Engine::Vec3;

std::shared_ptr<Engine::Texture> MakePickColorPicture() {
    // Hue along x; full colour across the middle row, towards white above and black below.
    constexpr int kSize = 64;
    // The colour depends on the column and the brightness on the row, which is why the three
    // channels are worked out once per column, outside the inner loop.
    auto tex = Engine::Texture::Create(kSize, kSize);
    for (int x = 0; x < kSize; ++x) {
        // Runs from 0 up to but not including 6: the last column gives 6 * 63 / 64, about 5.91, so
        // the first hue is not repeated at the right edge.
        float hue = 6.0f * static_cast<float>(x) / kSize;
        // A trapezoid wave: zero at k = 0, rising to one at 1, flat until 3, back to zero at 4 and
        // clamped there until 6. Column 0 has k = 5, 3 and 1 for red, green and blue, giving 0, 1,
        // 1, which is cyan; column 32 has k = 2, 0 and 4, giving pure red.
        auto ch = [hue](float offset) {
            float k = std::fmod(hue + offset, 6.0f);
            return std::clamp(std::min(k, 4.0f - k), 0.0f, 1.0f);
        };
        const float r = ch(5), g = ch(3), b = ch(1);
        for (int y = 0; y < kSize; ++y) {
            // Dividing by 63 makes both ends exact: row 0 gives -1 and row 63 gives 1. Zero falls
            // between rows 31 and 32, whose values are about -0.016 and 0.016, so those two rows
            // are the closest to the pure hue.
            float t = static_cast<float>(y) / (kSize - 1) * 2.0f - 1.0f;  // -1 bottom .. 1 top
            // Blends towards white for positive t and scales towards black for negative t. With t
            // = 0.5 a channel of 0 becomes 0.5; with t = -0.5 a channel of 1 becomes 0.5. At the
            // ends the hue vanishes altogether.
            auto mix = [t](float v) { return t >= 0 ? v + (1 - v) * t : v * (1 + t); };
            // Rounds to the nearest step instead of cutting off, so 0.5 becomes 128. The inputs
            // stay within 0 to 1, so the result fits a byte.
            auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
            tex->SetPixel32(x, y, {byte(mix(r)), byte(mix(g)), byte(mix(b)), 255});
        }
    }
    tex->Apply();
    return tex;
}

MapEditorCtrl* BuildMapEditorScene() {
    SceneObject* root = SceneObject::Create("MapEditor");
    auto* c = root->AddComponent<MapEditorCtrl>();
    c->pickColorTex = MakePickColorPicture();
    // The controller's projection is the map data's (cells of about one and a half world units, so the
    // normal camera size 5.4 shows a few rows).
    SceneObject* camObj = SceneObject::Create("Main Camera");
    // The camera is an object of its own, not a child of the root, so moving the root does not
    // carry it along. It stands well back from the z = -20 that ShowBrushView gives one of its
    // cursors.
    camObj->transform()->SetPosition({0, 0, -100});
    c->cam = camObj->AddComponent<Engine::Camera>();
    c->cam->orthographic = true;
    c->cam->orthographicSize = 6;
    auto child = [&](const char* name) {
        SceneObject* o = SceneObject::Create(name);
        o->transform()->SetParent(root->transform(), false);
        return o;
    };
    // Pairs a pointer to a controller member with the object's name, so that one loop can both
    // create the object and fill the field.
    struct Named {
        SceneObject* MapEditorCtrl::*field;
        const char* name;
    };
    // A new container needs a SceneObject pointer field in the controller and one row here. The
    // tree is flat: brushItem, for example, becomes a sibling of brushRoot and not its child.
    // These objects get no renderer here, and code that wants a material from one must cope with
    // finding none.
    static const Named parts[] = {
        {&MapEditorCtrl::roadRoot, "roadRoot"},
        {&MapEditorCtrl::riverRoot, "riverRoot"},
        {&MapEditorCtrl::hillOrigRoot, "hillOrigRoot"},
        {&MapEditorCtrl::hillRoot, "hillRoot"},
        {&MapEditorCtrl::resRoot, "resRoot"},
        {&MapEditorCtrl::bornPointGridRoot, "bornPointGridRoot"},
        {&MapEditorCtrl::bornPointRoot, "bornPointRoot"},
        {&MapEditorCtrl::secBornPointGridRoot, "secBornPointGridRoot"},
        {&MapEditorCtrl::secBornPointRoot, "secBornPointRoot"},
        {&MapEditorCtrl::allRoot, "allRoot"},
        {&MapEditorCtrl::uiPool, "uiPool"},
        {&MapEditorCtrl::sceneRoot, "sceneRoot"},
        {&MapEditorCtrl::buildingGridRoot, "buildingGridRoot"},
        {&MapEditorCtrl::buildingRoot, "buildingRoot"},
        {&MapEditorCtrl::dockGridRoot, "dockGridRoot"},
        {&MapEditorCtrl::dockRoot, "dockRoot"},
        {&MapEditorCtrl::cloudRoot, "cloudRoot"},
        {&MapEditorCtrl::brushRoot, "brushRoot"},
        {&MapEditorCtrl::landMaskRoot, "landMaskRoot"},
        {&MapEditorCtrl::decorateRoot, "decorateRoot"},
        {&MapEditorCtrl::yijunRoot, "yijunRoot"},
        {&MapEditorCtrl::yijunGridRoot, "yijunGridRoot"},
        {&MapEditorCtrl::selectRoot, "selectRoot"},
        {&MapEditorCtrl::stampItemRoot, "stampItemRoot"},
        {&MapEditorCtrl::brushItem, "brushItem"},
        {&MapEditorCtrl::otherBrushItem, "otherBrushItem"},
        {&MapEditorCtrl::landMapImg, "landMapImg"},
        {&MapEditorCtrl::landMapDecorateImg, "landMapDecorateImg"},
        {&MapEditorCtrl::waterMapImg, "waterMapImg"},
        {&MapEditorCtrl::riverMapImg, "riverMapImg"},
        {&MapEditorCtrl::gridLineImg, "gridLineImg"},
        {&MapEditorCtrl::areaMapImg, "areaMapImg"},
        {&MapEditorCtrl::roadMapImg, "roadMapImg"},
        {&MapEditorCtrl::hillMapImg, "hillMapImg"},
        {&MapEditorCtrl::resMapImg, "resMapImg"},
        {&MapEditorCtrl::buildMapImg, "buildMapImg"},
        {&MapEditorCtrl::bornPointImg, "bornPointImg"},
        {&MapEditorCtrl::secBornPointImg, "secBornPointImg"},
        {&MapEditorCtrl::realMapImg, "realMapImg"},
        {&MapEditorCtrl::yijunMapImg, "yijunMapImg"},
    };
    for (const Named& p : parts) c->*p.field = child(p.name);
    return c;
}

namespace {

// A layer texture over cells (x0, y0) ... (x0 + W - 1, y0 + H - 1): its corners half a cell outside the
// corner cells' centres, through the map projection. Odd columns sit half a row lower; the picture takes
// the mean of the two.
Engine::WorldQuad LayerQuad(const Engine::Texture* tex, int x0, int y0, Color tint) {
    // Rows run downwards, hence the minus signs. An even column's top edge is h / 2 above its
    // first centre and an odd column's is level with that centre, so the mean is h / 4 above. With
    // h = 2, y0 = 0 and ten rows, top is 0.5 and bottom -19.5: exactly ten rows high.
    float w = CommonUtil::w, h = CommonUtil::h;
    float left = w * (static_cast<float>(x0) - 0.5f),
          right = w * (static_cast<float>(x0 + tex->width()) - 0.5f);
    float top = -h * static_cast<float>(y0) + h / 4,
          bottom = -h * static_cast<float>(y0 + tex->height()) + h / 4;
    Engine::WorldQuad q;
    // Corners go bottom left, bottom right, top right, top left, the order Marker uses too. Each
    // is projected on its own, so the picture follows whatever slant the projection gives the map.
    q.corners[0] = CommonUtil::TranslatePos({left, bottom, 0});
    q.corners[1] = CommonUtil::TranslatePos({right, bottom, 0});
    q.corners[2] = CommonUtil::TranslatePos({right, top, 0});
    q.corners[3] = CommonUtil::TranslatePos({left, top, 0});
    // Borrowed pointer: the quad does not keep the texture alive, so draw the list before the
    // overview textures are replaced or released.
    q.texture = tex;
    q.color = tint;
    return q;
}

// A marker of a cell object: a square of a third of a cell at its world position.
void Marker(std::vector<Engine::WorldQuad>& out, Vec3 p, float size, Color c) {
    Engine::WorldQuad q;
    // The size is half the edge, so h / 6 gives a square h / 3 wide. The position is already in
    // world space and must not go through the map projection again.
    q.corners[0] = {p.x - size, p.y - size, p.z};
    q.corners[1] = {p.x + size, p.y - size, p.z};
    q.corners[2] = {p.x + size, p.y + size, p.z};
    q.corners[3] = {p.x - size, p.y + size, p.z};
    q.color = c;
    out.push_back(q);
}

// Accepts null, so containers that were never set count as hidden. Asking for the state in the
// hierarchy also hides an object whose parent is switched off.
bool Shown(const SceneObject* o) {
    return o && o->activeInHierarchy();
}

}  // namespace

// Adds to the list without clearing it; a caller that reuses one vector has to empty it between
// passes.
void CollectMapViewQuads(std::vector<Engine::WorldQuad>& out) {
    MapEditorModel& m = MapEditorModel::Instance();
    MapEditorArtObjModel& a = MapEditorArtObjModel::Instance();
    if (!a.areaMapTex || m.maxWidth() <= 0) return;
    // Used as the first column and the first row of layers that include the border. With an offset
    // of 5 and a texture 110 wide, such a layer covers columns -5 to 104, while layers starting at
    // 0 cover the map alone.
    const int margin = -CommonUtil::offsetWidth;
    struct Layer {
        const SceneObject* img;
        // A reference to the model's own pointer, valid for this call only; the table must not be
        // kept.
        const std::shared_ptr<Engine::Texture>& tex;
        int origin;
        Color tint;
    };
    // Bottom to top: land, states, then the marks. The land picture spans the margins, as the shape layers.
    const Layer layers[] = {
        {a.landMapImg, a.landMapTex, margin, {1, 1, 1, 1}},
        {a.areaMapImg, a.areaMapTex, 0, {1, 1, 1, 0.85f}},
        {a.riverMapImg, a.riverMapTex, margin, {1, 1, 1, 1}},
        {a.roadMapImg, a.roadMapTex, margin, {1, 1, 1, 1}},
        {a.hillMapImg, a.hillMapTex, margin, {1, 1, 1, 1}},
        {a.resMapImg, a.resMapTex, 0, {1, 1, 1, 1}},
        {a.buildMapImg, a.buildMapTex, 0, {1, 1, 1, 1}},
        {a.bornPointImg, a.bornPointTex, 0, {1, 1, 1, 1}},
        {a.secBornPointImg, a.secBornPointTex, 0, {1, 1, 1, 1}},
        {a.yijunMapImg, a.yijunMapTex, 0, {1, 1, 1, 1}},
    };
    // The texture's size sets the area covered, so an empty texture is skipped along with a
    // missing one or a hidden picture.
    for (const Layer& l : layers)
        if (Shown(l.img) && l.tex && l.tex->width() > 0)
            out.push_back(LayerQuad(l.tex.get(), l.origin, l.origin, l.tint));

    // The detail view: every shown cell object under the chunk containers, coloured by its container.
    float size = CommonUtil::h / 6;
    struct Root {
        const SceneObject* root;
        Color color;
    };
    const Root roots[] = {
        {a.riverRoot, MapEditorArtObjModel::colorRiver},
        {a.roadRoot, MapEditorArtObjModel::colorRoad},
        {a.hillRoot, {0.45f, 0.35f, 0.25f, 1}},
        {a.hillOrigRoot, {0.45f, 0.35f, 0.25f, 1}},
        {a.resRoot, MapEditorArtObjModel::colorRes},
        {a.buildingRoot, MapEditorArtObjModel::colorBuilding},
        {a.dockRoot, MapEditorArtObjModel::colorBuilding},
        {a.bornPointRoot, MapEditorArtObjModel::colorBornPoint},
        {a.yijunRoot, {0.5f, 0.5f, 1, 1}},
        {a.landMaskRoot, {0.3f, 0.6f, 0.3f, 0.6f}},
    };
    for (const Root& r : roots) {
        if (!Shown(r.root)) continue;
        // Exactly two levels are walked, container to chunk to item. An object put directly under
        // a container is taken for a chunk and gets no marker, and the pieces below an item are
        // not drawn separately.
        for (Engine::Transform* chunk : r.root->transform()->children()) {
            if (!chunk->sceneObject()->activeInHierarchy()) continue;
            for (Engine::Transform* item : chunk->children())
                if (item->sceneObject()->activeInHierarchy()) Marker(out, item->position(), size, r.color);
        }
    }
    // Cursors: the brushes and the selection marker.
    for (const SceneObject* cursor : {a.brushItem, a.otherBrushItem})
        if (Shown(cursor)) Marker(out, cursor->transform()->position(), size * 2, {1, 1, 1, 0.35f});
    // The selection has no chunk level, so the direct children are marked. Half an edge of h / 4
    // makes these squares h / 2 wide, larger than the cell markers they lie over.
    if (Shown(a.selectRoot))
        for (Engine::Transform* t : a.selectRoot->transform()->children())
            if (t->sceneObject()->activeInHierarchy())
                Marker(out, t->position(), size * 1.5f, {1, 1, 0, 0.8f});
}

}  // namespace VorlinMapEditor
