/*
 * Components that alter what is drawn by editing the data of meshes and graphics. The two length
 * controls read the mesh's original corner positions once, on their first successful rebuild, and
 * afterwards compute every vertex from those values and the wanted size. The clip proxy hands its
 * clipping calls on to the graphics below it, and the colour control paints a whole mesh in one
 * colour. The mesh edits go straight into the filter's sharedMesh, so whoever holds that mesh sees
 * them.
 */
#include "scene/MeshControls.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

namespace Zentho {

namespace {
// Null means there is no usable mesh yet. The minimum count lets callers index the vertices
// without further checks, and they try again on their next rebuild.
std::shared_ptr<Engine::Mesh> OwnMesh(const Engine::Component& c, std::size_t minVerts) {
    auto* filter = c.sceneObject()->GetComponent<Engine::MeshFilter>();
    if (!filter || !filter->sharedMesh || filter->sharedMesh->vertices.size() < minVerts) return nullptr;
    return filter->sharedMesh;
}
}  // namespace

void ClipMeshCtrl::SetLength(float v) {
    len = v;
    Rebuild();
}

// Catches a len that was written directly, without SetLength, by comparing it with the value of
// the last check.
void ClipMeshCtrl::CheckLen() {
    if (len != lastLen) Rebuild();
    lastLen = len;
}

void ClipMeshCtrl::Rebuild() {
    // The original corners are read only once, because the code below overwrites them; reading
    // them again would take the cut length for the full width.
    if (!mesh) {
        mesh = OwnMesh(*this, 4);
        if (!mesh) return;
        const auto& v = mesh->vertices;
        width = v[3].x - v[0].x;
        height = v[1].y - v[0].y;
        x0 = v[0].x;
        x1 = v[3].x;
        y0 = v[0].y;
        y1 = v[1].y;
        verts_.resize(4);
        uvs_.resize(4);
    }
    verts_[0] = {x0, y0, 0};
    verts_[1] = {x0, y1, 0};
    verts_[2] = {x0 + len, y1, 0};
    verts_[3] = {x0 + len, y0, 0};
    // Cuts the texture instead of squeezing it: with width 4 and len 1, u is 0.25 and the left
    // quarter shows at its normal scale. A zero width would divide by zero, so it gives 0.
    const float u = width != 0 ? len / width : 0;
    uvs_[0] = {0, 0};
    uvs_[1] = {0, 1};
    uvs_[2] = {u, 1};
    uvs_[3] = {u, 0};
    mesh->vertices = verts_;
    mesh->uv = uvs_;
    mesh->RecalculateBounds();
}

void SlicedMeshCtrl::SetLength(float v) {
    len = v;
    Rebuild();
}

void SlicedMeshCtrl::SetHigh(float v) {
    high = v;
    Rebuild();
}

void SlicedMeshCtrl::CheckLen() {
    if (len != lastLen || high != lastHigh) Rebuild();
    lastLen = len;
    lastHigh = high;
}

void SlicedMeshCtrl::Rebuild() {
    // Expects a 4 by 4 grid stored column by column, so v[0] to v[3] run up the first column and
    // v[4] begins the second.
    if (!mesh) {
        mesh = OwnMesh(*this, 16);
        if (!mesh) return;
        const auto& v = mesh->vertices;
        width = v[15].x;
        height = v[15].y;
        cValue1 = v[4].x - v[0].x;
        cValue2 = v[12].x - v[8].x;
        hValue1 = v[1].y - v[0].y;
        hValue2 = v[3].y - v[2].y;
        outLen = cValue1 + cValue2;
        outHigh = hValue1 + hValue2;
        vx0 = v[0].x;
        vx1 = v[4].x;
        vx2 = v[8].x;
        vx3 = v[12].x;
        vy0 = v[0].y;
        vy1 = v[1].y;
        vy2 = v[2].y;
        vy3 = v[3].y;
        // A size not set yet, or not positive, takes the mesh's own, and the last value is set
        // with it so that CheckLen sees no change.
        if (len <= 0) len = lastLen = width;
        if (high <= 0) high = lastHigh = height;
    }
    // Only the middle stretches. With borders of 10 each and a left edge at 0, len 100 gives
    // midLen 80 and columns at 0, 10, 90 and 100; len 15 gives midLen 0, and the borders keep
    // their full size.
    midLen = std::max(len - outLen, 0.f);
    minHigh = std::max(high - outHigh, 0.f);
    const float xs[4] = {vx0, vx1, vx1 + midLen, vx1 + midLen + cValue2};
    const float ys[4] = {vy0, vy1, vy2 + minHigh, vy3 + minHigh};
    std::vector<Engine::Vec3> verts(16);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) verts[static_cast<std::size_t>(4 * c + r)] = {xs[c], ys[r], 0};
    mesh->vertices = std::move(verts);
    mesh->RecalculateBounds();
}

// Collects the children anew on each call, so ones added since the last call are included. The
// proxy skips itself because the callers have already run the base version, and calling back into
// it would recurse without end.
template <class F>
void ClipProxy::Forward(F call) {
    _maskableList = sceneObject()->GetComponentsInChildren<Engine::Graphic>(true);
    for (auto* g : _maskableList)
        if (g && g != this && g->maskable) call(*g);
}

void ClipProxy::Cull(Engine::Rect clipRect, bool validRect) {
    Graphic::Cull(clipRect, validRect);
    Forward([&](Engine::Graphic& g) { g.Cull(clipRect, validRect); });
}

void ClipProxy::SetClipRect(Engine::Rect clipRect, bool validRect) {
    Graphic::SetClipRect(clipRect, validRect);
    Forward([&](Engine::Graphic& g) { g.SetClipRect(clipRect, validRect); });
}

// The child list needs no copying, as Forward fills it before each use.
std::shared_ptr<Engine::Component> ClipProxy::Clone() const {
    auto c = std::make_shared<ClipProxy>();
    CopyGraphicTo(*c);
    return c;
}

}  // namespace Zentho

namespace Zentho::game {

Engine::MeshFilter* MeshVertexColorCtrl::meshFilter() {
    // Looks the filter up again whenever the cached reference is empty.
    if (!m_CachedFilter) m_CachedFilter = sceneObject()->GetComponent<Engine::MeshFilter>();
    return m_CachedFilter.get();
}

void MeshVertexColorCtrl::SetColor(Engine::Color c) {
    auto* filter = meshFilter();
    if (!filter || !filter->sharedMesh) return;
    auto& mesh = *filter->sharedMesh;
    if (mesh.vertices.empty()) return;
    // The buffer is resized only when the vertex count changes, so repeated colour changes reuse
    // it; allocations_ counts the resizes.
    if (m_CachedColors.size() != mesh.vertices.size()) {
        m_CachedColors.assign(mesh.vertices.size(), c);
        ++allocations_;
    }
    std::fill(m_CachedColors.begin(), m_CachedColors.end(), c);
    mesh.colors = m_CachedColors;
}

}  // namespace Zentho::game
