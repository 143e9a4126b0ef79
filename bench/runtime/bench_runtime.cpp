// The runtime core beside its floors, one `_Ours` / `_Peer` pair per case: bus delivery against a plain loop
// over std::function with the same listeners, SendMain from eight producers against a bare locked queue, the
// keyed heap against std::priority_queue carrying the same key (updates by lazy deletion, stamps in a
// vector), and TimerManager2 against a std::priority_queue of (due, std::function) with the same callbacks
// and the same one-timer-per-handler rule (a handler-keyed index, lazy deletion).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "bench/common/PeerReport.h"
#include "engine/loop/Clock.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "runtime/KeyedPriorityQueue.h"
#include "runtime/TimeCtrl.h"
#include "runtime/TimerManager2.h"

namespace {

std::uint64_t g_sink = 0;

// ---- bus ----

// The listeners both sides call: one without captures, and one that carries its own state.
struct Listeners {
    static auto Plain() {
        return [](const ObjectArray& a) { g_sink += a.size(); };
    }
    static auto Capturing(std::uint64_t* counter, std::uint64_t weight) {
        return [counter, weight](const ObjectArray& a) { *counter += a.size() * weight; };
    }
};

template <bool kCapturing>
void SendOurs(benchmark::State& state) {
    CSEventTool::Dispose();
    const int listeners = static_cast<int>(state.range(0));
    std::vector<std::uint64_t> counters(static_cast<std::size_t>(listeners));
    for (int i = 0; i < listeners; ++i) {
        if constexpr (kCapturing)
            CSEventTool::Add("BENCH", Listeners::Capturing(&counters[i], static_cast<std::uint64_t>(i)));
        else
            CSEventTool::Add("BENCH", Listeners::Plain());
    }
    const ObjectArray args{1};
    for (auto _ : state) CSEventTool::Send("BENCH", args);
    benchmark::DoNotOptimize(counters.data());
    state.SetItemsProcessed(state.iterations() * listeners);
    CSEventTool::Dispose();
}

template <bool kCapturing>
void SendPeer(benchmark::State& state) {
    const int listeners = static_cast<int>(state.range(0));
    std::vector<std::uint64_t> counters(static_cast<std::size_t>(listeners));
    std::vector<std::function<void(const ObjectArray&)>> fns;
    for (int i = 0; i < listeners; ++i) {
        if constexpr (kCapturing)
            fns.emplace_back(Listeners::Capturing(&counters[i], static_cast<std::uint64_t>(i)));
        else
            fns.emplace_back(Listeners::Plain());
    }
    const ObjectArray args{1};
    for (auto _ : state) {
        benchmark::DoNotOptimize(fns.data());
        for (auto& f : fns) f(args);
    }
    benchmark::DoNotOptimize(counters.data());
    state.SetItemsProcessed(state.iterations() * listeners);
}

void BM_Send_Ours(benchmark::State& s) {
    SendOurs<false>(s);
}
void BM_Send_Peer(benchmark::State& s) {
    SendPeer<false>(s);
}
void BM_SendCapturing_Ours(benchmark::State& s) {
    SendOurs<true>(s);
}
void BM_SendCapturing_Peer(benchmark::State& s) {
    SendPeer<true>(s);
}
BENCHMARK(BM_Send_Ours)->Arg(1)->Arg(8)->Arg(64)->Arg(1000);
BENCHMARK(BM_Send_Peer)->Arg(1)->Arg(8)->Arg(64)->Arg(1000);
BENCHMARK(BM_SendCapturing_Ours)->Arg(1)->Arg(8)->Arg(64)->Arg(1000);
BENCHMARK(BM_SendCapturing_Peer)->Arg(1)->Arg(8)->Arg(64)->Arg(1000);

// Two names in turn, so no send repeats the name before it; the peer picks its list from a hash map by name.
void BM_SendAlternatingNames_Ours(benchmark::State& state) {
    CSEventTool::Dispose();
    const int listeners = static_cast<int>(state.range(0));
    for (const char* name : {"BENCH_A", "BENCH_B"})
        for (int i = 0; i < listeners; ++i) CSEventTool::Add(name, Listeners::Plain());
    const ObjectArray args{1};
    for (auto _ : state) {
        CSEventTool::Send("BENCH_A", args);
        CSEventTool::Send("BENCH_B", args);
    }
    state.SetItemsProcessed(state.iterations() * listeners * 2);
    CSEventTool::Dispose();
}
void BM_SendAlternatingNames_Peer(benchmark::State& state) {
    const int listeners = static_cast<int>(state.range(0));
    std::unordered_map<std::string, std::vector<std::function<void(const ObjectArray&)>>> table;
    for (const char* name : {"BENCH_A", "BENCH_B"})
        for (int i = 0; i < listeners; ++i) table[name].emplace_back(Listeners::Plain());
    const ObjectArray args{1};
    auto send = [&](std::string_view name) {
        auto it = table.find(std::string(name));
        if (it == table.end()) return;
        for (auto& f : it->second) f(args);
    };
    for (auto _ : state) {
        send("BENCH_A");
        send("BENCH_B");
    }
    state.SetItemsProcessed(state.iterations() * listeners * 2);
}
BENCHMARK(BM_SendAlternatingNames_Ours)->Arg(8);
BENCHMARK(BM_SendAlternatingNames_Peer)->Arg(8);

// 256 names made at run time, sent in turn, so the send never finds the name it saw last; the peer keeps
// the names' strings and looks each one up in a hash map of listener vectors.
constexpr int kNames = 256;

std::vector<std::string> ManyNames(int count = kNames) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("BENCH_EVENT_" + std::to_string(i * 7919));
    return names;
}

