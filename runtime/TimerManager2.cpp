#include "runtime/TimerManager2.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/Demangle.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Stopwatch.h"
#include "engine/loop/Time.h"
#include "runtime/KeyedPriorityQueue.h"
#include "runtime/TimeCtrl.h"
#include "runtime/detail/RuntimeLog.h"

namespace Zentho::util {

namespace detail {

std::string DemangleTypeName(const std::type_info* t) {
    return t ? Engine::Demangle(*t) : std::string();
}

std::string CallbackDebugInfo(const Engine::CallbackKey& key, const std::type_info* declaring,
                              const char* method, const std::type_info& signature) {
    std::string out = "target:";
    if (key.target && declaring) out += DemangleTypeName(declaring);
    out += ",method:";
    std::string sig = DemangleTypeName(&signature);  // e.g. "void (int)"
    std::string name = method ? method : "Invoke";
    auto paren = sig.find('(');
    if (paren == std::string::npos) return out + name;
    std::string ret = sig.substr(0, paren);
    while (!ret.empty() && ret.back() == ' ') ret.pop_back();
    return out + ret + " " + name + sig.substr(paren);
}

}  // namespace detail

namespace {

using Record = std::shared_ptr<AbsTimerData>;

// What both heaps share: the lock, the counters, the stopwatch and the next-frame list.
struct TimerCore {
    std::mutex queueLock;
    std::uint32_t nextTimerId = 0;       // under queueLock
    std::atomic<std::uint64_t> tick{0};  // 64-bit: no wrap after 49.7 days of passes
    std::vector<Record> nextCall;
    bool inPass = false;  // main thread only, as Tick is
    // Raised by a Reset that drops the next-frame list: a pass under way stops running the calls it took.
    std::uint64_t dropSerial = 0;  // main thread only
    // nextCall's length, written under the lock: a pass that finds it 0 skips the lock, and a record another
    // thread appends meanwhile waits for the next pass, as it may.
    std::atomic<std::size_t> nextCallCount{0};
    const Engine::Clock* clock = nullptr;
    std::optional<Engine::Stopwatch> stopWatch;

    // The stopwatch follows the installed clock, so a test's fake clock drives the budget.
    Engine::Stopwatch& Watch() {
        const Engine::Clock* c = &Engine::Clock::Current();
        if (c != clock || !stopWatch) {
            clock = c;
            stopWatch.emplace(*c);
        }
        return *stopWatch;
    }

    void Stamp(AbsTimerData& rec, std::uint32_t start, std::int32_t interval) {
        rec.m_nInterval = interval;
        rec.m_unNextTick = static_cast<std::uint64_t>(start) + tick.load() + 1;
    }
    // Ids are handed out under the queue lock, which an add takes anyway: a plain increment, not one more
    // locked instruction.
    std::uint32_t TakeId() { return ++nextTimerId; }

    // Appended unless a record of an equal handler already waits; that one keeps its arguments.
    void AddNextFrame(Record rec) {
        std::lock_guard lock(queueLock);
        rec->m_nTimerId = TakeId();
        for (auto& r : nextCall)
            if (r->Action() == rec->Action()) return;
        nextCall.push_back(std::move(rec));
        nextCallCount.store(nextCall.size(), std::memory_order_release);
    }

    // Records leave the list before they run, a batch at a time, within holds of the lock: a record appended
    // meanwhile (by another thread or by a running record) runs in this pass, unless its handler already ran
    // in it; that one waits for the next pass, so a handler that calls itself again runs once a pass.
    void RunNextFrame() {
        if (nextCallCount.load(std::memory_order_acquire) == 0) return;
        const std::uint64_t serial = dropSerial;
        std::vector<Record> ran;
        const auto alreadyRan = [&ran](const Record& rec) {
            for (const Record& r : ran)
                if (r->Action() == rec->Action()) return true;
            return false;
        };
        for (;;) {
            std::vector<Record> batch;
            {
                std::lock_guard lock(queueLock);
                if (ran.empty()) {
                    batch.swap(nextCall);
                } else {
                    std::vector<Record> later;
                    for (Record& r : nextCall) (alreadyRan(r) ? later : batch).push_back(std::move(r));
                    nextCall.swap(later);
                }
                nextCallCount.store(nextCall.size(), std::memory_order_release);
            }
            if (batch.empty()) return;
            for (Record& rec : batch) {
                try {
                    rec->DoAction();
                } catch (...) {
                    Zentho::detail::RuntimeLogError(
                        "do timer action error:" + Zentho::detail::DescribeCurrentException(), true);
                }
                ran.push_back(std::move(rec));
                if (dropSerial != serial) return;
            }
        }
    }

