#pragma once
// Renderers of the headless engine: what would be drawn, with which materials and in which sorting order.
// A mesh filter holds the mesh a mesh renderer draws. Nothing is drawn. Main thread only.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace Engine {

class Renderer : public Component {
  public:
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    int sortingOrder = 0;
    int sortingLayerID = 0;
    std::shared_ptr<Material> sharedMaterial() const {
        return sharedMaterials.empty() ? nullptr : sharedMaterials[0];
    }
    void SetSharedMaterial(std::shared_ptr<Material> m) {
        if (sharedMaterials.empty())
            sharedMaterials.push_back(std::move(m));
        else
            sharedMaterials[0] = std::move(m);
    }
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Renderer>();
        CopyTo(*c);
        return c;
    }

  protected:
    void CopyTo(Renderer& r) const {
        r.sharedMaterials = sharedMaterials;
        r.sortingOrder = sortingOrder;
        r.sortingLayerID = sortingLayerID;
    }
};

class MeshRenderer : public Renderer {
  public:
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<MeshRenderer>();
        CopyTo(*c);
        return c;
    }
};

class MeshFilter : public Component {
  public:
    // The mesh drawn (shared between objects when assigned to several).
    std::shared_ptr<Mesh> sharedMesh;
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<MeshFilter>();
        c->sharedMesh = sharedMesh;
        return c;
    }
};

}  // namespace Engine
