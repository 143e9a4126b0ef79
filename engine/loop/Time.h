#pragma once
// Frame time as game code reads it. The Player updates these values once per frame from its clock; real
// time since start-up reads the clock directly.

#include <cstdint>

namespace Engine {

class Player;
class World;

class Time {
  public:
    static double time() { return time_; }  // scaled game time since start, seconds
    static double deltaTime() { return delta_; }
    static double unscaledTime() { return unscaledTime_; }
    static double unscaledDeltaTime() { return unscaledDelta_; }
    static double fixedDeltaTime() { return fixedDelta_; }
    static void SetFixedDeltaTime(double s) { fixedDelta_ = s; }
    static double timeScale() { return timeScale_; }
    static void SetTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
    static double realtimeSinceStartup();
    static double timeSinceLevelLoad() { return time_ - levelLoadTime_; }
    static std::int64_t frameCount() { return frameCount_; }
    static int targetFrameRate() { return targetFrameRate_; }
    static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  private:
    friend class Player;
    friend class World;
    static void Reset();

    static inline double time_ = 0;
    static inline double delta_ = 0;
    static inline double unscaledTime_ = 0;
    static inline double unscaledDelta_ = 0;
    static inline double fixedDelta_ = 0.02;
    static inline double timeScale_ = 1;
    static inline double levelLoadTime_ = 0;
    static inline std::int64_t frameCount_ = 0;
    static inline int targetFrameRate_ = -1;
    static inline std::int64_t startMs_ = 0;
};

}  // namespace Engine