    // Marks a pass; false when one is already running, and then the caller does nothing.
    struct PassGuard {
        explicit PassGuard(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
        ~PassGuard() {
            if (entered_) flag_ = false;
        }
        PassGuard(const PassGuard&) = delete;
        PassGuard& operator=(const PassGuard&) = delete;
        explicit operator bool() const { return entered_; }
        bool& flag_;
        bool entered_;
    };

    // Advances the counter by the whole milliseconds since the last pass began.
    void AdvanceTick() {
        Engine::Stopwatch& sw = Watch();
        tick.fetch_add(static_cast<std::uint64_t>(std::max<std::int64_t>(0, sw.ElapsedMilliseconds())));
        sw.Restart();
    }

    // The pass budget as raw ticks since the pass began: one clock read per test, the same answer as
    // comparing whole elapsed milliseconds with MAX_TICK_TIME.
    struct Budget {
        const Engine::Clock* clock;
        std::int64_t start;
        std::int64_t limit;
        bool Over() const { return clock->Ticks() - start >= limit; }
    };
    Budget PassBudget() {
        Engine::Stopwatch& sw = Watch();
        const std::int64_t tps = sw.GetClock().TicksPerSecond();
        return {&sw.GetClock(), sw.StartTicks(), (TimerManager2::MAX_TICK_TIME * tps + 999) / 1000};
    }
};

// A record carries its handler's key, so the handler-keyed heaps read keys from their records.
struct RecordKey {
    const Engine::CallbackKey& operator()(const Record& rec) const { return rec->Action(); }
};
using HandlerQueue =
    KeyedPriorityQueue<Engine::CallbackKey, Record, std::uint64_t, std::hash<Engine::CallbackKey>, RecordKey>;
using IdQueue = KeyedPriorityQueue<std::uint32_t, Record, std::uint64_t>;

struct Manager2State {
    TimerCore core;
    HandlerQueue queue;
};

struct ManagerState {
    TimerCore core;
    IdQueue queue;
    HandlerQueue queue2;
};

[[gnu::always_inline]] inline Manager2State& S2() {
    static Manager2State* s = new Manager2State;
    return *s;
}

ManagerState& S1() {
    static ManagerState* s = new ManagerState;
    return *s;
}

template <class Queue>
Record TakeDue(TimerCore& core, Queue& queue) {
    std::lock_guard lock(core.queueLock);
    const std::uint64_t* due = queue.PeekPriority();
    if (!due || *due > core.tick.load(std::memory_order_relaxed)) return nullptr;
    return queue.Dequeue();
}

std::uint64_t NextDue(const AbsTimerData& rec, std::uint64_t tick) {
    std::uint64_t due = rec.m_unNextTick + static_cast<std::uint64_t>(rec.m_nInterval);
    // Missed periods are not run: the timer fires at most once per pass, so it is never due again at the
    // tick of the pass that runs it (one period late lands exactly on that tick).
    if (due <= tick) due = tick + static_cast<std::uint64_t>(rec.m_nInterval);
    return due;
}

std::int32_t SecondsTimesThousand(double seconds) {
    float s = static_cast<float>(seconds);
    float ms = s * 1000.0f;
    if (std::isnan(ms)) return 0;
    if (ms >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (ms <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(ms);
}

// Built in a buffer: "0" + std::to_string trips a false -Wrestrict in optimised GCC 12 builds.
std::string Two(std::uint32_t v) {
    char buf[12];
    char* p = buf;
    if (v < 10) *p++ = '0';
    p = std::to_chars(p, buf + sizeof buf, v).ptr;
    return std::string(buf, p);
}

std::string TimerListInfo(const std::vector<Record>& values) {
    std::string out;
    for (const Record& r : values) {
        out += "\n time: ";
        out += std::to_string(r->m_nInterval);
        out += "\n   actionName: ";
        out += r->Action().empty() ? std::string("null") : r->ActionName();
        out += "   \nDeclaringType: ";
        if (!r->Action().empty()) out += r->DeclaringTypeName();
    }
    return out;
}

// One pass of a heap: due records in due order within the budget, a periodic one queued again before it runs
// (so its action may delete it), then the next-frame calls. `requeue(rec)` queues under the heap's key, under
// the lock; `failed(rec, periodic)` runs inside the catch of an action that threw.
template <class Queue, class Requeue, class Failed>
void RunPass(TimerCore& core, Queue& queue, Requeue requeue, Failed failed) {
    const TimerCore::PassGuard pass(core.inPass);
    if (!pass) return;
    core.AdvanceTick();
    const TimerCore::Budget budget = core.PassBudget();
    while (!budget.Over()) {
        Record rec = TakeDue(core, queue);
        if (!rec) break;
        const bool periodic = rec->m_nInterval > 0;
        if (periodic) {
            rec->m_unNextTick = NextDue(*rec, core.tick.load());
            std::lock_guard lock(core.queueLock);
            requeue(rec);
        }
        try {
            rec->DoAction();
        } catch (...) {
            failed(rec, periodic);
        }
    }
    core.RunNextFrame();
}

template <class Queue>
std::string ListInfo(TimerCore& core, Queue& queue) {
    std::vector<Record> values;
    {
        std::lock_guard lock(core.queueLock);
        values = queue.Values();
    }
    return TimerListInfo(values);
}

}  // namespace

// ---- TimerManager2 ----

std::uint32_t TimerManager2::PrepareKey(const Engine::CallbackKey& key) {
    return S2().queue.PrepareKey(key);
}

// `code` is the PrepareKey code of the record's own handler key; the queue reads the key from the record.
std::uint32_t TimerManager2::Submit(std::shared_ptr<AbsTimerData> rec, const Engine::CallbackKey&,
                                    std::uint32_t code, std::uint32_t start, std::int32_t interval) {
    auto& s = S2();
    s.core.Stamp(*rec, start, interval);
    const std::uint64_t due = rec->m_unNextTick;
    std::uint32_t id;
    {
        std::lock_guard lock(s.core.queueLock);
        id = rec->m_nTimerId = s.core.TakeId();
        s.queue.EnqueueSoon(std::move(rec), due, code);
    }
    return id;
}

void TimerManager2::DelTimerByKey(const Engine::CallbackKey& key) {
    auto& s = S2();
    if (key.empty()) return;
    std::lock_guard lock(s.core.queueLock);
    s.queue.Remove(key);
}

void TimerManager2::AddNextFrame(std::shared_ptr<AbsTimerData> rec) {
    auto& core = S2().core;
    core.Stamp(*rec, 0, 0);
    core.AddNextFrame(std::move(rec));
}

void TimerManager2::CallNextFrame2(const std::string&, Engine::Callback<void()>) {}

void TimerManager2::Reset() {
    auto& s = S2();
    s.core.tick = 0;
    std::lock_guard lock(s.core.queueLock);
    s.core.nextTimerId = 0;
    while (s.queue.Count() > 0) s.queue.Dequeue();
}

void TimerManager2::Tick() {
    auto& s = S2();
    RunPass(
        s.core, s.queue, [&](const Record& rec) { s.queue.Enqueue(rec->Action(), rec, rec->m_unNextTick); },
        [&](const Record& rec, bool periodic) {
            std::string what = Zentho::detail::CurrentExceptionText(std::current_exception());
            if (periodic) {
                Zentho::detail::RuntimeLogExcept("do action error:" + what + ",desc:" + rec->GetDebugInfo(),
                                                 Zentho::detail::DescribeCurrentException());
                return;
            }
            Zentho::detail::RuntimeLogError("do action error:" + what, true);
            // A failing one-shot action may have registered its handler again; that timer goes too.
            std::lock_guard lock(s.core.queueLock);
            if (!rec->Action().empty()) s.queue.Remove(rec->Action());
        });
}

std::int32_t TimerManager2::getCurrentTime() {
    return SecondsTimesThousand(Engine::Time::time());
}

std::string TimerManager2::timerlistinfo() {
    auto& s = S2();
    return ListInfo(s.core, s.queue);
}

std::string TimerManager2::getTimeFmt(std::uint32_t second) {
    return Two(second / 3600) + ":" + Two((second % 3600) / 60) + ":" + Two(second % 60);
}

std::string TimerManager2::getTimeFm(std::uint32_t second) {
    return std::to_string((second % 3600) / 60) + ":" + Two(second % 60);
}

std::string TimerManager2::getTimeStr(std::uint32_t second) {
    if (second < 3600) return std::to_string(second / 60) + "分钟";
    if (second < 86400) return std::to_string(second / 3600) + "小时";
    return std::to_string(second / 86400) + "天";
}

std::uint64_t TimerManager2::CurrentTick() {
    return S2().core.tick.load();
}

int TimerManager2::Count() {
    auto& s = S2();
    std::lock_guard lock(s.core.queueLock);
    return s.queue.Count();
}

std::size_t TimerManager2::NextFrameCount() {
    auto& s = S2();
    std::lock_guard lock(s.core.queueLock);
    return s.core.nextCall.size();
}

bool TimerManager2::HasTimer(const Engine::CallbackKey& key) {
    auto& s = S2();
    std::lock_guard lock(s.core.queueLock);
    return s.queue.SlotOf(key) != 0;
}

std::uint64_t TimerManager2::DueTickOf(const Engine::CallbackKey& key) {
    auto& s = S2();
    std::lock_guard lock(s.core.queueLock);
    for (const Record& r : s.queue.Values())
        if (r->Action() == key) return r->m_unNextTick;
    return 0;
}

// ---- TimerManager ----

std::uint32_t TimerManager::Submit(std::shared_ptr<AbsTimerData> rec, const Engine::CallbackKey&,
                                   std::uint32_t, std::uint32_t start, std::int32_t interval) {
    auto& s = S1();
    s.core.Stamp(*rec, start, interval);
    const std::uint64_t due = rec->m_unNextTick;
    std::lock_guard lock(s.core.queueLock);
    const std::uint32_t id = rec->m_nTimerId = s.core.TakeId();
    s.queue.Enqueue(id, std::move(rec), due);
    return id;
}

void TimerManager::AddTimer2(std::uint32_t start, std::int32_t interval, Engine::Callback<void()> handler) {
    auto& s = S1();
    auto rec = TimerData<>::Make(std::move(handler));
    s.core.Stamp(*rec, start, interval);
    Engine::CallbackKey key = rec->Action();
    std::uint64_t due = rec->m_unNextTick;
    std::lock_guard lock(s.core.queueLock);
    rec->m_nTimerId = s.core.TakeId();
    s.queue2.Enqueue(key, std::move(rec), due);
}

void TimerManager::DelTimer(std::uint32_t id) {
    auto& s = S1();
    std::lock_guard lock(s.core.queueLock);
    s.queue.Remove(id);
}

void TimerManager::AddNextFrame(std::shared_ptr<AbsTimerData> rec) {
    auto& core = S1().core;
    core.Stamp(*rec, 0, 0);
    core.AddNextFrame(std::move(rec));
}

void TimerManager::Reset() {
    auto& s = S1();
    s.core.tick = 0;
    std::lock_guard lock(s.core.queueLock);
    s.core.nextTimerId = 0;
    s.queue.Clear();
    s.queue2.Clear();
    s.core.nextCall.clear();
    s.core.nextCallCount.store(0);
    ++s.core.dropSerial;
}

void TimerManager::Tick() {
    auto& s = S1();
    RunPass(
        s.core, s.queue, [&](const Record& rec) { s.queue.Enqueue(rec->m_nTimerId, rec, rec->m_unNextTick); },
        [](const Record& rec, bool periodic) {
            Zentho::detail::RuntimeLogError(
                "do timer action error:" + Zentho::detail::DescribeCurrentException(), true);
            if (periodic) DelTimer(rec->m_nTimerId);
        });
}

std::int32_t TimerManager::getCurrentTime() {
    return SecondsTimesThousand(Engine::Time::realtimeSinceStartup());
}

std::string TimerManager::timerlistinfo() {
    auto& s = S1();
    return ListInfo(s.core, s.queue);
}

std::string TimerManager::getTimeFmt(std::uint32_t second) {
    return TimerManager2::getTimeFmt(second);
}

std::string TimerManager::getTimeFmtPlusDay(std::uint32_t second) {
    std::string out;
    std::uint32_t days = second / 86400;
    if (days > 0) out += std::to_string(days) + "天 ";
    return out + Two((second / 3600) % 24) + ":" + Two((second % 3600) / 60) + ":" + Two(second % 60);
}

std::int64_t TimerManager::UnixConvertDate(const std::string& timeStamp) {
    std::string text = timeStamp + "0000000";
    std::string_view t = text;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int64_t ticks = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), ticks);
    if (t.empty() || ec != std::errc{} || ptr != t.data() + t.size())
        throw std::invalid_argument("Input string was not in a correct format: \"" + timeStamp + "\"");
    return TimeHelper::EpochZoneOffsetSeconds() * 1000 + ticks / 10'000;
}

std::uint64_t TimerManager::CurrentTick() {
    return S1().core.tick.load();
}

int TimerManager::Count() {
    auto& s = S1();
    std::lock_guard lock(s.core.queueLock);
    return s.queue.Count();
}

int TimerManager::Count2() {
    auto& s = S1();
    std::lock_guard lock(s.core.queueLock);
    return s.queue2.Count();
}

std::size_t TimerManager::NextFrameCount() {
    auto& s = S1();
    std::lock_guard lock(s.core.queueLock);
    return s.core.nextCall.size();
}

bool TimerManager::HasTimer(std::uint32_t id) {
    auto& s = S1();
    std::lock_guard lock(s.core.queueLock);
    return s.queue.SlotOf(id) != 0;
}

}  // namespace Zentho::util
