#pragma once
// The client's own small gesture family: a hub `Finger` on a persistent object and, beside it, one component
// per gesture kind watching the primary pointer button. Each keeps a list of callbacks and calls them with
// itself; callers read its fields (state, direction, hit) inside the callback. Main thread only.

#include <map>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "scene/ScreenRaycaster.h"

namespace Zentho {

enum class FINGER_EVENT {
    FingerSingleTap = 0,
    FingerDoubleTap = 1,
    FingerLongPress = 2,
    FingerDirection = 3,
    FingerSlip = 4,
    FingerPinch = 5,
    FingerPress = 6,
    Size = 7
};

class Finger;
class FingerEvent;
using FingerEventCallBack = Engine::Callback<void(FingerEvent*)>;

class FingerEvent : public Engine::Component {
  public:
    ScreenRaycaster raycaster;
    Engine::WeakRef<Finger> finger;
    int CallBackCount = 0;
    Engine::RaycastHit hit;
    bool isStart = false;
    bool isDelay = false;
    float passTime = 0;
    Engine::Vec2 startPos;

    void Awake() override;
    virtual void CallBack();
    virtual bool CheckIsUI() { return false; }
    // A component's method is dropped, uncalled, once that component is destroyed (the callback remembers
    // its target weakly), whichever path registered it.
    virtual void RegisteEvent(FingerEventCallBack cb);
    template <class T>
    void RegisteEvent(T* target, void (T::*method)(FingerEvent*)) {
        RegisteEvent(FingerEventCallBack(target, method));
    }
    virtual void Reset();
    virtual void UnRegisteEvent(const FingerEventCallBack& cb);
    bool IsHit() const { return hit.collider != nullptr; }
    std::size_t callbackCount() const { return callBackList_.size(); }

  protected:
    static bool Pressed() { return Engine::Input::GetMouseButtonDown(0); }
    static bool Released() { return Engine::Input::GetMouseButtonUp(0); }
    static Engine::Vec2 Pointer() { return Engine::Input::mousePosition(); }
    static bool OverUi();
    static float FrameTime();
    void Cast() { raycaster.Raycast(Pointer(), hit); }

  private:
    std::vector<FingerEventCallBack> callBackList_;
};

class FingerSingleTap : public FingerEvent {
  public:
    int clickArea = 100;
    float clickDelay = 0.06f;
    void Update() override;
};

enum class FingerState { Start = 0, Hold = 1, End = 2 };
enum class FingerSlipState { Start = 0, Move = 1, End = 2 };

class FingerLongPress : public FingerEvent {
  public:
    int clickArea = 15;
    float clickDelay = 0.5f;
    float clickGap = 1;
    float pressTime = 0;
    FingerState state = FingerState::End;
    void Reset() override;
    void Update() override;
};

class FingerPress : public FingerEvent {
  public:
    float clickGap = 0.1f;
    FingerState state = FingerState::End;
    void Reset() override;
    void Update() override;
};

class FingerDirection : public FingerEvent {
  public:
    enum class Direction { NONE = 0, UP = 1, DOWN = 2, RIGHT = 3, LEFT = 4 };
    float clickDelay = 0.3f;
    float minDistance = 100;
    Direction direction = Direction::NONE;
    Engine::Vec2 dir, endPos;
    void Reset() override;
    void Update() override;
};

class FingerSlip : public FingerEvent {
  public:
    int clickArea = 35;
    float clickDelay = 0.002f;
    float clickGap = 0.0002f;
    float pressTime = 0;
    FingerSlipState state = FingerSlipState::End;
    void Reset() override;
    void Update() override;
};

class Finger : public Engine::Component {
  public:
    // The last hub created.
    static Finger* Instance();

    Engine::WeakRef<Engine::SceneObject> obj;
    std::map<FINGER_EVENT, bool> mOldEventList;
    ScreenRaycaster raycaster;
    int touchCnt = 0;
    std::vector<Engine::Touch> touchs;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void RegisteEvent(FINGER_EVENT type, FingerEventCallBack cb);
    void UnRegisteEvent(FINGER_EVENT type, const FingerEventCallBack& cb);
    void SetActive(bool active);
    // Null: logs a warning and changes nothing.
    void SetActiveEvent(const std::vector<FINGER_EVENT>* typeList);
    void SetActiveEventToLastList();
    void SetRaycastLayer(std::int32_t mask) { raycaster.RaycastLayerMask = mask; }

    // The gesture component of a kind on the hub's object, or null.
    FingerEvent* EventOf(FINGER_EVENT type) const;
};

}  // namespace Zentho
