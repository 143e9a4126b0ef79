/*
 * Feeds game code from a script of whole input frames. Tap, Drag, Wheel and Key append frames to a
 * shared static queue, and NextFrame moves the front one into the current slot after saving the
 * old one as previous. Down and up edges come from comparing those two slots, so a button or key
 * counts as held only in frames that carry it.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace Engine {

bool Input::Held(const InputFrame& f, KeyCode k) {
    return std::find(f.keys.begin(), f.keys.end(), k) != f.keys.end();
}

bool Input::GetKey(KeyCode k) {
    return Held(cur_, k);
}

InputFrame Input::Last() {
    // Copies the pointer alone, so buttons, keys and touches start out released in the new frame.
    InputFrame f;
    f.mousePosition = queue_.empty() ? cur_.mousePosition : queue_.back().mousePosition;
    return f;
}

void Input::Tap(Vec2 pos) {
    InputFrame down = Last();
    down.mousePosition = pos;
    down.buttons[0] = true;
    down.touches.push_back({0, pos, {0, 0}, TouchPhase::Began});
    Queue(down);
    InputFrame up;
    up.mousePosition = pos;
    up.touches.push_back({0, pos, {0, 0}, TouchPhase::Ended});
    Queue(up);
}

void Input::Drag(Vec2 from, Vec2 to, int frames) {
    if (frames < 1) frames = 1;
    InputFrame down;
    down.mousePosition = from;
    down.buttons[0] = true;
    down.touches.push_back({0, from, {0, 0}, TouchPhase::Began});
    Queue(down);
    Vec2 last = from;
    for (int i = 1; i <= frames; ++i) {
        float t = static_cast<float>(i) / frames;
        // With from.x 0, to.x 10 and four frames, p.x runs 2.5, 5, 7.5, 10.
        Vec2 p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        InputFrame f;
        f.mousePosition = p;
        f.buttons[0] = true;
        f.touches.push_back({0, p, p - last, TouchPhase::Moved});
        Queue(f);
        last = p;
    }
    InputFrame up;
    up.mousePosition = to;
    up.touches.push_back({0, to, {0, 0}, TouchPhase::Ended});
    Queue(up);
}

void Input::Wheel(float delta) {
    InputFrame f = Last();
    f.wheel = delta;
    Queue(f);
}

void Input::Key(KeyCode key) {
    InputFrame f = Last();
    f.keys.push_back(key);
    Queue(f);
}

void Input::NextFrame() {
    // Must come before cur_ is replaced: an idle frame after a Key frame then reports GetKeyUp
    // once.
    prev_ = cur_;
    if (queue_.empty()) {
        InputFrame idle;
        idle.mousePosition = cur_.mousePosition;
        cur_ = idle;
        return;
    }
    cur_ = std::move(queue_.front());
    queue_.pop_front();
}

void Input::Reset() {
    cur_ = {};
    prev_ = {};
    queue_.clear();
}

}  // namespace Engine
