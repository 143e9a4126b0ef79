/*
 * Keeps one process-wide table from asset path to shared object, with an optional fallback
 * function that is asked on a miss. Load stores whatever the fallback answers, so later loads of
 * that path come from the table until Register replaces the entry or Clear empties it.
 */
#include "engine/resources/EditorAssets.h"

#include <map>

namespace Engine {

namespace {
std::map<std::string, std::shared_ptr<Object>, std::less<>>& Registry() {
    static std::map<std::string, std::shared_ptr<Object>, std::less<>> r;
    return r;
}
std::function<std::shared_ptr<Object>(std::string_view)>& Resolver() {
    static std::function<std::shared_ptr<Object>(std::string_view)> r;
    return r;
}
}  // namespace

void EditorAssets::SetResolver(std::function<std::shared_ptr<Object>(std::string_view)> resolver) {
    Resolver() = std::move(resolver);
}

void EditorAssets::Register(std::string path, std::shared_ptr<Object> asset) {
    Registry()[std::move(path)] = std::move(asset);
}

std::shared_ptr<Object> EditorAssets::Load(std::string_view path) {
    if (!path.starts_with("Assets/")) return nullptr;
    auto it = Registry().find(path);
    // A null answer is stored too, so the resolver is not asked again for that path.
    if (it == Registry().end() && Resolver())
        it = Registry().emplace(std::string(path), Resolver()(path)).first;
    // Destroyed assets stay in the table and are filtered out here.
    if (it == Registry().end() || !it->second || it->second->destroyed()) return nullptr;
    return it->second;
}

void EditorAssets::Clear() {
    Registry().clear();
    Resolver() = nullptr;
}

}  // namespace Engine
