#pragma once
// The client's view of the game server's clock, and the Lua-facing timers that run on it: deadlines at a
// server time, countdowns from the current frame's server time, and handlers repeated every second,
// millisecond tick or minute. Ids are doubles so Lua numbers carry them. The frame pump calls `Tick` once a
// frame; the bus and the command dispatch read `GetNowTimeMs` for their budgets. Main thread only.
// A `Tick` called from inside a handler of the pass does nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "runtime/InsertionOrderedMap.h"

namespace Zentho::util {

// The device clock: local date-time now minus the local date-time of the Unix epoch, in milliseconds.
class TimeHelper {
  public:
    static double GetSystemTime();
    // The device zone's offset from UTC at the epoch, in seconds, taken once at first use.
    static std::int64_t EpochZoneOffsetSeconds();
};

struct TimeEventType {
    static constexpr std::int32_t deadLine = 0;
    static constexpr std::int32_t countDown = 1;
    static constexpr std::int32_t countDownMs = 2;
    static constexpr std::int32_t sec = 3;
    static constexpr std::int32_t ms = 4;
    static constexpr std::int32_t minute = 5;
};

class TimeCtrl {
  public:
    // Called with the registration id.
    using CompleteHandler = Engine::Callback<void(double)>;
    // Called with the registration id and the whole units left (0 for plain repeating kinds).
    using EveryHandle = Engine::Callback<void(double, std::int32_t)>;

    // One registration waiting for the next update.
    struct TimeCtrlData {
        std::int32_t type = 0;
        double deadLine = 0;
        CompleteHandler completeHandle;
        EveryHandle everyHandle;
        double id = 0;
        double t = 1;
    };

    static TimeCtrl& Instance();
    // The instance as Lua holds it (weakly), made when missing.
    static std::shared_ptr<TimeCtrl> SharedInstance();
    static bool HasInstance();
    // One update of the live instance; nothing without one (it never creates it).
    static void Tick();
    // Initialises the live instance and forgets it.
    static void DisposeClass();

    double GetSysTime();
    double GetNowTimeMs();
    double GetNowTime();
    void SetServerTime(double t);
    double GetFrameTime();
    // The engine's real time since start, in ms, computed in single precision as the engine gives it.
    static double GetEngineRealTimeMs();
    // Epoch plus `timeStamp` seconds as the invariant culture's short date ("MM/dd/yyyy"); throws
    // std::invalid_argument when the text is not a whole number that fits.
    std::string GetAddTime(std::string_view timeStamp);

    void RemoveTime(double id);
    void Clear();

    // Registrations: the new id at once, or -1 when refused; active from the next update.
    double SetDeadLine(double seconds, CompleteHandler complete, EveryHandle every = {});
    double SetDeadLineStr(std::string_view seconds, CompleteHandler complete, EveryHandle every = {});
    double SetDeadLineMs(double ms, CompleteHandler complete, EveryHandle every = {});
    double SetDeadLineMsStr(std::string_view ms, CompleteHandler complete, EveryHandle every = {});
    double SetCountDown(double seconds, CompleteHandler complete, EveryHandle every = {});
    double SetCountDownMs(double ms, CompleteHandler complete, EveryHandle every = {});
    double SetEverySecond(EveryHandle every);
    double SetEverySecondByTime(EveryHandle every, double t);
    double SetEveryMs(EveryHandle every);
    double SetEveryMsByTime(EveryHandle every, double t);
    double SetEveryMinute(EveryHandle every);
    double SetEveryMinuteByTime(EveryHandle every, double t);

    // Introspection for tests.
    bool IsActive(double id) const;
    bool IsPending(double id) const;
    double LastId() const { return timeId_; }
    double TimeDifference() const { return timeDifference_; }

    ~TimeCtrl();

  private:
    TimeCtrl() = default;
    using CompleteMap = ::Zentho::detail::InsertionOrderedMap<double, CompleteHandler>;
    using EveryMap = ::Zentho::detail::InsertionOrderedMap<double, EveryHandle>;
    using TimeMap = ::Zentho::detail::InsertionOrderedMap<double, double>;
    using AddMap = ::Zentho::detail::InsertionOrderedMap<double, TimeCtrlData>;

    void EnsureInit();
    void Init();
    void OnUpdate();
    double DeviceTime() const;
    // Queues a dead-line or count-down kind ending at `deadLineMs` on the device clock.
    double AddTimed(std::int32_t type, double deadLineMs, CompleteHandler complete, EveryHandle every);
    // Queues a repeating kind every `t` units; -1 without a handler.
    double SetEvery(std::int32_t type, EveryHandle every, double t);
    double Add2AddList(TimeCtrlData data);
    void AddOneTimeEvent(const TimeCtrlData& data);
    void CheckAdd();
    void CheckDel();
    void CheckTime();
    void CheckComplete(double t);
    void CheckEveryPass(const std::shared_ptr<EveryMap>& map, double& baseline, double t, double lt,
                        double threshold, bool strict, double unit);
    void CheckEvery(double id, const EveryHandle& handler, double left, double elapsed);
    void Remove(double id);
    bool InDelList(double id) const;

    std::shared_ptr<CompleteMap> completeHandles_;
    std::shared_ptr<TimeMap> completeTimes_;
    std::shared_ptr<EveryMap> everySecondHandles_;
    std::shared_ptr<EveryMap> everyMillisecondHandles_;
    std::shared_ptr<EveryMap> everyMinuteHandles_;
    std::shared_ptr<TimeMap> everyHandleTimesMax_;
    std::shared_ptr<TimeMap> everyHandleTimes_;
    std::shared_ptr<AddMap> addList_;
    double timeDifference_ = 0;
    double lastTime_ = 0, lastMillisecond_ = 0, lastMinute_ = 0;
    double timeId_ = 0;
    bool isInit_ = false;
    bool isSetServerTime_ = false;
    bool inPass_ = false;
    // Raised by every Init (Clear, DisposeClass): a walk under way stops at its next entry.
    std::uint64_t clearSerial_ = 0;
    double frameTime_ = 0;
    double localFrameTime_ = 0;
    std::vector<double> delList_;
    std::vector<double> checkCompleteRemoveList_;
};

}  // namespace Zentho::util
