#include "runtime/CSEventTool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "runtime/InsertionOrderedMap.h"
#include "runtime/TimeCtrl.h"
#include "runtime/detail/RuntimeLog.h"

constinit Zentho::detail::BusHot Zentho::detail::g_busHot;
constinit const ObjectArray Zentho::detail::g_busNoArgs{};

namespace {

using Zentho::detail::InsertionOrderedMap;
using Zentho::detail::StringHash;
using EventBack = CSEventTool::EventBack;

// One event's listeners: the map in walk order, and beside it the walk itself as a flat list (the slots that
// hold a listener, with their ids), rebuilt by the first send after a change. The map never changes while a
// dispatch runs (changes are held back until the outermost one ends), so a walk's list stays put under it.
class Inner {
  public:
    std::size_t Count() const { return map_.Count(); }
    bool Contains(double id) const { return map_.Contains(id); }
    void Set(double id, EventBack listener) {
        map_.Set(id, std::move(listener));
        stale_ = true;
    }
    void Erase(double id) {
        if (map_.Erase(id)) stale_ = true;
    }
    template <class F>
    void ForEachId(F&& f) const {
        map_.ForEach([&](double id, const EventBack&) { f(id); });
    }

    using Walk = Zentho::detail::BusHot::Walk;
    Walk Listeners() {
        if (stale_) Rebuild();
        return {fns_.data(), ids_.data(), fns_.size()};
    }

  private:
    [[gnu::noinline]] void Rebuild() {
        fns_.clear();
        ids_.clear();
        for (std::size_t i = 0; i < map_.SlotCount(); ++i) {
            if (!map_.SlotUsed(i) || !map_.ValueAt(i)) continue;
            fns_.push_back(&map_.ValueAt(i));
            ids_.push_back(map_.KeyAt(i));
        }
        stale_ = false;
    }

    InsertionOrderedMap<double, EventBack> map_;
    std::vector<const EventBack*> fns_;
    std::vector<double> ids_;
    bool stale_ = false;
};

// A listener registered while a dispatch was running; pooled.
struct EventAddData {
    std::string type;
    double id = -1;
    EventBack func;
    void Clear() {
        type.clear();
        id = -1;
        func = EventBack{};
    }
};

struct EventMainThreadData {
    std::string type;
    ObjectArray param;
};

struct BusState {
    InsertionOrderedMap<std::string, std::shared_ptr<Inner>, StringHash> events;
    // Inner maps that `RemoveAllThisType` or `Dispose` dropped while a dispatch ran: a running dispatch may
    // still walk them, so they live until the outermost dispatch ends.
    std::vector<std::shared_ptr<Inner>> retired;
    // Their listeners' ids: a walk under way skips them, as it skips a listener removed by id. Ids restart
    // after a Dispose, but a listener added after it waits for the outermost dispatch's end, when this
    // empties.
    std::unordered_set<double> retiredIds;
    // Names looked up lately and their inner maps (none when the table lacks the name), placed by length and
    // two of their letters: most sends repeat a few names, and comparing one costs less than hashing it.
    // Emptied whenever a name enters or leaves the table.
    struct CachedName {
        std::string name;
        Inner* inner = nullptr;
        bool valid = false;
    };
    std::array<CachedName, 8> nameCache;
    // The slot of the last name found: a send that repeats it skips placing it.
    CachedName* lastHit = &nameCache[0];
    double currentIndex = 0;
    // Guarded by `lockobj`: the queue, the held-back lists and the pool.
    std::deque<EventMainThreadData> mainThreadData;
    std::vector<std::unique_ptr<EventAddData>> delayAddList;
    InsertionOrderedMap<double, std::string> delayRemoveList;
    std::vector<std::unique_ptr<EventAddData>> eventAddDataPool;
    std::recursive_mutex lockobj;
    bool draining = false;  // under lockobj: a drain started from a listener of the drain does nothing
};

using Hot = Zentho::detail::BusHot;

[[gnu::always_inline]] inline Hot& H() {
    return Zentho::detail::g_busHot;
}

void ForgetLastName() {
    H().lastSize = Hot::kNoName;
    H().lastOne = nullptr;
}

[[gnu::always_inline]] inline bool Dispatching() {
    return H().dispatchCount > 0;
}

void HoldBack() {
    H().heldBack = true;
    ForgetLastName();
}

[[gnu::always_inline]] inline BusState& S() {
    // Never destroyed: worker threads may still post while the process winds down.
    static BusState* state = new BusState;
    return *state;
}

[[gnu::always_inline]] inline bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Zentho::detail::BusSameLetters(a.data(), b.data(), a.size());
}

