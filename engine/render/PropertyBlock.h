#pragma once
// Per-renderer shader values: a renderer holding a block draws its shared materials with these values on
// top, so effects can differ per object without copying materials. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace Engine {

class MaterialPropertyBlock {
  public:
    void SetFloat(const std::string& property, float v) { floats_[property] = v; }
    void SetInt(const std::string& property, int v) { ints_[property] = v; }
    void SetVector(const std::string& property, Vec4 v) { vectors_[property] = v; }
    void SetTexture(const std::string& property, std::shared_ptr<Texture> t) {
        textures_[property] = std::move(t);
    }
    // Missing values answer zero / null, as an unset shader property reads.
    float GetFloat(const std::string& property) const { return Find(floats_, property, 0.0f); }
    int GetInt(const std::string& property) const { return Find(ints_, property, 0); }
    Vec4 GetVector(const std::string& property) const { return Find(vectors_, property, Vec4{}); }
    std::shared_ptr<Texture> GetTexture(const std::string& property) const {
        return Find(textures_, property, std::shared_ptr<Texture>{});
    }
    bool isEmpty() const { return floats_.empty() && ints_.empty() && vectors_.empty() && textures_.empty(); }
    void Clear() {
        floats_.clear();
        ints_.clear();
        vectors_.clear();
        textures_.clear();
    }

  private:
    template <class M, class V>
    static V Find(const M& m, const std::string& key, V fallback) {
        auto it = m.find(key);
        return it == m.end() ? fallback : it->second;
    }
    std::map<std::string, float> floats_;
    std::map<std::string, int> ints_;
    std::map<std::string, Vec4> vectors_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace Engine
