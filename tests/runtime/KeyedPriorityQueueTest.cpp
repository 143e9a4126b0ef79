/*
 * Checks a binary heap that also finds, replaces and removes entries by key, with the smallest
 * priority at the head. Small cases fix the order of ties, the head notifications and the answers
 * of an empty queue. Longer runs feed one random stream of operations to the real queue and to
 * ReferenceQueue, a plain heap with a map from key to slot, and compare answers, counts and slots
 * as they go. The last test compares two real queues, one of them filled through PrepareKey and
 * EnqueueSoon. Both sides of a comparison must receive the same operations in the same order, or
 * every later check is meaningless.
 */
#include "runtime/KeyedPriorityQueue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Zentho::util::KeyedPriorityQueue;
using Value = std::shared_ptr<std::string>;
using Queue = KeyedPriorityQueue<std::string, Value, std::uint64_t>;

// A Remove leaves the priority at its default of 0, which Apply doesn't read for that kind.
struct Op {
    enum Kind { Enqueue, Remove } kind;
    std::string key;
    std::uint64_t priority = 0;
};

// Empties the queue it is given, so anything else to be checked must be read before. The result
// names keys only because Apply stores each key's text as its value.
std::vector<std::string> DrainKeys(Queue& q) {
    std::vector<std::string> out;
    while (q.Count() > 0) out.push_back(*q.Dequeue());
    return out;
}

std::vector<std::string> Names(const std::vector<Value>& values) {
    std::vector<std::string> out;
    for (auto& v : values) out.push_back(*v);
    return out;
}

void Apply(Queue& q, const std::vector<Op>& ops) {
    for (const Op& op : ops) {
        if (op.kind == Op::Enqueue)
            q.Enqueue(op.key, std::make_shared<std::string>(op.key), op.priority);
        else
            q.Remove(op.key);
    }
}

// The two orders differ because a heap sorts only along each path from the head. With X at 3, Y at
// 1 and Z at 2 the slots read Y, X, Z, while dequeuing yields Y, Z, X.
struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<std::string> slotOrder;     // Values() after the ops
    std::vector<std::string> dequeueOrder;  // what Dequeue then yields
};

