// A hash dictionary whose whole state, the hash table included, lives in nine plain fields that a
// serialiser can persist as they are: a restored dictionary answers lookups without rebuilding. The key
// hash must therefore be the same in every run and build (text keys: FNV-1a over the UTF-8 bytes).
// Enumeration is slot order; a change during enumeration makes the next step throw.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// Thrown by operator[] for a missing key, with the key's text as message. Get and TryGetValue
// report a miss without throwing.
struct KeyNotFoundError : std::out_of_range {
    using std::out_of_range::out_of_range;
};
// Covers a null key, source or target array. Being an invalid_argument, it is also caught by a
// handler meant for the duplicate-key error of Add.
struct ArgumentNullError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};
// Raised when an enumerator is stepped or reset after the dictionary changed.
struct InvalidOperationError : std::logic_error {
    using std::logic_error::logic_error;
};

namespace serializable_dictionary_detail {

// Marks the types that have a null state: raw pointers, shared_ptr and optional. Any other type
// counts as always present, so its keys are never rejected.
template <class T>
struct IsNullable : std::false_type {};
template <class T>
struct IsNullable<T*> : std::true_type {};
template <class T>
struct IsNullable<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsNullable<std::optional<T>> : std::true_type {};

// The `if constexpr` keeps `!v` from being compiled for types that have no such operator.
template <class T>
bool IsAbsent(const T& v) {
    if constexpr (IsNullable<T>::value)
        return !v;
    else
        return false;
}

// Builds the key text for exception messages. A key that does not convert to string_view needs an
// operator<<, or operator[] and the inserting methods do not compile.
template <class T>
std::string TextOf(const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(v));
    } else {
        std::ostringstream os;
        os << v;
        return os.str();
    }
}

// Table sizes in ascending order; GetPrime takes the first one that is large enough, so the order
// must be kept.
inline constexpr int32_t kPrimes[] = {
    3,       7,       11,      17,      23,      29,     37,      47,      59,      71,      89,
    107,     131,     163,     197,     239,     293,    353,     431,     521,     631,     761,
    919,     1103,    1327,    1597,    1931,    2333,   2801,    3371,    4049,    4861,    5839,
    7013,    8419,    10103,   12143,   14591,   17519,  21023,   25229,   30293,   36353,   43627,
    52361,   62851,   75431,   90523,   108631,  130363, 156437,  187751,  225307,  270371,  324449,
    389357,  467237,  560689,  672827,  807403,  968897, 1162687, 1395263, 1674319, 2009191, 2411033,
    2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

// Trial division by odd numbers up to the square root. GetPrime asks only about odd numbers beyond
// the table.
inline bool IsPrime(int64_t c) {
    if ((c & 1) == 0) return c == 2;
    const auto limit = static_cast<int64_t>(std::sqrt(static_cast<double>(c)));
    for (int64_t d = 3; d <= limit; d += 2)
        if (c % d == 0) return false;
    return true;
}

// Returns the smallest listed prime not below `min`: 0 gives 3, 4 gives 7, 7 gives 7. Beyond the
// table it tests odd numbers upwards, passing over primes that are one more than a multiple of
// 101.
inline int32_t GetPrime(int32_t min) {
    if (min < 0) throw std::invalid_argument("min < 0");
    for (int32_t p : kPrimes)
        if (p >= min) return p;
    for (int64_t i = (min | 1); i < INT32_MAX; i += 2)
        if (IsPrime(i) && (i - 1) % 101 != 0) return static_cast<int32_t>(i);
    return min;
}

// Doubles in 64 bits so that the product cannot overflow, then rounds up to a prime: 3 becomes 6,
// then 7; 7 becomes 14, then 17. Large sizes stop at the fixed cap.
inline int32_t ExpandPrime(int32_t oldSize) {
    const int64_t newSize = 2LL * oldSize;
    if (newSize >= 2146435070LL) return 2146435069;
    return GetPrime(static_cast<int32_t>(newSize));
}

}  // namespace serializable_dictionary_detail

