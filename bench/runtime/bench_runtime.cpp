// The runtime core beside its floors: bus delivery against a plain loop over std::function, SendMain from
// eight producers against a bare locked queue, the keyed heap against std::priority_queue on the operations
// both have, and a pass of TimerManager2 over 100k timers.

#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

#include "engine/loop/Clock.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "runtime/KeyedPriorityQueue.h"
#include "runtime/TimeCtrl.h"
#include "runtime/TimerManager2.h"

namespace {

std::uint64_t g_sink = 0;

void BM_Send(benchmark::State& state) {
    CSEventTool::Dispose();
    const int listeners = static_cast<int>(state.range(0));
    for (int i = 0; i < listeners; ++i)
        CSEventTool::Add("BENCH", [](const ObjectArray& a) { g_sink += a.size(); });
    const ObjectArray args{1};
    for (auto _ : state) CSEventTool::Send("BENCH", args);
    state.SetItemsProcessed(state.iterations() * listeners);
    CSEventTool::Dispose();
}
BENCHMARK(BM_Send)->Arg(1)->Arg(8)->Arg(64);

// Two names in turn, so every send looks its name up in the table rather than repeating the last one.
void BM_SendAlternatingNames(benchmark::State& state) {
    CSEventTool::Dispose();
    const int listeners = static_cast<int>(state.range(0));
    for (const char* name : {"BENCH_A", "BENCH_B"})
        for (int i = 0; i < listeners; ++i)
            CSEventTool::Add(name, [](const ObjectArray& a) { g_sink += a.size(); });
    const ObjectArray args{1};
    for (auto _ : state) {
        CSEventTool::Send("BENCH_A", args);
        CSEventTool::Send("BENCH_B", args);
    }
    state.SetItemsProcessed(state.iterations() * listeners * 2);
    CSEventTool::Dispose();
}
BENCHMARK(BM_SendAlternatingNames)->Arg(8);

void BM_PlainVectorFloor(benchmark::State& state) {
    const int listeners = static_cast<int>(state.range(0));
    std::vector<std::function<void(const ObjectArray&)>> fns;
    for (int i = 0; i < listeners; ++i) fns.emplace_back([](const ObjectArray& a) { g_sink += a.size(); });
    const ObjectArray args{1};
    for (auto _ : state)
        for (auto& f : fns) f(args);
    state.SetItemsProcessed(state.iterations() * listeners);
}
BENCHMARK(BM_PlainVectorFloor)->Arg(1)->Arg(8)->Arg(64);

constexpr int kProducers = 8;
constexpr int kPerProducer = 5000;

void BM_SendMain8Producers(benchmark::State& state) {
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
BENCHMARK(BM_SendMain8Producers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: producers push into one locked deque, the main thread swaps it out and calls a function.
void BM_LockedQueueFloor8Producers(benchmark::State& state) {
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
BENCHMARK(BM_LockedQueueFloor8Producers)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::uint64_t> Priorities(std::size_t n) {
    std::mt19937_64 rng(42);
    std::vector<std::uint64_t> p(n);
    for (auto& v : p) v = rng() % 1'000'000;
    return p;
}

using Payload = std::shared_ptr<int>;

void BM_KeyedHeapPushPop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto prio = Priorities(n);
    auto payload = std::make_shared<int>(1);
    Zentho::util::KeyedPriorityQueue<std::uint32_t, Payload, std::uint64_t> q;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) q.Enqueue(static_cast<std::uint32_t>(i), payload, prio[i]);
        while (q.Count() > 0) benchmark::DoNotOptimize(q.Dequeue());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n) * 2);
}
BENCHMARK(BM_KeyedHeapPushPop)->Arg(1000)->Arg(100000);

void BM_StdPriorityQueuePushPop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto prio = Priorities(n);
    auto payload = std::make_shared<int>(1);
    using Entry = std::pair<std::uint64_t, Payload>;
    auto later = [](const Entry& a, const Entry& b) { return a.first > b.first; };
    std::priority_queue<Entry, std::vector<Entry>, decltype(later)> q(later);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) q.emplace(prio[i], payload);
        while (!q.empty()) {
            benchmark::DoNotOptimize(q.top().second);
            q.pop();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n) * 2);
}
BENCHMARK(BM_StdPriorityQueuePushPop)->Arg(1000)->Arg(100000);

// A heap that holds its size, as the timer heaps do: each step takes the head and adds a later entry under
// the next running key.
void BM_KeyedHeapHold(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto prio = Priorities(n);
    Zentho::util::KeyedPriorityQueue<std::uint32_t, Payload, std::uint64_t> q;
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
BENCHMARK(BM_KeyedHeapHold)->Arg(1000)->Arg(100000);

void BM_StdPriorityQueueHold(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto prio = Priorities(n);
    using Entry = std::pair<std::uint64_t, Payload>;
    auto later = [](const Entry& a, const Entry& b) { return a.first > b.first; };
    std::priority_queue<Entry, std::vector<Entry>, decltype(later)> q(later);
    for (std::size_t i = 0; i < n; ++i) q.emplace(prio[i], std::make_shared<int>(1));
    std::mt19937_64 rng(7);
    std::uint64_t now = 0;
    for (auto _ : state) {
        Payload v = q.top().second;
        q.pop();
        q.emplace(++now + rng() % 1'000'000, std::move(v));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StdPriorityQueueHold)->Arg(1000)->Arg(100000);

// Removal by key, which std::priority_queue does not offer.
void BM_KeyedHeapRemove(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto prio = Priorities(n);
    auto payload = std::make_shared<int>(1);
    Zentho::util::KeyedPriorityQueue<std::uint32_t, Payload, std::uint64_t> q;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < n; ++i) q.Enqueue(static_cast<std::uint32_t>(i), payload, prio[i]);
        state.ResumeTiming();
        for (std::size_t i = 0; i < n; i += 2)
            benchmark::DoNotOptimize(q.Remove(static_cast<std::uint32_t>(i)));
        state.PauseTiming();
        q.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n / 2));
}
BENCHMARK(BM_KeyedHeapRemove)->Arg(100000);

struct Target {
    void Fire() { ++g_sink; }
};

// 100k timers on distinct targets, due over 1000 ms, added and then fired by one pass per fake millisecond
// (the fake clock stands still inside a pass, so the 20 ms budget never cuts one short).
void BM_TimerManager2_100k(benchmark::State& state) {
    constexpr int kTimers = 100'000;
    Engine::FakeClock clock;
    Engine::Clock::SetCurrent(&clock);
    std::vector<Target> targets(kTimers);
    for (auto _ : state) {
        Zentho::util::TimerManager2::Reset();
        Zentho::util::TimerManager2::Tick();
        for (int i = 0; i < kTimers; ++i)
            Zentho::util::TimerManager2::AddTimer(static_cast<std::uint32_t>(i % 1000), 0,
                                                  Engine::Callback<void()>(&targets[i], &Target::Fire));
        while (Zentho::util::TimerManager2::Count() > 0) {
            clock.AdvanceMs(1);
            Zentho::util::TimerManager2::Tick();
        }
    }
    Engine::Clock::SetCurrent(nullptr);
    state.SetItemsProcessed(state.iterations() * kTimers);
}
BENCHMARK(BM_TimerManager2_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CSEventTool::Dispose();
    Zentho::util::LoggerHelper::Release();
    return 0;
}
