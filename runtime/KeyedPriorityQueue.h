#pragma once
// A binary min-heap of (key, value, priority) entries with a key-to-slot index, so an entry can be replaced
// or removed by key without a scan. The millisecond timer heaps keep their timers here. No lock inside:
// callers serialise every call (the timer heaps hold their queue lock around each one).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Callback.h"

namespace Zentho::util {

// Which keys count as "none" and are refused; only handler keys can be none.
template <class K>
struct KeyedPriorityQueueKeyTraits {
    static bool IsNone(const K&) { return false; }
};
template <>
struct KeyedPriorityQueueKeyTraits<Engine::CallbackKey> {
    static bool IsNone(const Engine::CallbackKey& k) { return k.empty(); }
};

template <class V>
class KeyedPriorityQueueHeadChangedEventArgs {
  public:
    KeyedPriorityQueueHeadChangedEventArgs(V oldFirst, V newFirst)
        : oldFirstElement_(std::move(oldFirst)), newFirstElement_(std::move(newFirst)) {}
    const V& OldFirstElement() const { return oldFirstElement_; }
    const V& NewFirstElement() const { return newFirstElement_; }

  private:
    V oldFirstElement_;
    V newFirstElement_;
};

template <class K, class V, class P>
struct HeapNode {
    K Key{};
    V Value{};
    P Priority{};
};

// Storage on cache-line boundaries: sibling heap slots, and the four children of two siblings, then share one
// line, as do eight neighbouring buckets of the key index.
template <class T>
struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlign{64};
    CacheLineAllocator() = default;
    template <class U>
    CacheLineAllocator(const CacheLineAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlign); }
    template <class U>
    bool operator==(const CacheLineAllocator<U>&) const noexcept {
        return true;
    }
};

// Where a key index finds the key of a handle. By default it keeps a copy of every key in a table by handle.
template <class K>
class OwnKeys {
  public:
    const K& At(std::uint32_t handle) const { return keys_[handle]; }
    void Put(std::uint32_t handle, const K& key) {
        if (handle >= keys_.size()) keys_.resize(std::max<std::size_t>(handle + 1, keys_.size() * 2));
        keys_[handle] = key;
    }
    void Clear() { keys_.clear(); }

  private:
    std::vector<K> keys_;  // handle -> key, valid while the handle is in use
};

// Keys read from the queue's values instead, where each value carries its own key: no second copy to write
// on every add. The value must be in place whenever its handle is in the index.
template <class K, class V, class KeyOf>
class ValueKeys {
  public:
    const K& At(std::uint32_t handle) const { return KeyOf{}((*values)[handle]); }
    void Put(std::uint32_t, const K&) {}
    void Clear() {}
    const std::vector<V>* values = nullptr;
};

// Key to handle, open addressing with backward-shift deletion: no allocation per entry, so adding and
// dropping a key for every timer run costs a probe, not a node. A bucket holds only the key's code and
// handle + 1 (0 marking it free), eight bytes whatever the key: the keys themselves sit in a table by handle,
// read only when a code matches, so a probe over a large index touches few cache lines.
template <class K, class Hash, class Keys = OwnKeys<K>>
class FlatKeyIndex {
  public:
    std::uint32_t* Find(const K& key) {
        if (buckets_.empty()) return nullptr;
        const std::uint32_t code = Code(key);
        for (std::size_t i = HomeOf(code);; i = (i + 1) & mask_) {
            Bucket& b = buckets_[i];
            if (b.handle1 == 0) return nullptr;
            if (b.code == code && keys_.At(b.handle1 - 1) == key) return &b.handle1;
        }
    }
    const std::uint32_t* Find(const K& key) const { return const_cast<FlatKeyIndex*>(this)->Find(key); }

    // The key's hash folded to 32 bits; callers keep it beside the key so that its bucket can be found (and
    // fetched ahead) without the key itself.
    std::uint32_t Code(const K& key) const {
        const auto h = static_cast<std::uint64_t>(hash_(key));
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }

    Keys& KeyStore() { return keys_; }

    void Prefetch(std::uint32_t code) const {
        if (!buckets_.empty()) __builtin_prefetch(&buckets_[HomeOf(code)]);
    }

