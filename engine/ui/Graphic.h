#pragma once
// Drawable UI elements as data. A Graphic has a colour, a raycast-target flag and a mesh built on demand:
// `Rebuild` fills a VertexHelper through the virtual OnPopulateMesh, then every mesh-effect hook on the
// object modifies it. Nothing is drawn; tests read the mesh. Also the raw image and the empty raycast
// target (a graphic with no mesh that only catches pointers). Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine {

class Texture;

struct UIVertex {
    Vec3 position;
    Color32 color;
    Vec2 uv0;
};

// Collects the vertices and triangles of one graphic's mesh.
class VertexHelper {
  public:
    void Clear() {
        verts_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return static_cast<int>(verts_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }
    void AddVert(Vec3 pos, Color32 color, Vec2 uv) { verts_.push_back({pos, color, uv}); }
    void AddVert(const UIVertex& v) { verts_.push_back(v); }
    void AddTriangle(int a, int b, int c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }
    // Four vertices in order, two triangles (0,1,2) and (2,3,0).
    void AddUIVertexQuad(const UIVertex (&quad)[4]) {
        int start = currentVertCount();
        for (const auto& v : quad) AddVert(v);
        AddTriangle(start, start + 1, start + 2);
        AddTriangle(start + 2, start + 3, start);
    }
    void PopulateUIVertex(UIVertex& v, int i) const { v = verts_.at(static_cast<std::size_t>(i)); }
    void SetUIVertex(const UIVertex& v, int i) { verts_.at(static_cast<std::size_t>(i)) = v; }
    // The vertices as a stream of triangles (three per triangle), and back.
    void GetUIVertexStream(std::vector<UIVertex>& out) const {
        out.clear();
        for (int i : indices_) out.push_back(verts_[static_cast<std::size_t>(i)]);
    }
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
        for (std::size_t i = 0; i + 2 < stream.size(); i += 3) {
            int s = currentVertCount();
            AddVert(stream[i]);
            AddVert(stream[i + 1]);
            AddVert(stream[i + 2]);
            AddTriangle(s, s + 1, s + 2);
        }
    }
    const std::vector<UIVertex>& vertices() const { return verts_; }
    const std::vector<int>& indices() const { return indices_; }

  private:
    std::vector<UIVertex> verts_;
    std::vector<int> indices_;
};

// Components that change a graphic's mesh after it is built (outline, shadow, gradients).
class BaseMeshEffect : public UIBehaviour {
  public:
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class Graphic : public UIBehaviour {
  public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    std::shared_ptr<Object> material;

    void SetVerticesDirty() { verticesDirty_ = true; }
    void SetMaterialDirty() { materialDirty_ = true; }
    void SetAllDirty() {
        SetVerticesDirty();
        SetMaterialDirty();
        SetLayoutDirty();
    }
    void SetLayoutDirty();
    bool verticesDirty() const { return verticesDirty_; }
    // Builds the mesh now (OnPopulateMesh, then the mesh effects) and clears the vertex flag.
    const VertexHelper& Rebuild();
    const VertexHelper& mesh() const { return mesh_; }
    // The rectangle rounded to whole pixels of a screen-overlay canvas.
    Rect GetPixelAdjustedRect() const;
    // Whether a screen point hits this graphic (the rectangle test; subclasses may refine it).
    virtual bool Raycast(Vec2 screenPoint) const;

    void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }

    // Mask hooks: a rect mask above hands each maskable graphic its clip rectangle (world space) and culls
    // those that fall outside it. Subclasses may pass the calls on.
    bool maskable = true;
    bool useLegacyMeshGeneration = true;
    virtual void Cull(Rect clipRect, bool validRect);
    virtual void SetClipRect(Rect clipRect, bool validRect);
    bool culled() const { return culled_; }
    bool hasClipRect() const { return hasClipRect_; }
    Rect clipRect() const { return clipRect_; }
    // The graphic's rectangle in world space.
    Rect worldRect() const;

  protected:
    // Default mesh: one quad over the rectangle in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    void CopyGraphicTo(Graphic& to) const {
        to.color = color;
        to.raycastTarget = raycastTarget;
        to.material = material;
    }

  private:
    VertexHelper mesh_;
    bool verticesDirty_ = true;
    bool materialDirty_ = true;
    bool culled_ = false;
    bool hasClipRect_ = false;
    Rect clipRect_;
};

// A texture drawn over its rectangle with a UV rectangle.
class RawImage : public Graphic {
  public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0, 0, 1, 1};
    std::shared_ptr<Component> Clone() const override;

  protected:
    void OnPopulateMesh(VertexHelper& vh) override;
};

// Catches pointers over its rectangle and draws nothing.
class EmptyRaycast : public Graphic {
  public:
    std::shared_ptr<Component> Clone() const override;

  protected:
    void OnPopulateMesh(VertexHelper& vh) override { vh.Clear(); }
};

Color32 ToColor32(Color c);

}  // namespace Engine
