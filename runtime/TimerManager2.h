#pragma once
// Millisecond timer heaps. `TimerManager2` is the one the frame pump drives (`Tick` once a frame, 20 ms
// budget): its timers are keyed by their handler, so one handler has at most one pending timer.
// `TimerManager` is the older twin keyed by timer id; it advances only when someone calls its `Tick`. Adding
// and deleting timers and next-frame calls is safe from any thread; `Tick` and `Reset` belong to the main
// thread. Tick counters are 64-bit milliseconds, so nothing wraps after 49.7 days.
// A `Tick` called from inside a pass of the same manager (from a timer or a next-frame call) does nothing.
// A next-frame call leaves the list before it runs; one added while the list runs runs in the same pass,
// unless its handler already ran in it (a handler that adds itself again runs once a pass).

#include <algorithm>
#include <any>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Callback.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace Zentho::util {

// One timer: period (0 or below: one-shot), id and due tick of the owning heap's counter.
class AbsTimerData {
  public:
    virtual ~AbsTimerData() = default;

    std::int32_t m_nInterval = 0;
    std::uint32_t m_nTimerId = 0;
    std::uint64_t m_unNextTick = 0;

    std::int32_t NInterval() const { return m_nInterval; }
    void NInterval(std::int32_t v) { m_nInterval = v; }
    std::uint32_t NTimerId() const { return m_nTimerId; }
    void NTimerId(std::uint32_t v) { m_nTimerId = v; }
    std::uint64_t UnNextTick() const { return m_unNextTick; }
    void UnNextTick(std::uint64_t v) { m_unNextTick = v; }

    virtual void DoAction() = 0;
    // The handler's identity (empty when there is none).
    virtual const Engine::CallbackKey& Action() const = 0;
    // Stores the handler when `handler` holds one of this record's handler type, otherwise none.
    virtual void SetAction(const std::any& handler) = 0;
    // "null action", or "target:" + target + ",method:" + the method's signature.
    virtual std::string GetDebugInfo() const = 0;
    // Name of the handler method and of the type declaring it; empty when unknown.
    virtual std::string ActionName() const = 0;
    virtual std::string DeclaringTypeName() const = 0;
};

namespace detail {
std::string DemangleTypeName(const std::type_info* t);

// Timer records of one size, cut one after another from chunks that a pool keeps, and reused through its
// free list: the records of a burst of adds lie side by side, and freeing one costs a push, not the general
// allocator. Each thread takes from a pool of its own. A record freed on another thread goes back to its
// pool's return list, which the owning thread takes over when its own list runs dry. A pool with no record
// out starts again from its first chunk, so a refill after the heap emptied writes consecutive blocks.
// Pools keep their chunks, as the heap keeps its arrays; a thread's pool passes to the next thread that
// needs one when it exits.
template <std::size_t Size, std::size_t Align>
class RecordBlocks {
    // Each block is a one-word head and the record. The head names the owning pool while the record is out
    // (null for a block from the general allocator) and links the free list while it is not.
    static constexpr std::size_t kAlign = Align < alignof(void*) ? alignof(void*) : Align;
    static constexpr std::size_t kHead = kAlign;
    static constexpr std::size_t kStep = (kHead + Size + kAlign - 1) / kAlign * kAlign;
    static constexpr std::size_t kFirstChunk = std::max<std::size_t>(4096, kStep * 8);
    static constexpr std::size_t kLastChunk = std::max<std::size_t>(std::size_t(1) << 18, kFirstChunk);

    struct Head {
        void* word;
    };
    struct Pool {
        std::vector<std::pair<char*, std::size_t>> chunks;
        std::size_t next = 0;  // first chunk not yet cut from since the last restart
        char* cur = nullptr;
        char* end = nullptr;
        Head* free = nullptr;
        std::size_t out = 0;  // blocks handed out and not back on this pool's own list
        std::atomic<Head*> returned{nullptr};
    };
    struct Registry {
        std::mutex lock;
        std::vector<Pool*> all;    // every pool ever made: they live as long as the process
        std::vector<Pool*> spare;  // pools of threads that have exited
    };
    static Registry& Pools() {
        static Registry* r = new Registry;
        return *r;
    }
    struct Binding {
        Pool* pool = nullptr;
        ~Binding() {
            mine_ = nullptr;
            gone_ = true;
            std::lock_guard lock(Pools().lock);
            Pools().spare.push_back(pool);
        }
    };