// Default hash and equality; the hash is stable across runs for the key kinds the client uses.
template <class TKey>
struct SerializableDictionaryComparer {
    int32_t Hash(const TKey& key) const {
        if constexpr (std::is_convertible_v<const TKey&, std::string_view>) {
            // FNV-1a with its standard 32-bit start value and prime; unsigned arithmetic wraps.
            // Changing either constant, or reading the bytes as signed, would make entries of an
            // already persisted table unfindable.
            uint32_t h = 2166136261u;
            for (unsigned char c : std::string_view(key)) h = (h ^ c) * 16777619u;
            return static_cast<int32_t>(h);
        } else if constexpr (std::is_integral_v<TKey> || std::is_enum_v<TKey>) {
            // Folds the upper half into the lower so that both count for 64-bit keys. Negative
            // keys are sign-extended first: -1 hashes to 0 and -2 to 1.
            const auto v = static_cast<uint64_t>(key);
            return static_cast<int32_t>(static_cast<uint32_t>(v ^ (v >> 32)));
        } else {
            // std::hash is promised to be consistent only within one run, so a key type that lands
            // here needs its own TComparer if the table is persisted.
            return static_cast<int32_t>(std::hash<TKey>{}(key));
        }
    }
    bool Equals(const TKey& a, const TKey& b) const { return a == b; }
};

// Entries sit in parallel arrays indexed by slot. A bucket holds the first slot of its chain and
// _Next links the rest. With capacity 3, the int keys 1, 4 and 7 take slots 0, 1 and 2 and all
// fall into bucket 1, so _Buckets[1] is 2 and the chain runs 2, 1, 0. The arrays must keep equal
// lengths, since the bucket count serves as the capacity of them all.
template <class TKey, class TValue, class TComparer = SerializableDictionaryComparer<TKey>>
class SerializableDictionary {
  public:
    // The persisted fields, in order.
    std::vector<int32_t> _Buckets;
    // The hash without its sign bit, or -1 for a freed slot. Slots not yet used hold 0, which
    // looks live, so scans must stop at _Count.
    std::vector<int32_t> _HashCodes;
    // In a live slot, the next slot of the chain; in a freed one, the next free slot. -1 ends both
    // lists.
    std::vector<int32_t> _Next;
    // Slots handed out so far, freed ones included; Count() gives the live number.
    int32_t _Count = 0;
    // Raised by each insert, replacement and successful removal, and by a Clear that had slots to
    // empty. Enumerators compare it to notice changes.
    int32_t _Version = 0;
    // The most recently freed slot, which is the first to be reused.
    int32_t _FreeList = -1;
    // Length of the free list. Insert consults this number, not _FreeList, to decide whether a
    // slot can be reused.
    int32_t _FreeCount = 0;
    // Freed and spare slots hold default values, so key and value types must be
    // default-constructible.
    std::vector<TKey> _Keys;
    std::vector<TValue> _Values;

    SerializableDictionary() : SerializableDictionary(0, TComparer{}) {}
    explicit SerializableDictionary(int32_t capacity) : SerializableDictionary(capacity, TComparer{}) {}
    explicit SerializableDictionary(TComparer comparer) : SerializableDictionary(0, std::move(comparer)) {}
    SerializableDictionary(int32_t capacity, TComparer comparer) : _Comparer(std::move(comparer)) {
        if (capacity < 0) throw std::out_of_range("capacity");
        Initialize(capacity);
    }
    template <class Source>
    explicit SerializableDictionary(const Source* dictionary, TComparer comparer = TComparer{})
        : _Comparer(std::move(comparer)) {
        if (!dictionary) throw ArgumentNullError("dictionary");
        // Sizing for the whole source up front means the Add calls below never trigger a Resize.
        Initialize(static_cast<int32_t>(dictionary->size()));
        for (const auto& [k, v] : *dictionary) Add(k, v);
    }

    int32_t Capacity() const { return static_cast<int32_t>(_Buckets.size()); }

    // The reference points into _Values: a Resize invalidates it, and Set, Remove or Clear can
    // change what it shows.
    const TValue& operator[](const TKey& key) const {
        const int32_t i = FindEntry(key);
        if (i < 0) throw KeyNotFoundError(serializable_dictionary_detail::TextOf(key));
        return _Values[static_cast<size_t>(i)];
    }
    TValue Get(const TKey& key, const TValue& defaultValue) const {
        const int32_t i = FindEntry(key);
        return i < 0 ? defaultValue : _Values[static_cast<size_t>(i)];
    }
    // Indexer write: inserts, or replaces the value of an existing key.
    void Set(const TKey& key, TValue value) { Insert(key, std::move(value), false); }
    void Add(const TKey& key, TValue value) { Insert(key, std::move(value), true); }
    void Add(const std::pair<TKey, TValue>& pair) { Add(pair.first, pair.second); }

