#pragma once
// A mesh of the headless engine: vertices, triangles, texture coordinates and colours held in memory with
// recomputed bounds. One mesh may be shared by many scene objects (the editor's picture quads).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

struct Bounds {
    Vec3 min;
    Vec3 max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
};

class Mesh : public Object {
  public:
    static std::shared_ptr<Mesh> Create() { return std::make_shared<Mesh>(); }
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    std::vector<Vec2> uv;
    std::vector<Color> colors;
    std::vector<Vec3> normals;

    void Clear();
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }

  private:
    Bounds bounds_;
};

// The mesh a renderer on the same object draws.
class MeshFilter : public Component {
  public:
    std::shared_ptr<Mesh> sharedMesh;
    // The filter's own mesh: the shared one is copied on first use, and the copy becomes the filter's mesh,
    // so edits no longer reach the other objects sharing it. None while the filter has no mesh.
    std::shared_ptr<Mesh> mesh() {
        if (sharedMesh && sharedMesh.get() != instance_) {
            auto copy = Mesh::Create();
            copy->SetName(sharedMesh->name() + " Instance");
            copy->vertices = sharedMesh->vertices;
            copy->triangles = sharedMesh->triangles;
            copy->uv = sharedMesh->uv;
            copy->colors = sharedMesh->colors;
            copy->normals = sharedMesh->normals;
            copy->RecalculateBounds();
            sharedMesh = std::move(copy);
            instance_ = sharedMesh.get();
        }
        return sharedMesh;
    }
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<MeshFilter>();
        c->sharedMesh = sharedMesh;
        return c;
    }

  private:
    const Mesh* instance_ = nullptr;
};

}  // namespace Engine
