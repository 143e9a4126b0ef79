/*
 * Measures real time since the last Reset and restores the frame values; Reset reads
 * Clock::Current, so the intended clock must be installed first.
 */
#include "engine/loop/Time.h"

#include "engine/loop/Clock.h"

namespace Engine {

double Time::realtimeSinceStartup() {
    return static_cast<double>(Clock::Current().NowMs() - startMs_) / 1000.0;
}

void Time::Reset() {
    time_ = delta_ = unscaledTime_ = unscaledDelta_ = levelLoadTime_ = 0;
    fixedDelta_ = 0.02;
    timeScale_ = 1;
    frameCount_ = 0;
    targetFrameRate_ = -1;
    startMs_ = Clock::Current().NowMs();
}

}  // namespace Engine
