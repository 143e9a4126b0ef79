#include "engine/render/Material.h"

namespace Engine {

std::shared_ptr<Material> Material::CopyOf(const Material& m) {
    return std::make_shared<Material>(m.name(), m.shader_);
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
    swaps_.push_back(shader ? shader->name() : std::string());
    shader_ = std::move(shader);
}

}  // namespace Engine