void BM_SendManyNames_Ours(benchmark::State& state) {
    CSEventTool::Dispose();
    const int listeners = static_cast<int>(state.range(0));
    const auto names = ManyNames();
    for (const auto& name : names)
        for (int i = 0; i < listeners; ++i) CSEventTool::Add(name, Listeners::Plain());
    const ObjectArray args{1};
    for (auto _ : state)
        for (const auto& name : names) CSEventTool::Send(name, args);
    state.SetItemsProcessed(state.iterations() * listeners * kNames);
    CSEventTool::Dispose();
}
void BM_SendManyNames_Peer(benchmark::State& state) {
    const int listeners = static_cast<int>(state.range(0));
    const auto names = ManyNames();
    std::unordered_map<std::string, std::vector<std::function<void(const ObjectArray&)>>> table;
    for (const auto& name : names)
        for (int i = 0; i < listeners; ++i) table[name].emplace_back(Listeners::Plain());
    const ObjectArray args{1};
    for (auto _ : state)
        for (const auto& name : names) {
            auto it = table.find(name);
            if (it == table.end()) continue;
            for (auto& f : it->second) f(args);
        }
    state.SetItemsProcessed(state.iterations() * listeners * kNames);
}
BENCHMARK(BM_SendManyNames_Ours)->Arg(1)->Arg(8);
BENCHMARK(BM_SendManyNames_Peer)->Arg(1)->Arg(8);

// The same sends, one listener a name, by the number of names: each iteration is 16,384 sends over the
// names in turn, so the figures of the sizes compare directly.
constexpr int kScaleSends = 16384;

void BM_SendByNameCount_Ours(benchmark::State& state) {
    CSEventTool::Dispose();
    const auto names = ManyNames(static_cast<int>(state.range(0)));
    for (const auto& name : names) CSEventTool::Add(name, Listeners::Plain());
    const ObjectArray args{1};
    for (auto _ : state)
        for (int i = 0, k = 0; i < kScaleSends; ++i) {
            CSEventTool::Send(names[static_cast<std::size_t>(k)], args);
            if (++k == static_cast<int>(names.size())) k = 0;
        }
    state.SetItemsProcessed(state.iterations() * kScaleSends);
    CSEventTool::Dispose();
}
void BM_SendByNameCount_Peer(benchmark::State& state) {
    const auto names = ManyNames(static_cast<int>(state.range(0)));
    std::unordered_map<std::string, std::vector<std::function<void(const ObjectArray&)>>> table;
    for (const auto& name : names) table[name].emplace_back(Listeners::Plain());
    const ObjectArray args{1};
    for (auto _ : state)
        for (int i = 0, k = 0; i < kScaleSends; ++i) {
            auto it = table.find(names[static_cast<std::size_t>(k)]);
            if (it != table.end())
                for (auto& f : it->second) f(args);
            if (++k == static_cast<int>(names.size())) k = 0;
        }
    state.SetItemsProcessed(state.iterations() * kScaleSends);
}
BENCHMARK(BM_SendByNameCount_Ours)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384);
BENCHMARK(BM_SendByNameCount_Peer)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384);

