/*
 * Covers the containers and copying helpers: a dictionary with public, restorable fields, two
 * object pools and a deep copy. The dictionary tests follow its storage closely, through prime
 * capacities, reuse of freed slots, and a version number that enumerators compare with their own.
 * The two pools differ in order: ObjectPool hands back the last returned object first,
 * TypeObjectPool the first returned. The deep copy walks the fields that a type lists in
 * DeepCopyFields.
 */
#include "foundation/SerializableDictionary.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/DeepCopy.h"
#include "foundation/ObjectPool.h"

using Dict = SerializableDictionary<std::string, int>;

namespace {
// Collects keys in iteration order, which follows the storage slots and so shows which slot a new
// entry took.
std::vector<std::string> Order(const Dict& d) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : d) keys.push_back(k);
    return keys;
}
}  // namespace

// Growth happens when an add finds the table full: the fourth entry takes it from 3 to 7, the
// eighth to 17. Sizes come from a table and not from the nearest prime: 74, twice 37, leads to 89
// although 79 is prime, and 100 gives 107 although 101 is prime.
TEST(SerializableDictionaryTest, CapacityGrowsThroughTheTablePrimes) {
    Dict d;
    EXPECT_EQ(d.Capacity(), 3);
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        d.Add("k" + std::to_string(i), i);
        if (seen.empty() || seen.back() != d.Capacity()) seen.push_back(d.Capacity());
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 7, 17, 37, 89}));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(d["k" + std::to_string(i)], i);
    EXPECT_EQ(Dict(10).Capacity(), 11);
    EXPECT_THROW(Dict(-1), std::out_of_range);
    EXPECT_EQ(serializable_dictionary_detail::GetPrime(100), 107);
    // Only oddness is checked for this large, even request, not a particular prime.
    EXPECT_EQ(serializable_dictionary_detail::GetPrime(7199370) % 2, 1);
    EXPECT_THROW(serializable_dictionary_detail::GetPrime(-1), std::invalid_argument);
}

TEST(SerializableDictionaryTest, FreedSlotsAreReusedMostRecentFirst) {
    Dict d;
    d.Add("a", 1);
    d.Add("b", 2);
    d.Add("c", 3);
    EXPECT_TRUE(d.Remove("a"));
    EXPECT_FALSE(d.Remove("a"));
    EXPECT_EQ(d.Keys(), (std::vector<std::string>{"b", "c"}));
    // The slot freed by "a" is the first one, so "d" is stored there and is listed before "b" and
    // "c".
    d.Add("d", 4);
    EXPECT_EQ(Order(d), (std::vector<std::string>{"d", "b", "c"}));
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(d.Capacity(), 3);  // reused instead of growing
}

TEST(SerializableDictionaryTest, AddIndexerAndLookups) {
    Dict d;
    d.Add("x", 1);
    // Caught by hand because the message is checked too, and it must contain the offending key.
    try {
        d.Add("x", 2);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Key already exists: x");
    }
    // Set overwrites an existing key where Add refuses it.
    d.Set("x", 5);
    EXPECT_EQ(d["x"], 5);
    EXPECT_THROW((void)d["missing"], KeyNotFoundError);
    EXPECT_EQ(d.Get("missing", 9), 9);
    // Starts at -1 to show that a failed lookup still writes the output, resetting it to 0.
    int v = -1;
    EXPECT_FALSE(d.TryGetValue("missing", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(d.TryGetValue("x", v));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(d.ContainsValue(5));
    EXPECT_FALSE(d.ContainsValue(1));
    EXPECT_TRUE(d.Contains({"x", 5}));
    EXPECT_FALSE(d.Contains({"x", 1}));
    EXPECT_TRUE(d.Remove(std::pair<std::string, int>{"x", 123}));  // value not compared
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.IsReadOnly());
}

// An enumerator remembers the version at its creation. Two adds make that 2; the Set of a new key
// makes the dictionary's version 3, so both MoveNext and Reset must throw from then on. A fresh
// enumerator sees all three entries.
TEST(SerializableDictionaryTest, ChangingDuringEnumerationInvalidatesTheEnumerator) {
    Dict d;
    d.Add("a", 1);
    d.Add("b", 2);
    auto e = d.GetEnumerator();
    ASSERT_TRUE(e.MoveNext());
    d.Set("c", 3);
    try {
        e.MoveNext();
        FAIL();
    } catch (const InvalidOperationError& err) {
        EXPECT_STREQ(err.what(), "Enumerator version 2 != Dictionary version 3");
    }
    EXPECT_THROW(e.Reset(), InvalidOperationError);
    auto fresh = d.GetEnumerator();
    int n = 0;
    while (fresh.MoveNext()) ++n;
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(fresh.MoveNext());
}

// Clearing an empty dictionary is no change and leaves the version alone, so live enumerators stay
// valid. Clearing a filled one adds exactly 1, however many entries go, and keeps the allocated
// capacity.
TEST(SerializableDictionaryTest, ClearKeepsCapacityAndOnlyCountsRealChanges) {
    Dict d;
    const int v0 = d._Version;
    d.Clear();
    EXPECT_EQ(d._Version, v0);
    for (int i = 0; i < 5; ++i) d.Add(std::to_string(i), i);
    const int cap = d.Capacity();
    const int v1 = d._Version;
    d.Clear();
    EXPECT_EQ(d._Version, v1 + 1);
    EXPECT_EQ(d.Capacity(), cap);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.ContainsKey("1"));
}