    // Fetches the code's bucket ahead from a thread that does not hold the callers' lock: it reads only the
    // hint copies below, and a stale or torn hint just fetches a useless line (a prefetch never faults).
    void PrefetchUnlocked(std::uint32_t code) const {
        const auto base = hintBase_.load(std::memory_order_relaxed);
        if (base == 0) return;
        const std::size_t i = HomeOf(code, hintShift_.load(std::memory_order_relaxed));
        __builtin_prefetch(reinterpret_cast<const void*>(base + i * sizeof(Bucket)));
    }

    // Adds key with `handle` unless it is present already; true when added. One probe serves both.
    bool InsertIfAbsent(const K& key, std::uint32_t code, std::uint32_t handle) {
        if ((count_ + 1) * 2 > buckets_.size()) Grow();
        std::size_t i = HomeOf(code);
        for (; buckets_[i].handle1 != 0; i = (i + 1) & mask_)
            if (buckets_[i].code == code && keys_.At(buckets_[i].handle1 - 1) == key) return false;
        keys_.Put(handle, key);
        buckets_[i].code = code;
        buckets_[i].handle1 = handle + 1;
        ++count_;
        return true;
    }

    // Drops the bucket of `handle`, found from its key's code without comparing keys.
    void EraseHandle(std::uint32_t code, std::uint32_t handle) {
        std::size_t i = HomeOf(code);
        while (buckets_[i].handle1 != handle + 1) i = (i + 1) & mask_;
        EraseAt(i);
    }

    template <class F>
    void ForEach(F&& f) const {
        for (const Bucket& b : buckets_)
            if (b.handle1 != 0) f(keys_.At(b.handle1 - 1), b.handle1 - 1);
    }

    bool Erase(const K& key) { return Erase(key, Code(key)); }
    bool Erase(const K& key, std::uint32_t code) {
        if (buckets_.empty()) return false;
        std::size_t i = HomeOf(code);
        for (;; i = (i + 1) & mask_) {
            if (buckets_[i].handle1 == 0) return false;
            if (buckets_[i].code == code && keys_.At(buckets_[i].handle1 - 1) == key) break;
        }
        EraseAt(i);
        return true;
    }

    void Clear() {
        buckets_.clear();
        keys_.Clear();
        count_ = 0;
        mask_ = 0;
        shift_ = 64;
        hintBase_.store(0, std::memory_order_relaxed);
    }

  private:
    struct Bucket {
        std::uint32_t code = 0;
        std::uint32_t handle1 = 0;
    };

    void EraseAt(std::size_t i) {
        // Pull later entries of the probe run back into the gap, so lookups never meet a hole early.
        for (std::size_t j = i;;) {
            j = (j + 1) & mask_;
            if (buckets_[j].handle1 == 0) break;
            std::size_t home = HomeOf(buckets_[j].code);
            bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                buckets_[i] = buckets_[j];
                i = j;
            }
        }
        buckets_[i] = Bucket{};
        --count_;
    }

    std::size_t HomeOf(std::uint32_t code) const { return HomeOf(code, shift_); }
    static std::size_t HomeOf(std::uint32_t code, unsigned shift) {
        // Fibonacci hashing spreads identity hashes of small integers over the whole table, eight codes to a
        // cache line: the running timer ids of a heap (1, 2, 3 …) then share lines, strided ones still
        // scatter.
        const auto line = static_cast<std::size_t>(
            (static_cast<std::uint64_t>(code >> 3) * 0x9E3779B97F4A7C15ULL) >> (shift + 3));
        return (line << 3) | static_cast<std::size_t>(code & 7);
    }

    void Grow() {
        std::size_t size = buckets_.empty() ? 16 : buckets_.size() * 2;
        auto old = std::move(buckets_);
        buckets_.assign(size, Bucket{});
        mask_ = size - 1;
        shift_ = 64;
        for (std::size_t s = size; s > 1; s >>= 1) --shift_;
        for (const Bucket& b : old) {
            if (b.handle1 == 0) continue;
            std::size_t i = HomeOf(b.code);
            while (buckets_[i].handle1 != 0) i = (i + 1) & mask_;
            buckets_[i] = b;
        }
        hintShift_.store(shift_, std::memory_order_relaxed);
        hintBase_.store(reinterpret_cast<std::uintptr_t>(buckets_.data()), std::memory_order_relaxed);
    }

    std::vector<Bucket, CacheLineAllocator<Bucket>> buckets_;
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
    // Copies of the bucket array's address and shift for PrefetchUnlocked (0: no array).
    std::atomic<std::uintptr_t> hintBase_{0};
    std::atomic<unsigned> hintShift_{64};
    Hash hash_;
    Keys keys_;
};