constexpr int kProducers = 8;
constexpr int kPerProducer = 5000;

void BM_SendMain8Producers_Ours(benchmark::State& state) {
    CSEventTool::Dispose();
    std::size_t received = 0;
    CSEventTool::Add("POST", [&](const ObjectArray&) { ++received; });
    for (auto _ : state) {
        received = 0;
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back([] {
                for (int i = 0; i < kPerProducer; ++i) CSEventTool::SendMain("POST", {i});
            });
        while (received < static_cast<std::size_t>(kProducers * kPerProducer)) CSEventTool::OnUpdate();
        for (auto& t : producers) t.join();
    }
    state.SetItemsProcessed(state.iterations() * kProducers * kPerProducer);
    CSEventTool::Dispose();
}
BENCHMARK(BM_SendMain8Producers_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: producers push into one locked deque, the main thread swaps it out and calls a function.
void BM_SendMain8Producers_Peer(benchmark::State& state) {
    struct Item {
        std::string type;
        ObjectArray args;
    };
    std::mutex m;
    std::deque<Item> q;
    std::function<void(const ObjectArray&)> listener;
    std::size_t received = 0;
    listener = [&](const ObjectArray&) { ++received; };
    for (auto _ : state) {
        received = 0;
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back([&] {
                for (int i = 0; i < kPerProducer; ++i) {
                    Item it{"POST", {i}};
                    std::lock_guard lock(m);
                    q.push_back(std::move(it));
                }
            });
        while (received < static_cast<std::size_t>(kProducers * kPerProducer)) {
            std::deque<Item> batch;
            {
                std::lock_guard lock(m);
                batch.swap(q);
            }
            for (auto& it : batch) listener(it.args);
        }
        for (auto& t : producers) t.join();
    }
    state.SetItemsProcessed(state.iterations() * kProducers * kPerProducer);
}
BENCHMARK(BM_SendMain8Producers_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- keyed heap ----

std::vector<std::uint64_t> Priorities(std::size_t n, std::uint64_t seed = 42) {
    std::mt19937_64 rng(seed);
    std::vector<std::uint64_t> p(n);
    for (auto& v : p) v = rng() % 1'000'000;
    return p;
}

using Payload = std::shared_ptr<int>;
using Keyed = Zentho::util::KeyedPriorityQueue<std::uint32_t, Payload, std::uint64_t>;

// The peer carries the key too and updates by lazy deletion: a new entry under a fresh stamp, the key's
// current stamp kept in a vector indexed by the key (the keys are dense), stale entries skipped when they
// surface.
class LazyPeer {
  public:
    void Enqueue(std::uint32_t key, Payload v, std::uint64_t prio) {
        const std::uint64_t stamp = ++stamp_;
        if (key >= live_.size()) live_.resize(std::max<std::size_t>(key + 1, live_.size() * 2), 0);
        if (live_[key] == 0) ++count_;
        live_[key] = stamp;
        heap_.push(Entry{prio, stamp, key, std::move(v)});
    }
    Payload Dequeue() {
        for (;;) {
            Entry e = heap_.top();
            heap_.pop();
            if (live_[e.key] != e.stamp) continue;
            live_[e.key] = 0;
            --count_;
            return std::move(e.value);
        }
    }
    std::size_t Count() const { return count_; }
    void Clear() {
        heap_ = {};
        std::fill(live_.begin(), live_.end(), 0);
        count_ = 0;
    }

  private:
    struct Entry {
        std::uint64_t prio;
        std::uint64_t stamp;
        std::uint32_t key;
        Payload value;
        // A later stamp wins ties, as a later registration rises above equal ones in ours.
        bool operator<(const Entry& o) const { return prio != o.prio ? prio > o.prio : stamp < o.stamp; }
    };
    std::priority_queue<Entry> heap_;
    std::vector<std::uint64_t> live_;  // 0: no entry for the key
    std::size_t count_ = 0;
    std::uint64_t stamp_ = 0;
};

template <class Q>
void PushPop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto prio = Priorities(n);
    auto payload = std::make_shared<int>(1);
    Q q;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) q.Enqueue(static_cast<std::uint32_t>(i), payload, prio[i]);
        while (q.Count() > 0) benchmark::DoNotOptimize(q.Dequeue());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n) * 2);
}

