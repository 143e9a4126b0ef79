/*
 * Empties a mesh and recomputes its bounding box. Edits to the public vertex array leave the
 * bounds as they were until RecalculateBounds runs.
 */
#include "engine/render/Mesh.h"

#include <algorithm>

namespace Engine {

void Mesh::Clear() {
    vertices.clear();
    triangles.clear();
    uv.clear();
    colors.clear();
    normals.clear();
    bounds_ = {};
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex keeps the origin out of a box that lies away from it.
    Bounds b{vertices[0], vertices[0]};
    for (const Vec3& v : vertices) {
        b.min = {std::min(b.min.x, v.x), std::min(b.min.y, v.y), std::min(b.min.z, v.z)};
        b.max = {std::max(b.max.x, v.x), std::max(b.max.y, v.y), std::max(b.max.z, v.z)};
    }
    bounds_ = b;
}

}  // namespace Engine