// Ties count as higher: a new entry rises above equal ancestors, and sift-down takes an equal child (the
// right one of two equals), so equal priorities do not come out in arrival order.
TEST(KeyedPriorityQueue, TieOrderAndRemovalCases) {
    // In the case that removes p11 the slots hold priorities 1, 10, 2, 11, 12, 3. The last entry,
    // 3, fills slot 4, where its parent in slot 2 is 10, so it has to rise and the slots become 1,
    // 3, 2, 10, 12. A removal that only sifted down would leave 3 below 10.
    const std::vector<Case> cases = {
        {"equal priorities A,B,C",
         {{Op::Enqueue, "A", 5}, {Op::Enqueue, "B", 5}, {Op::Enqueue, "C", 5}},
         {"C", "A", "B"},
         {"C", "A", "B"}},
        {"priorities 3,1,2",
         {{Op::Enqueue, "X", 3}, {Op::Enqueue, "Y", 1}, {Op::Enqueue, "Z", 2}},
         {"Y", "X", "Z"},
         {"Y", "Z", "X"}},
        {"re-enqueue moves the entry",
         {{Op::Enqueue, "A", 1}, {Op::Enqueue, "B", 2}, {Op::Enqueue, "C", 3}, {Op::Enqueue, "A", 9}},
         {"B", "C", "A"},
         {"B", "C", "A"}},
        {"remove 11 pulls 3 above 10",
         {{Op::Enqueue, "p1", 1},
          {Op::Enqueue, "p10", 10},
          {Op::Enqueue, "p2", 2},
          {Op::Enqueue, "p11", 11},
          {Op::Enqueue, "p12", 12},
          {Op::Enqueue, "p3", 3},
          {Op::Remove, "p11"}},
         {"p1", "p3", "p2", "p10", "p12"},
         {"p1", "p2", "p3", "p10", "p12"}},
        {"remove the head",
         {{Op::Enqueue, "A", 1}, {Op::Enqueue, "B", 2}, {Op::Enqueue, "C", 3}, {Op::Remove, "A"}},
         {"B", "C"},
         {"B", "C"}},
        {"remove an absent key changes nothing", {{Op::Enqueue, "A", 1}, {Op::Remove, "nope"}}, {"A"}, {"A"}},
        {"remove the last slot",
         {{Op::Enqueue, "A", 1}, {Op::Enqueue, "B", 2}, {Op::Remove, "B"}},
         {"A"},
         {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Queue q;
        Apply(q, c.ops);
        // Has to come before DrainKeys, which leaves nothing to look at.
        EXPECT_EQ(Names(q.Values()), c.slotOrder);
        EXPECT_EQ(q.Count(), static_cast<int>(c.slotOrder.size()));
        EXPECT_EQ(DrainKeys(q), c.dequeueOrder);
        EXPECT_EQ(q.Count(), 0);
    }
}

TEST(KeyedPriorityQueue, PeekAfterSecondEqualEnqueueIsTheNewest) {
    Queue q;
    q.Enqueue("A", std::make_shared<std::string>("A"), 5);
    q.Enqueue("B", std::make_shared<std::string>("B"), 5);
    EXPECT_EQ(*q.Peek(), "B");
}

TEST(KeyedPriorityQueue, EmptyQueueYieldsNoneAndNotifiesNothing) {
    Queue q;
    int notifications = 0;
    // Subscribed before the three calls, so a notification from any of them would be counted.
    q.SubscribeFirstElementChanged([&](Queue&, const Queue::HeadChangedArgs&) { ++notifications; });
    EXPECT_EQ(q.Peek(), nullptr);
    EXPECT_EQ(q.Dequeue(), nullptr);
    EXPECT_EQ(q.Remove("A"), nullptr);
    EXPECT_EQ(notifications, 0);
}

TEST(KeyedPriorityQueue, HeadChangeNotifications) {
    Queue q;
    std::vector<std::pair<std::string, std::string>> seen;
    // A missing element arrives as a null pointer; turning it into text lets the whole history be
    // compared as pairs of strings.
    auto name = [](const Value& v) { return v ? *v : std::string("none"); };
    q.SubscribeFirstElementChanged([&](Queue&, const Queue::HeadChangedArgs& a) {
        seen.emplace_back(name(a.OldFirstElement()), name(a.NewFirstElement()));
    });
    auto a = std::make_shared<std::string>("A");
    q.Enqueue("A", a, 5);                                   // none -> A
    q.Enqueue("B", std::make_shared<std::string>("B"), 9);  // head stays A: nothing
    q.Remove("B");                                          // head stays A: nothing
    q.Remove("A");                                          // A -> none
    q.Enqueue("C", std::make_shared<std::string>("C"), 1);  // none -> C
    // Priority 2 comes after C's 1, so the head stays C and nothing is reported.
    q.Enqueue("D", std::make_shared<std::string>("D"), 2);
    q.Dequeue();  // Dequeue reports no old element: none -> D
    q.Dequeue();  // queue became empty: nothing
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"none", "A"}, {"A", "none"}, {"none", "C"}, {"none", "D"}};
    EXPECT_EQ(seen, expected);
}

TEST(KeyedPriorityQueue, FindByPrioritySearchesPreOrderAndSkipsLaterSubtrees) {
    Queue q;
    for (auto [k, p] :
         std::vector<std::pair<std::string, std::uint64_t>>{{"a", 1}, {"b", 4}, {"c", 2}, {"d", 5}, {"e", 3}})
        q.Enqueue(k, std::make_shared<std::string>(k), p);
    std::vector<std::string> visited;
    // The predicate refuses each value, so the search can't stop early and visited shows all that
    // it looks at. The branch below e, with priorities 5 and 4, is cut off, yet c at 2 is still
    // reached in the other branch.
    auto none = q.FindByPriority(3, [&](const Value& v) {
        visited.push_back(*v);
        return false;
    });
    EXPECT_EQ(none, nullptr);
    // Slots: a(1) e(3) c(2) d(5) b(4); e's children are skipped as both are later than 3.
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "e", "c"}));
    // A limit of 10 lets all five entries through. The result is the first match in walking order
    // and not the one with the earliest priority: b has 4 and d has 5, but d is met first.
    auto found = q.FindByPriority(10, [](const Value& v) { return *v == "b" || *v == "d"; });
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, "d");  // pre-order: a, e, d, b, c
}