// Copying the raw fields must be enough, with no rebuild step. That works only if the stored hash
// codes match those computed later, so the text hash may not depend on the process or the
// platform. Changing it would make lookups fail in data already saved. Thirty adds less one
// removal leave 29 entries.
TEST(SerializableDictionaryTest, RestoredFieldsAnswerLookupsAtOnce) {
    Dict d;
    for (int i = 0; i < 30; ++i) d.Add("key" + std::to_string(i), i * i);
    d.Remove("key3");
    Dict restored;
    restored._Buckets = d._Buckets;
    restored._HashCodes = d._HashCodes;
    restored._Next = d._Next;
    restored._Count = d._Count;
    restored._Version = d._Version;
    restored._FreeList = d._FreeList;
    restored._FreeCount = d._FreeCount;
    restored._Keys = d._Keys;
    restored._Values = d._Values;
    EXPECT_EQ(restored["key29"], 29 * 29);
    EXPECT_FALSE(restored.ContainsKey("key3"));
    EXPECT_EQ(restored.Count(), 29);
    // The text hash is a fixed function: FNV-1a of "a" with the sign bit cleared.
    EXPECT_EQ(SerializableDictionaryComparer<std::string>{}.Hash("a") & 0x7FFFFFFF, 0xE40C292Cu & 0x7FFFFFFF);
}

TEST(SerializableDictionaryTest, CopyToAndConstructionFromAMap) {
    std::map<std::string, int> src{{"a", 1}, {"b", 2}};
    Dict d(&src);
    EXPECT_EQ(d.Count(), 2);
    // The cast makes the null a map pointer, so that the constructor taking a source map is the
    // one chosen.
    EXPECT_THROW(Dict(static_cast<const std::map<std::string, int>*>(nullptr)), ArgumentNullError);
    // Three places for two entries: starting at 1 fills places 1 and 2 exactly and leaves place 0
    // untouched.
    std::vector<std::pair<std::string, int>> out(3);
    d.CopyTo(&out, 1);
    EXPECT_EQ(out[1].first, "a");
    EXPECT_EQ(out[2].first, "b");
    try {
        d.CopyTo(&out, 4);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "index = 4 array.Length = 3");
    }
    // Index 2 lies inside the target but leaves one place for two entries, which is a different
    // error from an index past the end.
    EXPECT_THROW(d.CopyTo(&out, 2), std::invalid_argument);
    EXPECT_THROW(d.CopyTo(nullptr, 0), ArgumentNullError);
    EXPECT_EQ(d.AsDictionary().size(), 2u);
    // A string key cannot be null, so the null-key check needs a dictionary keyed by pointers.
    SerializableDictionary<std::shared_ptr<int>, int> ptrKeys;
    EXPECT_THROW(ptrKeys.Add(nullptr, 1), ArgumentNullError);
}

