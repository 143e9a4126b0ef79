/*
 * Holds display size, density, sleep timeout and quality level as process-wide statics that
 * setters overwrite without a range check or lock, so no setter may run while another thread
 * reads.
 */
#pragma once
// The display as the game sees it. Headless: values are set by the host or a test.

namespace Engine {

class Screen {
  public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    static int width() { return width_; }
    static int height() { return height_; }
    static float dpi() { return dpi_; }
    static void SetSize(int w, int h) {
        width_ = w;
        height_ = h;
    }
    static void SetDpi(float dpi) { dpi_ = dpi; }
    static int sleepTimeout() { return sleepTimeout_; }
    static void SetSleepTimeout(int t) { sleepTimeout_ = t; }
    static int qualityLevel() { return quality_; }
    static void SetQualityLevel(int q) { quality_ = q; }
    // Repeats the field initialisers below by hand; change both together, or a reset will differ
    // from a fresh start.
    static void Reset() {
        width_ = 1280;
        height_ = 720;
        dpi_ = 96;
        sleepTimeout_ = kSystemSetting;
        quality_ = 2;
    }

  private:
    static inline int width_ = 1280;
    static inline int height_ = 720;
    static inline float dpi_ = 96;
    static inline int sleepTimeout_ = kSystemSetting;
    static inline int quality_ = 2;
};

}  // namespace Engine