TEST(KeyedPriorityQueue, NoneHandlerKeyIsRefused) {
    KeyedPriorityQueue<Engine::CallbackKey, Value, std::uint64_t> q;
    // The count of 0 afterwards shows that the key is refused before an entry is stored.
    EXPECT_THROW(q.Enqueue(Engine::CallbackKey{}, std::make_shared<std::string>("x"), 1),
                 std::invalid_argument);
    EXPECT_EQ(q.Count(), 0);
}

TEST(KeyedPriorityQueue, ClearEmptiesWithoutNotification) {
    Queue q;
    int notifications = 0;
    q.Enqueue("A", std::make_shared<std::string>("A"), 1);
    // Subscribed after the add, whose own change of head would otherwise be counted.
    q.SubscribeFirstElementChanged([&](Queue&, const Queue::HeadChangedArgs&) { ++notifications; });
    q.Clear();
    EXPECT_EQ(q.Count(), 0);
    EXPECT_EQ(q.Peek(), nullptr);
    EXPECT_TRUE(q.Keys().empty());
    EXPECT_EQ(notifications, 0);
}

}  // namespace

namespace {

// The queue's steps written out literally (swap-based sifts, an ordered key map), to hold the real one to.
class ReferenceQueue {
  public:
    void Enqueue(int key, int value, std::uint64_t p) {
        // A key already present is taken out first, so its new entry starts from the last slot
        // like any other and no key ever holds two slots.
        if (slot.count(key)) Remove(key);
        heap.push_back({key, value, p});
        int i = static_cast<int>(heap.size()) - 1;
        // Parents move down until one with a strictly smaller priority is met, so the new entry
        // passes its equals. The bound on i keeps the filler in slot 0 out of the comparison.
        while (i > 1 && Higher(p, heap[i / 2].p)) {
            heap[i] = heap[i / 2];
            slot[heap[i].key] = i;
            i /= 2;
        }
        heap[i] = {key, value, p};
        slot[key] = i;
    }
    int Dequeue() {
        // Tests number their values from 1, so -1 can't be mistaken for an entry.
        if (size() == 0) return -1;
        int result = heap[1].value;
        // Must happen before the next line overwrites the head and its key is lost.
        slot.erase(heap[1].key);
        heap[1] = heap.back();
        heap.pop_back();
        // After the only entry is taken out there is no slot 1 left to index or sift.
        if (size() > 0) {
            slot[heap[1].key] = 1;
            Heapify(1);
        }
        return result;
    }
    int Remove(int key) {
        if (size() < 1 || !slot.count(key)) return -1;
        int k = slot[key];
        int result = heap[k].value;
        int last = size();
        Swap(k, last);
        heap.pop_back();
        // If the removed entry was the last one, k now lies past the end and nothing was moved
        // into its place.
        if (k <= size()) {
            int movedKey = heap[k].key;
            Heapify(k);
            // If another key now stands in slot k, the moved entry has sunk and can't also need to
            // rise. Only an entry that stayed is tried against its parents.
            if (heap[k].key == movedKey) {
                // Stops at an equal parent, unlike the climb in Enqueue, which passes equals.
                // Using the same comparison in both would change the slots whenever priorities
                // tie.
                while (k > 1 && !Higher(heap[k / 2].p, heap[k].p)) {
                    Swap(k, k / 2);
                    k /= 2;
                }
            }
        }
        // Left to the end because the swap above writes this key into the map again.
        slot.erase(key);
        return result;
    }
    std::vector<int> Values() const {
        std::vector<int> out;
        for (int i = 1; i <= size(); ++i) out.push_back(heap[i].value);
        return out;
    }
    int size() const { return static_cast<int>(heap.size()) - 1; }
    // Real slots start at 1, so 0 is free to mean that the key is absent.
    int SlotOf(int key) const {
        auto it = slot.find(key);
        return it == slot.end() ? 0 : it->second;
    }

