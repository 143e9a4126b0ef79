#pragma once
// Base of every engine object (scene objects, components, assets): an instance id, a name and the destroyed
// state. A destroyed object compares as missing: `if (obj)` is false once it is destroyed, and WeakRef
// answers null for it, so stale references read as "none" the way callers expect.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class Object : public std::enable_shared_from_this<Object> {
  public:
    explicit Object(std::string name = {});
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int GetInstanceID() const { return instanceId_; }
    const std::string& name() const { return name_; }
    // A scene object's components carry its name, so renaming the object renames them too.
    virtual void SetName(std::string name) { name_ = std::move(name); }

    bool destroyed() const { return destroyed_; }
    explicit operator bool() const { return !destroyed_; }

    // Destroys a scene object (with its children) or a component at the end of the frame, or after
    // `delaySeconds` of game time. Null and already destroyed objects are ignored.
    static void Destroy(Object* obj, double delaySeconds = 0);
    // Destroys at once; for editor pools and tear-down paths that cannot wait for the frame's end.
    static void DestroyImmediate(Object* obj);

  protected:
    // Runs the object's own destruction (hooks, detaching). Called once by the destroy paths.
    virtual void DestroyNow() { MarkDestroyed(); }
    void MarkDestroyed() { destroyed_ = true; }

  private:
    friend class World;
    static std::atomic<int> nextId_;
    int instanceId_;
    std::string name_;
    bool destroyed_ = false;
    bool destroyQueued_ = false;
};

// True for a present, not destroyed object.
inline bool IsAlive(const Object* obj) {
    return obj != nullptr && !obj->destroyed();
}

// A non-owning reference that reads as null once its object is destroyed or freed.
template <class T>
class WeakRef {
  public:
    WeakRef() = default;
    WeakRef(T* obj) {  // NOLINT: implicit on purpose, mirrors assigning an object reference
        if (obj) ptr_ = std::static_pointer_cast<T>(obj->shared_from_this());
    }
    WeakRef(const std::shared_ptr<T>& obj) : ptr_(obj) {}

    T* get() const {
        auto p = ptr_.lock();
        return (p && !p->destroyed()) ? p.get() : nullptr;
    }
    bool alive() const { return get() != nullptr; }
    explicit operator bool() const { return alive(); }
    T* operator->() const { return get(); }
    void reset() { ptr_.reset(); }
    friend bool operator==(const WeakRef& a, const WeakRef& b) { return a.get() == b.get(); }

  private:
    std::weak_ptr<T> ptr_;
};

}  // namespace Engine
