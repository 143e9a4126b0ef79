#pragma once
// Renderers of the headless engine: what would be drawn, with which materials and in which sorting order.
// The mesh a mesh renderer draws is its object's MeshFilter (Mesh.h). Nothing is drawn. Main thread only.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PropertyBlock.h"

namespace Engine {

class Renderer : public Component {
  public:
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    std::vector<std::shared_ptr<Material>> materials;  // the renderer's own copies
    int sortingOrder = 0;
    int sortingLayerID = 0;
    // True for a renderer of a particle system (a whole-object shader replacement skips it).
    bool isParticleSystem = false;
    std::shared_ptr<Material> sharedMaterial() const {
        return sharedMaterials.empty() ? nullptr : sharedMaterials[0];
    }
    // The renderer's own copy of its first material, made from the shared one on first use, so writing it
    // changes neither the asset nor other renderers; a new shared material gets a new copy. Null without
    // a shared material.
    std::shared_ptr<Material> material() {
        auto shared = sharedMaterial();
        const bool stale = !materials.empty() && materials[0] && ownFrom_ && ownFrom_ != shared;
        if (materials.empty() || !materials[0] || stale) {
            if (!shared) return nullptr;
            if (materials.empty())
                materials.push_back(shared->Copy());
            else
                materials[0] = shared->Copy();
            ownFrom_ = shared;
        }
        return materials[0];
    }
    void SetSharedMaterial(std::shared_ptr<Material> m) {
        if (sharedMaterials.empty())
            sharedMaterials.push_back(std::move(m));
        else
            sharedMaterials[0] = std::move(m);
    }
    // The renderer keeps a copy of the block; each call is counted.
    void SetPropertyBlock(const MaterialPropertyBlock& block) {
        propertyBlock_ = block;
        ++propertyBlockSets_;
    }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = propertyBlock_; }
    const MaterialPropertyBlock& propertyBlock() const { return propertyBlock_; }
    int propertyBlockSets() const { return propertyBlockSets_; }
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Renderer>();
        CopyTo(*c);
        return c;
    }

  protected:
    void CopyTo(Renderer& r) const {
        r.sharedMaterials = sharedMaterials;
        // A copy draws with copies of its own, never with this renderer's.
        r.materials.clear();
        for (const auto& m : materials) r.materials.push_back(m ? m->Copy() : nullptr);
        r.isParticleSystem = isParticleSystem;
        r.sortingOrder = sortingOrder;
        r.sortingLayerID = sortingLayerID;
        r.propertyBlock_ = propertyBlock_;
        r.ownFrom_ = ownFrom_;
    }

  private:
    // The shared material the own copy was made from (none when `materials` was set from outside).
    std::shared_ptr<Material> ownFrom_;
    MaterialPropertyBlock propertyBlock_;
    int propertyBlockSets_ = 0;
};

class MeshRenderer : public Renderer {
  public:
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<MeshRenderer>();
        CopyTo(*c);
        return c;
    }
};

}  // namespace Engine
