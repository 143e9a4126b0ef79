#pragma once
// The device input of one frame: touches, mouse position and buttons, keys and the wheel. A backend fills
// it once per frame at the Player's input phase; headless the backend is a script: tests queue whole
// frames of input (or use Tap, Drag, Wheel, Key) and each Player step applies the next queued frame.
// An empty queue means no touches, buttons still as released and the pointer where it was.
// Main thread only.

#include <deque>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    Vec2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode {
    None,
    Escape,
    LeftControl,
    Space,
    Delete,
    G,
    LeftBracket,
    RightBracket,
    Equals,
    Minus,
    Backslash,
};

// One scripted frame of input.
struct InputFrame {
    Vec2 mousePosition;
    bool buttons[3] = {false, false, false};  // held during this frame
    float wheel = 0;
    std::vector<Touch> touches;
    std::vector<KeyCode> keys;  // held during this frame
};

class Input {
  public:
    static Vec2 mousePosition() { return cur_.mousePosition; }
    static float mouseScrollDelta() { return cur_.wheel; }
    static bool GetMouseButton(int b) { return Valid(b) && cur_.buttons[b]; }
    static bool GetMouseButtonDown(int b) { return Valid(b) && cur_.buttons[b] && !prev_.buttons[b]; }
    static bool GetMouseButtonUp(int b) { return Valid(b) && !cur_.buttons[b] && prev_.buttons[b]; }
    static int touchCount() { return static_cast<int>(cur_.touches.size()); }
    static Touch GetTouch(int i) { return cur_.touches.at(static_cast<std::size_t>(i)); }
    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k) { return GetKey(k) && !Held(prev_, k); }
    static bool GetKeyUp(KeyCode k) { return !GetKey(k) && Held(prev_, k); }
    static bool anyKey() {
        return !cur_.keys.empty() || cur_.buttons[0] || cur_.buttons[1] || cur_.buttons[2];
    }
    static float GetAxis(const std::string& name) { return name == "Mouse ScrollWheel" ? cur_.wheel : 0; }

    // Script: frames applied one per step, in order.
    static void Queue(InputFrame f) { queue_.push_back(std::move(f)); }
    // A press and release of the left button (and finger 0) at `pos`: two frames.
    static void Tap(Vec2 pos);
    // Press at `from`, move in `frames` equal steps to `to`, release there: frames + 2 frames.
    static void Drag(Vec2 from, Vec2 to, int frames);
    // One frame of wheel movement at the current pointer position.
    static void Wheel(float delta);
    // One frame with `key` held.
    static void Key(KeyCode key);
    static std::size_t queued() { return queue_.size(); }

    // The input phase: the next scripted frame becomes current (the Player calls this).
    static void NextFrame();
    static void Reset();

  private:
    static bool Valid(int b) { return b >= 0 && b < 3; }
    static bool Held(const InputFrame& f, KeyCode k);
    static InputFrame Last();
    static inline InputFrame cur_{};
    static inline InputFrame prev_{};
    static inline std::deque<InputFrame> queue_{};
};

}  // namespace Engine
