#pragma once
// The fixed map from type names ("module.class") to component factories. A type name reaches a component
// only through here: the engine never loads code by name.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Engine {

class Component;
class SceneObject;

class ComponentRegistry {
  public:
    using Factory = std::function<std::shared_ptr<Component>()>;

    // Registers `T` under `typeName`. Registering a name again replaces it.
    template <class T>
    static void Register(std::string typeName) {
        RegisterFactory(std::move(typeName), typeid(T), [] { return std::make_shared<T>(); });
    }
    static void RegisterFactory(std::string typeName, std::type_index type, Factory factory);

    static bool FindType(std::string_view typeName);
    // The registered name of a C++ type, or empty.
    static std::string NameOf(std::type_index type);
    static std::shared_ptr<Component> Create(std::string_view typeName);
    // Adds a component of `typeName` to `obj`; null for an unknown name or a null object.
    static Component* Add(SceneObject* obj, std::string_view typeName);
    static std::vector<std::string> Names();
};

}  // namespace Engine