// Keeps `type` and its walk as the last name sent; names too long for the room are not kept.
void KeepLastName(std::string_view type, const Inner::Walk& walk) {
    Hot& h = H();
    if (type.size() > Hot::kNameRoom) return;
    std::memcpy(h.lastName, type.data(), type.size());
    h.lastSize = type.size();
    h.lastWalk = walk;
    h.lastOne = walk.count == 1 ? walk.fns[0] : nullptr;
}

[[gnu::always_inline]] inline BusState::CachedName& CacheSlot(BusState& s, std::string_view type) {
    const std::size_t n = type.size();
    const std::size_t mix =
        n == 0 ? 0
               : n + static_cast<unsigned char>(type[n - 1]) * 3u + static_cast<unsigned char>(type[n / 2]);
    return s.nameCache[mix & (s.nameCache.size() - 1)];
}

[[gnu::noinline]] Inner* FindInnerSlow(BusState::CachedName& slot, BusState& s, std::string_view type);

[[gnu::noinline]] Inner* FindInnerCached(BusState& s, std::string_view type) {
    BusState::CachedName& slot = CacheSlot(s, type);
    s.lastHit = &slot;
    if (slot.valid && SameName(slot.name, type)) return slot.inner;
    return FindInnerSlow(slot, s, type);
}

[[gnu::always_inline]] inline Inner* FindInner(BusState& s, std::string_view type) {
    const BusState::CachedName& last = *s.lastHit;
    if (last.valid && SameName(last.name, type)) return last.inner;
    return FindInnerCached(s, type);
}

Inner* FindInnerSlow(BusState::CachedName& slot, BusState& s, std::string_view type) {
    std::shared_ptr<Inner>* found = s.events.Find(type);
    slot.name.assign(type);
    slot.inner = found ? found->get() : nullptr;
    slot.valid = true;
    return slot.inner;
}

void ForgetCachedName(BusState& s) {
    for (BusState::CachedName& slot : s.nameCache) {
        slot.valid = false;
        slot.inner = nullptr;
    }
    ForgetLastName();
}

void AddNow(BusState& s, std::string_view type, double id, EventBack listener) {
    Inner* inner = FindInner(s, type);
    if (!inner) {
        inner = s.events.Set(std::string(type), std::make_shared<Inner>()).get();
        ForgetCachedName(s);
    }
    // The kept walk may be this list's.
    ForgetLastName();
    inner->Set(id, std::move(listener));
}

void RemoveNow(BusState& s, std::string_view type, double id) {
    if (Inner* inner = FindInner(s, type)) {
        ForgetLastName();
        inner->Erase(id);
    }
}

void ApplyHeldBackSlow(BusState& s);

// Applies what the dispatches held back, once the outermost one has ended.
[[gnu::always_inline]] inline void ApplyHeldBack(Hot& h) {
    // Only the main thread fills the held-back lists, so it may see them empty without the lock.
    if (!h.heldBack) return;
    ApplyHeldBackSlow(S());
}

void ApplyHeldBackSlow(BusState& s) {
    if (!s.retired.empty()) {
        s.retired.clear();
        s.retiredIds.clear();
    }
    if (s.delayAddList.empty() && s.delayRemoveList.Empty()) {
        H().heldBack = false;
        return;
    }
    std::lock_guard lock(s.lockobj);
    auto adds = std::move(s.delayAddList);
    s.delayAddList.clear();
    for (auto& rec : adds) {
        AddNow(s, rec->type, rec->id, std::move(rec->func));
        rec->Clear();
        s.eventAddDataPool.push_back(std::move(rec));
    }
    if (!s.delayRemoveList.Empty()) {
        auto removes = std::move(s.delayRemoveList);
        s.delayRemoveList.Clear();
        removes.ForEach([&](double id, const std::string& type) { RemoveNow(s, type, id); });
    }
    H().heldBack = false;
}