// V is a nullable reference (a pointer or shared_ptr): a default V is "none", == is identity. With a KeyOf
// (a function object giving a value's key), the key index reads keys from the values instead of keeping a
// copy; every value enqueued must then be a real one that carries its key.
template <class K, class V, class P, class Hash = std::hash<K>, class KeyOf = void>
class KeyedPriorityQueue {
    using KeySource = std::conditional_t<std::is_void_v<KeyOf>, OwnKeys<K>, ValueKeys<K, V, KeyOf>>;

  public:
    using HeadChangedArgs = KeyedPriorityQueueHeadChangedEventArgs<V>;
    using HeadChangedHandler = Engine::Callback<void(KeyedPriorityQueue&, const HeadChangedArgs&)>;

    KeyedPriorityQueue() {
        heap_.emplace_back();
        if constexpr (!std::is_void_v<KeyOf>) map_.KeyStore().values = &values_;
    }
    KeyedPriorityQueue(const KeyedPriorityQueue&) = delete;
    KeyedPriorityQueue& operator=(const KeyedPriorityQueue&) = delete;

    int Count() const {
        Settle();
        return size_;
    }

    V Peek() const {
        Settle();
        return size_ > 0 ? ValueOf(1) : V{};
    }
    // The head's priority without a copy of its value; null when empty.
    const P* PeekPriority() const {
        Settle();
        return size_ > 0 ? &heap_[1].priority : nullptr;
    }

    // An entry already held under key is removed first (with its own notification).
    void Enqueue(const K& key, V value, P priority) {
        Enqueue(key, std::move(value), priority, map_.Code(key));
    }

    // Enqueue under the value's own key, applied by the next call of any other member, in the order of the
    // calls, so every reader sees what the adds one by one would have made. A burst of adds then fetches its
    // index buckets ahead of one another instead of waiting for each in turn. While the head is watched the
    // add is made at once, so the watchers hear of it as from Enqueue.
    void EnqueueSoon(V value, P priority, std::uint32_t code) {
        static_assert(!std::is_void_v<KeyOf>, "a value must carry its key");
        const K& key = KeyOf{}(value);
        if (KeyedPriorityQueueKeyTraits<K>::IsNone(key)) throw std::invalid_argument("key is none");
        if (HasSubscribers()) return Enqueue(key, std::move(value), priority, code);
        pending_.push_back(Pending{std::move(value), std::move(priority), code});
    }

    // The key's code for Enqueue, its index bucket fetched ahead; callable without the callers' lock, so an
    // adder can start the fetch before it builds what it enqueues.
    std::uint32_t PrepareKey(const K& key) const {
        const std::uint32_t code = map_.Code(key);
        map_.PrefetchUnlocked(code);
        return code;
    }
    // Enqueue with the code PrepareKey gave for this key.
    void Enqueue(const K& key, V value, P priority, std::uint32_t code) {
        Settle();
        EnqueueNow(key, std::move(value), std::move(priority), code);
    }

    V Dequeue() {
        Settle();
        V result{};
        V newHead{};
        if (size_ > 0) {
            result = DequeueImpl();
            if (size_ > 0 && HasSubscribers()) newHead = ValueOf(1);
        }
        RaiseHeadChangedEvent(V{}, newHead);
        return result;
    }

