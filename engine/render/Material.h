#pragma once
// Materials and renderers of the headless engine. A material names its shader; every shader swap is
// recorded so tests read what a replacement did. A renderer component holds its own material copies and
// the shared (main) material. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"

namespace Engine {

class Material : public Object {
  public:
    explicit Material(std::string name, std::shared_ptr<Shader> shader = nullptr)
        : Object(std::move(name)), shader_(std::move(shader)) {}
    // A copy with the same shader (the renderer's own material).
    static std::shared_ptr<Material> CopyOf(const Material& m);

    Shader* shader() const { return shader_.get(); }
    const std::shared_ptr<Shader>& sharedShader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> shader);
    // Names of the shaders set by SetShader, in order.
    const std::vector<std::string>& shaderSwaps() const { return swaps_; }

  private:
    std::shared_ptr<Shader> shader_;
    std::vector<std::string> swaps_;
};

class Renderer : public Component {
  public:
    std::vector<std::shared_ptr<Material>> materials;  // the renderer's own copies
    std::shared_ptr<Material> sharedMaterial;          // the main material
    int sortingOrder = 0;
    // True for a renderer of a particle system (the shader replacement skips those objects).
    bool isParticleSystem = false;
};

}  // namespace Engine