  public:
    static void* Take() {
        Pool* p = mine_;
        if (!p) {
            // During this thread's exit, after its pool was handed back.
            if (gone_) return Plain();
            p = Adopt();
        }
        Head* h = p->free;
        if (h) {
            p->free = static_cast<Head*>(h->word);
        } else if (Room(*p) && !p->returned.load(std::memory_order_relaxed)) {
            h = reinterpret_cast<Head*>(p->cur);
            p->cur += kStep;
        } else {
            h = Refill(*p);
        }
        h->word = p;
        ++p->out;
        void* body = reinterpret_cast<char*>(h) + kHead;
        Unpoison(body);
        return body;
    }
    static void Give(void* body) noexcept {
        Head* h = reinterpret_cast<Head*>(static_cast<char*>(body) - kHead);
        Pool* owner = static_cast<Pool*>(h->word);
        if (!owner) return Release(h);
        Poison(body);
        if (owner == mine_) {
            h->word = owner->free;
            owner->free = h;
            if (--owner->out == 0) Restart(*owner);
            return;
        }
        Head* top = owner->returned.load(std::memory_order_relaxed);
        do {
            h->word = top;
        } while (!owner->returned.compare_exchange_weak(top, h, std::memory_order_release,
                                                        std::memory_order_relaxed));
    }

  private:
    static Pool* Adopt() {
        Pool* p = nullptr;
        {
            Registry& r = Pools();
            std::lock_guard lock(r.lock);
            if (!r.spare.empty()) {
                p = r.spare.back();
                r.spare.pop_back();
            } else {
                // Room for every pool among the spares too: an exiting thread's push cannot throw.
                r.all.reserve(r.all.size() + 1);
                r.spare.reserve(r.all.size() + 1);
                p = new Pool;
                r.all.push_back(p);
            }
        }
        thread_local Binding binding;
        binding.pool = p;
        mine_ = p;
        return p;
    }

    // The blocks other threads gave back, else a fresh cut.
    static Head* Refill(Pool& p) {
        if (!p.returned.load(std::memory_order_relaxed)) return Cut(p);
        if (Head* back = p.returned.exchange(nullptr, std::memory_order_acquire)) {
            std::size_t n = 0;
            for (Head* h = back; h; h = static_cast<Head*>(h->word)) ++n;
            p.out -= n;
            if (p.out != 0) {
                p.free = static_cast<Head*>(back->word);
                return back;
            }
            Restart(p);
        }
        return Cut(p);
    }
    // Compared as a distance: a fresh pool's cursor is null and null plus an offset is undefined.
    static bool Room(const Pool& p) { return static_cast<std::size_t>(p.end - p.cur) >= kStep; }
    static Head* Cut(Pool& p) {
        if (!Room(p)) {
            if (p.next == p.chunks.size()) {
                const std::size_t size =
                    p.chunks.empty() ? kFirstChunk : std::min(kLastChunk, p.chunks.back().second * 2);
                p.chunks.reserve(p.chunks.size() + 1);
                p.chunks.emplace_back(static_cast<char*>(Allocate(size)), size);
            }
            p.cur = p.chunks[p.next].first;
            p.end = p.cur + p.chunks[p.next].second;
            ++p.next;
        }
        Head* h = reinterpret_cast<Head*>(p.cur);
        p.cur += kStep;
        return h;
    }
    // Every block is free: the free list is dropped and cutting starts again at the first chunk.
    static void Restart(Pool& p) noexcept {
        p.free = nullptr;
        p.next = 0;
        p.cur = p.end = nullptr;
    }

