/*
 * A clock that can be shifted to server time, with timers driven from Tick. New timers and
 * removals are queued and take effect at the start of an update, which then runs due completions
 * and after them the second, millisecond and minute handlers. Deadlines are compared with the
 * shifted wall time, while repeating handlers accumulate engine real time, so a server time change
 * does not alter their pace. Handlers may add, remove or clear timers during a pass: the maps are
 * held by shared pointer and a serial number reveals a clear. Failures in handlers are logged.
 */
#include "runtime/TimeCtrl.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "engine/loop/Clock.h"
#include "engine/loop/Time.h"
#include "runtime/detail/RuntimeLog.h"

namespace Zentho::util {

namespace {

// Offset of local time from UTC at a given Unix second, from the device's time zone.
std::int64_t ZoneOffsetSeconds(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // A failed conversion is treated as UTC.
    if (!localtime_r(&t, &local)) return 0;
    return local.tm_gmtoff;
}

std::int64_t EpochOffsetSeconds() {
    // Converted once at first use, as the device's zone saw the epoch.
    static const std::int64_t offset = ZoneOffsetSeconds(0);
    return offset;
}

// The offset now, looked up again only when the wall clock enters another quarter hour (zone changes fall
// on quarter hours), so the clock read stays cheap for the budget checks that read it many times a frame.
std::int64_t CurrentOffsetSeconds(std::int64_t unixSeconds) {
    // No quarter hour has this starting value, so the first read on each thread does a lookup.
    // Being thread-local, the cache needs no lock.
    thread_local std::int64_t bucket = std::numeric_limits<std::int64_t>::min();
    thread_local std::int64_t offset = 0;
    // Rounds down for negative seconds as well: -1 gives (-1 - 899) / 900 = -1, where plain
    // division would give 0 and share the bucket after the epoch.
    std::int64_t b = unixSeconds >= 0 ? unixSeconds / 900 : (unixSeconds - 899) / 900;
    if (b != bucket) {
        bucket = b;
        offset = ZoneOffsetSeconds(unixSeconds);
    }
    return offset;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

double ParseNumber(std::string_view text) {
    std::string_view t = Trim(text);
    // std::from_chars accepts a leading minus but not a plus, so the plus is taken off first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used up: "12x" stops at the x and is rejected, as is blank text.
    if (t.empty() || ec != std::errc{} || ptr != t.data() + t.size())
        throw std::invalid_argument("Input string was not in a correct format: \"" + std::string(text) +
                                    "\"");
    return v;
}

std::int32_t FloorToInt32(double left) {
    // Narrowing to float comes before the floor, so a value just under a whole number can round up
    // to it: 2.99999999 becomes 3 and not 2.
    float narrowed = static_cast<float>(left);
    double f = std::floor(static_cast<double>(narrowed));
    // NaN and out-of-range values are settled before the cast, because converting them to an
    // integer is undefined.
    if (std::isnan(f)) return 0;
    if (f <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (f >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(f);
}

void LogHandlerFailure(std::exception_ptr e) {
    detail::RuntimeLogError(detail::CurrentExceptionText(e), true);
}

std::shared_ptr<TimeCtrl>& InstanceSlot() {
    static std::shared_ptr<TimeCtrl> instance;
    return instance;
}

}  // namespace

double TimeHelper::GetSystemTime() {
    using namespace std::chrono;
    auto wall = Engine::Clock::Current().WallNow();
    double unixMs = duration<double, std::milli>(wall.time_since_epoch()).count();
    std::int64_t unixSeconds = duration_cast<seconds>(wall.time_since_epoch()).count();
    // Only the change of offset since the epoch is added: with one hour at the epoch and two hours
    // now, the result is Unix time plus 3,600,000 ms. With equal offsets it is plain Unix time.
    return unixMs + static_cast<double>(CurrentOffsetSeconds(unixSeconds) - EpochOffsetSeconds()) * 1000.0;
}

std::int64_t TimeHelper::EpochZoneOffsetSeconds() {
    return EpochOffsetSeconds();
}

TimeCtrl& TimeCtrl::Instance() {
    return *SharedInstance();
}

std::shared_ptr<TimeCtrl> TimeCtrl::SharedInstance() {
    auto& slot = InstanceSlot();
    if (!slot) slot.reset(new TimeCtrl());
    return slot;
}

bool TimeCtrl::HasInstance() {
    return static_cast<bool>(InstanceSlot());
}

void TimeCtrl::Tick() {
    // Held for the update, so a handler that disposes the clock does not pull it from under the pass.
    std::shared_ptr<TimeCtrl> inst = InstanceSlot();
    if (inst) inst->OnUpdate();
}

void TimeCtrl::DisposeClass() {
    auto& slot = InstanceSlot();
    if (!slot) return;
    // Resetting first empties the maps and raises the serial, so a pass in progress stops instead
    // of calling more handlers; Tick's own pointer keeps the object alive until that pass returns.
    slot->Init();
    slot.reset();
}

TimeCtrl::~TimeCtrl() = default;

void TimeCtrl::EnsureInit() {
    if (!isInit_) Init();
}

void TimeCtrl::Init() {
    // New maps replace the old ones rather than clearing them, so a pass that still holds an old
    // map can finish its current step on it.
    completeHandles_ = std::make_shared<CompleteMap>();
    completeTimes_ = std::make_shared<TimeMap>();
    everySecondHandles_ = std::make_shared<EveryMap>();
    everyMillisecondHandles_ = std::make_shared<EveryMap>();
    everyMinuteHandles_ = std::make_shared<EveryMap>();
    everyHandleTimesMax_ = std::make_shared<TimeMap>();
    everyHandleTimes_ = std::make_shared<TimeMap>();
    delList_.clear();
    addList_ = std::make_shared<AddMap>();
    timeDifference_ = 0;
    lastTime_ = lastMillisecond_ = lastMinute_ = 0;
    // Ids start again from 1 after a clear, so an id kept from before may then name a different
    // timer.
    timeId_ = 0;
    isInit_ = true;
    isSetServerTime_ = false;
    // Tells a running pass that its timers are gone.
    ++clearSerial_;
    // Gives countdowns set before the first update a base to count from.
    frameTime_ = DeviceTime();
}

double TimeCtrl::DeviceTime() const {
    return TimeHelper::GetSystemTime();
}

double TimeCtrl::GetSysTime() {
    return TimeHelper::GetSystemTime();
}

double TimeCtrl::GetNowTimeMs() {
    EnsureInit();
    return DeviceTime() + timeDifference_;
}

double TimeCtrl::GetNowTime() {
    EnsureInit();
    return (DeviceTime() + timeDifference_) / 1000.0;
}

void TimeCtrl::SetServerTime(double t) {
    EnsureInit();
    if (!isSetServerTime_) {
        lastTime_ = lastMillisecond_ = lastMinute_ = 0;
        isSetServerTime_ = true;
    }
    // Takes milliseconds: if t is 5,000 while the device reads 3,000, the difference is 2,000 and
    // is added to later readings.
    timeDifference_ = t - DeviceTime();
    // Refreshed at once, so a countdown set before the next update already counts from server
    // time.
    frameTime_ = GetNowTimeMs();
}

double TimeCtrl::GetFrameTime() {
    EnsureInit();
    return frameTime_;
}

double TimeCtrl::GetEngineRealTimeMs() {
    float seconds = static_cast<float>(Engine::Time::realtimeSinceStartup());
    float ms = seconds * 1000.0f;
    return static_cast<double>(ms);
}

std::string TimeCtrl::GetAddTime(std::string_view timeStamp) {
    // The stamp is read as a count of 100 ns ticks (the text followed by seven zeros), so a stamp too long
    // for 64 bits is a parse error, as it was for the original readers.
    std::string ticksText = std::string(Trim(timeStamp)) + "0000000";
    std::string_view t = ticksText;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int64_t ticks = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), ticks);
    if (ec != std::errc{} || ptr != t.data() + t.size())
        throw std::invalid_argument("Input string was not in a correct format: \"" + std::string(timeStamp) +
                                    "\"");
    using namespace std::chrono;
    std::int64_t seconds = ticks / 10'000'000;
    if (ticks % 10'000'000 < 0) --seconds;
    // Uses the zone's offset at the epoch, not today's. Stamp 0 gives 01/01/1970 in a zone eight
    // hours ahead, and 12/31/1969 in one five hours behind, where flooring to days goes back past
    // zero.
    sys_seconds local{std::chrono::seconds{seconds + EpochOffsetSeconds()}};
    year_month_day ymd{floor<days>(local)};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()));
    return buf;
}