  private:
    struct E {
        int key, value;
        std::uint64_t p;
    };
    // Equality counts as higher, and the order of ties rests on that. A strict comparison would
    // still give a valid heap, but with different slots.
    static bool Higher(std::uint64_t a, std::uint64_t b) { return a <= b; }
    void Swap(int i, int j) {
        std::swap(heap[i], heap[j]);
        slot[heap[i].key] = i;
        slot[heap[j].key] = j;
    }
    void Heapify(int i) {
        int best = i;
        if (2 * i <= size() && Higher(heap[2 * i].p, heap[i].p)) best = 2 * i;
        // Compared with the best so far and not with the parent, so the right child wins when both
        // are equal. With 5 in all three places the entry goes down to the right.
        if (2 * i + 1 <= size() && Higher(heap[2 * i + 1].p, heap[best].p)) best = 2 * i + 1;
        if (best != i) {
            Swap(i, best);
            Heapify(best);
        }
    }
    // The filler in slot 0 makes the numbering start at 1, so the parent of i is i / 2 and its
    // children are 2 * i and 2 * i + 1.
    std::vector<E> heap{E{0, 0, 0}};
    // The inverse of heap: whatever moves an entry must write its new index here as well.
    std::map<int, int> slot;
};

// Thousands of mixed operations with many equal priorities: the same slots and the same answers as the
// literal steps, so the hole-based sifts and the flat key index change nothing observable.
TEST(KeyedPriorityQueue, MatchesTheLiteralStepsOnRandomOperations) {
    // The standard fixes the number sequence of mt19937 for a given seed, and plain remainders are
    // taken from it, so a failing step number can be reproduced on another platform.
    std::mt19937 rng(7);
    Zentho::util::KeyedPriorityQueue<int, std::shared_ptr<int>, std::uint64_t> q;
    ReferenceQueue ref;
    int nextValue = 1;
    for (int step = 0; step < 20000; ++step) {
        int op = static_cast<int>(rng() % 10);
        int key = static_cast<int>(rng() % 200);
        if (op < 5) {
            // Only 16 priorities for up to 200 live keys, so ties are frequent and their order is
            // really put to the test.
            std::uint64_t p = rng() % 16;
            q.Enqueue(key, std::make_shared<int>(nextValue), p);
            ref.Enqueue(key, nextValue, p);
            ++nextValue;
        } else if (op < 8) {
            auto got = q.Dequeue();
            // Each enqueue uses a new value, so equal numbers mean that the very same entry came
            // out and not merely one of equal priority.
            ASSERT_EQ(got ? *got : -1, ref.Dequeue()) << "step " << step;
        } else {
            auto got = q.Remove(key);
            ASSERT_EQ(got ? *got : -1, ref.Remove(key)) << "step " << step;
        }
        ASSERT_EQ(q.Count(), ref.size());
        if (step % 97 == 0) {
            std::vector<int> values;
            for (auto& v : q.Values()) values.push_back(*v);
            ASSERT_EQ(values, ref.Values()) << "step " << step;
        }
    }
}

// Keys whose hashes fold to the same few codes: the index must still tell them apart by the keys
// themselves when it finds, replaces and removes them.
TEST(KeyedPriorityQueue, KeysSharingACodeStayApart) {
    // The 90 keys of this test share three hash codes, 30 keys to each.
    struct FewCodes {
        std::size_t operator()(int k) const { return static_cast<std::size_t>(k % 3); }
    };
    std::mt19937 rng(5);
    Zentho::util::KeyedPriorityQueue<int, std::shared_ptr<int>, std::uint64_t, FewCodes> q;
    ReferenceQueue ref;
    int nextValue = 1;
    for (int step = 0; step < 5000; ++step) {
        const int op = static_cast<int>(rng() % 10);
        const int key = static_cast<int>(rng() % 90);
        if (op < 5) {
            const std::uint64_t p = rng() % 32;
            q.Enqueue(key, std::make_shared<int>(nextValue), p);
            ref.Enqueue(key, nextValue, p);
            ++nextValue;
        } else if (op < 7) {
            auto got = q.Dequeue();
            ASSERT_EQ(got ? *got : -1, ref.Dequeue()) << "step " << step;
        } else {
            auto got = q.Remove(key);
            ASSERT_EQ(got ? *got : -1, ref.Remove(key)) << "step " << step;
        }
        ASSERT_EQ(q.Count(), ref.size());
        // The key may be absent after the step, in which case both sides must answer 0.
        ASSERT_EQ(q.SlotOf(key), ref.SlotOf(key)) << "step " << step;
    }
}

// Thousands of live entries over a wide key range: the key index grows and closes gaps many times over,
// and the sifts run down deep paths; every key's slot stays the literal one.
TEST(KeyedPriorityQueue, DeepHeapsKeepTheLiteralSlotsOfEveryKey) {
    std::mt19937 rng(11);
    Zentho::util::KeyedPriorityQueue<int, std::shared_ptr<int>, std::uint64_t> q;
    ReferenceQueue ref;
    constexpr int kKeys = 6000;
    int nextValue = 1;
    for (int round = 0; round < 3; ++round) {
        // Fill up, then mix, then drain most of it: growth, steady churn and shrinking paths.
        for (int step = 0; step < 12000; ++step) {
            const int phase = step / 4000;
            // Out of ten operations the first phase has 9 enqueues, no dequeue, as (10 - 9) / 2 is
            // 0, and 1 removal. The second has 5, 2 and 3, and the last 2, 4 and 4.
            const int enqueueShare = phase == 0 ? 9 : phase == 1 ? 5 : 2;
            const int op = static_cast<int>(rng() % 10);
            const int key = static_cast<int>(rng() % kKeys) * 7;  // strided keys
            if (op < enqueueShare) {
                // The middle round draws from four priorities, so nearly all comparisons there are
                // between equals.
                const std::uint64_t p = rng() % (round == 1 ? 4 : 1000);
                q.Enqueue(key, std::make_shared<int>(nextValue), p);
                ref.Enqueue(key, nextValue, p);
                ++nextValue;
            } else if (op < enqueueShare + (10 - enqueueShare) / 2) {
                auto got = q.Dequeue();
                ASSERT_EQ(got ? *got : -1, ref.Dequeue()) << "round " << round << " step " << step;
            } else {
                auto got = q.Remove(key);
                ASSERT_EQ(got ? *got : -1, ref.Remove(key)) << "round " << round << " step " << step;
            }
            ASSERT_EQ(q.Count(), ref.size());
        }
        std::vector<int> values;
        for (auto& v : q.Values()) values.push_back(*v);
        ASSERT_EQ(values, ref.Values()) << "round " << round;
        // Walks all 6000 possible keys, so those that were removed or never added are checked as
        // well.
        for (int k = 0; k < kKeys; ++k) ASSERT_EQ(q.SlotOf(k * 7), ref.SlotOf(k * 7)) << "key " << k * 7;
        const std::vector<int> keys = q.Keys();
        ASSERT_EQ(keys.size(), values.size());
        // Keys come in slot order, so the key at index i must stand in slot i + 1.
        for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(ref.SlotOf(keys[i]), static_cast<int>(i) + 1);
        // An emptied queue starts its records over; the next round refills it from there.
        if (round == 0) {
            while (q.Count() > 0) ASSERT_EQ(*q.Dequeue(), ref.Dequeue());
        }
    }
    while (q.Count() > 0) ASSERT_EQ(*q.Dequeue(), ref.Dequeue());
    EXPECT_EQ(ref.size(), 0);
}

}  // namespace

