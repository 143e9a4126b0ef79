#pragma once
// The touch bridge: turns the gesture recogniser's notifications and the mouse wheel into named events on
// the bus for the Lua screens, deciding for every tap, swipe and pinch whether the pointer was over a UI
// element. One per client, added by the boot sequence; not bound to Lua. Also `TouchPos`, the joystick
// touch state. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/input/GestureRecognizer.h"
#include "engine/render/Camera.h"
#include "engine/render/Particles.h"
#include "runtime/ObjectArray.h"

namespace Zentho {

class FingerEvent;

class RoleInput : public Engine::Component {
  public:
    double _ClickUguiHandlerIndex = 0;
    bool ClickUGUIJust = false;
    Engine::WeakRef<Engine::SceneObject> clickUIGo;

    void OnEnable() override { AddListen(); }
    void OnDisable() override { RemoveListen(); }
    void OnDestroy() override { RemoveListen(); }
    void Update() override;

    void AddListen();
    void RemoveListen();
    void AddEvent();
    void RemoveEvent();
    void AddTouch();
    void RemoveTouch();
    void ClickUguiHandler(const ObjectArray& args);

    void OnTouchDown(const Engine::Gesture& g);
    void OnTouchStart(const Engine::Gesture& g);
    void OnSimpleTap(const Engine::Gesture& g);
    void OnSwipeStart(const Engine::Gesture& g);
    void OnSwipe(const Engine::Gesture& g);
    void OnSwipeEnd(const Engine::Gesture& g);
    void OnPinchIn(const Engine::Gesture& g);
    void OnPinchOut(const Engine::Gesture& g);
    // Finger-gesture handlers; nothing subscribes them.
    void OnLongPress(FingerEvent*) {}
    void OnPress(FingerEvent*) {}

    // The GM key works only in developer builds, whatever `useSDK` says.
    static constexpr bool kDeveloperBuild =
#ifdef ZENTHO_DEV_OPTIONS
        true;
#else
        false;
#endif

  private:
    void Swipe(const Engine::Gesture& g, std::string_view plain, std::string_view overUi);
    void Pinch(const Engine::Gesture& g, float value, std::string_view plain, std::string_view overUi);
    // The recogniser this component subscribed to (it stays the one to unsubscribe from).
    Engine::WeakRef<Engine::GestureRecognizer> recognizer_;
};

class TouchPos : public Engine::Component {
  public:
    bool joystickMoving = false;
    float aiThankLastTime = 0;
    float fAtkSpeed = 0.0005f;
    std::string click_sound;
    Engine::WeakRef<Engine::Transform> trans;
    // Set by the scene; nothing here reads them.
    Engine::WeakRef<Engine::SceneObject> mRootPrefab;
    Engine::WeakRef<Engine::Camera> mCamera;
    Engine::WeakRef<Engine::SceneObject> mPar;
    Engine::WeakRef<Engine::ParticleSystem> mParticle;
    Engine::WeakRef<Engine::ParticleSystem> mUIParticle;
    Engine::Vec3 mPos;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override { Unsubscribe(); }
    void OnDestroy() override { Unsubscribe(); }
    bool isAIthank();

    void OnTouchDown(const Engine::Gesture& g);
    void OnJoystickTouchUp(const Engine::Gesture& g);

  private:
    void Unsubscribe();
    Engine::WeakRef<Engine::GestureRecognizer> recognizer_;
};

}  // namespace Zentho
