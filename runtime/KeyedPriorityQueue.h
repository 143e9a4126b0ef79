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

// V is a nullable reference (a pointer or shared_ptr): a default V is "none", == is identity.
template <class K, class V, class P, class Hash = std::hash<K>>
class KeyedPriorityQueue {
  public:
    using HeadChangedArgs = KeyedPriorityQueueHeadChangedEventArgs<V>;
    using HeadChangedHandler = Engine::Callback<void(KeyedPriorityQueue&, const HeadChangedArgs&)>;

    KeyedPriorityQueue() { heap_.emplace_back(); }

    int Count() const { return size_; }

    V Peek() const { return size_ > 0 ? heap_[1].node.Value : V{}; }

    // An entry already held under key is removed first (with its own notification).
    void Enqueue(const K& key, V value, P priority) {
        if (KeyedPriorityQueueKeyTraits<K>::IsNone(key)) throw std::invalid_argument("key is none");
        if (map_.find(key) != map_.end()) Remove(key);
        V oldHead = size_ > 0 ? heap_[1].node.Value : V{};
        ++size_;
        int i = size_;
        if (i == static_cast<int>(heap_.size())) heap_.emplace_back();
        // Ties count as higher, so a new entry rises above every equal ancestor.
        while (i > 1 && IsHigher(priority, heap_[i / 2].node.Priority)) {
            heap_[i] = std::move(heap_[i / 2]);
            *heap_[i].slot = i;
            i /= 2;
        }
        auto [it, inserted] = map_.emplace(key, i);
        (void)inserted;
        heap_[i].node = HeapNode<K, V, P>{key, std::move(value), std::move(priority)};
        heap_[i].slot = &it->second;
        V newHead = heap_[1].node.Value;
        if (!(newHead == oldHead)) RaiseHeadChangedEvent(oldHead, newHead);
    }

    V Dequeue() {
        V result{};
        V newHead{};
        if (size_ > 0) {
            result = DequeueImpl();
            if (size_ > 0) newHead = heap_[1].node.Value;
        }
        RaiseHeadChangedEvent(V{}, newHead);
        return result;
    }

    V Remove(const K& key) {
        if (size_ < 1) return V{};
        if (KeyedPriorityQueueKeyTraits<K>::IsNone(key)) throw std::invalid_argument("key is none");
        V oldHead = heap_[1].node.Value;
        auto it = map_.find(key);
        if (it == map_.end()) return V{};
        int k = it->second;
        V result = heap_[k].node.Value;
        Swap(k, size_);
        heap_[size_] = Slot{};
        --size_;
        if (k <= size_) {
            int moved = Heapify(k);
            if (moved == k) {
                while (k > 1 && !IsHigher(heap_[k / 2].node.Priority, heap_[k].node.Priority)) {
                    Swap(k, k / 2);
                    k /= 2;
                }
            }
        }
        map_.erase(it);
        V newHead = size_ > 0 ? heap_[1].node.Value : V{};
        if (!(oldHead == newHead)) RaiseHeadChangedEvent(oldHead, newHead);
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
        map_.clear();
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
            if (subscribers_.compare_exchange_weak(cur, std::move(next))) return;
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
            if (subscribers_.compare_exchange_weak(cur, std::move(next))) return;
        }
    }

    // Ties count as higher; every ordering decision goes through here.
    static bool IsHigher(const P& p1, const P& p2) { return !(p2 < p1); }

    // Slot of a key, for tests and debugging; 0 when absent.
    int SlotOf(const K& key) const {
        auto it = map_.find(key);
        return it == map_.end() ? 0 : it->second;
    }

  private:
    // The slot pointer refers into the key map's node, whose address is stable: moving an entry updates its
    // index without hashing the key again.
    struct Slot {
        HeapNode<K, V, P> node;
        int* slot = nullptr;
    };

    V DequeueImpl() {
        V result = heap_[1].node.Value;
        map_.erase(heap_[1].node.Key);
        heap_[1] = std::move(heap_[size_]);
        heap_[size_] = Slot{};
        --size_;
        if (size_ > 0) {
            *heap_[1].slot = 1;
            Heapify(1);
        }
        return result;
    }

    // Sift down; of two equal children the right one is taken. Returns the final slot of the entry.
    int Heapify(int i) {
        for (;;) {
            int best = i;
            int l = 2 * i, r = 2 * i + 1;
            if (l <= size_ && IsHigher(heap_[l].node.Priority, heap_[i].node.Priority)) best = l;
            if (r <= size_ && IsHigher(heap_[r].node.Priority, heap_[best].node.Priority)) best = r;
            if (best == i) return i;
            Swap(i, best);
            i = best;
        }
    }

    void Swap(int i, int j) {
        std::swap(heap_[i], heap_[j]);
        *heap_[i].slot = i;
        *heap_[j].slot = j;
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
        auto subs = subscribers_.load();
        if (!subs || subs->empty()) return;
        HeadChangedArgs args(oldHead, newHead);
        for (auto& h : *subs) h(*this, args);
    }

    std::vector<Slot> heap_;  // slot 0 is the placeholder
    std::unordered_map<K, int, Hash> map_;
    int size_ = 0;
    std::atomic<std::shared_ptr<std::vector<HeadChangedHandler>>> subscribers_;
};

}  // namespace Zentho::util