// Puts back the depth a dispatch found (nested dispatches return it as they found it, so this is the depth
// less one, never below 0) and, at depth 0, applies what was held back.
[[gnu::always_inline]] inline void EndDispatch(Hot& h, int depthBefore) {
    h.dispatchCount = depthBefore;
    if (depthBefore == 0) ApplyHeldBack(h);
}

void Deliver(BusState& s, std::string_view type, const ObjectArray& args, const Inner::Walk& walk,
             const std::vector<double>& heldIds);

[[gnu::noinline, gnu::cold]] void TooDeep(Hot& h, std::string_view type, int depthBefore) {
    Zentho::detail::RuntimeLogError("----------dispatchCount>50-----------:" + std::string(type), true);
    h.dispatchCount = depthBefore;
}

[[gnu::noinline, gnu::cold]] void LogListenerFailure(std::string_view type) {
    Zentho::detail::RuntimeLogError("DispatchEvent error,type:" + std::string(type) + "," +
                                        Zentho::detail::CurrentExceptionText(std::current_exception()),
                                    true);
}

[[gnu::noinline]] bool RemovalHeldBack(double id) {
    const BusState& s = S();
    return (!s.delayRemoveList.Empty() && s.delayRemoveList.Contains(id)) ||
           (!s.retiredIds.empty() && s.retiredIds.contains(id));
}

[[gnu::always_inline]] inline void CallListener(const EventBack& fn, std::string_view type,
                                                const ObjectArray& args) {
    try {
        fn(args);
    } catch (...) {
        LogListenerFailure(type);
    }
}

// The walk shared by every dispatch path. A lone listener, the most common case, skips the loop.
[[gnu::always_inline]] inline void DeliverTable(Hot& h, std::string_view type, const ObjectArray& args,
                                                const Inner::Walk& walk) {
    if (walk.count == 1) {
        if (h.heldBack && RemovalHeldBack(walk.ids[0])) return;
        return CallListener(*walk.fns[0], type, args);
    }
    const EventBack* const* const end = walk.fns + walk.count;
    for (const EventBack* const* fn = walk.fns; fn != end; ++fn) {
        // A listener may ask to remove a later one: read again before each call.
        if (h.heldBack && RemovalHeldBack(walk.ids[fn - walk.fns])) continue;
        CallListener(**fn, type, args);
    }
}

// Runs `deliver` as one (possibly nested) dispatch: the depth and its cap, and the held-back changes applied
// when the outermost one ends.
template <class F>
[[gnu::always_inline]] inline void AsDispatch(Hot& h, std::string_view type, F&& deliver) {
    const int depthBefore = h.dispatchCount;
    h.dispatchCount = depthBefore + 1;
    if (depthBefore >= CSEventTool::kMaxDispatchDepth) [[unlikely]]
        return TooDeep(h, type, depthBefore);
    // Listener failures never leave the walk; should the bus itself fail, the depth is still put right, as a
    // depth left raised would hold back every later change for good.
    try {
        deliver();
    } catch (...) {
        try {
            EndDispatch(h, depthBefore);
        } catch (...) {
        }
        throw;
    }
    EndDispatch(h, depthBefore);
}

// A send while registrations of some name are held back: those of this name are heard too.
[[gnu::noinline]] void DispatchWithHeld(BusState& s, std::string_view type, const ObjectArray& args) {
    // Held-back registrations of this name, remembered by id: they are found again by (name, id) below, so
    // removals that shift the list in between cannot make another listener answer in their place.
    std::vector<double> heldIds;
    {
        std::lock_guard lock(s.lockobj);
        for (auto& rec : s.delayAddList)
            if (rec->type == type) heldIds.push_back(rec->id);
    }
    Inner* inner = FindInner(s, type);
    if (!inner && heldIds.empty()) return;
    const Inner::Walk walk = inner ? inner->Listeners() : Inner::Walk{nullptr, nullptr, 0};
    AsDispatch(H(), type, [&] { Deliver(s, type, args, walk, heldIds); });
}

