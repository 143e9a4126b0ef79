#pragma once
// Screen templates' references: a component keeps field name -> path of the object below its own object
// ("" is the object itself), filled by its bundle field map; Awake resolves them on each copy, so the
// references point into that copy. Main thread only.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::Sys {

using RefPaths = std::map<std::string, std::string>;

// The object at `key`'s path below `self`, or null (a path that names nothing is logged).
inline Engine::SceneObject* RefObject(const Engine::Component& self, const RefPaths& paths, const char* key) {
    auto it = paths.find(key);
    if (it == paths.end()) return nullptr;
    Engine::Transform* t = it->second.empty() ? self.transform() : self.transform()->Find(it->second);
    if (!t) {
        util::LoggerHelper::Warning(self.typeName() + "." + key + ": nothing at \"" + it->second + "\"",
                                    false);
        return nullptr;
    }
    return t->sceneObject();
}

// Sets `field` from the template's path when it has one; other fields keep what they hold.
template <class T>
void Resolve(const Engine::Component& self, const RefPaths& paths, const char* key, T*& field) {
    Engine::SceneObject* o = RefObject(self, paths, key);
    if (!o) return;
    if constexpr (std::is_same_v<T, Engine::SceneObject>) {
        field = o;
    } else if (T* c = o->GetComponent<T>()) {
        field = c;
    } else {
        util::LoggerHelper::Warning(
            self.typeName() + "." + key + ": \"" + paths.at(key) + "\" lacks the component", false);
    }
}

template <class T>
void Resolve(const Engine::Component& self, const RefPaths& paths, const char* key,
             Engine::WeakRef<T>& field) {
    T* c = nullptr;
    Resolve(self, paths, key, c);
    if (c) field = c;
}

// A fresh component for a copy: the paths travel, the resolved references do not (they name the original).
template <class T>
std::shared_ptr<T> WithPaths(const T& from) {
    auto c = std::make_shared<T>();
    c->refPaths = from.refPaths;
    return c;
}

// A template's field map: strings are reference paths; numbers go to `number` (false: not a value field).
inline void ReadFields(Engine::Component& c, const std::string& json, RefPaths& paths,
                       const std::function<bool(const std::string&, double)>& number = {}) {
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (!j.is_object()) {
        util::LoggerHelper::Warning(c.typeName() + ": the field map is no JSON object", false);
        return;
    }
    for (const auto& [key, value] : j.items()) {
        if (value.is_string())
            paths[key] = value.get<std::string>();
        else if (!(value.is_number() && number && number(key, value.get<double>())))
            util::LoggerHelper::Warning(c.typeName() + ": field " + key + " ignored", false);
    }
}

// The number fields of a full-screen template: its reference size.
inline std::function<bool(const std::string&, double)> ManualSize(float& width, float& height) {
    return [&width, &height](const std::string& key, double v) {
        if (key == "ManualWidth")
            width = static_cast<float>(v);
        else if (key == "ManualHeight")
            height = static_cast<float>(v);
        else
            return false;
        return true;
    };
}

}  // namespace Zentho::Sys
