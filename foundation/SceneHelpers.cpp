/*
 * Holds process-wide state in static members: an id queue, a shader cache and a weak reference to
 * a persistent root. Each is filled on demand, so no setup call is needed before first use.
 */
#include "foundation/SceneHelpers.h"

#include "engine/core/Transform.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::util {

std::uint32_t IDGenerator::Dequeue() {
    // Tops up by ten whenever fewer than ten ids wait, so a returned id is not handed out again at
    // once. The first call queues 10000 to 10009 and returns 10000; the second finds nine left,
    // adds 10010 to 10019 and returns 10001.
    if (queue_.size() < IDLENGTH) {
        std::uint32_t added = 0;
        while (added < IDLENGTH) {
            if (head_ < baseid) head_ = baseid;
            if (!queued_.contains(head_) && !used_.contains(head_)) {
                queue_.push_back(head_);
                queued_.insert(head_);
                ++added;
            }
            ++head_;
        }
    }
    std::uint32_t id = queue_.front();
    queue_.pop_front();
    queued_.erase(id);
    used_.insert(id);
    return id;
}

void IDGenerator::Enqueue(std::uint32_t id) {
    queue_.push_back(id);
    queued_.insert(id);
}

void IDGenerator::Reset() {
    queue_.clear();
    queued_.clear();
    used_.clear();
    head_ = 0;
}

Engine::Shader* LShaderUtil::MakeShader(const std::string& name, const std::string& fallback) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    Engine::Shader* s = Engine::Shader::Find(name);
    if (s && s->isSupported()) {
        cache_[name] = s;
        return s;
    }
    LoggerHelper::Warning("shader is not found or not suppoerted, name = " + name, true);
    // The fallback is not tested for support, and since it is not cached, the next call looks for
    // the named shader again.
    return Engine::Shader::Find(fallback);
}

Engine::Shader* LShaderUtil::MakeShader(const std::string& name, EN_BACKSHADER back) {
    return MakeShader(name, back == EN_BACKSHADER::TRANSPARENT ? "Transparent/Diffuse" : "Mobile/Diffuse");
}

void LShaderUtil::ClearCache() {
    cache_.clear();
}

std::string IntRect::ToString() const {
    return std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
           std::to_string(bottom);
}

void SystemUtil::DontDestroy(Engine::SceneObject& obj) {
    // The weak reference yields null once the root is destroyed, so a new one is made.
    Engine::SceneObject* root = dontDestroyRoot.get();
    if (!root) {
        root = Engine::SceneObject::Create("DontDestroy");
        root->DontDestroyOnLoad();
        dontDestroyRoot = root;
    }
    obj.transform()->SetParent(root->transform());
}

}  // namespace Zentho::util