// Drops a table from under the dispatches under way: it lives until the outermost ends, and its listeners are
// not called again.
void Retire(BusState& s, const std::shared_ptr<Inner>& inner) {
    s.retired.push_back(inner);
    inner->ForEachId([&](double id) { s.retiredIds.insert(id); });
}

// A send of a name other than the last one, or while something is held back: the name is placed in the table
// and, when found, kept as the last name.
[[gnu::noinline]] void Dispatch(std::string_view type, const ObjectArray& args) {
    BusState& s = S();
    Hot& h = H();
    if (h.heldBack && !s.delayAddList.empty()) return DispatchWithHeld(s, type, args);
    Inner* inner = FindInner(s, type);
    if (!inner) return;
    const Inner::Walk walk = inner->Listeners();
    if (!h.heldBack) KeepLastName(type, walk);
    AsDispatch(h, type, [&] { DeliverTable(h, type, args, walk); });
}

// A send of the last name to its lone listener: no walk to set up, and (nothing being held back while a name
// is kept) no held-back removal to look for. Out of line so that the test in front needs no saved registers.
[[gnu::noinline]] void DeliverKeptOne(std::string_view type, const ObjectArray& args) {
    Hot& h = H();
    const EventBack& fn = *h.lastWalk.fns[0];
    AsDispatch(h, type, [&] { CallListener(fn, type, args); });
}

[[gnu::noinline]] void DeliverKept(std::string_view type, const ObjectArray& args) {
    Hot& h = H();
    const Inner::Walk walk = h.lastWalk;
    AsDispatch(h, type, [&] { DeliverTable(h, type, args, walk); });
}

// Every send: most repeat the last name with nothing held back, and only walk its kept list.
[[gnu::always_inline]] inline void SendNow(std::string_view type, const ObjectArray& args) {
    const Hot& h = H();
    if (h.lastSize == type.size() && Zentho::detail::BusSameLetters(h.lastName, type.data(), type.size()))
        [[likely]]
        return h.lastWalk.count == 1 ? DeliverKeptOne(type, args) : DeliverKept(type, args);
    Dispatch(type, args);
}

void Deliver(BusState& s, std::string_view type, const ObjectArray& args, const Inner::Walk& walk,
             const std::vector<double>& heldIds) {
    DeliverTable(H(), type, args, walk);

    if (!heldIds.empty() && !s.delayAddList.empty()) {
        for (double id : heldIds) {
            EventBack fn;
            {
                std::lock_guard lock(s.lockobj);
                for (auto& rec : s.delayAddList) {
                    if (rec->id == id && rec->type == type) {
                        fn = rec->func;
                        break;
                    }
                }
            }
            if (!fn) continue;
            CallListener(fn, type, args);
        }
    }
}

}  // namespace

double CSEventTool::Add(std::string_view type, EventBack listener) {
    BusState& s = S();
    s.currentIndex += 1;
    double id = s.currentIndex;
    if (Dispatching()) {
        std::lock_guard lock(s.lockobj);
        std::unique_ptr<EventAddData> rec;
        if (!s.eventAddDataPool.empty()) {
            rec = std::move(s.eventAddDataPool.front());
            s.eventAddDataPool.erase(s.eventAddDataPool.begin());
        } else {
            rec = std::make_unique<EventAddData>();
        }
        rec->type = std::string(type);
        rec->id = id;
        rec->func = std::move(listener);
        s.delayAddList.push_back(std::move(rec));
        HoldBack();
    } else {
        AddNow(s, type, id, std::move(listener));
    }
    return id;
}

