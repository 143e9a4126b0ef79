#pragma once
// A material of the headless engine: shader name, colour, main texture with tiling, and textures, floats
// and colours by property name. Every write is recorded so tests can read what was set.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class Texture;

class Material : public Object {
  public:
    explicit Material(std::string shaderName = {}) : shaderName_(std::move(shaderName)) {}
    static std::shared_ptr<Material> Create(std::string shaderName = {}) {
        return std::make_shared<Material>(std::move(shaderName));
    }
    // A copy with the same shader and properties (the write log starts empty).
    std::shared_ptr<Material> Copy() const;

    const std::string& shaderName() const { return shaderName_; }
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

    // The property names written, in order ("_Color", "_MainTex", "_MainTex_ST" for the built-ins).
    const std::vector<std::string>& writes() const { return writes_; }

  private:
    std::string shaderName_;
    Color color_{1, 1, 1, 1};
    std::shared_ptr<Texture> mainTexture_;
    Vec2 mainTextureScale_{1, 1};
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::map<std::string, float> floats_;
    std::vector<std::string> writes_;
};

}  // namespace Engine