// A full heap whose entries get new priorities by key, then drained; the drain is part of the figure, as the
// peer's stale entries cost it there.
template <class Q>
void Update(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto prio = Priorities(n);
    auto next = Priorities(n, 9);
    std::mt19937 rng(3);
    std::vector<std::uint32_t> keys(n);
    for (auto& k : keys) k = static_cast<std::uint32_t>(rng() % n);
    auto payload = std::make_shared<int>(1);
    Q q;
    for (auto _ : state) {
        state.PauseTiming();
        q.Clear();
        for (std::size_t i = 0; i < n; ++i) q.Enqueue(static_cast<std::uint32_t>(i), payload, prio[i]);
        state.ResumeTiming();
        for (std::size_t i = 0; i < n; ++i) q.Enqueue(keys[i], payload, next[i]);
        while (q.Count() > 0) benchmark::DoNotOptimize(q.Dequeue());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n) * 2);
}

// A heap that holds its size, as the timer heaps do: each step takes the head and adds it again later.
template <class Q>
void Hold(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto prio = Priorities(n);
    Q q;
    for (std::size_t i = 0; i < n; ++i)
        q.Enqueue(static_cast<std::uint32_t>(i), std::make_shared<int>(1), prio[i]);
    std::mt19937_64 rng(7);
    auto next = static_cast<std::uint32_t>(n);
    std::uint64_t now = 0;
    for (auto _ : state) {
        Payload v = q.Dequeue();
        q.Enqueue(next++, std::move(v), ++now + rng() % 1'000'000);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_KeyedPushPop_Ours(benchmark::State& s) {
    PushPop<Keyed>(s);
}
void BM_KeyedPushPop_Peer(benchmark::State& s) {
    PushPop<LazyPeer>(s);
}
void BM_KeyedUpdate_Ours(benchmark::State& s) {
    Update<Keyed>(s);
}
void BM_KeyedUpdate_Peer(benchmark::State& s) {
    Update<LazyPeer>(s);
}
void BM_KeyedHold_Ours(benchmark::State& s) {
    Hold<Keyed>(s);
}
void BM_KeyedHold_Peer(benchmark::State& s) {
    Hold<LazyPeer>(s);
}
#define KEYED_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)
BENCHMARK(BM_KeyedPushPop_Ours) KEYED_SIZES;
BENCHMARK(BM_KeyedPushPop_Peer) KEYED_SIZES;
BENCHMARK(BM_KeyedUpdate_Ours) KEYED_SIZES;
BENCHMARK(BM_KeyedUpdate_Peer) KEYED_SIZES;
BENCHMARK(BM_KeyedHold_Ours) KEYED_SIZES;
BENCHMARK(BM_KeyedHold_Peer) KEYED_SIZES;

// ---- TimerManager2 ----

struct Target {
    void Fire() { ++g_sink; }
};

using Zentho::util::TimerManager2;

// The peer does the same work as ours: one pending timer per handler, so an add for a handler that has one
// replaces it. A handler-keyed index holds each handler's current stamp beside the heap; replaced entries
// stay in the heap and are skipped when they surface (lazy deletion).
class PeerTimers {
  public:
    void Add(std::int64_t due, const void* handler, std::function<void()> fn) {
        const std::uint64_t stamp = ++stamp_;
        index_[handler] = stamp;
        heap_.push(Entry{due, stamp, handler, std::move(fn)});
    }
    // Fires every live timer due by `now`.
    void Fire(std::int64_t now) {
        while (!heap_.empty() && heap_.top().due <= now) {
            Entry e = std::move(const_cast<Entry&>(heap_.top()));
            heap_.pop();
            auto it = index_.find(e.handler);
            if (it == index_.end() || it->second != e.stamp) continue;
            index_.erase(it);
            e.fn();
        }
    }
    bool empty() const { return index_.empty(); }

  private:
    struct Entry {
        std::int64_t due;
        std::uint64_t stamp;
        const void* handler;
        std::function<void()> fn;
        bool operator<(const Entry& o) const { return due != o.due ? due > o.due : stamp > o.stamp; }
    };
    std::priority_queue<Entry> heap_;
    std::unordered_map<const void*, std::uint64_t> index_;
    std::uint64_t stamp_ = 0;
};

// Timers on distinct targets, due over 1000 ms. The fake clock stands still inside a pass, so the 20 ms
// budget never cuts one short.
struct TimerBench {
    Engine::FakeClock clock;
    std::vector<Target> targets;
    explicit TimerBench(std::size_t n) : targets(n) { Engine::Clock::SetCurrent(&clock); }
    ~TimerBench() {
        TimerManager2::Reset();
        Engine::Clock::SetCurrent(nullptr);
    }
    void AddOurs() {
        for (std::size_t i = 0; i < targets.size(); ++i)
            TimerManager2::AddTimer(static_cast<std::uint32_t>(i % 1000), 0,
                                    Engine::Callback<void()>(&targets[i], &Target::Fire));
    }
    void AddPeer(PeerTimers& q, std::int64_t now) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            Target* t = &targets[i];
            q.Add(now + static_cast<std::int64_t>(i % 1000) + 1, t, [t] { t->Fire(); });
        }
    }
};

