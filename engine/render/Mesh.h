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
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<MeshFilter>();
        c->sharedMesh = sharedMesh;
        return c;
    }
};

}  // namespace Engine
