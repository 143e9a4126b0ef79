/*
 * Keeps one process-wide table, guarded by a mutex, that maps names to a type and factory and C++
 * types back to names. Registration fills both directions. Create finds a factory by name, runs it
 * and stamps the name on the result, which SceneObject::AddComponent then attaches.
 */
#include "engine/core/ComponentRegistry.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/core/SceneObject.h"

namespace Engine {

namespace {
struct Registry {
    std::mutex mutex;
    // The transparent comparator lets a string_view be looked up without building a std::string.
    std::map<std::string, std::pair<std::type_index, ComponentRegistry::Factory>, std::less<>> byName;
    std::unordered_map<std::type_index, std::string> byType;
};
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

void ComponentRegistry::RegisterFactory(std::string typeName, std::type_index type, Factory factory) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    // This must copy typeName, because the next statement moves it away.
    r.byType[type] = typeName;
    r.byName.insert_or_assign(std::move(typeName), std::make_pair(type, std::move(factory)));
}

bool ComponentRegistry::FindType(std::string_view typeName) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    return r.byName.find(typeName) != r.byName.end();
}

std::string ComponentRegistry::NameOf(std::type_index type) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? std::string() : it->second;
}

std::shared_ptr<Component> ComponentRegistry::Create(std::string_view typeName) {
    // The factory is copied out under the lock and run after the lock is released, so a factory
    // that uses the registry itself does not deadlock on the non-recursive mutex.
    Factory f;
    {
        auto& r = Reg();
        std::lock_guard lock(r.mutex);
        auto it = r.byName.find(typeName);
        if (it == r.byName.end()) return nullptr;
        f = it->second.second;
    }
    auto c = f();
    if (c) c->typeName_ = std::string(typeName);
    return c;
}

Component* ComponentRegistry::Add(SceneObject* obj, std::string_view typeName) {
    if (!IsAlive(obj)) return nullptr;
    return obj->AddComponent(typeName);
}

std::vector<std::string> ComponentRegistry::Names() {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> out;
    for (auto& [name, _] : r.byName) out.push_back(name);
    return out;
}

}  // namespace Engine
