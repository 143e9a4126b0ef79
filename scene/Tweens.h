#pragma once
// Tween components placed on screen and effect templates: floating combat numbers, skill and item flights,
// a radial countdown and a notice banner. Screen scripts start them; each advances once per frame on the
// server-synchronised clock (`TimeCtrl::GetNowTime`) or on frame time as noted. Main thread only.

#include <functional>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/AnimationCurve.h"
#include "engine/render/Particles.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Zentho {

using CompleteHandler = Engine::Callback<void()>;

// A staged tween's stage clock.
struct TweenStageClock {
    double currentTimeCount = 0;  // clock time when the current stage began
    double currectStageTime = 0;  // time spent in it
    void Begin();
    double Elapsed();  // refreshes `currectStageTime`
};

class SceneHurtTextItemTween : public Engine::Component {
  public:
    enum class SceneHurtTextStage {
        None = 0,
        Stage1 = 1,
        Stage2 = 2,
        Stage3Delay = 3,
        Stage3 = 4,
        Stage4 = 5,
        End = 10
    };
    enum SceneHurtType {
        Hurt = 1,
        AddHp = 2,
        NormalAttack = 3,
        Baoji = 4,
        PetAttack = 5,
        MeDesc = 6,
        OtherDesc = 7
    };

    float stage1Time = 0, stage2Time = 0, stage2ScaleAllTime = 0, Stage3DelayTime = 0, stage3Time = 0,
          stage4Time = 0;
    Engine::Vec3 bornScale{1, 1, 1}, stage2Scale{1, 1, 1};
    Engine::Vec2 stage1TargetPos, stage3TargetPos;
    Engine::WeakRef<Engine::Transform> content_text;
    double hurtType = Hurt;
    Engine::Vec3 bornLocalPos;
    Engine::WeakRef<Engine::RectTransform> rectTf;
    Engine::WeakRef<Engine::CanvasGroup> canvasGroup;
    SceneHurtTextStage currentStage = SceneHurtTextStage::None;
    Engine::Vec2 _farPos{10000, 10000};
    bool stage2ScaleAdd = false;
    Engine::Vec3 oneSclae{1, 1, 1};

    void Awake() override;
    void StartTween(Engine::Vec3 startPos, CompleteHandler endFunc, CompleteHandler CheckWaitList);
    void ResetInfo();
    void Stop() {}
    void Update() override;

  private:
    void Enter(SceneHurtTextStage stage);
    void SetScale(Engine::Vec3 s);
    void SetPos(Engine::Vec2 p);
    TweenStageClock clock_;
    CompleteHandler endFunc_, checkWaitList_;
};

class AddSkillEffectItemTween : public Engine::Component {
  public:
    enum class AddSkillEffectItemStage { None = 0, StageReady = 2, Stage1 = 3, Stage2 = 4, End = 9 };
    float stageReadyTime = 0.4f, stage1Time = 1, stage2Time = 0.5f;
    Engine::Vec3 stage2TargetPos, startPos;
    Engine::WeakRef<Engine::Transform> skill_img;
    AddSkillEffectItemStage currentStage = AddSkillEffectItemStage::None;

    void Begin(CompleteHandler endFunc, CompleteHandler stage1OverFunc);
    void Update() override;

  private:
    TweenStageClock clock_;
    CompleteHandler endFunc_, stage1OverFunc_;
};

class ShenBingItemTween : public Engine::Component {
  public:
    enum class TweenStage { None = 0, Stage1 = 1, Stage2 = 2, End = 3 };
    using StageHandler = Engine::Callback<void(int)>;
    Engine::WeakRef<Engine::RectTransform> TargetModel;
    float stage1Time = 0.2f, stage2Time = 1, stage3Time = 1;
    TweenStage currentStage = TweenStage::None;

    void StartFly(Engine::Vec3 startWorldPos, Engine::Vec3 endWorldPos, StageHandler endFunc);
    void StopFly() { currentStage = TweenStage::None; }
    void LateUpdate() override;

  private:
    TweenStageClock clock_;
    Engine::Vec3 start_, end_;
    StageHandler endFunc_;
};

class CircleMoveTween : public Engine::Component {
  public:
    Engine::WeakRef<Engine::Image> img;
    float curTime_ = 0, allTime_ = 0;
    bool isMove = false;
    void StartMove(float curTime, float allTime);
    void Update() override;
};

