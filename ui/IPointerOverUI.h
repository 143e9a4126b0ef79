#pragma once
// Pointer-over-UI tests at a screen position, for the touch bridge: the top object of an event-system
// raycast there, or null without an event system or when nothing is hit. Main thread only.

namespace Engine {
class SceneObject;
}

class IPointerOverUI {
  public:
    static Engine::SceneObject* IsPointerOverUIObject(float x, float y);
    // Queues "CLICK_UGUI_JUST" with the top UI object under the point, delivered at the next pump.
    static void CheckClickUI(float x, float y);
};