void CSEventTool::Remove(std::string_view type, double id) {
    BusState& s = S();
    if (!Dispatching()) {
        RemoveNow(s, type, id);
        return;
    }
    std::lock_guard lock(s.lockobj);
    for (auto i = s.delayAddList.size(); i-- > 0;)
        if (s.delayAddList[i]->id == id)
            s.delayAddList.erase(s.delayAddList.begin() + static_cast<std::ptrdiff_t>(i));
    if (!s.delayRemoveList.Contains(id)) s.delayRemoveList.Set(id, std::string(type));
    HoldBack();
}

void CSEventTool::SendFull(std::string_view type, const ObjectArray& args) {
    SendNow(type, args);
}

// A listener of the inline send failed: logged, and should the log itself fail, the dispatch ends before the
// failure goes on to the sender.
void CSEventTool::ListenerFailed(std::string_view type, int depthBefore) {
    try {
        LogListenerFailure(type);
    } catch (...) {
        try {
            EndDispatch(H(), depthBefore);
        } catch (...) {
        }
        throw;
    }
}

void CSEventTool::ApplyHeldBack() {
    ApplyHeldBackSlow(S());
}

void CSEventTool::SendMain(std::string_view type, ObjectArray args) {
    BusState& s = S();
    EventMainThreadData rec{std::string(type), std::move(args)};
    std::lock_guard lock(s.lockobj);
    s.mainThreadData.push_back(std::move(rec));
}

void CSEventTool::OnUpdate() {
    BusState& s = S();
    // Held for the whole pass: workers wait, main-thread listeners re-enter.
    std::lock_guard lock(s.lockobj);
    const std::size_t count = s.mainThreadData.size();
    if (count == 0 || s.draining) return;
    s.draining = true;
    struct EndDrain {
        bool& flag;
        ~EndDrain() { flag = false; }
    } endDrain{s.draining};
    auto& clock = Zentho::util::TimeCtrl::Instance();
    const double start = clock.GetNowTimeMs();
    for (std::size_t step = 0; step < count; ++step) {
        if (s.mainThreadData.empty()) continue;
        EventMainThreadData rec = std::move(s.mainThreadData.front());
        s.mainThreadData.pop_front();
        SendNow(rec.type, rec.param);
        if (Zentho::util::TimeCtrl::Instance().GetNowTimeMs() - start > kQueueBudgetMs) break;
    }
}

bool CSEventTool::HasEvent(std::string_view type, double id) {
    Inner* inner = FindInner(S(), type);
    return inner && inner->Contains(id);
}

void CSEventTool::RemoveAllThisType(std::string_view type) {
    BusState& s = S();
    if (Dispatching()) {
        if (auto* inner = s.events.Find(type)) {
            Retire(s, *inner);
            HoldBack();
        }
    }
    s.events.Erase(type);
    ForgetCachedName(s);
}

void CSEventTool::Dispose() {
    BusState& s = S();
    if (Dispatching()) {
        s.events.ForEach([&](const std::string&, const std::shared_ptr<Inner>& inner) { Retire(s, inner); });
        HoldBack();
    }
    s.events.Clear();
    ForgetCachedName(s);
    {
        std::lock_guard lock(s.lockobj);
        s.mainThreadData.clear();
    }
    s.delayRemoveList.Clear();
    s.delayAddList.clear();
    s.currentIndex = 0;
}

std::string CSEventTool::Dump() {
    std::string out = "dump event:\n";
    S().events.ForEach([&](const std::string& name, const std::shared_ptr<Inner>& inner) {
        if (inner->Count() < 6) return;
        out += name;
        out += ':';
        out += std::to_string(inner->Count());
        out += '\n';
    });
    return out;
}

int CSEventTool::DispatchDepth() {
    return H().dispatchCount;
}

bool CSEventTool::IsDispatching() {
    return Dispatching();
}

std::size_t CSEventTool::QueuedCount() {
    BusState& s = S();
    std::lock_guard lock(s.lockobj);
    return s.mainThreadData.size();
}

std::size_t CSEventTool::ListenerCount(std::string_view type) {
    Inner* inner = FindInner(S(), type);
    return inner ? inner->Count() : 0;
}