class SystemNoticTween : public Engine::Component {
  public:
    Engine::WeakRef<Engine::RectTransform> contentRect, bgRect;
    Engine::WeakRef<Engine::Text> contentText;
    std::function<void()> moveEnd;
    int curStatus = -1;
    int moveSpeed = 0;  // pixels per second
    float endX = 0, endY = 0;
    bool isMove = false;

    void StartMove(int status, int speed);
    void Update() override;
};

// A dropped item flying to its owner, with its name label over it (late).
class SceneDropItemTween : public Engine::Component {
  public:
    Engine::WeakRef<Engine::RectTransform> NameUI;
    Engine::Vec3 NameOffest;
    Engine::WeakRef<Engine::Transform> TargetModel;
    Engine::Vec2 _farPos{10000, 10000};
    bool isFly = false;

    void StartFly(Engine::Vec3 startWorldPos, Engine::Vec3 endWorldPos, float flyAllTime,
                  CompleteHandler endFunc);
    void LateUpdate() override;

  private:
    Engine::Vec3 start_, end_;
    float flyAllTime_ = 0;
    double startTime_ = 0;
    CompleteHandler endFunc_;
};

class SpotEffectItem : public Engine::Component {
  public:
    using EndFunc = Engine::Callback<void()>;
    Engine::WeakRef<Engine::RectTransform> myTransform;
    float curTime = 0, tarTime = 0;
    Engine::Vec3 startPos, tarPos;
    bool isAnimating = false;

    void Init(Engine::Vec3 sPos, Engine::Vec3 tPos, EndFunc endFunction, float time);
    void Play() { isAnimating = true; }
    void Stop() { isAnimating = false; }
    void AnimationFinish();
    void Update() override;

  private:
    EndFunc endFunc_;
};

// Rises by a fixed step per frame (so its speed follows the frame rate), then fades out.
class ExpTipMoveTween : public Engine::Component {
  public:
    Engine::WeakRef<Engine::RectTransform> expItem;
    Engine::WeakRef<Engine::Text> expText;
    Engine::Vec2 initPos;
    float moveSpeed = 130, hideMoveSpeed = 60;
    Engine::Color color{1, 1, 1, 1};
    std::function<void()> showNextTip, endFunc;
    int curState = 1;
    Engine::Vec2 curPos;
    bool isSend = false;
    Engine::Vec2 showNextPos, changeAlphaPos, hidePos;
    bool isMove = false;

    void Reset();
    void StartMove(float showNextY, float changeAlphaY, float hideY);
    void Update() override;
};

class EffectRotate : public Engine::Component {
  public:
    float SpeedX = 0, SpeedY = 0, SpeedZ = 0;  // degrees per second
    void Update() override;
};

// Copies the target's local position after all other per-frame work.
class KeepForward : public Engine::Component {
  public:
    Engine::WeakRef<Engine::Transform> target;
    Engine::WeakRef<Engine::Transform> trans;
    void LateUpdate() override;
};

class DestroyTargetTime : public Engine::Component {
  public:
    float destroyTime = 1;
    void Start() override;
};

// Scrolls the "_Layer1Tex" texture of its renderer's own material.
class UVAnim : public Engine::Component {
  public:
    Engine::Vec2 Direction;
    float speed = 0;
    Engine::Vec2 dir;  // accumulated offset
    void Update() override;
};

// Shakes its object along `curve` each physics step, after `startTime` seconds of steps.
class y_shake : public Engine::Component {
  public:
    float startTime = 1;
    Engine::Vec3 directionStrength{0, 1, 0};
    float Speed = 1;
    Engine::AnimationCurve curve = DefaultCurve();
    float timer = 0;
    Engine::Vec3 thisPosition;
    Engine::Vec3 shakePosition;
    static Engine::AnimationCurve DefaultCurve();
    void FixedUpdate() override;
};

// Keeps a trail from drawing a streak from where its object was before.
class TrailRendererUtil : public Engine::Component {
  public:
    Engine::WeakRef<Engine::TrailRenderer> _trail;
    void Awake() override;
    void OnDisable() override;
    void PlayTrail() {}
};

// Curves and flags for shakes, held as a data asset; nothing here reads it.
class ShakeTemplate : public Engine::Object {
  public:
    std::vector<Engine::AnimationCurve> curve;
    std::vector<bool> isUsed;
};

}  // namespace Zentho
