/*
 * Stores material properties by name and logs the setters' calls in order. Each kind of named
 * value has its own map, so one name may hold a float and an integer at once; only textures and
 * render textures displace each other. Getters answer an unset name with zero or null and add
 * nothing to the maps.
 */
#include "engine/render/Material.h"

namespace Engine {

std::shared_ptr<Material> Material::Copy() const {
    auto m = std::make_shared<Material>(name(), shader_);
    // The constructor sets only the object name and the shader object, so the separately stored
    // shader name must be copied here.
    m->shaderName_ = shaderName_;
    m->color_ = color_;
    m->mainTexture_ = mainTexture_;
    m->mainTextureScale_ = mainTextureScale_;
    // The map is copied but its textures are shared: rebinding a property on one material leaves
    // the other alone, while a change to the texture itself shows in both.
    m->textures_ = textures_;
    m->floats_ = floats_;
    m->renderTextures_ = renderTextures_;
    m->ints_ = ints_;
    m->vectors_ = vectors_;
    m->offsets_ = offsets_;
    return m;
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
    // The name has to be read before the move below empties the pointer. A null shader is logged
    // as an empty string, and shaderName() then falls back to the stored name.
    swaps_.push_back(shader ? shader->name() : std::string());
    shader_ = std::move(shader);
}

void Material::SetColor(Color c) {
    color_ = c;
    writes_.push_back("_Color");
}

void Material::SetMainTexture(std::shared_ptr<Texture> t) {
    // Held apart from the property map, so GetTexture("_MainTex") does not return it.
    mainTexture_ = std::move(t);
    writes_.push_back("_MainTex");
}

void Material::SetMainTextureScale(Vec2 s) {
    mainTextureScale_ = s;
    writes_.push_back("_MainTex_ST");
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> t) {
    // Drops a render texture bound to this name, so that the property has one source.
    renderTextures_.erase(property);
    textures_[property] = std::move(t);
    writes_.push_back(property);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

void Material::SetFloat(const std::string& property, float v) {
    floats_[property] = v;
    writes_.push_back(property);
}

float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

void Material::SetRenderTexture(const std::string& property, const RenderTexture* rt) {
    textures_.erase(property);
    // The pointer is not owned; the render texture must outlive its use through this material.
    renderTextures_[property] = rt;
    writes_.push_back(property);
}

const RenderTexture* Material::GetRenderTexture(const std::string& property) const {
    auto it = renderTextures_.find(property);
    return it == renderTextures_.end() ? nullptr : it->second;
}

void Material::SetInt(const std::string& property, int v) {
    ints_[property] = v;
    writes_.push_back(property);
}

int Material::GetInt(const std::string& property) const {
    auto it = ints_.find(property);
    return it == ints_.end() ? 0 : it->second;
}

void Material::SetVector(const std::string& property, Vec4 v) {
    vectors_[property] = v;
    writes_.push_back(property);
}

Vec4 Material::GetVector(const std::string& property) const {
    auto it = vectors_.find(property);
    return it == vectors_.end() ? Vec4{} : it->second;
}

void Material::SetTextureOffset(const std::string& property, Vec2 offset) {
    offsets_[property] = offset;
    writes_.push_back(property + "_ST");
}

Vec2 Material::GetTextureOffset(const std::string& property) const {
    auto it = offsets_.find(property);
    return it == offsets_.end() ? Vec2{} : it->second;
}

}  // namespace Engine
