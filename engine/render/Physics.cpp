#include "engine/render/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"

namespace Engine {
namespace {
Vec3 WorldCenter(const Component& c, Vec3 local) {
    return c.transform()->position() + local;
}
}  // namespace

std::optional<float> PlaneCollider::IntersectSphere(Vec3 origin, Vec3 dir, float radius,
                                                    Vec3* outNormal) const {
    Vec3 n = normal.Normalized();
    float denom = Vec3::Dot(n, dir);
    if (std::fabs(denom) < 1e-6f) return std::nullopt;
    // A sphere touches the plane once its centre is `radius` short of it, on the ray's side.
    const Vec3 p = transform()->position() + (denom < 0 ? n : -n) * radius;
    float t = Vec3::Dot(p - origin, n) / denom;
    if (t < 0) return std::nullopt;
    if (outNormal) *outNormal = denom < 0 ? n : -n;
    return t;
}

std::optional<float> BoxCollider::IntersectSphere(Vec3 origin, Vec3 dir, float radius,
                                                  Vec3* outNormal) const {
    Vec3 c = WorldCenter(*this, center);
    // The box grown by the radius (its corners are a little generous for a sphere).
    Vec3 half = size * 0.5f + Vec3{radius, radius, radius};
    float lo[3] = {c.x - half.x, c.y - half.y, c.z - half.z};
    float hi[3] = {c.x + half.x, c.y + half.y, c.z + half.z};
    float o[3] = {origin.x, origin.y, origin.z};
    float d[3] = {dir.x, dir.y, dir.z};
    float tmin = 0, tmax = std::numeric_limits<float>::max();
    int axis = -1;
    float sign = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        float s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return std::nullopt;
    }
    if (outNormal) {
        Vec3 n{};
        if (axis == 0) n.x = sign;
        if (axis == 1) n.y = sign;
        if (axis == 2) n.z = sign;
        *outNormal = n;
    }
    return tmin;
}

std::optional<float> SphereCollider::IntersectSphere(Vec3 origin, Vec3 dir, float sweep,
                                                     Vec3* outNormal) const {
    Vec3 c = WorldCenter(*this, center);
    Vec3 oc = origin - c;
    float b = Vec3::Dot(oc, dir);
    const float r = radius + sweep;
    float cc = Vec3::Dot(oc, oc) - r * r;
    float disc = b * b - cc;
    if (disc < 0) return std::nullopt;
    float s = std::sqrt(disc);
    float t = -b - s;
    if (t < 0) t = -b + s;
    if (t < 0) return std::nullopt;
    if (outNormal) *outNormal = (origin + dir * t - c).Normalized();
    return t;
}

namespace {
std::optional<RaycastHit> Cast(Vec3 origin, Vec3 direction, float radius, float maxDistance, int layerMask) {
    Vec3 dir = direction.Normalized();
    if (dir == Vec3{}) return std::nullopt;
    std::optional<RaycastHit> best;
    World* world = World::Current();
    if (!world) return best;
    // A walk of the active hierarchy: an inactive object hides its subtree, so nothing is asked twice.
    static thread_local std::vector<SceneObject*> stack;
    stack.assign(world->roots().rbegin(), world->roots().rend());
    while (!stack.empty()) {
        SceneObject* obj = stack.back();
        stack.pop_back();
        if (!obj->activeSelf()) continue;
        const auto& children = obj->transform()->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back((*it)->sceneObject());
        if (!(layerMask & (1 << obj->layer()))) continue;
        for (const auto& component : obj->components()) {
            if (component.get() == obj->transform()) continue;  // every object has one; it is no collider
            auto* c = dynamic_cast<Collider*>(component.get());
            if (!c || !c->enabled()) continue;
            Vec3 n{};
            auto t = radius > 0 ? c->IntersectSphere(origin, dir, radius, &n) : c->Intersect(origin, dir, &n);
            if (!t || *t > maxDistance) continue;
            if (!best || *t < best->distance) best = RaycastHit{c, origin + dir * *t, n, *t};
        }
    }
    return best;
}
}  // namespace

std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask) {
    return Cast(origin, direction, 0, maxDistance, layerMask);
}

std::optional<RaycastHit> Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                              int layerMask) {
    return Cast(origin, direction, radius, maxDistance, layerMask);
}

std::optional<float> MeshCollider::Intersect(Vec3 origin, Vec3 dir, Vec3* outNormal) const {
    if (!sharedMesh) return std::nullopt;
    const auto& v = sharedMesh->vertices;
    const auto& tri = sharedMesh->triangles;
    if (v.empty()) return std::nullopt;
    const Transform* tr = transform();
    // The ray first meets the mesh's bounding sphere (its vertices' box centre, grown by the largest
    // scale), so a miss costs one transformed point instead of every vertex.
    Vec3 lo = v[0], hi = v[0];
    for (const Vec3& p : v) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    float grow = 1;  // no transform in the chain stretches more than its largest scale
    for (const Transform* t = tr; t; t = t->parent()) {
        Vec3 s = t->localScale();
        grow *= std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    }
    float r = (hi - lo).Magnitude() * 0.5f * grow;
    Vec3 oc = origin - tr->TransformPoint((lo + hi) * 0.5f);
    float along = Vec3::Dot(oc, dir), dd = Vec3::Dot(dir, dir);
    if (dd > 0 && Vec3::Dot(oc, oc) - along * along / dd > r * r * 1.0001f + 1e-6f) return std::nullopt;
    // Each vertex moved once, then the triangles.
    static thread_local std::vector<Vec3> world;
    world.resize(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) world[k] = tr->TransformPoint(v[k]);
    std::optional<float> best;
    for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
        auto at = [&](std::size_t k) -> std::optional<Vec3> {
            int idx = tri[i + k];
            if (idx < 0 || static_cast<std::size_t>(idx) >= v.size()) return std::nullopt;
            return world[static_cast<std::size_t>(idx)];
        };
        auto a = at(0), b = at(1), c = at(2);
        if (!a || !b || !c) continue;
        // Moeller-Trumbore, both faces.
        Vec3 e1 = *b - *a, e2 = *c - *a;
        Vec3 p = Vec3::Cross(dir, e2);
        float det = Vec3::Dot(e1, p);
        if (std::fabs(det) < 1e-12f) continue;
        float inv = 1 / det;
        Vec3 s = origin - *a;
        float u = Vec3::Dot(s, p) * inv;
        if (u < 0 || u > 1) continue;
        Vec3 q = Vec3::Cross(s, e1);
        float w = Vec3::Dot(dir, q) * inv;
        if (w < 0 || u + w > 1) continue;
        float t = Vec3::Dot(e2, q) * inv;
        if (t < 0 || (best && t >= *best)) continue;
        best = t;
        if (outNormal) {
            Vec3 n = Vec3::Cross(e1, e2).Normalized();
            *outNormal = Vec3::Dot(n, dir) > 0 ? -n : n;
        }
    }
    return best;
}

std::optional<RaycastHit> Physics::Linecast(Vec3 a, Vec3 b, int layerMask) {
    Vec3 d = b - a;
    return Raycast(a, d, d.Magnitude(), layerMask);
}

}  // namespace Engine