void TimeCtrl::RemoveTime(double id) {
    // Only queues the id; the entries go at the next CheckDel. Until then the passes skip it
    // through InDelList, so a timer removed by a handler does not fire later in the same pass.
    delList_.push_back(id);
}

void TimeCtrl::Clear() {
    Init();
}

double TimeCtrl::Add2AddList(TimeCtrlData data) {
    // Raised before use, so valid ids start at 1 and cannot be confused with the -1 that the
    // setters return on refusal.
    timeId_ += 1;
    data.id = timeId_;
    addList_->Set(data.id, std::move(data));
    return timeId_;
}

double TimeCtrl::AddTimed(std::int32_t type, double deadLineMs, CompleteHandler complete, EveryHandle every) {
    TimeCtrlData d;
    d.type = type;
    d.deadLine = deadLineMs;
    d.completeHandle = std::move(complete);
    d.everyHandle = std::move(every);
    return Add2AddList(std::move(d));
}

// The period t counts in the unit of the type: seconds, milliseconds or minutes.
double TimeCtrl::SetEvery(std::int32_t type, EveryHandle every, double t) {
    EnsureInit();
    if (!every) return -1;
    TimeCtrlData d;
    d.type = type;
    d.everyHandle = std::move(every);
    d.t = t;
    return Add2AddList(std::move(d));
}

