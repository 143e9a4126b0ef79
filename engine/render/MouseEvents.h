#pragma once
// Mouse events on colliders: once a frame (after input) a ray from the main camera through the mouse
// position finds the front collider; its object's handlers hear enter and exit as the hover changes, down
// when the primary button goes down over it, and up when that button is released (sent to the object
// that had the down, wherever the pointer is then). Main thread only.

#include "engine/core/Object.h"

namespace Engine {

class SceneObject;

// Components that want mouse events on their object's collider implement this.
class IMouseHandler {
  public:
    virtual ~IMouseHandler() = default;
    virtual void OnMouseDown() {}
    virtual void OnMouseUp() {}
    virtual void OnMouseEnter() {}
    virtual void OnMouseExit() {}
};

class ColliderMouse {
  public:
    // The frame's pass; the Player runs it after the input phase.
    static void Process();
    // Forgets the hovered and pressed objects (scene teardown, tests).
    static void Reset();
    static SceneObject* hovered();
};

}  // namespace Engine