    static void* Plain() {
        Head* h = static_cast<Head*>(Allocate(kStep));
        h->word = nullptr;
        return reinterpret_cast<char*>(h) + kHead;
    }
    static void Release(Head* h) noexcept {
        if constexpr (kAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            ::operator delete(h);
        else
            ::operator delete (h, std::align_val_t{kAlign});
    }
    static void* Allocate(std::size_t bytes) {
        if constexpr (kAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            return ::operator new(bytes);
        else
            return ::operator new (bytes, std::align_val_t{kAlign});
    }

    // Under AddressSanitizer a record's bytes are off limits while its block is free.
    static void Poison([[maybe_unused]] void* body) noexcept {
#if defined(__SANITIZE_ADDRESS__)
        __asan_poison_memory_region(body, Size);
#endif
    }
    static void Unpoison([[maybe_unused]] void* body) noexcept {
#if defined(__SANITIZE_ADDRESS__)
        __asan_unpoison_memory_region(body, Size);
#endif
    }

    // Plain, so readable after the binding is gone: a record freed during the thread's exit goes back to
    // its pool as from any other thread, and one taken then comes from the general allocator.
    static inline thread_local Pool* mine_ = nullptr;
    static inline thread_local bool gone_ = false;
};

template <class T>
struct RecordAllocator {
    using value_type = T;
    RecordAllocator() = default;
    template <class U>
    RecordAllocator(const RecordAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n != 1) return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{alignof(T)}));
        return static_cast<T*>(RecordBlocks<sizeof(T), alignof(T)>::Take());
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n != 1) return ::operator delete (p, std::align_val_t{alignof(T)});
        RecordBlocks<sizeof(T), alignof(T)>::Give(p);
    }
    template <class U>
    bool operator==(const RecordAllocator<U>&) const noexcept {
        return true;
    }
};
std::string CallbackDebugInfo(const Engine::CallbackKey& key, const std::type_info* declaring,
                              const char* method, const std::type_info& signature);
}  // namespace detail

template <class... Ts>
class TimerData final : public AbsTimerData {
    static_assert(sizeof...(Ts) <= 3, "timer handlers take at most three arguments");

  public:
    using Handler = Engine::Callback<void(Ts...)>;

    Handler m_action;
    [[no_unique_address]] std::tuple<Ts...> m_args;

    TimerData() = default;
    // Built in place: a user-provided constructor keeps make_shared from zero-filling the record first. The
    // handler is taken by reference all the way from AddTimer's parameter, so it is moved once, into here.
    template <class... Args>
    explicit TimerData(Handler&& handler, Args&&... args)
        : m_action(std::move(handler)), m_args(std::forward<Args>(args)...) {}

    // A record holding the handler and its arguments; the manager that takes it stamps id and due tick.
    template <class... Args>
    static std::shared_ptr<TimerData> Make(Handler&& handler, Args&&... args) {
        return std::allocate_shared<TimerData>(detail::RecordAllocator<TimerData>{}, std::move(handler),
                                               std::forward<Args>(args)...);
    }

    void DoAction() override { std::apply(m_action, m_args); }
    const Engine::CallbackKey& Action() const override { return m_action.Key(); }
    void SetAction(const std::any& handler) override {
        if (auto* h = std::any_cast<Handler>(&handler))
            m_action = *h;
        else
            m_action = Handler{};
    }
    std::string GetDebugInfo() const override {
        if (!m_action) return "null action";
        return detail::CallbackDebugInfo(m_action.Key(), m_action.DeclaringType(), m_action.MethodName(),
                                         typeid(void(Ts...)));
    }
    std::string ActionName() const override {
        if (!m_action) return {};
        return m_action.MethodName() ? m_action.MethodName() : "Invoke";
    }
    std::string DeclaringTypeName() const override {
        if (!m_action) return {};
        return detail::DemangleTypeName(m_action.DeclaringType());
    }
};

// The adding side both managers share: it builds the record, the manager's Submit and AddNextFrame queue it.
template <class Manager>
class TimerFront {
  public:
    static std::uint32_t AddTimer(std::uint32_t start, std::int32_t interval,
                                  Engine::Callback<void()> handler) {
        const std::uint32_t code = Manager::PrepareKey(handler.Key());
        return Submit(TimerData<>::Make(std::move(handler)), code, start, interval);
    }
    template <class... Ts, class... Args>
    static std::uint32_t AddTimer(std::uint32_t start, std::int32_t interval,
                                  Engine::Callback<void(Ts...)> handler, Args&&... args) {
        const std::uint32_t code = Manager::PrepareKey(handler.Key());
        return Submit(TimerData<Ts...>::Make(std::move(handler), std::forward<Args>(args)...), code, start,
                      interval);
    }

