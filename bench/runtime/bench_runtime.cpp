// The runtime core beside its floors, one `_Ours` / `_Peer` pair per case: bus delivery against a plain loop
// over std::function with the same listeners, SendMain from eight producers against a bare locked queue, the
// keyed heap against std::priority_queue carrying the same key (updates by lazy deletion), and TimerManager2
// against a std::priority_queue of (due, std::function) with the same callbacks.

#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <random>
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
// current stamp kept in a hash map, stale entries skipped when they surface.
class LazyPeer {
  public:
    void Enqueue(std::uint32_t key, Payload v, std::uint64_t prio) {
        const std::uint64_t stamp = ++stamp_;
        live_[key] = stamp;
        heap_.push(Entry{prio, stamp, key, std::move(v)});
    }
    Payload Dequeue() {
        for (;;) {
            Entry e = heap_.top();
            heap_.pop();
            auto it = live_.find(e.key);
            if (it == live_.end() || it->second != e.stamp) continue;
            live_.erase(it);
            return std::move(e.value);
        }
    }
    std::size_t Count() const { return live_.size(); }
    void Clear() {
        heap_ = {};
        live_.clear();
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
    std::unordered_map<std::uint32_t, std::uint64_t> live_;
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
using PeerTimer = std::pair<std::int64_t, std::function<void()>>;
struct Later {
    bool operator()(const PeerTimer& a, const PeerTimer& b) const { return a.first > b.first; }
};
using PeerTimers = std::priority_queue<PeerTimer, std::vector<PeerTimer>, Later>;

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
            q.emplace(now + static_cast<std::int64_t>(i % 1000) + 1, [t] { t->Fire(); });
        }
    }
};

void BM_TimerAdd_Ours(benchmark::State& state) {
    TimerBench b(static_cast<std::size_t>(state.range(0)));
    TimerManager2::Reset();
    for (auto _ : state) {
        b.AddOurs();
        state.PauseTiming();
        TimerManager2::Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_TimerAdd_Peer(benchmark::State& state) {
    TimerBench b(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        PeerTimers q;
        b.AddPeer(q, 0);
        state.PauseTiming();
        q = {};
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
        PeerTimers q;
        std::int64_t now = 0;
        b.AddPeer(q, now);
        state.ResumeTiming();
        for (int ms = 0; ms <= 1000; ++ms) {
            ++now;
            while (!q.empty() && q.top().first <= now) {
                auto fn = std::move(const_cast<PeerTimer&>(q.top()).second);
                q.pop();
                fn();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimerAdd_Ours)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_TimerAdd_Peer)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_TimerFire_Ours)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_TimerFire_Peer)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        r.Aim("BM_Send/", 2.0);
        r.Aim("BM_SendCapturing/", 2.0);
        r.Aim("BM_TimerAdd", 3.0);
        r.Aim("BM_TimerFire", 2.0);
    });
    CSEventTool::Dispose();
    Zentho::util::LoggerHelper::Release();
    return 0;
}
