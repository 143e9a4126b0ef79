#pragma once
// Materials of the headless engine. A material names its shader (by name alone, or as a shader
// object), and holds a colour, a main texture with tiling, and textures and floats by property name. Every
// property write and every shader swap is recorded so tests can read what was set. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"

namespace Engine {

class RenderTexture;

class Material : public Object {
  public:
    Material() = default;
    Material(std::string name, std::shared_ptr<Shader> shader)
        : Object(std::move(name)), shader_(std::move(shader)) {}
    // A material known only by its shader's name.
    static std::shared_ptr<Material> Create(std::string shaderName = {}) {
        auto m = std::make_shared<Material>();
        m->shaderName_ = std::move(shaderName);
        return m;
    }
    // A copy with the same name, shader and properties (the write and swap logs start empty).
    std::shared_ptr<Material> Copy() const;

    const std::string& shaderName() const { return shader_ ? shader_->name() : shaderName_; }
    Shader* shader() const { return shader_.get(); }
    const std::shared_ptr<Shader>& sharedShader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> shader);
    // Names of the shaders set by SetShader, in order.
    const std::vector<std::string>& shaderSwaps() const { return swaps_; }
    // Swaps the shader by name alone (recorded as "shader" among the property writes).
    void SetShaderName(std::string name) {
        shader_ = nullptr;
        shaderName_ = std::move(name);
        writes_.emplace_back("shader");
    }

    Color color() const { return color_; }
    void SetColor(Color c);
    const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
    void SetMainTexture(std::shared_ptr<Texture> t);
    Vec2 mainTextureScale() const { return mainTextureScale_; }
    void SetMainTextureScale(Vec2 s);
    void SetTexture(const std::string& property, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;
    void SetFloat(const std::string& property, float v);
    float GetFloat(const std::string& property) const;
    // Integers are kept apart from floats, as shaders declare them apart.
    void SetInt(const std::string& property, int v);
    int GetInt(const std::string& property) const;
    void SetVector(const std::string& property, Vec4 v);
    Vec4 GetVector(const std::string& property) const;
    // The offset of a texture property's placement (recorded as property + "_ST").
    void SetTextureOffset(const std::string& property, Vec2 offset);
    Vec2 GetTextureOffset(const std::string& property) const;

    // A texture property bound to an off-screen render texture (recorded among the writes); a texture
    // set by SetTexture under the same name gives way to it.
    void SetRenderTexture(const std::string& property, const RenderTexture* rt);
    const RenderTexture* GetRenderTexture(const std::string& property) const;

    // The property names written, in order ("_Color", "_MainTex", "_MainTex_ST" for the built-ins).
    const std::vector<std::string>& writes() const { return writes_; }

  private:
    std::string shaderName_;
    std::shared_ptr<Shader> shader_;
    std::vector<std::string> swaps_;
    Color color_{1, 1, 1, 1};
    std::shared_ptr<Texture> mainTexture_;
    Vec2 mainTextureScale_{1, 1};
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, float> floats_;
    std::map<std::string, int> ints_;
    std::map<std::string, Vec4> vectors_;
    std::map<std::string, Vec2> offsets_;
    std::vector<std::string> writes_;
    std::map<std::string, const RenderTexture*> renderTextures_;
};

}  // namespace Engine