    bool ContainsKey(const TKey& key) const { return FindEntry(key) >= 0; }
    bool TryGetValue(const TKey& key, TValue& value) const {
        const int32_t i = FindEntry(key);
        if (i < 0) {
            // A miss overwrites the caller's value with a default instead of leaving it as it was.
            value = TValue{};
            return false;
        }
        value = _Values[static_cast<size_t>(i)];
        return true;
    }
    // A linear scan over the slots, as values are not hashed. A null value matches any stored
    // null.
    bool ContainsValue(const TValue& value) const {
        for (int32_t i = 0; i < _Count; ++i) {
            if (_HashCodes[static_cast<size_t>(i)] < 0) continue;
            const TValue& v = _Values[static_cast<size_t>(i)];
            if (serializable_dictionary_detail::IsAbsent(value)) {
                if (serializable_dictionary_detail::IsAbsent(v)) return true;
            } else if (v == value) {
                return true;
            }
        }
        return false;
    }
    bool Contains(const std::pair<TKey, TValue>& pair) const {
        const int32_t i = FindEntry(pair.first);
        return i >= 0 && _Values[static_cast<size_t>(i)] == pair.second;
    }

    bool Remove(const TKey& key) {
        CheckKey(key);
        if (_Buckets.empty()) return false;
        const int32_t h = _Comparer.Hash(key) & 0x7FFFFFFF;
        const size_t bucket = static_cast<size_t>(h % Capacity());
        // Trails one slot behind `i`; -1 means the match heads its chain, so the bucket itself
        // must be relinked.
        int32_t last = -1;
        for (int32_t i = _Buckets[bucket]; i >= 0; last = i, i = _Next[static_cast<size_t>(i)]) {
            const auto s = static_cast<size_t>(i);
            if (_HashCodes[s] == h && _Comparer.Equals(_Keys[s], key)) {
                if (last < 0)
                    _Buckets[bucket] = _Next[s];
                else
                    _Next[static_cast<size_t>(last)] = _Next[s];
                _HashCodes[s] = -1;
                // The slot must already be unlinked here, because _Next now changes from chain
                // link to free-list link.
                _Next[s] = _FreeList;
                // Assigning defaults releases whatever the removed key and value held.
                _Keys[s] = TKey{};
                _Values[s] = TValue{};
                _FreeList = i;
                ++_FreeCount;
                ++_Version;
                return true;
            }
        }
        return false;
    }
    bool Remove(const std::pair<TKey, TValue>& pair) { return Remove(pair.first); }

    // Three inserts and one removal leave _Count at 3 and _FreeCount at 1, giving 2.
    int32_t Count() const { return _Count - _FreeCount; }
    bool IsReadOnly() const { return false; }

    std::vector<TKey> Keys() const {
        std::vector<TKey> out;
        for (int32_t i = 0; i < _Count; ++i)
            if (_HashCodes[static_cast<size_t>(i)] >= 0) out.push_back(_Keys[static_cast<size_t>(i)]);
        return out;
    }
    std::vector<TValue> Values() const {
        std::vector<TValue> out;
        for (int32_t i = 0; i < _Count; ++i)
            if (_HashCodes[static_cast<size_t>(i)] >= 0) out.push_back(_Values[static_cast<size_t>(i)]);
        return out;
    }

    // All checks come before the first write, so a rejected call leaves the array untouched. The
    // array is never grown: with 5 places and index 3, at most 2 entries fit.
    void CopyTo(std::vector<std::pair<TKey, TValue>>* array, int32_t index) const {
        if (!array) throw ArgumentNullError("array");
        const auto length = static_cast<int32_t>(array->size());
        if (index < 0 || index > length)
            throw std::out_of_range("index = " + std::to_string(index) +
                                    " array.Length = " + std::to_string(length));
        if (length - index < Count())
            throw std::invalid_argument("The number of elements in the dictionary (" +
                                        std::to_string(Count()) +
                                        ") is greater than the available space from index to the end of the "
                                        "destination array " +
                                        std::to_string(length) + ".");
        for (int32_t i = 0; i < _Count; ++i) {
            const auto s = static_cast<size_t>(i);
            if (_HashCodes[s] >= 0) (*array)[static_cast<size_t>(index++)] = {_Keys[s], _Values[s]};
        }
    }

