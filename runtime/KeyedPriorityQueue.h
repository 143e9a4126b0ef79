#pragma once
// A binary min-heap of (key, value, priority) entries with a key-to-slot index, so an entry can be replaced
// or removed by key without a scan. The millisecond timer heaps keep their timers here. No lock inside:
// callers serialise every call (the timer heaps hold their queue lock around each one).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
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

// Key to handle, open addressing with backward-shift deletion: no allocation per entry, so adding and
// dropping a key for every timer run costs a probe, not a node.
template <class K, class Hash>
class FlatKeyIndex {
  public:
    std::uint32_t* Find(const K& key) {
        if (buckets_.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            Bucket& b = buckets_[i];
            if (!b.used) return nullptr;
            if (b.key == key) return &b.value;
        }
    }
    const std::uint32_t* Find(const K& key) const { return const_cast<FlatKeyIndex*>(this)->Find(key); }

    // `key` must be absent.
    void Insert(const K& key, std::uint32_t value) {
        if ((count_ + 1) * 2 > buckets_.size()) Grow();
        std::size_t i = Home(key);
        while (buckets_[i].used) i = (i + 1) & mask_;
        buckets_[i] = Bucket{key, value, true};
        ++count_;
    }

    bool Erase(const K& key) {
        if (buckets_.empty()) return false;
        std::size_t i = Home(key);
        for (;; i = (i + 1) & mask_) {
            if (!buckets_[i].used) return false;
            if (buckets_[i].key == key) break;
        }
        // Pull later entries of the probe run back into the gap, so lookups never meet a hole early.
        for (std::size_t j = i;;) {
            j = (j + 1) & mask_;
            if (!buckets_[j].used) break;
            std::size_t home = Home(buckets_[j].key);
            bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                buckets_[i] = std::move(buckets_[j]);
                i = j;
            }
        }
        buckets_[i] = Bucket{};
        --count_;
        return true;
    }

    void Clear() {
        buckets_.clear();
        count_ = 0;
        mask_ = 0;
        shift_ = 64;
    }

  private:
    struct Bucket {
        K key{};
        std::uint32_t value = 0;
        bool used = false;
    };

    std::size_t Home(const K& key) const {
        // Fibonacci hashing spreads identity hashes of small integers over the whole table.
        return static_cast<std::size_t>((static_cast<std::uint64_t>(hash_(key)) * 0x9E3779B97F4A7C15ULL) >>
                                        shift_);
    }

    void Grow() {
        std::size_t size = buckets_.empty() ? 16 : buckets_.size() * 2;
        std::vector<Bucket> old = std::move(buckets_);
        buckets_.assign(size, Bucket{});
        mask_ = size - 1;
        shift_ = 64;
        for (std::size_t s = size; s > 1; s >>= 1) --shift_;
        count_ = 0;
        for (Bucket& b : old)
            if (b.used) Insert(b.key, b.value);
    }

    std::vector<Bucket> buckets_;
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
    Hash hash_;
};

// V is a nullable reference (a pointer or shared_ptr): a default V is "none", == is identity.
template <class K, class V, class P, class Hash = std::hash<K>>
class KeyedPriorityQueue {
  public:
    using HeadChangedArgs = KeyedPriorityQueueHeadChangedEventArgs<V>;
    using HeadChangedHandler = Engine::Callback<void(KeyedPriorityQueue&, const HeadChangedArgs&)>;

    KeyedPriorityQueue() { heap_.emplace_back(); }
    KeyedPriorityQueue(const KeyedPriorityQueue&) = delete;
    KeyedPriorityQueue& operator=(const KeyedPriorityQueue&) = delete;

    int Count() const { return size_; }

    V Peek() const { return size_ > 0 ? heap_[1].node.Value : V{}; }

    // An entry already held under key is removed first (with its own notification).
    void Enqueue(const K& key, V value, P priority) {
        if (KeyedPriorityQueueKeyTraits<K>::IsNone(key)) throw std::invalid_argument("key is none");
        if (map_.Find(key)) Remove(key);
        const bool notify = HasSubscribers();
        V oldHead = notify && size_ > 0 ? heap_[1].node.Value : V{};
        std::uint32_t handle = NewHandle();
        map_.Insert(key, handle);
        ++size_;
        int i = size_;
        if (i == static_cast<int>(heap_.size())) heap_.emplace_back();
        // Ties count as higher, so a new entry rises above every equal ancestor.
        while (i > 1 && IsHigher(priority, heap_[i / 2].node.Priority)) {
            heap_[i] = std::move(heap_[i / 2]);
            slotOf_[heap_[i].node.handle_] = i;
            i /= 2;
        }
        heap_[i].node = typename Slot::Node{std::move(priority), handle, key, std::move(value)};
        slotOf_[handle] = i;
        if (notify) {
            V newHead = heap_[1].node.Value;
            if (!(newHead == oldHead)) RaiseHeadChangedEvent(oldHead, newHead);
        }
    }

    V Dequeue() {
        V result{};
        V newHead{};
        if (size_ > 0) {
            result = DequeueImpl();
            if (size_ > 0 && HasSubscribers()) newHead = heap_[1].node.Value;
        }
        RaiseHeadChangedEvent(V{}, newHead);
        return result;
    }

