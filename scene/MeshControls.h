#pragma once
// Components that reshape or recolour a mesh authored in the art, driven from Lua: a quad whose length
// follows a value (cut, not stretched), a 4 × 4 sliced mesh whose length and height follow values while its
// corners keep their size, and a vertex painter. Main thread only.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"

namespace Zentho {

class ClipMeshCtrl : public Engine::Component {
  public:
    std::shared_ptr<Engine::Mesh> mesh;
    float width = 0, height = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    float len = 1;
    float lastLen = 0;

    void SetLength(float v);
    void CheckLen();

  private:
    void Rebuild();
    std::vector<Engine::Vec3> verts_;
    std::vector<Engine::Vec2> uvs_;
};

// The authored mesh: vertex 4·column + row, columns left to right, rows bottom to top.
class SlicedMeshCtrl : public Engine::Component {
  public:
    std::shared_ptr<Engine::Mesh> mesh;
    float width = 0, height = 0;
    float cValue1 = 0, cValue2 = 0, hValue1 = 0, hValue2 = 0;
    float outLen = 0, outHigh = 0;
    float vx0 = 0, vx1 = 0, vx2 = 0, vx3 = 0;
    float vy0 = 0, vy1 = 0, vy2 = 0, vy3 = 0;
    float len = 1, high = 0;
    float lastLen = 0, lastHigh = 0;
    float midLen = 0, minHigh = 0;

    void SetLength(float v);
    // Adds `high` beyond the end rows to the authored middle row (kept: authored meshes rely on it).
    void SetHigh(float v);
    void CheckLen();

  private:
    void Rebuild();
};

// A UI graphic that draws nothing and passes the clipping it receives on to every maskable graphic below
// it, so graphics the mask would not reach directly (under a nested canvas) are clipped like its children.
class ClipProxy : public Engine::Graphic {
  public:
    std::vector<Engine::Graphic*> _maskableList;  // found at the last clipping call
    void Awake() override { useLegacyMeshGeneration = false; }
    void Cull(Engine::Rect clipRect, bool validRect) override;
    void SetClipRect(Engine::Rect clipRect, bool validRect) override;
    std::shared_ptr<Engine::Component> Clone() const override;

  protected:
    void OnPopulateMesh(Engine::VertexHelper& vh) override { vh.Clear(); }

  private:
    template <class F>
    void Forward(F call);
};

}  // namespace Zentho

namespace Zentho::game {

class MeshVertexColorCtrl : public Engine::Component {
  public:
    Engine::MeshFilter* meshFilter();
    // Paints every vertex with `c`.
    void SetColor(Engine::Color c);
    // Times the colour array was (re)allocated; for tests.
    int allocations() const { return allocations_; }

  private:
    Engine::WeakRef<Engine::MeshFilter> m_CachedFilter;
    std::vector<Engine::Color> m_CachedColors;
    int allocations_ = 0;
};

}  // namespace Zentho::game