    V Remove(const K& key) {
        Settle();
        if (size_ < 1) return V{};
        if (KeyedPriorityQueueKeyTraits<K>::IsNone(key)) throw std::invalid_argument("key is none");
        const std::uint32_t* found = map_.Find(key);
        if (!found) return V{};
        const bool notify = HasSubscribers();
        V oldHead = notify ? ValueOf(1) : V{};
        const std::uint32_t handle = *found - 1;
        const int k = slotOf_[handle];
        const std::uint32_t code = heap_[k].code;
        // Out of the index before its value leaves: with keys read from values, the bucket's key is the
        // value's.
        map_.EraseHandle(code, handle);
        V result = std::move(values_[handle]);
        // The last entry fills the gap: it sinks, or when it stays in place it may have to rise instead.
        Slot last = std::move(heap_[size_]);
        heap_[size_] = Slot{};
        --size_;
        if (k <= size_) {
            if (SiftDown(k, std::move(last)) == k) SiftUp(k);
        }
        FreeHandle(handle);
        if (notify) {
            V newHead = size_ > 0 ? ValueOf(1) : V{};
            if (!(oldHead == newHead)) RaiseHeadChangedEvent(oldHead, newHead);
        }
        return result;
    }

    // First value, in pre-order (left before right), whose priority is at most `priority` and that `match`
    // accepts; subtrees whose root is later than `priority` are skipped.
    template <class Match>
    V FindByPriority(const P& priority, Match&& match) const {
        Settle();
        if (size_ <= 0) return V{};
        return Search(priority, 1, match);
    }

    void Clear() {
        pending_.clear();
        heap_.clear();
        heap_.emplace_back();
        map_.Clear();
        slotOf_.clear();
        values_.clear();
        freeHandles_.clear();
        fresh_ = 0;
        size_ = 0;
    }

    std::vector<K> Keys() const {
        Settle();
        std::vector<K> out;
        out.reserve(size_);
        // Keys live only in the key index; its buckets name their handles.
        std::vector<const K*> byHandle(slotOf_.size(), nullptr);
        map_.ForEach([&](const K& key, std::uint32_t handle) { byHandle[handle] = &key; });
        for (int i = 1; i <= size_; ++i) out.push_back(*byHandle[heap_[i].handle]);
        return out;
    }
    std::vector<V> Values() const {
        Settle();
        std::vector<V> out;
        out.reserve(size_);
        for (int i = 1; i <= size_; ++i) out.push_back(ValueOf(i));
        return out;
    }

    // Subscription changes swap the whole list atomically, so a raise never sees a half-made list.
    void SubscribeFirstElementChanged(HeadChangedHandler h) {
        Settle();
        auto cur = subscribers_.load();
        for (;;) {
            auto next = std::make_shared<std::vector<HeadChangedHandler>>(
                cur ? *cur : std::vector<HeadChangedHandler>{});
            next->push_back(h);
            if (subscribers_.compare_exchange_weak(cur, next)) {
                subscriberCount_.store(next->size());
                return;
            }
        }
    }
    void UnsubscribeFirstElementChanged(const HeadChangedHandler& h) {
        auto cur = subscribers_.load();
        for (;;) {
            if (!cur) return;
            auto next = std::make_shared<std::vector<HeadChangedHandler>>(*cur);
            for (auto it = next->rbegin(); it != next->rend(); ++it) {
                if (*it == h) {
                    next->erase(std::next(it).base());
                    break;
                }
            }
            if (subscribers_.compare_exchange_weak(cur, next)) {
                subscriberCount_.store(next->size());
                return;
            }
        }
    }

    // Ties count as higher; every ordering decision goes through here.
    static bool IsHigher(const P& p1, const P& p2) { return !(p2 < p1); }

    // Slot of a key (1 = head), for tests and debugging; 0 when absent.
    int SlotOf(const K& key) const {
        Settle();
        const std::uint32_t* found = map_.Find(key);
        return found ? slotOf_[*found - 1] : 0;
    }

  private:
    // The heap moves only (priority, handle, key code) records; values stay put in `values_` under the handle
    // and keys in the key index, and `slotOf_` follows each record's slot, so a sift touches two small dense
    // arrays and nothing else. The code finds the key's bucket without reading the key.
    struct Slot {
        P priority{};
        std::uint32_t handle = 0;
        std::uint32_t code = 0;
    };