    V Remove(const K& key) {
        if (size_ < 1) return V{};
        if (KeyedPriorityQueueKeyTraits<K>::IsNone(key)) throw std::invalid_argument("key is none");
        const std::uint32_t* found = map_.Find(key);
        if (!found) return V{};
        const bool notify = HasSubscribers();
        V oldHead = notify ? heap_[1].node.Value : V{};
        const std::uint32_t handle = *found;
        int k = slotOf_[handle];
        V result = heap_[k].node.Value;
        Swap(k, size_);
        heap_[size_] = Slot{};
        --size_;
        if (k <= size_) {
            // Sift down; when the entry moved in from the end stays put, it may have to rise instead.
            if (Heapify(k) == k) SiftUp(k);
        }
        map_.Erase(key);
        FreeHandle(handle);
        if (notify) {
            V newHead = size_ > 0 ? heap_[1].node.Value : V{};
            if (!(oldHead == newHead)) RaiseHeadChangedEvent(oldHead, newHead);
        }
        return result;
    }

    // First value, in pre-order (left before right), whose priority is at most `priority` and that `match`
    // accepts; subtrees whose root is later than `priority` are skipped.
    template <class Match>
    V FindByPriority(const P& priority, Match&& match) const {
        if (size_ <= 0) return V{};
        return Search(priority, 1, match);
    }

    void Clear() {
        heap_.clear();
        heap_.emplace_back();
        map_.Clear();
        slotOf_.clear();
        freeHandles_.clear();
        size_ = 0;
    }

    std::vector<K> Keys() const {
        std::vector<K> out;
        out.reserve(size_);
        for (int i = 1; i <= size_; ++i) out.push_back(heap_[i].node.Key);
        return out;
    }
    std::vector<V> Values() const {
        std::vector<V> out;
        out.reserve(size_);
        for (int i = 1; i <= size_; ++i) out.push_back(heap_[i].node.Value);
        return out;
    }

    // Subscription changes swap the whole list atomically, so a raise never sees a half-made list.
    void SubscribeFirstElementChanged(HeadChangedHandler h) {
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
        const std::uint32_t* found = map_.Find(key);
        return found ? slotOf_[*found] : 0;
    }

  private:
    // Each entry carries a handle into a dense slot table, so moving an entry updates its index without
    // hashing its key again and without chasing the key map's scattered nodes.
    // Priority first: the sift loops read only it, so it shares a cache line with its neighbours.
    struct Slot {
        struct Node {
            P Priority{};
            std::uint32_t handle_ = 0;
            K Key{};
            V Value{};
        } node;
    };

    bool HasSubscribers() const { return subscriberCount_.load(std::memory_order_acquire) > 0; }

    std::uint32_t NewHandle() {
        if (!freeHandles_.empty()) {
            std::uint32_t h = freeHandles_.back();
            freeHandles_.pop_back();
            return h;
        }
        slotOf_.push_back(0);
        return static_cast<std::uint32_t>(slotOf_.size() - 1);
    }
    void FreeHandle(std::uint32_t h) {
        slotOf_[h] = 0;
        freeHandles_.push_back(h);
    }

    V DequeueImpl() {
        V result = std::move(heap_[1].node.Value);
        const std::uint32_t handle = heap_[1].node.handle_;
        map_.Erase(heap_[1].node.Key);
        FreeHandle(handle);
        heap_[1] = std::move(heap_[size_]);
        heap_[size_] = Slot{};
        --size_;
        if (size_ > 0) {
            slotOf_[heap_[1].node.handle_] = 1;
            Heapify(1);
        }
        return result;
    }

    // Sift down: an equal child moves up, and of two equal children the right one is taken. The sinking entry
    // is held aside while children move up (the same steps as swapping level by level). Returns its slot.
    int Heapify(int i) {
        if (2 * i > size_) return i;
        Slot moving = std::move(heap_[i]);
        for (;;) {
            const int l = 2 * i;
            const int r = l + 1;
            int best = i;
            const P* bestP = &moving.node.Priority;
            if (l <= size_) {
                const bool takeL = IsHigher(heap_[l].node.Priority, *bestP);
                best = takeL ? l : best;
                bestP = takeL ? &heap_[l].node.Priority : bestP;
                if (r <= size_) best = IsHigher(heap_[r].node.Priority, *bestP) ? r : best;
            }
            if (best == i) break;
            heap_[i] = std::move(heap_[best]);
            slotOf_[heap_[i].node.handle_] = i;
            i = best;
        }
        heap_[i] = std::move(moving);
        slotOf_[heap_[i].node.handle_] = i;
        return i;
    }

    // Rises while the parent's priority is greater than the entry's own.
    void SiftUp(int k) {
        if (k <= 1 || IsHigher(heap_[k / 2].node.Priority, heap_[k].node.Priority)) return;
        Slot moving = std::move(heap_[k]);
        while (k > 1 && !IsHigher(heap_[k / 2].node.Priority, moving.node.Priority)) {
            heap_[k] = std::move(heap_[k / 2]);
            slotOf_[heap_[k].node.handle_] = k;
            k /= 2;
        }
        heap_[k] = std::move(moving);
        slotOf_[heap_[k].node.handle_] = k;
    }

    void Swap(int i, int j) {
        if (i == j) return;
        std::swap(heap_[i], heap_[j]);
        slotOf_[heap_[i].node.handle_] = i;
        slotOf_[heap_[j].node.handle_] = j;
    }

    template <class Match>
    V Search(const P& priority, int i, Match& match) const {
        if (!IsHigher(heap_[i].node.Priority, priority)) return V{};
        const V& v = heap_[i].node.Value;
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

    std::vector<Slot> heap_;   // slot 0 is the placeholder
    std::vector<int> slotOf_;  // handle -> slot
    std::vector<std::uint32_t> freeHandles_;
    FlatKeyIndex<K, Hash> map_;
    int size_ = 0;
    std::atomic<std::shared_ptr<std::vector<HeadChangedHandler>>> subscribers_;
    std::atomic<std::size_t> subscriberCount_{0};
};

}  // namespace Zentho::util