    void Clear() {
        // With no slot handed out there is nothing to reset, and running enumerators stay valid.
        if (_Count <= 0) return;
        std::fill(_Buckets.begin(), _Buckets.end(), -1);
        for (int32_t i = 0; i < _Count; ++i) {
            const auto s = static_cast<size_t>(i);
            _Keys[s] = TKey{};
            _Values[s] = TValue{};
            // 0 rather than -1 is enough, since _Count drops to 0 and the slots are no longer
            // scanned.
            _HashCodes[s] = 0;
            _Next[s] = 0;
        }
        _FreeList = -1;
        _FreeCount = 0;
        _Count = 0;
        ++_Version;
    }

    // An independent copy; the result hashes with std::hash and not with TComparer.
    std::unordered_map<TKey, TValue> AsDictionary() const {
        std::unordered_map<TKey, TValue> out;
        for (int32_t i = 0; i < _Count; ++i) {
            const auto s = static_cast<size_t>(i);
            if (_HashCodes[s] >= 0) out.emplace(_Keys[s], _Values[s]);
        }
        return out;
    }

    // The enumerator value: MoveNext/Current/Reset with the version test of every step.
    class Enumerator {
      public:
        // Remembers the version at creation. It keeps a bare pointer, so the dictionary must
        // outlive it.
        explicit Enumerator(const SerializableDictionary* d) : _Dictionary(d), _Version(d->_Version) {}
        bool MoveNext() {
            CheckVersion();
            while (_Index < _Dictionary->_Count) {
                const auto s = static_cast<size_t>(_Index++);
                if (_Dictionary->_HashCodes[s] >= 0) {
                    // Current holds a copy, so changing it does not touch the dictionary.
                    _Current = {_Dictionary->_Keys[s], _Dictionary->_Values[s]};
                    return true;
                }
            }
            // Parks the index past the end, so further calls return false until Reset.
            _Index = _Dictionary->_Count + 1;
            _Current = {};
            return false;
        }
        const std::pair<TKey, TValue>& Current() const { return _Current; }
        void Reset() {
            CheckVersion();
            _Index = 0;
            _Current = {};
        }
        void Dispose() {}

      private:
        void CheckVersion() const {
            if (_Version != _Dictionary->_Version)
                throw InvalidOperationError("Enumerator version " + std::to_string(_Version) +
                                            " != Dictionary version " +
                                            std::to_string(_Dictionary->_Version));
        }
        const SerializableDictionary* _Dictionary;
        int32_t _Version;
        int32_t _Index = 0;
        std::pair<TKey, TValue> _Current{};
    };
    Enumerator GetEnumerator() const { return Enumerator(this); }

    // Range-for over the live entries (same version test as the enumerator).
    class Iterator {
      public:
        // The begin iterator steps at once to the first live entry; for an empty dictionary it
        // therefore equals end().
        Iterator(const SerializableDictionary* d, bool atEnd) : e_(d), end_(atEnd) {
            if (!end_) end_ = !e_.MoveNext();
        }
        const std::pair<TKey, TValue>& operator*() const { return e_.Current(); }
        Iterator& operator++() {
            end_ = !e_.MoveNext();
            return *this;
        }
        // Compares only whether each side is finished. That serves a loop against end(), but does
        // not tell two positions apart.
        bool operator!=(const Iterator& o) const { return end_ != o.end_; }

      private:
        Enumerator e_;
        bool end_;
    };
    Iterator begin() const { return Iterator(this, false); }
    Iterator end() const { return Iterator(this, true); }

  private:
    void CheckKey(const TKey& key) const {
        if (serializable_dictionary_detail::IsAbsent(key)) throw ArgumentNullError("key");
    }