namespace {

// A value carrying its key, for the queues that read keys from their values.
struct Keyed {
    int key;
    int serial;
};
// Hands out a reference into the value, so the value must not be null, and its key must not change
// while it is queued.
struct KeyOfKeyed {
    const int& operator()(const std::shared_ptr<Keyed>& v) const { return v->key; }
};
using ValueKeyedQueue =
    Zentho::util::KeyedPriorityQueue<int, std::shared_ptr<Keyed>, std::uint64_t, std::hash<int>, KeyOfKeyed>;

// The two queues hold separate objects for the same add, so entries are matched by serial and not
// by pointer.
std::vector<int> Serials(const std::vector<std::shared_ptr<Keyed>>& values) {
    std::vector<int> out;
    for (const auto& v : values) out.push_back(v->serial);
    return out;
}

}  // namespace

// Bursts of kept adds (keys repeating inside a burst and across bursts) followed by each kind of reader: the
// queue answers every reader as one fed the same adds one by one.
TEST(KeyedPriorityQueue, KeptAddsAnswerEveryReaderAsAddsOneByOne) {
    using Read = void (*)(ValueKeyedQueue&, ValueKeyedQueue&, int);
    const std::vector<std::pair<const char*, Read>> readers = {
        {"Count", [](ValueKeyedQueue& a, ValueKeyedQueue& b, int) { ASSERT_EQ(a.Count(), b.Count()); }},
        {"Values", [](ValueKeyedQueue& a, ValueKeyedQueue& b,
                      int) { ASSERT_EQ(Serials(a.Values()), Serials(b.Values())); }},
        {"Keys", [](ValueKeyedQueue& a, ValueKeyedQueue& b, int) { ASSERT_EQ(a.Keys(), b.Keys()); }},
        {"SlotOf",
         [](ValueKeyedQueue& a, ValueKeyedQueue& b, int k) { ASSERT_EQ(a.SlotOf(k), b.SlotOf(k)); }},
        {"PeekPriority",
         [](ValueKeyedQueue& a, ValueKeyedQueue& b, int) {
             // A null pointer means an empty queue. Both sides must agree on that before either is
             // read.
             const std::uint64_t* pa = a.PeekPriority();
             const std::uint64_t* pb = b.PeekPriority();
             ASSERT_EQ(pa != nullptr, pb != nullptr);
             if (pa) {
                 ASSERT_EQ(*pa, *pb);
             }
         }},
        {"Dequeue",
         [](ValueKeyedQueue& a, ValueKeyedQueue& b, int) {
             auto x = a.Dequeue();
             auto y = b.Dequeue();
             ASSERT_EQ(x ? x->serial : -1, y ? y->serial : -1);
         }},
        {"Remove",
         [](ValueKeyedQueue& a, ValueKeyedQueue& b, int k) {
             auto x = a.Remove(k);
             auto y = b.Remove(k);
             ASSERT_EQ(x ? x->serial : -1, y ? y->serial : -1);
         }},
        {"Enqueue",
         [](ValueKeyedQueue& a, ValueKeyedQueue& b, int k) {
             // Serials in the bursts start at 1 and go up, so -k, which is 0 or less, can't be
             // confused with one of them. The key may still be among the kept adds, and this entry
             // must then replace it.
             a.Enqueue(k, std::make_shared<Keyed>(Keyed{k, -k}), 3);
             b.Enqueue(k, std::make_shared<Keyed>(Keyed{k, -k}), 3);
         }},
    };
    std::mt19937 rng(13);
    ValueKeyedQueue kept, direct;
    int serial = 1;
    for (int round = 0; round < 400; ++round) {
        // A burst can be empty, so a reader also meets a queue with no new adds.
        const int burst = static_cast<int>(rng() % 40);
        for (int i = 0; i < burst; ++i) {
            const int key = static_cast<int>(rng() % 60);
            const std::uint64_t p = rng() % 8;
            // The code belongs to this key and goes along with its value. EnqueueSoon is given no
            // key, because the queue reads it from the value through KeyOfKeyed.
            const std::uint32_t code = kept.PrepareKey(key);
            kept.EnqueueSoon(std::make_shared<Keyed>(Keyed{key, serial}), p, code);
            direct.Enqueue(key, std::make_shared<Keyed>(Keyed{key, serial}), p);
            ++serial;
        }
        // Dequeue, Remove and Enqueue change both queues, and the changes carry over into later
        // rounds, so a difference that one reader can't see may still show in another.
        const auto& [name, read] = readers[rng() % readers.size()];
        read(kept, direct, static_cast<int>(rng() % 60));
        // A failed ASSERT inside a reader only returns from that lambda, so the loop has to ask
        // for it and stop here.
        ASSERT_FALSE(HasFatalFailure()) << "round " << round << ", " << name;
    }
    ASSERT_EQ(Serials(kept.Values()), Serials(direct.Values()));
}
