#pragma once
// Simple colliders and ray casts of the headless engine: planes, axis-aligned boxes and spheres on their
// object's layer, placed at the object's world position (rotation is ignored), and mesh colliders (quads,
// convex pieces) whose triangles follow the object's full transform. Raycast and Linecast test every active
// collider whose layer is in the mask and report the nearest hit (equal distances: the first in hierarchy
// order).
//
// An enabled collider on an active object is registered in one flat list, which a cast walks instead of the
// scene. A mesh collider keeps its triangles in world space there; they are taken anew when its object or
// an ancestor moves, its layer changes, or another mesh is assigned. A mesh edited in place is taken again
// only on one of those (as with a baked collider).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"

namespace Engine {

class Camera;
class Mesh;

class Collider : public Component {
  public:
    // Registration in the cast list; subclasses do not override these.
    void OnEnable() final;
    void OnDisable() final;
    // Distance along the unit direction `dir` from `origin` to this collider, or none.
    virtual std::optional<float> Intersect(Vec3 origin, Vec3 dir, Vec3* normal) const = 0;
    // The same for a sphere of `radius` swept along the ray; colliders without a swept form answer the ray.
    virtual std::optional<float> IntersectSphere(Vec3 origin, Vec3 dir, float /*radius*/,
                                                 Vec3* normal) const {
        return Intersect(origin, dir, normal);
    }

  private:
    friend struct ColliderList;
    int slot_ = -1;  // index in the cast list while registered
};

// A plane through the object's position with the given normal (default up).
class PlaneCollider : public Collider {
  public:
    Vec3 normal{0, 1, 0};
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<PlaneCollider>();
        c->normal = normal;
        return c;
    }
    std::optional<float> Intersect(Vec3 origin, Vec3 dir, Vec3* normal) const override {
        return IntersectSphere(origin, dir, 0, normal);
    }
    std::optional<float> IntersectSphere(Vec3 origin, Vec3 dir, float radius, Vec3* normal) const override;
};

class BoxCollider : public Collider {
  public:
    Vec3 center{};
    Vec3 size{1, 1, 1};
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<BoxCollider>();
        c->center = center;
        c->size = size;
        return c;
    }
    std::optional<float> Intersect(Vec3 origin, Vec3 dir, Vec3* normal) const override {
        return IntersectSphere(origin, dir, 0, normal);
    }
    std::optional<float> IntersectSphere(Vec3 origin, Vec3 dir, float radius, Vec3* normal) const override;
};

class SphereCollider : public Collider {
  public:
    Vec3 center{};
    float radius = 0.5f;
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<SphereCollider>();
        c->center = center;
        c->radius = radius;
        return c;
    }
    std::optional<float> Intersect(Vec3 origin, Vec3 dir, Vec3* normal) const override {
        return IntersectSphere(origin, dir, 0, normal);
    }
    std::optional<float> IntersectSphere(Vec3 origin, Vec3 dir, float radius, Vec3* normal) const override;
};

// The triangles of a mesh, in the object's local space. `convex` is kept for the shape the editor asks for;
// the cast tests the triangles themselves, which for a flat quad or a closed convex piece is the same.
class MeshCollider : public Collider {
  public:
    // The collider's mesh. Assigning one bumps an epoch that the cast list checks once a cast, instead of
    // reading every collider's mesh pointer on every cast.
    class MeshRef {
      public:
        MeshRef() = default;
        MeshRef(const MeshRef& other) : p_(other.p_) {}
        MeshRef& operator=(const MeshRef& other) { return *this = other.p_; }
        MeshRef& operator=(std::shared_ptr<Mesh> p) {
            p_ = std::move(p);
            ++Epoch();
            return *this;
        }
        Mesh* get() const { return p_.get(); }
        Mesh* operator->() const { return p_.get(); }
        Mesh& operator*() const { return *p_; }
        explicit operator bool() const { return p_ != nullptr; }
        operator const std::shared_ptr<Mesh>&() const { return p_; }
        // Bumped on every assignment to any mesh collider (main thread only, as every scene object).
        static std::uint64_t& Epoch() {
            static std::uint64_t epoch = 0;
            return epoch;
        }

      private:
        std::shared_ptr<Mesh> p_;
    };
    MeshRef sharedMesh;
    bool convex = false;
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<MeshCollider>();
        c->sharedMesh = sharedMesh;
        c->convex = convex;
        return c;
    }
    std::optional<float> Intersect(Vec3 origin, Vec3 dir, Vec3* normal) const override;

  private:
    friend struct ColliderList;
    std::vector<Vec3> world_;  // the mesh's vertices in world space, kept by the cast list
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{};
    Vec3 normal{};
    float distance = 0;
};

class Physics {
  public:
    static constexpr int kAllLayers = -1;
    static std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = 1e30f,
                                             int layerMask = kAllLayers);
    // The first collider between a and b.
    static std::optional<RaycastHit> Linecast(Vec3 a, Vec3 b, int layerMask = kAllLayers);
    // The first collider a sphere of `radius` meets moving along the ray; the point is the sphere's centre.
    static std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction,
                                                float maxDistance = 1e30f, int layerMask = kAllLayers);
    static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, int layerMask = kAllLayers) {
        return Raycast(ray.origin, ray.direction, maxDistance, layerMask);
    }
};

}  // namespace Engine
