/*
 * Builds quad meshes for plain graphics and works out the rectangles used for clipping. Rebuild
 * runs the virtual OnPopulateMesh, which reads the pixel-rounded rectangle and the colour, and
 * then hands the same mesh to the object's effects. Masking is a separate path: Cull tests the
 * clip against worldRect and SetClipRect stores it, and neither touches the mesh. Without a
 * RectTransform the rectangle getters return a default Rect and Raycast misses.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

Color32 ToColor32(Color c) {
    // Clamping first keeps out-of-range colours from wrapping in the byte: 1.5 gives 255, and 0.5
    // gives 127.5, which rounds to 128.
    auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

void Graphic::SetLayoutDirty() {
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

const VertexHelper& Graphic::Rebuild() {
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    // Effects run in component order, each on the result of the one before, so reordering
    // components can change the final mesh.
    for (auto& c : sceneObject()->components())
        if (auto* e = dynamic_cast<BaseMeshEffect*>(c.get()); e && e->isActiveAndEnabled())
            e->ModifyMesh(mesh_);
    verticesDirty_ = false;
    return mesh_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    Rect r = GetPixelAdjustedRect();
    Color32 c = ToColor32(color);
    UIVertex q[4] = {{{r.x, r.y, 0}, c, {0, 0}},
                     {{r.x, r.yMax(), 0}, c, {0, 1}},
                     {{r.xMax(), r.yMax(), 0}, c, {1, 1}},
                     {{r.xMax(), r.y, 0}, c, {1, 0}}};
    vh.AddUIVertexQuad(q);
}

Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    return {std::round(r.x), std::round(r.y), std::round(r.width), std::round(r.height)};
}

bool Graphic::Raycast(Vec2 p) const {
    RectTransform* rt = rectTransform();
    return rt && rt->ContainsWorldPoint({p.x, p.y, 0});
}

std::shared_ptr<Component> RawImage::Clone() const {
    // The copy shares the texture and starts with its vertices dirty, since the built mesh is not
    // copied.
    auto c = std::make_shared<RawImage>();
    CopyGraphicTo(*c);
    c->texture = texture;
    c->uvRect = uvRect;
    return c;
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    Rect r = GetPixelAdjustedRect();
    Color32 c = ToColor32(color);
    const Rect& u = uvRect;
    UIVertex q[4] = {{{r.x, r.y, 0}, c, {u.x, u.y}},
                     {{r.x, r.yMax(), 0}, c, {u.x, u.yMax()}},
                     {{r.xMax(), r.yMax(), 0}, c, {u.xMax(), u.yMax()}},
                     {{r.xMax(), r.y, 0}, c, {u.xMax(), u.y}}};
    vh.AddUIVertexQuad(q);
}

std::shared_ptr<Component> EmptyRaycast::Clone() const {
    auto c = std::make_shared<EmptyRaycast>();
    CopyGraphicTo(*c);
    return c;
}

void Graphic::Cull(Rect clip, bool validRect) {
    Rect r = worldRect();
    // Strict comparisons: a graphic that only touches the clip's edge counts as outside.
    bool overlaps = r.x < clip.xMax() && r.xMax() > clip.x && r.y < clip.yMax() && r.yMax() > clip.y;
    culled_ = !validRect || !overlaps;
}

void Graphic::SetClipRect(Rect clip, bool validRect) {
    hasClipRect_ = validRect;
    clipRect_ = validRect ? clip : Rect{};
}

Rect Graphic::worldRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    auto c = rt->GetWorldCorners();
    // Takes the extremes of all four corners because a rotated rectangle has no fixed lowest or
    // highest one; the result is its axis-aligned bounding box.
    float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace Engine