double TimeCtrl::SetDeadLine(double seconds, CompleteHandler complete, EveryHandle every) {
    EnsureInit();
    if (seconds < 0 || !complete) return -1;
    // The deadline is a point in time on the GetNowTime scale, not a delay from now.
    return AddTimed(TimeEventType::deadLine, seconds * 1000.0, std::move(complete), std::move(every));
}

double TimeCtrl::SetDeadLineStr(std::string_view seconds, CompleteHandler complete, EveryHandle every) {
    // Parsed first, so bad text throws before any timer is queued.
    double v = ParseNumber(seconds);
    EnsureInit();
    if (v < 0 || !complete) return -1;
    return AddTimed(TimeEventType::deadLine, v * 1000.0, std::move(complete), std::move(every));
}

double TimeCtrl::SetDeadLineMs(double ms, CompleteHandler complete, EveryHandle every) {
    EnsureInit();
    if (ms < 0 || !complete) return -1;
    return AddTimed(TimeEventType::deadLine, ms, std::move(complete), std::move(every));
}

double TimeCtrl::SetDeadLineMsStr(std::string_view ms, CompleteHandler complete, EveryHandle every) {
    double v = ParseNumber(ms);
    EnsureInit();
    if (v < 0 || !complete) return -1;
    return AddTimed(TimeEventType::deadLine, v, std::move(complete), std::move(every));
}

double TimeCtrl::SetCountDown(double seconds, CompleteHandler complete, EveryHandle every) {
    EnsureInit();
    if (!complete) return -1;
    // Counts from the time of the last update, not from this moment: with frameTime_ at 10,000, 3
    // seconds give a deadline of 13,000. A negative span is accepted and is normally due at the
    // next update.
    return AddTimed(TimeEventType::countDown, frameTime_ + seconds * 1000.0, std::move(complete),
                    std::move(every));
}

double TimeCtrl::SetCountDownMs(double ms, CompleteHandler complete, EveryHandle every) {
    EnsureInit();
    if (!complete) return -1;
    return AddTimed(TimeEventType::countDownMs, frameTime_ + ms, std::move(complete), std::move(every));
}

double TimeCtrl::SetEverySecond(EveryHandle every) {
    return SetEverySecondByTime(std::move(every), 1);
}

double TimeCtrl::SetEverySecondByTime(EveryHandle every, double t) {
    return SetEvery(TimeEventType::sec, std::move(every), t);
}

