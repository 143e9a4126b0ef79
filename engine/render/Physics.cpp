/*
 * Answers ray and swept-sphere queries by walking one flat list of enabled colliders and keeping
 * the nearest hit. Enabling a collider gives it a slot and disabling frees it; a move only marks
 * the slot dirty, and the next cast refreshes it before use. Raycast, SphereCast and Linecast all
 * end in one cast routine, which tests meshes through cached world-space vertices and other shapes
 * through their own intersection methods. The list and the last seen mesh epoch are static state
 * without a lock, so all of this must stay on one thread.
 */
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
// The offset is added unrotated and unscaled: a centre of (0, 1, 0) stays one world unit above the
// object whatever its transform.
Vec3 WorldCenter(const Component& c, Vec3 local) {
    return c.transform()->position() + local;
}
}  // namespace

std::optional<float> PlaneCollider::IntersectSphere(Vec3 origin, Vec3 dir, float radius,
                                                    Vec3* outNormal) const {
    Vec3 n = normal.Normalized();
    float denom = Vec3::Dot(n, dir);
    // A nearly parallel ray never reports a hit, even from within the plane; this also keeps the
    // division below finite.
    if (std::fabs(denom) < 1e-6f) return std::nullopt;
    // A sphere touches the plane once its centre is `radius` short of it, on the ray's side.
    const Vec3 p = transform()->position() + (denom < 0 ? n : -n) * radius;
    // For a plane at height 0 facing up, an origin at height 5, a ray straight down and radius 1,
    // p is at height 1 and t = -4 / -1 = 4.
    float t = Vec3::Dot(p - origin, n) / denom;
    // Besides planes behind the ray, this drops a sphere that already overlaps the plane at the
    // start: from height 0.5 with radius 1, t is -0.5.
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
    // Starting tmin at 0 rejects boxes behind the origin. From inside the box no entry exceeds 0,
    // so the result is distance 0 with axis -1 and a zero normal.
    float tmin = 0, tmax = std::numeric_limits<float>::max();
    int axis = -1;
    float sign = 1;
    for (int i = 0; i < 3; ++i) {
        // Along this axis the ray never crosses a face, so it can only hit if it starts between
        // the two; dividing would be meaningless.
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
            continue;
        }
        // Distances to the two faces of this axis. With faces at -0.5 and 0.5, origin -3 and
        // direction 1 they are 2.5 and 3.5, and the normal points to -1.
        float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        float s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        // The ray is inside the box only after entering on every axis, so the latest entry gives
        // both the distance and the face.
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

// Solves |oc + t * dir| = r, which needs a unit `dir` because the squared term is taken as 1. Head
// on from 5 away with r = 1: b = -5, cc = 24, disc = 1, so t = 4.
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
    // From inside the sphere the near root lies behind the origin, so the exit point is reported,
    // where a box would answer 0.
    if (t < 0) t = -b + s;
    if (t < 0) return std::nullopt;
    if (outNormal) *outNormal = (origin + dir * t - c).Normalized();
    return t;
}