    // Runs the handler once at the end of the next pass; a handler already waiting keeps its first arguments.
    static void CallNextFrame(Engine::Callback<void()> handler) {
        Manager::AddNextFrame(TimerData<>::Make(std::move(handler)));
    }
    template <class... Ts, class... Args>
    static void CallNextFrame(Engine::Callback<void(Ts...)> handler, Args&&... args) {
        Manager::AddNextFrame(TimerData<Ts...>::Make(std::move(handler), std::forward<Args>(args)...));
    }

  private:
    // The key is read here, where the record's type is known, rather than through its virtual Action().
    template <class... Ts>
    static std::uint32_t Submit(std::shared_ptr<TimerData<Ts...>> rec, std::uint32_t code,
                                std::uint32_t start, std::int32_t interval) {
        const Engine::CallbackKey& key = rec->m_action.Key();
        return Manager::Submit(std::move(rec), key, code, start, interval);
    }
};

// AddTimer: due = start + counter + 1; an earlier timer of an equal handler is replaced. Returns the timer's
// id.
class TimerManager2 : public TimerFront<TimerManager2> {
  public:
    static constexpr std::int64_t MAX_TICK_TIME = 20;

    static void DelTimer(const Engine::Callback<void()>& handler) { DelTimerByKey(handler.Key()); }
    template <class... Ts>
    static void DelTimer(const Engine::Callback<void(Ts...)>& handler) {
        DelTimerByKey(handler.Key());
    }

    // Takes a description and a handler and performs no action.
    static void CallNextFrame2(const std::string& desc, Engine::Callback<void()> handler);

    static void Reset();
    static void Tick();

    static std::int32_t getCurrentTime();
    static std::string timerlistinfo();
    static std::string getTimeFmt(std::uint32_t second);
    static std::string getTimeFm(std::uint32_t second);
    static std::string getTimeStr(std::uint32_t second);

    // Introspection for tests and diagnostics.
    static std::uint64_t CurrentTick();
    static int Count();
    static std::size_t NextFrameCount();
    static bool HasTimer(const Engine::CallbackKey& key);
    static std::uint64_t DueTickOf(const Engine::CallbackKey& key);  // 0 when absent

  private:
    friend class TimerFront<TimerManager2>;
    // Stamps the record with its id and due tick, then queues it.
    // The handler key's code in the queue, its index entry fetched ahead while the record is built.
    static std::uint32_t PrepareKey(const Engine::CallbackKey& key);
    static std::uint32_t Submit(std::shared_ptr<AbsTimerData> rec, const Engine::CallbackKey& key,
                                std::uint32_t code, std::uint32_t start, std::int32_t interval);
    static void DelTimerByKey(const Engine::CallbackKey& key);
    static void AddNextFrame(std::shared_ptr<AbsTimerData> rec);
};

// AddTimer enqueues under the timer's own id: registering a handler twice makes two timers.
class TimerManager : public TimerFront<TimerManager> {
  public:
    // Keyed by handler into a second heap that no pass visits; only `Reset` empties it.
    static void AddTimer2(std::uint32_t start, std::int32_t interval, Engine::Callback<void()> handler);
    static void DelTimer(std::uint32_t id);

    static void Reset();
    static void Tick();

    static std::int32_t getCurrentTime();
    static std::string timerlistinfo();
    static std::string getTimeFmt(std::uint32_t second);
    static std::string getTimeFmtPlusDay(std::uint32_t second);
    // The local date-time of the epoch plus `timeStamp` seconds, as milliseconds of local time since
    // 1970-01-01 00:00 local; throws std::invalid_argument on text that is not a whole number that fits.
    static std::int64_t UnixConvertDate(const std::string& timeStamp);

    static std::uint64_t CurrentTick();
    static int Count();
    static int Count2();
    static std::size_t NextFrameCount();
    static bool HasTimer(std::uint32_t id);

  private:
    friend class TimerFront<TimerManager>;
    // Stamps the record with its id and due tick, then queues it.
    // Timers are queued by id here: nothing to prepare.
    static std::uint32_t PrepareKey(const Engine::CallbackKey&) { return 0; }
    static std::uint32_t Submit(std::shared_ptr<AbsTimerData> rec, const Engine::CallbackKey& key,
                                std::uint32_t code, std::uint32_t start, std::int32_t interval);
    static void AddNextFrame(std::shared_ptr<AbsTimerData> rec);
};

}  // namespace Zentho::util
