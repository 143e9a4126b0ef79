#pragma once
// A hash map that walks its entries in slot order: registration order, where a new entry made after removals
// fills the most recently freed slot first. The bus and the clock walk their tables in this order, and Lua
// scripts see its effects (which listener hears an event first), so it is kept exactly.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zentho::detail {

// Deliberately not noexcept: a hash the standard library takes for cheap and non-throwing is not stored in
// the nodes, so every lookup would hash the neighbours it passes in the bucket chain again and compare their
// letters; with the hash stored, a lookup hashes only its key and compares letters only on an equal hash.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    std::size_t operator()(const std::string& s) const { return std::hash<std::string_view>{}(s); }
    std::size_t operator()(const char* s) const { return std::hash<std::string_view>{}(s); }
};

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<>>
class InsertionOrderedMap {
  public:
    std::size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

    template <class Q>
    V* Find(const Q& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].value;
    }
    template <class Q>
    const V* Find(const Q& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].value;
    }
    template <class Q>
    bool Contains(const Q& key) const {
        return index_.find(key) != index_.end();
    }

    // Overwrites the value of a present key in place; otherwise takes the last freed slot or a new one.
    V& Set(const K& key, V value) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            entries_[it->second].value = std::move(value);
            return entries_[it->second].value;
        }
        int slot;
        if (freeHead_ >= 0) {
            slot = freeHead_;
            freeHead_ = entries_[slot].nextFree;
            entries_[slot].key = key;
            entries_[slot].value = std::move(value);
            entries_[slot].used = true;
        } else {
            slot = static_cast<int>(entries_.size());
            entries_.push_back(Entry{key, std::move(value), -1, true});
        }
        index_.emplace(key, slot);
        ++count_;
        return entries_[slot].value;
    }

    template <class Q>
    bool Erase(const Q& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        int slot = it->second;
        index_.erase(it);
        entries_[slot].used = false;
        entries_[slot].value = V{};
        entries_[slot].nextFree = freeHead_;
        freeHead_ = slot;
        --count_;
        return true;
    }

    void Clear() {
        entries_.clear();
        index_.clear();
        freeHead_ = -1;
        count_ = 0;
    }

    // Slot walk: indexes 0 .. SlotCount()-1, skipping unused slots.
    std::size_t SlotCount() const { return entries_.size(); }
    bool SlotUsed(std::size_t i) const { return entries_[i].used; }
    const K& KeyAt(std::size_t i) const { return entries_[i].key; }
    V& ValueAt(std::size_t i) { return entries_[i].value; }
    const V& ValueAt(std::size_t i) const { return entries_[i].value; }

    template <class F>
    void ForEach(F&& f) const {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].used) f(entries_[i].key, entries_[i].value);
    }

    std::vector<K> KeysInOrder() const {
        std::vector<K> out;
        out.reserve(count_);
        ForEach([&](const K& k, const V&) { out.push_back(k); });
        return out;
    }

  private:
    struct Entry {
        K key{};
        V value{};
        int nextFree = -1;
        bool used = false;
    };
    std::vector<Entry> entries_;
    std::unordered_map<K, int, Hash, Eq> index_;
    int freeHead_ = -1;
    std::size_t count_ = 0;
};

}  // namespace Zentho::detail