void BM_TimerAdd_Ours(benchmark::State& state) {
    TimerBench b(static_cast<std::size_t>(state.range(0)));
    TimerManager2::Reset();
    for (auto _ : state) {
        b.AddOurs();
        // The heap applies a burst of adds together when it is next read: that is timed too.
        benchmark::DoNotOptimize(TimerManager2::Count());
        state.PauseTiming();
        TimerManager2::Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_TimerAdd_Peer(benchmark::State& state) {
    TimerBench b(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto q = std::make_unique<PeerTimers>();
        b.AddPeer(*q, 0);
        state.PauseTiming();
        q.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Fired by one pass per millisecond, 1001 passes: the last timer is due after 1000.
void BM_TimerFire_Ours(benchmark::State& state) {
    TimerBench b(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        TimerManager2::Reset();
        TimerManager2::Tick();
        b.AddOurs();
        state.ResumeTiming();
        for (int ms = 0; ms <= 1000; ++ms) {
            b.clock.AdvanceMs(1);
            TimerManager2::Tick();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_TimerFire_Peer(benchmark::State& state) {
    TimerBench b(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto q = std::make_unique<PeerTimers>();
        std::int64_t now = 0;
        b.AddPeer(*q, now);
        state.ResumeTiming();
        for (int ms = 0; ms <= 1000; ++ms) q->Fire(++now);
        state.PauseTiming();
        q.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
#define TIMER_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)
BENCHMARK(BM_TimerAdd_Ours) TIMER_SIZES;
BENCHMARK(BM_TimerAdd_Peer) TIMER_SIZES;
BENCHMARK(BM_TimerFire_Ours) TIMER_SIZES;
BENCHMARK(BM_TimerFire_Peer) TIMER_SIZES;

}  // namespace

int main(int argc, char** argv) {
    Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        r.Aim("BM_Send/", 2.0);
        r.Aim("BM_SendCapturing/", 2.0);
        r.Aim("BM_SendManyNames/", 1.5);
        r.Aim("BM_SendByNameCount/256", 1.5);
        r.Aim("BM_SendByNameCount/16384", 2.0);
        r.Aim("BM_Keyed", 1.5);
        r.Aim("BM_TimerAdd", 2.0);
        r.Aim("BM_TimerAdd/100000", 1.5);
        r.Aim("BM_TimerAdd/1000000", 2.0);  // the prefix above covers it too
        r.Aim("BM_TimerFire", 2.0);
    });
    CSEventTool::Dispose();
    Zentho::util::LoggerHelper::Release();
    return 0;
}
