#pragma once
// The touch-gesture recogniser: reads `Input` once per frame (touches, or the primary mouse button when no
// touch is down) and notifies listeners of touch down, touch start, tap, swipe start/move/end, pinch in/out
// and the joystick zone's touch-up. Thresholds are settings. One recogniser is current at a time (the last
// enabled); the touch bridge subscribes to it. Main thread only.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

namespace Engine {

enum class SwipeDirection { None = 0, Left = 1, Right = 2, Up = 3, Down = 4, Other = 5 };

// The record of the gesture that raised a notification.
struct Gesture {
    int fingerIndex = 0;
    int touchCount = 0;
    Vec2 startPosition;
    Vec2 position;
    Vec2 deltaPosition;
    float actionTime = 0;  // seconds since the gesture began
    float deltaTime = 0;   // frame time
    SwipeDirection swipe = SwipeDirection::None;
    float swipeLength = 0;
    Vec2 swipeVector;
    float deltaPinch = 0;  // change of the two fingers' distance this frame, in pixels, always >= 0
    float twistAngle = 0;  // change of the two fingers' angle this frame, degrees
    float twoFingerDistance = 0;
    bool isOverReservedArea = false;
    // What lies under the touch: the first object a physics ray meets through the recogniser's UI cameras,
    // then the main camera; none without a camera or a hit.
    WeakRef<SceneObject> pickedObject;
    WeakRef<Camera> pickedCamera;
    bool isGuiCamera = false;  // the picked camera is one of the recogniser's UI cameras
    // The object picked where the gesture started: it receives the whole gesture.
    WeakRef<SceneObject> selection;

    // The touch point in world space, `z` in front of the picked camera (else the main camera); none
    // without a camera.
    std::optional<Vec3> GetTouchToWorldPoint(float z) const;
    // Angle of the swipe vector in degrees, counter-clockwise from +x, in [0, 360).
    float GetSwipeOrDragAngle() const;
    bool IsInRect(const Rect& r) const;
    // The position divided by the screen size.
    Vec2 NormalizedPosition() const;
};

struct GestureSettings {
    float tapMaxMove = 20;       // pixels from the start a tap may drift
    float tapMaxTime = 0.5f;     // seconds a tap may last
    float swipeMinMove = 20;     // pixels before a drag becomes a swipe
    float pinchMinDelta = 0.5f;  // pixels of distance change that count as a pinch
    bool hasReservedArea = false;
    Rect reservedArea;                       // the joystick zone, screen pixels
    std::vector<WeakRef<Camera>> uiCameras;  // picked through first, and reported as UI cameras
    int pickLayerMask = -1;                  // physics layers the pick may hit
};

class GestureRecognizer : public Component {
  public:
    enum class Kind {
        TouchDown,
        TouchStart,
        SimpleTap,
        SwipeStart,
        Swipe,
        SwipeEnd,
        PinchIn,
        PinchOut,
        JoystickTouchUp,
        Count
    };
    using Handler = Callback<void(const Gesture&)>;

    static GestureRecognizer* current();

    GestureSettings settings;

    // A handler already subscribed to the kind (same key) is not added again.
    void Subscribe(Kind kind, Handler handler);
    void Unsubscribe(Kind kind, const Handler& handler);
    std::size_t subscriberCount(Kind kind) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void Notify(Kind kind, const Gesture& g);
    Gesture Base(Vec2 pos) const;
    void Pick(Gesture& g) const;

    std::array<std::vector<Handler>, static_cast<std::size_t>(Kind::Count)> handlers_;
    bool down_ = false, swiping_ = false, pinching_ = false, startedInReserve_ = false;
    int finger_ = 0;
    double startTime_ = 0;
    Vec2 start_, last_;
    WeakRef<SceneObject> selection_;
    float lastDistance_ = 0, lastAngle_ = 0;
    int lastCount_ = 0;
};

}  // namespace Engine
