/*
 * Moves, fades and turns scene and UI objects over time, one component per effect. The staged
 * tweens hold a current stage and a clock restarted at each change; an update handles one stage
 * per call, so time beyond a stage's end isn't carried into the next. Those and the drop item
 * measure stages with TimeCtrl's clock, while others add up engine frame time. A component that
 * ends a run switches itself off before calling its end handler, so that a run begun there isn't
 * cancelled.
 */
#include "scene/Tweens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Time.h"
#include "engine/routine/Routine.h"
#include "runtime/TimeCtrl.h"
#include "scene/CameraManager.h"
#include "ui/UIUtilities.h"

namespace Zentho {

namespace {
double Now() {
    return util::TimeCtrl::Instance().GetNowTime();
}
// Times past the end give 1, so a late frame lands on the target instead of beyond it.
float Clamp01(double t) {
    return static_cast<float>(std::clamp(t, 0.0, 1.0));
}
Engine::Vec3 Lerp3(Engine::Vec3 a, Engine::Vec3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
Engine::Vec2 Lerp2(Engine::Vec2 a, Engine::Vec2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
}  // namespace

void TweenStageClock::Begin() {
    currentTimeCount = Now();
    currectStageTime = 0;
}

double TweenStageClock::Elapsed() {
    currectStageTime = Now() - currentTimeCount;
    return currectStageTime;
}

void SceneHurtTextItemTween::Awake() {
    rectTf = Engine::RectTransform::Of(sceneObject());
    canvasGroup = sceneObject()->GetComponent<Engine::CanvasGroup>();
    currentStage = SceneHurtTextStage::None;
    SetPos(_farPos);
}

void SceneHurtTextItemTween::ResetInfo() {
    if (auto* g = canvasGroup.get()) g->alpha = 0;
    stage2ScaleAdd = true;
}

void SceneHurtTextItemTween::SetScale(Engine::Vec3 s) {
    if (auto* t = content_text.get()) t->SetLocalScale(s);
}

void SceneHurtTextItemTween::SetPos(Engine::Vec2 p) {
    if (auto* r = rectTf.get()) r->SetAnchoredPosition(p);
}

void SceneHurtTextItemTween::Enter(SceneHurtTextStage stage) {
    currentStage = stage;
    clock_.Begin();
}

void SceneHurtTextItemTween::StartTween(Engine::Vec3 startPos, CompleteHandler endFunc,
                                        CompleteHandler CheckWaitList) {
    SetPos({startPos.x, startPos.y});
    bornLocalPos = startPos;
    endFunc_ = std::move(endFunc);
    checkWaitList_ = std::move(CheckWaitList);
    Enter(SceneHurtTextStage::Stage1);
}

// Stage1 flies in and scales, Stage2 pulses, Stage3Delay waits, Stage3 moves on, Stage4 fades, and
// End calls the handler one update later.
void SceneHurtTextItemTween::Update() {
    using S = SceneHurtTextStage;
    if (currentStage == S::None) return;
    const double e = clock_.Elapsed();
    switch (currentStage) {
        case S::Stage1: {
            const float t = stage1Time > 0 ? Clamp01(e / stage1Time) : 1.f;
            SetScale(Lerp3(bornScale, oneSclae, t));
            SetPos(Lerp2({bornLocalPos.x, bornLocalPos.y}, stage1TargetPos, t));
            if (e > stage1Time) {
                SetPos(stage1TargetPos);
                SetScale(oneSclae);
                const int type = static_cast<int>(hurtType);
                // These two types skip the pulse and the delay, and on this branch alone
                // checkWaitList_ is called, before the text has left.
                if (type == Hurt || type == MeDesc) {
                    Enter(S::Stage3);
                    if (checkWaitList_) checkWaitList_();
                } else {
                    Enter(S::Stage2);
                }
            }
            break;
        }
        case S::Stage2:
            if (e < stage2Time) {
                // stage2ScaleAllTime is the length of the way to stage2Scale and again of the way
                // back: with 0.1, the scale changes until 0.1 s, returns until 0.2 s and then
                // rests at oneSclae until stage2Time.
                const double half = stage2ScaleAllTime;
                if (e <= half)
                    SetScale(Lerp3(oneSclae, stage2Scale, half > 0 ? Clamp01(e / half) : 1.f));
                else
                    SetScale(Lerp3(stage2Scale, oneSclae, half > 0 ? Clamp01((e - half) / half) : 1.f));
            } else {
                SetScale(oneSclae);
                Enter(S::Stage3Delay);
            }
            break;
        case S::Stage3Delay:
            if (e >= Stage3DelayTime) Enter(S::Stage3);
            break;
        case S::Stage3:
            if (e < stage3Time)
                SetPos(Lerp2(stage1TargetPos, stage3TargetPos, Clamp01(e / stage3Time)));
            else
                Enter(S::Stage4);
            break;
        case S::Stage4:
            if (e < stage4Time) {
                if (auto* g = canvasGroup.get()) g->alpha = 1.f - static_cast<float>(e / stage4Time);
            } else {
                Enter(S::End);
            }
            break;
        case S::End:
            currentStage = S::None;
            if (endFunc_) endFunc_();
            break;
        case S::None:
            break;
    }
}

void AddSkillEffectItemTween::Begin(CompleteHandler endFunc, CompleteHandler stage1OverFunc) {
    endFunc_ = std::move(endFunc);
    stage1OverFunc_ = std::move(stage1OverFunc);
    currentStage = AddSkillEffectItemStage::StageReady;
    clock_.Begin();
}

// StageReady and Stage1 just wait; the image moves in Stage2 alone, from startPos to
// stage2TargetPos in local space. stage1OverFunc_ is called as that move begins, endFunc_ one
// update after it is done.
void AddSkillEffectItemTween::Update() {
    using S = AddSkillEffectItemStage;
    if (currentStage == S::None) return;
    const double e = clock_.Elapsed();
    switch (currentStage) {
        case S::StageReady:
            if (e >= stageReadyTime) {
                currentStage = S::Stage1;
                clock_.Begin();
            }
            break;
        case S::Stage1:
            if (e >= stage1Time) {
                currentStage = S::Stage2;
                clock_.Begin();
                if (stage1OverFunc_) stage1OverFunc_();
            }
            break;
        case S::Stage2:
            if (auto* t = skill_img.get())
                t->SetLocalPosition(Lerp3(startPos, stage2TargetPos, Clamp01(e / stage2Time)));
            if (e >= stage2Time) {
                currentStage = S::End;
                clock_.Begin();
            }
            break;
        case S::End:
            currentStage = S::None;
            if (endFunc_) endFunc_();
            break;
        case S::None:
            break;
    }
}

// The two world points serve just as a difference; the model starts from wherever it stands and
// travels by end minus start.
void ShenBingItemTween::StartFly(Engine::Vec3 startWorldPos, Engine::Vec3 endWorldPos, StageHandler endFunc) {
    start_ = startWorldPos;
    end_ = endWorldPos;
    endFunc_ = std::move(endFunc);
    currentStage = TweenStage::Stage1;
    clock_.Begin();
}

void ShenBingItemTween::LateUpdate() {
    using S = TweenStage;
    if (currentStage == S::None) return;
    const double e = clock_.Elapsed();
    // Stage and clock are set before the handler, so as not to overwrite a flight it starts. The
    // handler gets 2 when the movement begins, 3 when it is over and 0 after the closing wait.
    auto next = [&](S stage, int reported) {
        currentStage = stage;
        clock_.Begin();
        if (endFunc_) endFunc_(reported);
    };
    switch (currentStage) {
        case S::Stage1:
            if (e >= stage1Time) next(S::Stage2, 2);
            break;
        case S::Stage2:
            if (e < stage2Time) {
                if (auto* r = TargetModel.get()) {
                    // This frame's share of the whole way: 0.02 s of a 0.5 s stage adds 4 percent
                    // of the offset. The steps are summed, so the end point varies slightly with
                    // frame times.
                    const float k = static_cast<float>(Engine::Time::deltaTime() / stage2Time);
                    auto* t = r->transform();
                    const Engine::Vec3 p = t->localPosition();
                    t->SetLocalPosition({p.x + (end_.x - start_.x) * k, p.y + (end_.y - start_.y) * k,
                                         p.z + (end_.z - start_.z) * k});
                }
            } else {
                next(S::End, 3);
            }
            break;
        case S::End:
            if (e >= stage3Time) next(S::None, 0);
            break;
        case S::None:
            break;
    }
}

// curTime is time already spent: 2 out of 10 starts the image at just under 0.8.
void CircleMoveTween::StartMove(float curTime, float allTime) {
    curTime_ = curTime;
    allTime_ = allTime;
    isMove = true;
}

void CircleMoveTween::Update() {
    auto* image = img.get();
    if (!isMove || !image) return;
    curTime_ += static_cast<float>(Engine::Time::deltaTime());
    image->fillAmount = allTime_ > 0 ? 1.f - curTime_ / allTime_ : 0.f;
    if (image->fillAmount <= 0) {
        image->fillAmount = 0;
        isMove = false;
    }
}

namespace {
Engine::Routine StayThenRiseOut(SystemNoticTween* tween) {
    co_await Engine::WaitSeconds{3};
    tween->StartMove(22, tween->moveSpeed);
}
}  // namespace

// The status picks the motion: 10 scrolls sideways, 20 rises into the bar, 21 rests there and 22
// rises out. Starting 20 leads through 21 to 22 by itself, and moveEnd is called after 10 or 22.
void SystemNoticTween::StartMove(int status, int speed) {
    auto* content = contentRect.get();
    auto* bg = bgRect.get();
    if (!contentText && content) contentText = content->sceneObject()->GetComponent<Engine::Text>();
    switch (status) {
        case 10:
            if (bg && content) {
                bg->SetAnchoredPosition({0, 0});
                content->SetPivot({0, 0.5f});
                content->SetAnchoredPosition({bg->rect().width / 2, 0});
                const float textWidth = contentText ? contentText->preferredWidth() : 0.f;
                // With a 400 wide bar and 300 of text, the left edge of the text goes from 200 to
                // -500, where its right end is at -200, the bar's left edge.
                endX = -(bg->rect().width / 2 + textWidth);
            }
            break;
        case 20:
            if (bg && content) {
                bg->SetAnchoredPosition({0, 0});
                content->SetPivot({0.5f, 0.5f});
                content->SetAnchoredPosition({0, -content->rect().height});
                endY = 0;
            }
            break;
        case 21:
            // Update has no case for 21, so the text stays put until the routine calls StartMove
            // with 22.
            StartRoutine(StayThenRiseOut(this));
            break;
        case 22:
            if (content) endY = content->rect().height;
            break;
        default:
            break;
    }
    curStatus = status;
    moveSpeed = speed;
    isMove = true;
}

void SystemNoticTween::Update() {
    auto* content = contentRect.get();
    if (!isMove || !content) return;
    const float step = static_cast<float>(Engine::Time::deltaTime()) * static_cast<float>(moveSpeed);
    Engine::Vec2 p = content->anchoredPosition();
    switch (curStatus) {
        case 10:
            if (p.x > endX) {
                content->SetAnchoredPosition({p.x - step, 0});
            } else {
                isMove = false;
                if (moveEnd) moveEnd();
            }
            break;
        case 20:
            if (p.y < endY) {
                content->SetAnchoredPosition({p.x, p.y + step});
            } else {
                content->SetAnchoredPosition({0, 0});
                StartMove(21, moveSpeed);
            }
            break;
        case 22:
            if (p.y < endY) {
                content->SetAnchoredPosition({p.x, p.y + step});
            } else {
                isMove = false;
                if (moveEnd) moveEnd();
            }
            break;
        default:
            break;
    }
}

void SceneDropItemTween::StartFly(Engine::Vec3 startWorldPos, Engine::Vec3 endWorldPos, float flyAllTime,
                                  CompleteHandler endFunc) {
    start_ = startWorldPos;
    end_ = endWorldPos;
    flyAllTime_ = flyAllTime;
    endFunc_ = std::move(endFunc);
    startTime_ = Now();
    isFly = true;
}

// The label is placed whether or not a flight runs, and before the target is moved, so during a
// flight it uses the position from before this step. Without a target or an active camera it is
// parked at _farPos.
void SceneDropItemTween::LateUpdate() {
    auto* target = TargetModel.get();
    if (auto* label = NameUI.get()) {
        auto* cam = CameraManager::MainCamera();
        if (!target || !cam || !cam->isActiveAndEnabled()) {
            label->SetAnchoredPosition(_farPos);
        } else {
            const Engine::Vec2 p =
                util::UGUICSUtil::WorldPossToUguiPos(target->position(), util::UGUICSUtil::GetCanvasScaler());
            label->SetAnchoredPosition({p.x + NameOffest.x, p.y + NameOffest.y});
        }
    }
    if (!isFly || !target) return;
    const double t = Now() - startTime_;
    if (t < flyAllTime_) {
        target->SetPosition(Lerp3(start_, end_, static_cast<float>(t / flyAllTime_)));
    } else {
        isFly = false;
        if (endFunc_) endFunc_();
    }
}

// Loads a flight without starting it: Update moves the object while isAnimating is true, and Init
// doesn't set that.
void SpotEffectItem::Init(Engine::Vec3 sPos, Engine::Vec3 tPos, EndFunc endFunction, float time) {
    if (!myTransform) myTransform = Engine::RectTransform::Of(sceneObject());
    curTime = 0;
    startPos = sPos;
    tarPos = tPos;
    endFunc_ = std::move(endFunction);
    // A time that is no finite number would never be reached: such an effect ends at its first frame.
    tarTime = std::isfinite(time) ? time : 0;
    if (auto* r = myTransform.get()) r->transform()->SetPosition(sPos);
}

void SpotEffectItem::AnimationFinish() {
    isAnimating = false;
    if (endFunc_) endFunc_();
}

void SpotEffectItem::Update() {
    if (!isAnimating) return;
    curTime += static_cast<float>(Engine::Time::deltaTime());
    auto* r = myTransform.get();
    if (r)
        r->transform()->SetPosition(Lerp3(startPos, tarPos, tarTime > 0 ? Clamp01(curTime / tarTime) : 1.f));
    // A lost transform ends the effect at once, so endFunc_ is still called.
    if (!r || curTime >= tarTime) AnimationFinish();
}

// Returns the tip to initPos, opaque and in state 1. StartMove doesn't do this, so a second run
// needs Reset before it.
void ExpTipMoveTween::Reset() {
    if (!expItem) expItem = Engine::RectTransform::Of(sceneObject());
    isSend = false;
    curState = 1;
    curPos = initPos;
    if (auto* r = expItem.get()) r->SetAnchoredPosition(initPos);
    if (auto* t = expText.get()) t->color = {color.r, color.g, color.b, 1};
}

void ExpTipMoveTween::StartMove(float showNextY, float changeAlphaY, float hideY) {
    showNextPos = {0, showNextY};
    changeAlphaPos = {0, changeAlphaY};
    hidePos = {0, hideY};
    isMove = true;
}

// State 1 climbs with moveSpeed; from changeAlphaY on, state 2 climbs with hideMoveSpeed and
// fades. The 0.025 is a fixed factor per call with no frame time in it, so a moveSpeed of 100
// means 2.5 units per update.
void ExpTipMoveTween::Update() {
    if (!isMove) return;
    if (curState == 1) {
        // isSend limits the call to once per Reset, although the height condition stays true on
        // later updates.
        if (curPos.y >= showNextPos.y && !isSend) {
            isSend = true;
            if (showNextTip) showNextTip();
        }
        if (curPos.y >= changeAlphaPos.y) curState = 2;
        curPos.y += moveSpeed * 0.025f;
    } else if (curState == 2) {
        if (curPos.y >= hidePos.y) {
            isMove = false;
            if (endFunc) endFunc();
        }
        const float span = hidePos.y - showNextPos.y;
        // The fade is measured from showNextPos, not from where state 2 begins: with heights 50,
        // 80 and 150 it starts near 1 - 30 / 100 = 0.7 and reaches 0 at 150.
        const float alpha = span != 0 ? 1 - (curPos.y - showNextPos.y) / span : 0;
        if (auto* t = expText.get()) t->color = {color.r, color.g, color.b, alpha};
        curPos.y += hideMoveSpeed * 0.025f;
    }
    if (auto* r = expItem.get()) r->SetAnchoredPosition(curPos);
}

void EffectRotate::Update() {
    // Unscaled time keeps the rotation going while the game's time scale is 0.
    const float dt = static_cast<float>(Engine::Time::unscaledDeltaTime());
    auto* t = transform();
    t->SetLocalRotation(t->localRotation() * Engine::Quat::Euler({SpeedX * dt, SpeedY * dt, SpeedZ * dt}));
}

// Copies the local position alone, not the rotation, and does so in LateUpdate to pick up moves
// made in Update.
void KeepForward::LateUpdate() {
    auto* t = target.get();
    auto* own = trans.get();
    if (t && own) own->SetLocalPosition(t->localPosition());
}

void DestroyTargetTime::Start() {
    Engine::Object::Destroy(sceneObject(), destroyTime);
}

void UVAnim::Update() {
    const float step = speed * static_cast<float>(Engine::Time::deltaTime());
    // The offset keeps growing and isn't wrapped, so continuous scrolling relies on a texture that
    // repeats.
    dir = {dir.x + step * Direction.x, dir.y + step * Direction.y};
    auto* r = sceneObject()->GetComponent<Engine::Renderer>();
    if (!r) return;
    // The renderer's own copy, so other objects keep theirs.
    if (auto m = r->material()) m->SetTextureOffset("_Layer1Tex", dir);
}

Engine::AnimationCurve y_shake::DefaultCurve() {
    // Keys are time and value: swings of 0.4, -0.33, 0.17 and -0.12 die down, and the value is 0
    // at both ends so the shake begins and stops without a jump.
    return Engine::AnimationCurve::Smooth(
        {{0.f, 0.f}, {0.13f, 0.4f}, {0.33f, -0.33f}, {0.5f, 0.17f}, {0.71f, -0.12f}, {1.f, 0.f}});
}

void y_shake::FixedUpdate() {
    Engine::Transform* t = transform();
    // Takes the last step's offset off again to find the unshaken position, so movement by other
    // code is kept: at 5.4 with an offset of 0.4 the base is 5. Without this the offsets would add
    // up.
    thisPosition = t->position() - shakePosition;
    if (timer < startTime) {
        // Nothing moves yet, so no offset is kept: the first shaking step must not take away one that
        // was never added.
        shakePosition = {};
        timer += static_cast<float>(Engine::Time::fixedDeltaTime());
        return;
    }
    const float v = curve.Evaluate(Speed * (static_cast<float>(Engine::Time::time()) - timer));
    shakePosition = {v * directionStrength.x, v * directionStrength.y, v * directionStrength.z};
    t->SetPosition(thisPosition + shakePosition);
}

void TrailRendererUtil::Awake() {
    if (!_trail.get()) _trail = sceneObject()->GetComponent<Engine::TrailRenderer>();
    if (auto* trail = _trail.get()) trail->Clear();
}

// A trail left in place could show again, from the old position, when the object is enabled
// elsewhere.
void TrailRendererUtil::OnDisable() {
    if (auto* trail = _trail.get()) trail->Clear();
}

}  // namespace Zentho