double TimeCtrl::SetEveryMs(EveryHandle every) {
    return SetEveryMsByTime(std::move(every), 1);
}

double TimeCtrl::SetEveryMsByTime(EveryHandle every, double t) {
    return SetEvery(TimeEventType::ms, std::move(every), t);
}

double TimeCtrl::SetEveryMinute(EveryHandle every) {
    return SetEveryMinuteByTime(std::move(every), 1);
}

double TimeCtrl::SetEveryMinuteByTime(EveryHandle every, double t) {
    return SetEvery(TimeEventType::minute, std::move(every), t);
}

bool TimeCtrl::IsActive(double id) const {
    // The maps are null until Init has run, so this check must come first.
    if (!isInit_) return false;
    return completeHandles_->Contains(id) || everySecondHandles_->Contains(id) ||
           everyMillisecondHandles_->Contains(id) || everyMinuteHandles_->Contains(id);
}

bool TimeCtrl::IsPending(double id) const {
    return isInit_ && addList_->Contains(id);
}

void TimeCtrl::OnUpdate() {
    // A handler that calls Tick gets no nested pass.
    if (inPass_) return;
    inPass_ = true;
    // Resets the flag on every way out, exceptions included; otherwise one throw would block all
    // later updates.
    struct EndPass {
        bool& flag;
        ~EndPass() { flag = false; }
    } endPass{inPass_};
    EnsureInit();
    // Adding comes before deleting, so a timer set and removed between two updates is erased
    // before it can fire.
    CheckAdd();
    CheckDel();
    CheckTime();
}

void TimeCtrl::AddOneTimeEvent(const TimeCtrlData& d) {
    switch (d.type) {
        case TimeEventType::deadLine:
        case TimeEventType::countDown:
            completeHandles_->Set(d.id, d.completeHandle);
            completeTimes_->Set(d.id, d.deadLine);
            // No period is stored for this handler, so CheckEvery falls back to 1, which means
            // once a second here.
            if (d.everyHandle) everySecondHandles_->Set(d.id, d.everyHandle);
            break;
        case TimeEventType::countDownMs:
            completeHandles_->Set(d.id, d.completeHandle);
            completeTimes_->Set(d.id, d.deadLine);
            if (d.everyHandle) everyMillisecondHandles_->Set(d.id, d.everyHandle);
            break;
        case TimeEventType::sec:
        case TimeEventType::ms:
        case TimeEventType::minute: {
            auto& map = d.type == TimeEventType::sec  ? everySecondHandles_
                        : d.type == TimeEventType::ms ? everyMillisecondHandles_
                                                      : everyMinuteHandles_;
            map->Set(d.id, d.everyHandle);
            everyHandleTimes_->Set(d.id, 0);
            everyHandleTimesMax_->Set(d.id, d.t);
            break;
        }
        default:
            break;
    }
}

void TimeCtrl::CheckAdd() {
    if (addList_->Empty()) return;
    auto pending = addList_;
    // Timers queued from now on go into a new list and wait for the next update.
    addList_ = std::make_shared<AddMap>();
    pending->ForEach([&](double, const TimeCtrlData& d) { AddOneTimeEvent(d); });
}

void TimeCtrl::CheckDel() {
    if (delList_.empty()) return;
    for (std::size_t i = 0; i < delList_.size(); ++i) Remove(delList_[i]);
    delList_.clear();
}

void TimeCtrl::Remove(double id) {
    completeHandles_->Erase(id);
    completeTimes_->Erase(id);
    everySecondHandles_->Erase(id);
    everyMillisecondHandles_->Erase(id);
    everyMinuteHandles_->Erase(id);
    everyHandleTimes_->Erase(id);
    everyHandleTimesMax_->Erase(id);
    addList_->Erase(id);
}

bool TimeCtrl::InDelList(double id) const {
    for (double d : delList_)
        if (d == id) return true;
    return false;
}