    // Allocates all arrays at one prime size with every bucket empty. It does not reset _Count,
    // _FreeCount or _Version, so it suits only a table without entries.
    void Initialize(int32_t capacity) {
        const int32_t size = serializable_dictionary_detail::GetPrime(capacity);
        _Buckets.assign(static_cast<size_t>(size), -1);
        _HashCodes.assign(static_cast<size_t>(size), 0);
        _Next.assign(static_cast<size_t>(size), 0);
        _Keys.assign(static_cast<size_t>(size), TKey{});
        _Values.assign(static_cast<size_t>(size), TValue{});
        _FreeList = -1;
    }

    int32_t FindEntry(const TKey& key) const {
        CheckKey(key);
        // Fields without a table would otherwise cause a division by zero in the modulo below.
        if (_Buckets.empty()) return -1;
        // Dropping the sign bit keeps the bucket index from being negative and leaves -1 free as
        // the mark of a freed slot. A hash of -5 becomes 2147483643, which is bucket 4 at capacity
        // 7.
        const int32_t h = _Comparer.Hash(key) & 0x7FFFFFFF;
        for (int32_t i = _Buckets[static_cast<size_t>(h % Capacity())]; i >= 0;
             i = _Next[static_cast<size_t>(i)]) {
            const auto s = static_cast<size_t>(i);
            // Comparing the stored hashes first spares most of the costlier Equals calls.
            if (_HashCodes[s] == h && _Comparer.Equals(_Keys[s], key)) return i;
        }
        return -1;
    }

    // Walks the key's chain first, so a key is stored at most once; only when it is not found does
    // it take a slot and link it in.
    void Insert(const TKey& key, TValue value, bool add) {
        CheckKey(key);
        if (_Buckets.empty()) Initialize(0);
        const int32_t h = _Comparer.Hash(key) & 0x7FFFFFFF;
        size_t bucket = static_cast<size_t>(h % Capacity());
        for (int32_t i = _Buckets[bucket]; i >= 0; i = _Next[static_cast<size_t>(i)]) {
            const auto s = static_cast<size_t>(i);
            if (_HashCodes[s] == h && _Comparer.Equals(_Keys[s], key)) {
                if (add)
                    throw std::invalid_argument("Key already exists: " +
                                                serializable_dictionary_detail::TextOf(key));
                _Values[s] = std::move(value);
                // Replacing a value counts as a change too, so Set on an existing key also stops a
                // running enumeration.
                ++_Version;
                return;
            }
        }
        int32_t slot;
        // Freed slots go first, latest freed first: after removing slots 0 and then 2, the next
        // inserts take 2 and then 0. Enumeration order can thus differ from insertion order.
        if (_FreeCount > 0) {
            slot = _FreeList;
            _FreeList = _Next[static_cast<size_t>(slot)];
            --_FreeCount;
        } else {
            if (_Count == Capacity()) {
                Resize();
                // The bucket depends on the capacity: a hash of 10 is in bucket 1 of 3, but in
                // bucket 3 of 7.
                bucket = static_cast<size_t>(h % Capacity());
            }
            slot = _Count++;
        }
        const auto s = static_cast<size_t>(slot);
        _HashCodes[s] = h;
        // Links the new entry in front of its chain; the old head must be saved here before the
        // bucket is overwritten below.
        _Next[s] = _Buckets[bucket];
        _Keys[s] = key;
        _Values[s] = std::move(value);
        _Buckets[bucket] = slot;
        ++_Version;
    }

    // Runs only when all slots are taken and none is free, so no stored hash is -1. Slots keep
    // their numbers; only the chains are rebuilt, from the stored hashes and without calling the
    // comparer.
    void Resize() {
        const int32_t newSize = serializable_dictionary_detail::ExpandPrime(_Count);
        const auto n = static_cast<size_t>(newSize);
        _Buckets.assign(n, -1);
        _HashCodes.resize(n, 0);
        _Next.resize(n, 0);
        _Keys.resize(n);
        _Values.resize(n);
        for (int32_t i = 0; i < _Count; ++i) {
            const auto s = static_cast<size_t>(i);
            const size_t b = static_cast<size_t>(_HashCodes[s] % newSize);
            _Next[s] = _Buckets[b];
            _Buckets[b] = i;
        }
    }

    // A restored table needs a comparer that hashes like the one that filled it, or lookups search
    // the wrong bucket.
    TComparer _Comparer;  // not persisted
};
