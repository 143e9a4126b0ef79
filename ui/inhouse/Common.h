#pragma once
// Common utilities of the in-house UI library: singleton bases, component helpers, path and string helpers
// and module-tagged logging. Nothing in the client calls them directly; the in-house behaviours do.
// Main thread only, except Singleton<T>::Instance, whose first-use creation is thread-safe.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/SceneObject.h"

namespace InHouse {

// One T per process, made on first use through T's parameterless constructor (T may keep it private and
// befriend Singleton<T>).
template <class T>
class Singleton {
  public:
    static T& Instance() {
        static std::unique_ptr<T> instance(new T());
        return *instance;
    }

  protected:
    Singleton() = default;
};

// A scene component that records itself, as T, when it is created.
template <class T>
class MonoSingleton : public Engine::Component {
  public:
    static T* Instance() { return _Instance.get(); }
    void Awake() override { _Instance = static_cast<T*>(this); }

  protected:
    static inline Engine::WeakRef<T> _Instance;
};

class TFGameObjectExtensions {
  public:
    template <class T>
    static T* GetOrAddComponent(Engine::SceneObject* obj) {
        return obj ? obj->GetOrAddComponent<T>() : nullptr;
    }
    // By registered type name; null for an unknown name.
    static Engine::Component* GetOrAddComponent(Engine::SceneObject* obj, std::string_view typeName);
    template <class T>
    static void RemoveComponentIfExists(Engine::SceneObject* obj) {
        if (T* c = obj ? obj->GetComponent<T>() : nullptr) Engine::Object::Destroy(c);
    }
    template <class T>
    static void RemoveComponentsIfExists(Engine::SceneObject* obj) {
        if (!obj) return;
        for (T* c : obj->GetComponents<T>()) Engine::Object::Destroy(c);
    }
    // Sets the enabled flag of the first T; false (and nothing changed) when there is none.
    template <class T>
    static bool EnableComponentIfExists(Engine::SceneObject* obj, bool enable) {
        T* c = obj ? obj->GetComponent<T>() : nullptr;
        if (!c) return false;
        c->SetEnabled(enable);
        return true;
    }
};

class CommonDefine {
  public:
    static constexpr const char* MoudleName = "EngineCommon";
    static constexpr const char* FileSplitFlag = "\n";
    static constexpr const char* LineSplitFlag = ",";
    // Without leading and trailing line feeds, carriage returns and spaces; none and empty unchanged.
    static std::optional<std::string> TrimFileStr(const std::optional<std::string>& text);
    // Every "\" replaced by "/"; none and empty unchanged.
    static std::optional<std::string> FormatPathStr(const std::optional<std::string>& path);
    // Creates the folder of `filePath` when missing. Only folders under the data root are made; any other
    // path is refused with an error line (false).
    static bool EnsureDirect(const std::string& filePath);
    // The last piece of `text` split at `separator`.
    static std::string GetLastSplit(const std::string& text, char separator);
};

class LogMoudle {
  public:
    // "[" + module + "]" then each item and "," (a missing item as " ").
    static std::string BuildLog(const std::string& moduleName,
                                const std::vector<std::optional<std::string>>& items);
    static void Log(const std::string&, const std::vector<std::optional<std::string>>&) {}
    static void LogWarning(const std::string&, const std::vector<std::optional<std::string>>&) {}
    // Writes BuildLog's text as an engine error.
    static void LogError(const std::string& moduleName, const std::vector<std::optional<std::string>>& items);
    static std::string GetLogStr(const std::vector<std::optional<std::string>>& array);
};

struct UIMoudle {
    static constexpr const char* MoudleName = "UIMoudle";
};

}  // namespace InHouse