void TimeCtrl::CheckTime() {
    frameTime_ = GetNowTimeMs();
    localFrameTime_ = GetEngineRealTimeMs();
    const double t = frameTime_;
    const double lt = localFrameTime_;
    // Completions come first, so a timer that has just finished is removed before its repeating
    // handler could be called again.
    CheckComplete(t);
    // The second and minute passes wait until a full unit has gone by; the millisecond pass runs
    // whenever real time has moved on at all.
    CheckEveryPass(everySecondHandles_, lastTime_, t, lt, 1000, false, 1000);
    CheckEveryPass(everyMillisecondHandles_, lastMillisecond_, t, lt, 0, true, 1);
    CheckEveryPass(everyMinuteHandles_, lastMinute_, t, lt, 60000, false, 60000);
}

void TimeCtrl::CheckComplete(double t) {
    if (completeHandles_->Empty()) return;
    checkCompleteRemoveList_.clear();
    // The walk keeps the map it started on, even if a handler clears the clock meanwhile; a clear ends it, as
    // a removal by id skips the one removed.
    auto handles = completeHandles_;
    const std::uint64_t serial = clearSerial_;
    for (std::size_t i = 0; i < handles->SlotCount(); ++i) {
        if (serial != clearSerial_) return;
        if (!handles->SlotUsed(i)) continue;
        const double id = handles->KeyAt(i);
        if (InDelList(id)) continue;
        const double* deadline = completeTimes_->Find(id);
        if (!deadline) continue;
        // Strictly later: a deadline equal to t waits for another update.
        if (!(t > *deadline)) continue;
        // Copied, so the callable stays alive even if it changes the map that holds it.
        CompleteHandler handler = handles->ValueAt(i);
        try {
            handler(id);
            // Reached only when the handler returned. One that threw keeps its timer and is called
            // again at the next update.
            checkCompleteRemoveList_.push_back(id);
        } catch (...) {
            LogHandlerFailure(std::current_exception());
        }
    }
    auto done = std::move(checkCompleteRemoveList_);
    checkCompleteRemoveList_.clear();
    // Removal waits until the walk is over, so slots are not erased under it by this method.
    for (double id : done) Remove(id);
}

// Walks one map of repeating handlers once enough real time has passed since its baseline, and
// hands each the time elapsed in units: lt = 12,500 with a baseline of 11,000 and a unit of 1000
// gives 1.5.
void TimeCtrl::CheckEveryPass(const std::shared_ptr<EveryMap>& mapRef, double& baseline, double t, double lt,
                              double threshold, bool strict, double unit) {
    auto map = mapRef;
    if (map->Empty()) return;
    const double since = lt - baseline;
    if (strict ? !(since > threshold) : !(since >= threshold)) return;
    const double elapsed = since / unit;
    const std::uint64_t serial = clearSerial_;
    for (std::size_t i = 0; i < map->SlotCount(); ++i) {
        if (serial != clearSerial_) return;
        if (!map->SlotUsed(i)) continue;
        const double id = map->KeyAt(i);
        if (InDelList(id)) continue;
        const double* deadline = completeTimes_->Find(id);
        // A deadline of 13,000 at t = 10,500 leaves 2.5 seconds, which the handler receives as 2.
        // Handlers without a deadline get 0.
        const double left = deadline ? (*deadline - t) / unit : 0;
        EveryHandle handler = map->ValueAt(i);
        try {
            CheckEvery(id, handler, left, elapsed);
        } catch (...) {
            LogHandlerFailure(std::current_exception());
        }
    }
    // Not reached when a handler cleared the clock and the loop returned, so the baseline set by
    // Init is kept.
    baseline = lt;
}

void TimeCtrl::CheckEvery(double id, const EveryHandle& handler, double left, double elapsed) {
    const double* accp = everyHandleTimes_->Find(id);
    double acc = accp ? *accp : 0;
    const double* periodp = everyHandleTimesMax_->Find(id);
    double period = periodp ? *periodp : 1;
    // With a period of 3 and steps of 1.5, the first call stores 1.5 and the second reaches 3 and
    // fires. A step that spans several periods still fires once.
    acc += elapsed;
    if (acc >= period) {
        // The excess is dropped: the next accumulation starts again from 0.
        everyHandleTimes_->Erase(id);
        handler(id, FloorToInt32(left));
    } else {
        everyHandleTimes_->Set(id, acc);
    }
}

}  // namespace Zentho::util