    void EnqueueNow(const K& key, V value, P priority, std::uint32_t code) {
        if (KeyedPriorityQueueKeyTraits<K>::IsNone(key)) throw std::invalid_argument("key is none");
        if (!map_.InsertIfAbsent(key, code, NextHandle())) {
            Remove(key);
            map_.InsertIfAbsent(key, code, NextHandle());
        }
        const bool notify = HasSubscribers();
        V oldHead = notify && size_ > 0 ? ValueOf(1) : V{};
        const std::uint32_t handle = NewHandle();
        values_[handle] = std::move(value);
        ++size_;
        int i = size_;
        if (i == static_cast<int>(heap_.size())) heap_.emplace_back();
        Slot* const heap = heap_.data();
        int* const slotOf = slotOf_.data();
        // Ties count as higher, so a new entry rises above every equal ancestor.
        while (i > 1 && IsHigher(priority, heap[i / 2].priority)) {
            heap[i] = std::move(heap[i / 2]);
            slotOf[heap[i].handle] = i;
            i /= 2;
        }
        heap[i].priority = std::move(priority);
        heap[i].handle = handle;
        heap[i].code = code;
        slotOf[handle] = i;
        if (notify) {
            V newHead = ValueOf(1);
            if (!(newHead == oldHead)) RaiseHeadChangedEvent(oldHead, newHead);
        }
    }

    struct Pending {
        V value;
        P priority;
        std::uint32_t code;
    };