namespace {
// The bounding sphere of a mesh under a transform: its vertices' box centre, grown by the largest scale of
// the transform chain (no transform in it stretches more), so a miss costs one point instead of every vertex.
void MeshSphere(const std::vector<Vec3>& v, const Transform* tr, Vec3& centre, float& reach) {
    // Reads the first vertex unconditionally, so callers must rule out an empty mesh first.
    Vec3 lo = v[0], hi = v[0];
    for (const Vec3& p : v) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    float grow = 1;
    for (const Transform* t = tr; t; t = t->parent()) {
        Vec3 s = t->localScale();
        // Multiplying the largest factor of each level can overestimate but not underestimate: (2,
        // 1, 1) under (1, 3, 1) gives 6.
        grow *= std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    }
    reach = (hi - lo).Magnitude() * 0.5f * grow;
    centre = tr->TransformPoint((lo + hi) * 0.5f);
}

bool MissesSphere(Vec3 origin, Vec3 dir, Vec3 centre, float r) {
    Vec3 oc = origin - centre;
    float along = Vec3::Dot(oc, dir), dd = Vec3::Dot(dir, dir);
    // Compares the squared distance from the centre to the whole line, so a sphere behind the
    // origin is not rejected here; the triangle test does that. The margin keeps rounding from
    // discarding a grazing hit. A zero direction never counts as a miss.
    return dd > 0 && Vec3::Dot(oc, oc) - along * along / dd > r * r * 1.0001f + 1e-6f;
}

// The same for a direction of length one (to rounding, which the margin covers): no division in the walk
// over every collider.
bool MissesSphereUnit(Vec3 origin, Vec3 unitDir, Vec3 centre, float r) {
    Vec3 oc = origin - centre;
    float along = Vec3::Dot(oc, unitDir);
    return Vec3::Dot(oc, oc) - along * along > r * r * 1.0001f + 1e-6f;
}

// Moeller-Trumbore over the triangles, both faces; indices outside the vertices are skipped.
std::optional<float> HitTriangles(Vec3 origin, Vec3 dir, const std::vector<Vec3>& world,
                                  const std::vector<int>& tri, Vec3* outNormal) {
    std::optional<float> best;
    const std::size_t n = world.size();
    for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
        const int ia = tri[i], ib = tri[i + 1], ic = tri[i + 2];
        if (ia < 0 || ib < 0 || ic < 0) continue;
        if (static_cast<std::size_t>(ia) >= n || static_cast<std::size_t>(ib) >= n ||
            static_cast<std::size_t>(ic) >= n)
            continue;
        const Vec3 a = world[static_cast<std::size_t>(ia)], b = world[static_cast<std::size_t>(ib)],
                   c = world[static_cast<std::size_t>(ic)];
        Vec3 e1 = b - a, e2 = c - a;
        Vec3 p = Vec3::Cross(dir, e2);
        float det = Vec3::Dot(e1, p);
        // The ray runs parallel to the triangle, or the triangle has no area.
        if (std::fabs(det) < 1e-12f) continue;
        float inv = 1 / det;
        Vec3 s = origin - a;
        // u and w are the hit's weights along e1 and e2; it lies inside the triangle when neither
        // is negative and their sum is at most 1.
        float u = Vec3::Dot(s, p) * inv;
        if (u < 0 || u > 1) continue;
        Vec3 q = Vec3::Cross(s, e1);
        float w = Vec3::Dot(dir, q) * inv;
        if (w < 0 || u + w > 1) continue;
        float t = Vec3::Dot(e2, q) * inv;
        if (t < 0 || (best && t >= *best)) continue;
        best = t;
        if (outNormal) {
            // Both faces can be hit, so the normal is turned to face against the ray whatever the
            // winding.
            Vec3 nrm = Vec3::Cross(e1, e2).Normalized();
            *outNormal = Vec3::Dot(nrm, dir) > 0 ? -nrm : nrm;
        }
    }
    return best;
}

// Sibling indices from the top level down; an ancestor's path is a prefix of its descendants'.
std::vector<int> HierarchyPath(const SceneObject* o) {
    std::vector<int> path;
    for (Transform* t = o->transform(); t; t = t->parent()) path.push_back(t->GetSiblingIndex());
    std::reverse(path.begin(), path.end());
    return path;
}

// Whether the cast of the scene's hierarchy order (parents before children, then component order) meets
// `a` before `b`; asked only when two hits lie at the same distance.
bool HierarchyBefore(const Collider* a, const Collider* b) {
    const SceneObject* oa = a->sceneObject();
    const SceneObject* ob = b->sceneObject();
    if (oa == ob) {
        for (const auto& c : oa->components()) {
            if (c.get() == a) return true;
            if (c.get() == b) return false;
        }
        return false;
    }
    // Vectors compare element by element and a prefix sorts first, so {1} comes before {1, 2},
    // which comes before {2}.
    return HierarchyPath(oa) < HierarchyPath(ob);
}
}  // namespace

// The registered colliders, in one array the casts walk.
struct ColliderList {
    struct Slot {
        Collider* collider;
        MeshCollider* mesh;    // the same collider when it is a mesh collider
        const Mesh* meshSeen;  // the mesh its world triangles were taken from
        Vec3 centre;           // bounding sphere of those triangles
        float reach;
        int layerBit;
        bool dirty;
        bool shape;  // a mesh with vertices
    };
    static std::vector<Slot>& slots() {
        // Allocated once and never destroyed, so a collider disabled during static destruction at
        // exit still finds the list.
        static auto* v = new std::vector<Slot>;
        return *v;
    }

    static void Add(Collider* c) {
        // A second enable is ignored, which keeps one slot per collider and the transform's count
        // balanced with Remove.
        if (c->slot_ >= 0 || !c->transform()) return;
        auto& v = slots();
        c->slot_ = static_cast<int>(v.size());
        // Starts dirty because the layer bit of 0 matches no mask until Refresh fills it in.
        v.push_back({c, dynamic_cast<MeshCollider*>(c), nullptr, {}, 0, 0, true, false});
        c->transform()->ColliderCountChanged(1);
    }

    static void Remove(Collider* c) {
        if (c->slot_ < 0) return;
        auto& v = slots();
        const auto at = static_cast<std::size_t>(c->slot_);
        // The last slot fills the gap, and its collider must learn its new index: removing 1 of
        // 0..3 moves 3 to 1. List order therefore says nothing about the hierarchy, which is why
        // ties are settled separately.
        if (at + 1 != v.size()) {
            v[at] = v.back();
            v[at].collider->slot_ = c->slot_;
        }
        v.pop_back();
        c->slot_ = -1;
        if (c->transform()) c->transform()->ColliderCountChanged(-1);
    }