// The pool works as a stack: y goes in last and comes out first. A returned null is ignored, so
// the length is 2, and the factory has run only twice because both later requests were served from
// the pool.
TEST(ObjectPoolTest, LastReturnedIsFirstReused) {
    int made = 0;
    std::vector<int> cleaned;
    ObjectPool<std::shared_ptr<int>> pool([&] { return std::make_shared<int>(++made); },
                                          [&](std::shared_ptr<int> p) { cleaned.push_back(*p); });
    auto x = pool.GetObject();
    auto y = pool.GetObject();
    pool.DisposeObject(x);
    pool.DisposeObject(y);
    pool.DisposeObject(nullptr);
    EXPECT_EQ(pool.Length(), 2);
    EXPECT_EQ(pool.GetObject(), y);
    EXPECT_EQ(pool.GetObject(), x);
    EXPECT_EQ(made, 2);
    pool.DisposeObject(x);
    // Only x (value 1) is in the pool now; y is still held by the caller, so the cleaner must not
    // see it.
    pool.Clear();
    EXPECT_EQ(cleaned, std::vector<int>{1});
    EXPECT_EQ(pool.Length(), 0);

    // Uses the factory form that takes a parameter, with no cleaner. In that case Clear leaves the
    // stored objects in place, hence the length of 1 below.
    ObjectPool<std::shared_ptr<int>> noCleaner(
        [](const std::any& a) { return std::make_shared<int>(std::any_cast<int>(a)); }, nullptr);
    EXPECT_EQ(*noCleaner.GetObject(std::any(7)), 7);
    noCleaner.DisposeObject(std::make_shared<int>(1));
    noCleaner.Clear();
    EXPECT_EQ(noCleaner.Length(), 1);
}

namespace {
// Minimal pooled object. The pool installs the handler, and GiveBack passes the object itself to
// it, so the object must already be owned by a shared_ptr and have its handler set.
struct Pooled : Zentho::util::IPoolObj, std::enable_shared_from_this<Pooled> {
    std::function<void(std::shared_ptr<Zentho::util::IPoolObj>)> handler;
    std::vector<std::any> params;
    void SetDisposeHandler(std::function<void(std::shared_ptr<IPoolObj>)> h) override {
        handler = std::move(h);
    }
    void SetupObject(const std::vector<std::any>& p) override { params = p; }
    void GiveBack() { handler(shared_from_this()); }
};
}  // namespace

// Here the pool is a queue: x was returned first and is reused first. Reuse runs SetupObject
// again, so the old parameters 1 and 2 are replaced by 3 and 4.
TEST(TypeObjectPoolTest, ReturnedObjectsComeBackInOrderWithNewParameters) {
    Zentho::util::TypeObjectPool<Pooled> pool;
    auto x = pool.Get({std::any(1)});
    auto y = pool.Get({std::any(2)});
    x->GiveBack();
    y->GiveBack();
    EXPECT_EQ(pool.Count(), 2u);
    auto first = pool.Get({std::any(3)});
    auto second = pool.Get({std::any(4)});
    EXPECT_EQ(first, x);
    EXPECT_EQ(second, y);
    EXPECT_EQ(std::any_cast<int>(first->params[0]), 3);
    EXPECT_EQ(std::any_cast<int>(second->params[0]), 4);
}

namespace {
// The list starts as {9}, which lets the test tell a value left by the constructor from one copied
// over. DeepCopyFields names the members to be copied, so a new member has to be added there as
// well.
struct Node {
    std::string name;
    std::shared_ptr<std::vector<int>> list = std::make_shared<std::vector<int>>(std::vector<int>{9});
    std::shared_ptr<Node> child;
    std::vector<std::shared_ptr<Node>> kids;
    static constexpr auto DeepCopyFields =
        std::make_tuple(&Node::name, &Node::list, &Node::child, &Node::kids);
};
}  // namespace

TEST(DeepCopyTest, CopiesTheGraphAndKeepsConstructorValuesForAbsentFields) {
    using Zentho::Util::DeepCopy::ObjectExtensions;
    auto root = std::make_shared<Node>();
    root->name = "root";
    root->list = nullptr;
    root->child = std::make_shared<Node>();
    // Now {9, 1}, which differs from the constructor's value, so finding it in the copy proves
    // that the contents were copied.
    root->child->list->push_back(1);
    root->kids.push_back(std::make_shared<Node>());
    auto copy = ObjectExtensions::DeepCopy(root);
    EXPECT_NE(copy, root);
    EXPECT_EQ(copy->name, "root");
    ASSERT_TRUE(copy->list);  // absent in the source: the constructor's list stays
    EXPECT_EQ(*copy->list, std::vector<int>{9});
    ASSERT_TRUE(copy->child);
    EXPECT_NE(copy->child, root->child);
    EXPECT_NE(copy->child->list, root->child->list);
    EXPECT_EQ(*copy->child->list, (std::vector<int>{9, 1}));
    ASSERT_EQ(copy->kids.size(), 1u);
    EXPECT_NE(copy->kids[0], root->kids[0]);
    EXPECT_THROW(ObjectExtensions::DeepCopy(std::shared_ptr<Node>()), ArgumentNullError);
}