    // Applies the adds EnqueueSoon kept, each bucket fetched a few adds ahead. Called from const readers
    // too: a queue is never a const object, only seen through const references.
    void Settle() const {
        if (!pending_.empty()) const_cast<KeyedPriorityQueue*>(this)->ApplyPending();
    }
    [[gnu::noinline]] void ApplyPending() {
        if constexpr (!std::is_void_v<KeyOf>) {
            std::vector<Pending> batch = std::move(pending_);
            pending_.clear();
            constexpr std::size_t kAhead = 8;
            const std::size_t n = batch.size();
            for (std::size_t i = 0; i < n && i < kAhead; ++i) map_.Prefetch(batch[i].code);
            std::size_t i = 0;
            try {
                for (; i < n; ++i) {
                    if (i + kAhead < n) map_.Prefetch(batch[i + kAhead].code);
                    Pending& p = batch[i];
                    const K& key = KeyOf{}(p.value);
                    EnqueueNow(key, std::move(p.value), std::move(p.priority), p.code);
                }
            } catch (...) {
                // The adds not made yet stay kept, in order, for the next call.
                pending_.assign(std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i + 1)),
                                std::make_move_iterator(batch.end()));
                throw;
            }
            batch.clear();
            if (pending_.empty()) pending_ = std::move(batch);  // keeps its room for the next burst
        }
    }

    bool HasSubscribers() const { return subscriberCount_.load(std::memory_order_acquire) > 0; }

    const V& ValueOf(int slot) const { return values_[heap_[slot].handle]; }

    // The handle that the next `NewHandle` returns.
    std::uint32_t NextHandle() const { return freeHandles_.empty() ? fresh_ : freeHandles_.back(); }
    std::uint32_t NewHandle() {
        if (!freeHandles_.empty()) {
            std::uint32_t h = freeHandles_.back();
            freeHandles_.pop_back();
            return h;
        }
        if (fresh_ == slotOf_.size()) {
            slotOf_.push_back(0);
            values_.emplace_back();
        }
        return fresh_++;
    }
    void FreeHandle(std::uint32_t h) {
        slotOf_[h] = 0;
        values_[h] = V{};
        if (size_ == 0) {
            // Every record is free again: hand them out in order, so a refill walks the tables front to back.
            freeHandles_.clear();
            fresh_ = 0;
        } else {
            freeHandles_.push_back(h);
        }
    }

    V DequeueImpl() {
        const std::uint32_t handle = heap_[1].handle;
        const std::uint32_t code = heap_[1].code;
        // The key's bucket is fetched while the heap is put right, then dropped.
        map_.Prefetch(code);
        V result = std::move(values_[handle]);
        Slot last = std::move(heap_[size_]);
        heap_[size_] = Slot{};
        --size_;
        if (size_ > 0) SiftDown(1, std::move(last));
        map_.EraseHandle(code, handle);
        FreeHandle(handle);
        // Whoever takes the head next reads its record and drops its key: fetch both now.
        if (size_ > 0) {
            __builtin_prefetch(&values_[heap_[1].handle]);
            map_.Prefetch(heap_[1].code);
        }
        return result;
    }

    // Puts `moving` into the hole at slot i and lets it sink: an equal child moves up, and of two equal
    // children the right one is taken. The hole first runs down the path of preferred children to the
    // bottom, each child moving up, and the entry then climbs back while the path entry above it is later
    // than it (the path only grows downwards): the same slots as sinking level by level, for one comparison
    // a level instead of two. Returns its slot.
    int SiftDown(int i, Slot moving) {
        // Plain pointers: the stores into the slot table must not make the compiler reload the arrays.
        Slot* const heap = heap_.data();
        int* const slotOf = slotOf_.data();
        const int n = size_;
        int hole = i;
        // Both children present: the pick is arithmetic, not a branch, as it goes either way about half the
        // time.
        for (int l = 2 * hole; l < n; l = 2 * hole) {
            // The four grandchildren share one cache line: fetch it while this level is decided.
            if (2 * l <= n) __builtin_prefetch(heap + 2 * l);
            const int c = l + static_cast<int>(IsHigher(heap[l + 1].priority, heap[l].priority));
            heap[hole] = std::move(heap[c]);
            slotOf[heap[hole].handle] = hole;
            hole = c;
        }
        // A last single child.
        if (2 * hole == n) {
            heap[hole] = std::move(heap[n]);
            slotOf[heap[hole].handle] = hole;
            hole = n;
        }
        while (hole > i && !IsHigher(heap[hole / 2].priority, moving.priority)) {
            heap[hole] = std::move(heap[hole / 2]);
            slotOf[heap[hole].handle] = hole;
            hole /= 2;
        }
        slotOf[moving.handle] = hole;
        heap[hole] = std::move(moving);
        return hole;
    }

    // Rises while the parent's priority is greater than the entry's own.
    void SiftUp(int k) {
        Slot* const heap = heap_.data();
        int* const slotOf = slotOf_.data();
        if (k <= 1 || IsHigher(heap[k / 2].priority, heap[k].priority)) return;
        Slot moving = std::move(heap[k]);
        while (k > 1 && !IsHigher(heap[k / 2].priority, moving.priority)) {
            heap[k] = std::move(heap[k / 2]);
            slotOf[heap[k].handle] = k;
            k /= 2;
        }
        heap[k] = std::move(moving);
        slotOf[heap[k].handle] = k;
    }

    template <class Match>
    V Search(const P& priority, int i, Match& match) const {
        if (!IsHigher(heap_[i].priority, priority)) return V{};
        const V& v = ValueOf(i);
        if (!(v == V{}) && match(v)) return v;
        if (2 * i <= size_) {
            V r = Search(priority, 2 * i, match);
            if (!(r == V{})) return r;
        }
        if (2 * i + 1 <= size_) return Search(priority, 2 * i + 1, match);
        return V{};
    }

    void RaiseHeadChangedEvent(const V& oldHead, const V& newHead) {
        if (oldHead == newHead) return;
        if (!HasSubscribers()) return;
        auto subs = subscribers_.load();
        if (!subs || subs->empty()) return;
        HeadChangedArgs args(oldHead, newHead);
        for (auto& h : *subs) h(*this, args);
    }

    std::vector<Slot, CacheLineAllocator<Slot>> heap_;  // slot 0 is the placeholder
    std::vector<int> slotOf_;                           // handle -> slot
    std::vector<V> values_;                             // handle -> value
    std::vector<std::uint32_t> freeHandles_;
    std::vector<Pending> pending_;  // EnqueueSoon's adds not applied yet, in order
    std::uint32_t fresh_ = 0;       // handles from here up have not been handed out since the queue was empty
    FlatKeyIndex<K, Hash, KeySource> map_;
    int size_ = 0;
    std::atomic<std::shared_ptr<std::vector<HeadChangedHandler>>> subscribers_;
    std::atomic<std::size_t> subscriberCount_{0};
};

}  // namespace Zentho::util
