// Free-list pools. `ObjectPool` hands out the most recently returned object first and makes new ones
// through its creator; `TypeObjectPool` queues objects that give themselves back through their dispose
// handler. Neither locks; one thread at a time.
#pragma once

#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The constructor used decides which GetObject overload can make objects. The other overload still
// reuses returned ones, but yields T{} once the free list is empty. T must test as a bool and have
// an empty value, as pointers do.
template <class T>
class ObjectPool {
  public:
    using CreatorDelegate = std::function<T()>;
    using CreatorDelegate1 = std::function<T(const std::any& obj)>;
    using CleanerDelegate = std::function<void(T)>;

    ObjectPool(CreatorDelegate creator, CleanerDelegate cleaner)
        : mCreator(std::move(creator)), mCleaner(std::move(cleaner)) {}
    ObjectPool(CreatorDelegate1 creator, CleanerDelegate cleaner)
        : mCreator1(std::move(creator)), mCleaner(std::move(cleaner)) {}

    T GetObject() {
        T obj{};
        if (!mFreeList.empty()) {
            obj = std::move(mFreeList.back());
            mFreeList.pop_back();
        } else if (mCreator) {
            obj = mCreator();
        }
        if (!obj && mCreator) return mCreator();
        return obj;
    }
    T GetObject(const std::any& arg) {
        if (!mFreeList.empty()) {
            T obj = std::move(mFreeList.back());
            mFreeList.pop_back();
            return obj;
        }
        return mCreator1 ? mCreator1(arg) : T{};
    }
    // Empty objects are dropped. Give an object back only once: a second return lists it twice,
    // and two later callers would share it.
    void DisposeObject(T obj) {
        if (obj) mFreeList.push_back(std::move(obj));
    }
    void Clear() {
        if (!mCleaner) return;
        // Reaches only the objects waiting in the list; those handed out are not tracked and stay
        // with their holders.
        for (auto& obj : mFreeList) mCleaner(obj);
        mFreeList.clear();
    }
    int Length() const { return static_cast<int>(mFreeList.size()); }

  private:
    CreatorDelegate mCreator;
    CreatorDelegate1 mCreator1;
    CleanerDelegate mCleaner;
    std::vector<T> mFreeList;
};

namespace Zentho::util {

class IPoolObj {
  public:
    virtual ~IPoolObj() = default;
    virtual void SetDisposeHandler(std::function<void(std::shared_ptr<IPoolObj>)> handler) = 0;
    virtual void SetupObject(const std::vector<std::any>& setupParameters) = 0;
};

// Get hands out shared ownership and keeps no record of objects in use. An object returns when it
// calls its handler with a shared pointer to itself, and joins the back of the queue. T needs a
// default constructor and IPoolObj as a base.
template <class T>
class TypeObjectPool {
  public:
    TypeObjectPool() : alive_(std::make_shared<TypeObjectPool*>(this)) {}
    ~TypeObjectPool() { *alive_ = nullptr; }
    // A copy would share the cell in alive_, which holds the first pool's address, so handlers
    // would return objects to the wrong pool.
    TypeObjectPool(const TypeObjectPool&) = delete;
    TypeObjectPool& operator=(const TypeObjectPool&) = delete;

    std::shared_ptr<T> Get(const std::vector<std::any>& setupParameters) {
        std::shared_ptr<T> obj;
        if (!pools.empty()) {
            obj = std::move(pools.front());
            pools.pop_front();
        } else {
            obj = std::make_shared<T>();
            // The handler outlives neither the pool nor lets an object keep a dead pool alive.
            obj->SetDisposeHandler(
                [alive = std::weak_ptr<TypeObjectPool*>(alive_)](std::shared_ptr<IPoolObj> o) {
                    if (auto p = alive.lock(); p && *p) (*p)->DisposeHandler(std::move(o));
                });
        }
        // Runs for new and reused objects alike, so it must overwrite what the last use left
        // behind. The dispose handler is set only at creation and has to survive reuse.
        obj->SetupObject(setupParameters);
        return obj;
    }
    size_t Count() const { return pools.size(); }

  private:
    void DisposeHandler(std::shared_ptr<IPoolObj> obj) {
        // A null object or one of another type fails the cast and is released instead of queued.
        if (auto t = std::dynamic_pointer_cast<T>(obj)) pools.push_back(std::move(t));
    }

    std::deque<std::shared_ptr<T>> pools;
    std::shared_ptr<TypeObjectPool*> alive_;
};

}  // namespace Zentho::util