    // Marks only this object's own colliders, not those of its children. Several moves between two
    // casts cost a single refresh.
    static void Moved(const SceneObject* o) {
        auto& v = slots();
        for (const auto& comp : o->components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->slot_ >= 0)
                v[static_cast<std::size_t>(c->slot_)].dirty = true;
    }

    static void Refresh(Slot& s) {
        s.dirty = false;
        s.layerBit = 1 << s.collider->sceneObject()->layer();
        // Other shapes read their position from the transform during each test, so only their
        // layer bit is cached.
        if (!s.mesh) return;
        MeshCollider& m = *s.mesh;
        s.meshSeen = m.sharedMesh.get();
        s.shape = s.meshSeen && !s.meshSeen->vertices.empty();
        m.world_.clear();
        if (!s.shape) return;
        const Transform* tr = m.transform();
        const auto& v = s.meshSeen->vertices;
        MeshSphere(v, tr, s.centre, s.reach);
        m.world_.resize(v.size());
        for (std::size_t k = 0; k < v.size(); ++k) m.world_[k] = tr->TransformPoint(v[k]);
    }

    static std::optional<RaycastHit> Cast(Vec3 origin, Vec3 direction, float radius, float maxDistance,
                                          int layerMask) {
        Vec3 dir = direction.Normalized();
        if (dir == Vec3{}) return std::nullopt;
        std::optional<RaycastHit> best;
        if (!World::Current()) return best;
        // A mesh assigned since the last cast: only then are the colliders' meshes compared.
        static std::uint64_t seenEpoch = 0;
        if (MeshCollider::MeshRef::Epoch() != seenEpoch) {
            // Only slots whose mesh pointer differs are marked; assigning the same mesh again does
            // not pick up edits made in place.
            seenEpoch = MeshCollider::MeshRef::Epoch();
            for (Slot& s : slots())
                if (s.mesh && s.mesh->sharedMesh.get() != s.meshSeen) s.dirty = true;
        }
        for (Slot& s : slots()) {
            // Must precede the mask test, since a layer change reaches layerBit only through
            // Refresh.
            if (s.dirty) Refresh(s);
            if (!(layerMask & s.layerBit)) continue;
            Vec3 n{};
            std::optional<float> t;
            // Mesh colliders ignore the radius: a sphere cast tests them with its centre ray only.
            if (s.mesh) {
                if (!s.shape || MissesSphereUnit(origin, dir, s.centre, s.reach)) continue;
                t = HitTriangles(origin, dir, s.mesh->world_, s.meshSeen->triangles, &n);
            } else {
                t = radius > 0 ? s.collider->IntersectSphere(origin, dir, radius, &n)
                               : s.collider->Intersect(origin, dir, &n);
            }
            // A hit exactly at maxDistance still counts.
            if (!t || *t > maxDistance) continue;
            if (!best || *t < best->distance ||
                (*t == best->distance && HierarchyBefore(s.collider, best->collider)))
                best = RaycastHit{s.collider, origin + dir * *t, n, *t};
        }
        return best;
    }
};

void Collider::OnEnable() {
    ColliderList::Add(this);
}

void Collider::OnDisable() {
    ColliderList::Remove(this);
}

void MarkCollidersMoved(Transform* t) {
    if (t && t->sceneObject()) ColliderList::Moved(t->sceneObject());
}

std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask) {
    return ColliderList::Cast(origin, direction, 0, maxDistance, layerMask);
}

// A radius of zero or less makes this the same as Raycast.
std::optional<RaycastHit> Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                              int layerMask) {
    return ColliderList::Cast(origin, direction, radius, maxDistance, layerMask);
}

// Works from the current mesh and transform instead of the cast list's cached vertices, so it
// needs no registration or refresh. It also accepts a `dir` of any length; the distance is then in
// multiples of that length.
std::optional<float> MeshCollider::Intersect(Vec3 origin, Vec3 dir, Vec3* outNormal) const {
    if (!sharedMesh || sharedMesh->vertices.empty()) return std::nullopt;
    const auto& v = sharedMesh->vertices;
    const Transform* tr = transform();
    Vec3 centre;
    float reach;
    MeshSphere(v, tr, centre, reach);
    if (MissesSphere(origin, dir, centre, reach)) return std::nullopt;
    // Scratch space reused between calls to avoid an allocation each time; its contents matter
    // only within one call.
    static thread_local std::vector<Vec3> world;
    world.resize(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) world[k] = tr->TransformPoint(v[k]);
    return HitTriangles(origin, dir, world, sharedMesh->triangles, outNormal);
}

std::optional<RaycastHit> Physics::Linecast(Vec3 a, Vec3 b, int layerMask) {
    Vec3 d = b - a;
    // The cast normalizes d, so its length is passed separately as the limit; a collider touched
    // exactly at b is still found.
    return Raycast(a, d, d.Magnitude(), layerMask);
}

}  // namespace Engine
