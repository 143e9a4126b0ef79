// The staged tweens stepped on a fake clock, with the stage times their templates use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/loop/Time.h"
#include "engine/render/Material.h"
#include "runtime/TimeCtrl.h"
#include "scene/Tweens.h"

namespace {

using namespace Zentho;

// Fixture for the tweens, which advance only when Frames steps the player. A test usually runs one
// frame to let the component start, calls Mark, starts the tween, and compares the ms_ noted in
// its callbacks with the stage times.
class TweenTest : public ::testing::Test {
  protected:
    // TimeCtrl outlives a single test, so it is disposed of here and its state does not reach the
    // next one.
    void TearDown() override { util::TimeCtrl::DisposeClass(); }
    // Frames of 50 ms (the player moves the fake clock); `ms_` counts the time since the last `Mark`.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Raised before the step, so a callback fired during the step reads the time at the
            // end of that frame.
            ms_ += 50;
            player_.Step(0.05);
        }
    }
    void Mark() { ms_ = 0; }
    Engine::FakeClock clock_{1'000'000};
    Engine::Player player_{clock_};
    int ms_ = 0;
};

TEST_F(TweenTest, ShenBingReportsTwoThreeZeroAtTheirTimes) {
    auto* obj = Engine::SceneObject::Create("Item");
    auto* target = obj->AddComponent<Engine::RectTransform>();
    auto* tween = obj->AddComponent<ShenBingItemTween>();
    tween->TargetModel = target;
    std::vector<int> stages, times;
    // One frame passes before the clock is marked, so the component's start is not counted in the
    // stage times.
    Frames(1);
    Mark();
    tween->StartFly({0, 0, 0}, {10, 0, 0}, [&](int s) {
        stages.push_back(s);
        times.push_back(ms_);
    });
    Frames(60);
    EXPECT_EQ(stages, (std::vector<int>{2, 3, 0}));
    // The loop below indexes three times, so a missing report has to stop the test here.
    ASSERT_EQ(times.size(), 3u);
    // The first stage takes 0.2 s and the next two 1 s each: 200, 200 + 1000 and 1200 + 1000.
    const int due[] = {200, 1200, 2200};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(times[i], due[i]) << i;
        EXPECT_LE(times[i], due[i] + 100) << i;  // the frame that crosses, or the next
    }
    // Moved by a twentieth of the way on each frame inside the second stage.
    EXPECT_GT(target->transform()->localPosition().x, 9.f);
    EXPECT_LE(target->transform()->localPosition().x, 10.f + 1e-4f);
    EXPECT_EQ(tween->currentStage, ShenBingItemTween::TweenStage::None);
}

TEST_F(TweenTest, HurtNumbersSkipThePopAndOthersNeverCheckTheWaitList) {
    struct Case {
        double type;
        std::vector<int> stages;  // distinct stages seen, in order
        int waitListCalls;
    };
    const Case cases[] = {
        {SceneHurtTextItemTween::Hurt, {1, 4, 5, 0}, 1},
        {SceneHurtTextItemTween::MeDesc, {1, 4, 5, 0}, 1},
        {SceneHurtTextItemTween::NormalAttack, {1, 2, 3, 4, 5, 0}, 0},
    };
    for (const auto& c : cases) {
        auto* obj = Engine::SceneObject::Create("Number");
        obj->AddComponent<Engine::RectTransform>();
        auto* group = obj->AddComponent<Engine::CanvasGroup>();
        auto* tween = obj->AddComponent<SceneHurtTextItemTween>();
        // The times set here add up to 1.7 s, and the loop below runs 80 frames, 4 s, so each type
        // has time to finish.
        tween->stage1Time = 0.3f;
        tween->stage2Time = 0.4f;
        tween->stage2ScaleAllTime = 0.2f;
        tween->Stage3DelayTime = 0.2f;
        tween->stage3Time = 0.3f;
        tween->stage4Time = 0.3f;
        tween->hurtType = c.type;
        tween->stage1TargetPos = {0, 50};
        Frames(1);
        EXPECT_EQ(Engine::RectTransform::Of(obj)->anchoredPosition().x, 10000.f);  // parked until started
        int waits = 0, ends = 0;
        tween->StartTween(
            {5, 5, 0}, [&] { ++ends; }, [&] { ++waits; });
        // The list starts with the stage set by StartTween itself, before any frame has run, so
        // stage 1 must be entered at once.
        std::vector<int> seen{static_cast<int>(tween->currentStage)};
        for (int i = 0; i < 80; ++i) {
            Frames(1);
            const int s = static_cast<int>(tween->currentStage);
            // Frames whose stage value is 10 are left out, so the lists in cases need not name it.
            if (s == 10) continue;
            if (s != seen.back()) seen.push_back(s);
        }
        EXPECT_EQ(seen, c.stages) << c.type;
        EXPECT_EQ(waits, c.waitListCalls) << c.type;
        // The end callback must come once, although the loop goes on stepping long after the tween
        // is over.
        EXPECT_EQ(ends, 1) << c.type;
        EXPECT_LT(group->alpha, 0.5f) << c.type;
    }
}

// The drift of stage 3 covers its way evenly over `stage3Time`, no faster and no slower: with 50 ms frames
// and a 1 s drift of (100, 200), each frame moves it by (5, 10) and it arrives in 20 frames.
TEST_F(TweenTest, HurtNumbersDriftEvenlyOverTheirStageThreeTime) {
    auto* obj = Engine::SceneObject::Create("Number");
    auto* rect = obj->AddComponent<Engine::RectTransform>();
    obj->AddComponent<Engine::CanvasGroup>();
    auto* tween = obj->AddComponent<SceneHurtTextItemTween>();
    tween->stage1Time = 0.1f;
    tween->stage3Time = 1.0f;
    tween->stage4Time = 0.4f;
    tween->hurtType = SceneHurtTextItemTween::Hurt;
    // The start and the target of stage 1 are both the origin, so the positions recorded later are
    // the drift alone.
    tween->stage1TargetPos = {0, 0};
    tween->stage3TargetPos = {100, 200};
    Frames(1);
    tween->StartTween(
        {0, 0, 0}, [] {}, [] {});
    std::vector<Engine::Vec2> drift;
    // The limit of 60 frames keeps a tween that never reaches stage 4 from looping forever; the
    // ASSERT after the loop reports that case.
    for (int i = 0; i < 60 && tween->currentStage != SceneHurtTextItemTween::SceneHurtTextStage::Stage4;
         ++i) {
        // The stage is read before and after the frame, and a position is kept only if both are
        // stage 3. That leaves out the frame that enters the stage and the one that ends it.
        const bool drifting = tween->currentStage == SceneHurtTextItemTween::SceneHurtTextStage::Stage3;
        Frames(1);
        if (drifting && tween->currentStage == SceneHurtTextItemTween::SceneHurtTextStage::Stage3)
            drift.push_back(rect->anchoredPosition());
    }
    ASSERT_EQ(tween->currentStage, SceneHurtTextItemTween::SceneHurtTextStage::Stage4);
    // The frame that enters stage 3 starts its clock; the next 19 move it, the 20th ends it.
    ASSERT_EQ(drift.size(), 19u);
    // Entry i is the drift after i + 1 moving frames: the first is (5, 10) and the last, i = 18,
    // is (95, 190).
    for (std::size_t i = 0; i < drift.size(); ++i) {
        EXPECT_NEAR(drift[i].x, 5.0 * static_cast<double>(i + 1), 1e-3) << "frame " << i;
        EXPECT_NEAR(drift[i].y, 10.0 * static_cast<double>(i + 1), 1e-3) << "frame " << i;
    }
}

TEST_F(TweenTest, SkillEffectWaitsReadyThenStageOneThenFlies) {
    auto* obj = Engine::SceneObject::Create("Skill");
    auto* img = Engine::SceneObject::Create("Img")->transform();
    auto* tween = obj->AddComponent<AddSkillEffectItemTween>();
    tween->skill_img = img;
    tween->stage2TargetPos = {100, 0, 0};
    Frames(1);
    Mark();
    // -1 marks a callback that never came, and it fails the lower bounds below.
    int overAt = -1, endAt = -1;
    // The first callback reports the end of the whole tween and the second the end of stage one,
    // so the second is the one that fires earlier.
    tween->Begin([&] { endAt = ms_; }, [&] { overAt = ms_; });
    Frames(60);
    EXPECT_GE(overAt, 1400);  // 0.4 s ready + 1 s
    EXPECT_LE(overAt, 1500);
    EXPECT_GE(endAt, 1900);  // + 0.5 s flight, then the end frame
    EXPECT_LE(endAt, 2100);
    EXPECT_FLOAT_EQ(img->localPosition().x, 100.f);
}

TEST_F(TweenTest, NoticeRisesStaysAndRisesOut) {
    auto* bg = Engine::RectTransform::Of(Engine::CreateUIObject("Bg", nullptr, {400, 40}));
    auto* content = Engine::RectTransform::Of(Engine::CreateUIObject("Line", bg, {400, 40}));
    auto* tween = bg->sceneObject()->AddComponent<SystemNoticTween>();
    tween->bgRect = bg;
    tween->contentRect = content;
    std::vector<int> ends;
    tween->moveEnd = [&] { ends.push_back(ms_); };
    Frames(1);
    Mark();
    tween->StartMove(20, 100);
    // The line starts its own height, 40, below its resting place.
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, -40.f);
    // 40 units at a speed of 100 take 0.4 s, which is 8 frames, plus one to land.
    Frames(9);  // 0.4 s up, then the frame that lands it
    EXPECT_EQ(tween->curStatus, 21);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.f);
    // 9 + 56 frames are 3.25 s, while the stay lasts until about 0.45 + 3 = 3.45 s, so the line
    // must still be resting.
    Frames(56);
    EXPECT_EQ(tween->curStatus, 21);  // staying for 3 s
    // This brings the total to 4.25 s, past the end of the way out, with the end callback heard
    // just once.
    Frames(20);
    EXPECT_EQ(ends.size(), 1u);
    ASSERT_FALSE(ends.empty());
    EXPECT_GE(ends[0], 3800);  // 0.4 + 3 + 0.4 s and the landing frames
    EXPECT_LE(ends[0], 4000);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 40.f);
}

TEST_F(TweenTest, CircleEmptiesOverItsTimeAndStops) {
    auto* image = Engine::SceneObject::Create("Circle")->AddComponent<Engine::Image>();
    auto* tween = image->sceneObject()->AddComponent<CircleMoveTween>();
    tween->img = image;
    Frames(1);
    tween->StartMove(0, 10);
    // 100 frames are 5 s of the 10 s, so half the circle is left.
    Frames(100);
    EXPECT_NEAR(image->fillAmount, 0.5f, 1e-4);
    // The total is now 11 s, a second too long, and the fill must stop at exactly 0 and not go
    // negative.
    Frames(120);
    EXPECT_EQ(image->fillAmount, 0.f);
    EXPECT_FALSE(tween->isMove);
}

TEST_F(TweenTest, DropItemFliesWithItsLabelParkedWithoutAWorldCamera) {
    auto* item = Engine::SceneObject::Create("Drop")->transform();
    auto* label = Engine::RectTransform::Of(Engine::CreateUIObject("Label", nullptr, {10, 10}));
    auto* tween = item->sceneObject()->AddComponent<SceneDropItemTween>();
    tween->NameUI = label;
    tween->TargetModel = item;
    int ends = 0;
    Frames(1);
    tween->StartFly({0, 0, 0}, {10, 0, 0}, 1.0f, [&] { ++ends; });
    // Half of the 1 s flight would be x = 5; asking for more than 4 allows for a frame or two of
    // lag. With no world camera to place the label by, it stays parked far off.
    Frames(10);
    EXPECT_EQ(label->anchoredPosition(), (Engine::Vec2{10000, 10000}));
    EXPECT_GT(item->position().x, 4.f);
    EXPECT_EQ(ends, 0);
    // 1.5 s in total, well past the flight, and the end is still reported only once.
    Frames(20);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(tween->isFly);
}

TEST_F(TweenTest, SpotAndExpTipAndSmallMovers) {
    auto* spotObj = Engine::CreateUIObject("Spot", nullptr, {10, 10});
    auto* spot = spotObj->AddComponent<SpotEffectItem>();
    int spotEnds = 0;
    spot->Init(
        {0, 0, 0}, {100, 0, 0}, [&] { ++spotEnds; }, 0.5f);
    spot->Play();
    // The flight of 0.5 s takes 10 frames; two more cover the start and the landing.
    Frames(12);
    EXPECT_EQ(spotEnds, 1);
    EXPECT_FLOAT_EQ(spotObj->transform()->position().x, 100.f);
    EXPECT_FALSE(spot->isAnimating);

    auto* tipObj = Engine::CreateUIObject("Tip", nullptr, {10, 10});
    auto* text = tipObj->AddComponent<Engine::Text>();
    auto* tip = tipObj->AddComponent<ExpTipMoveTween>();
    tip->expText = text;
    int next = 0, ended = 0;
    tip->showNextTip = [&] { ++next; };
    tip->endFunc = [&] { ++ended; };
    tip->Reset();
    tip->StartMove(10, 20, 30);  // 3.25 a frame up to 20, then 1.5 a frame up to 30
    // Ten units at 3.25 a frame take 4 frames and ten more at 1.5 take at most 7, so 40 frames
    // leave plenty for the text to fade out.
    Frames(40);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(tip->isMove);
    EXPECT_LT(text->color.a, 0.1f);

    auto* target = Engine::SceneObject::Create("Target")->transform();
    auto* follower = Engine::SceneObject::Create("Follower");
    auto* keep = follower->AddComponent<KeepForward>();
    keep->target = target;
    keep->trans = follower->transform();
    // The target moves after the follower was set up, so the follower has to read its position
    // while running and not once at the start.
    target->SetLocalPosition({3, 4, 5});
    auto* spin = follower->AddComponent<EffectRotate>();
    spin->SpeedZ = 90;
    auto* doomed = Engine::SceneObject::Create("Doomed");
    doomed->AddComponent<DestroyTargetTime>()->destroyTime = 0.5f;
    // The object is destroyed during the frames below, so a raw pointer would dangle; the weak
    // reference can still be asked whether it is alive.
    Engine::WeakRef<Engine::SceneObject> doomedRef(doomed);
    // One second turns the spinner by 90 degrees and is twice the doomed object's 0.5 s. The
    // follower keeps the target's position and turns at the same time.
    Frames(20);  // 1 s
    EXPECT_EQ(follower->transform()->localPosition(), (Engine::Vec3{3, 4, 5}));
    EXPECT_NEAR(follower->transform()->localEulerAngles().z, 90.f, 0.5f);
    EXPECT_FALSE(doomedRef.alive());
}

TEST_F(TweenTest, UVAnimScrollsItsOwnMaterialCopy) {
    auto* obj = Engine::SceneObject::Create("Water");
    auto shared = Engine::Material::Create("fx/scroll");
    obj->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(shared);
    auto* uv = obj->AddComponent<UVAnim>();
    uv->Direction = {1, -0.5f};
    uv->speed = 2;
    Frames(10);  // 0.5 s
    auto* r = obj->GetComponent<Engine::Renderer>();
    // The copy is read by index below, so the list must hold it first.
    ASSERT_EQ(r->materials.size(), 1u);
    const Engine::Vec2 off = r->materials[0]->GetTextureOffset("_Layer1Tex");
    // 0.5 s at speed 2 along (1, -0.5) gives an offset of (1, -0.5), which is kept as it is and
    // not wrapped into 0 to 1.
    EXPECT_NEAR(off.x, 1.f, 1e-4);
    EXPECT_NEAR(off.y, -0.5f, 1e-4);
    EXPECT_TRUE(shared->writes().empty());
}

TEST_F(TweenTest, ShakeCurvePassesItsKeysAndHoldsItsEnds) {
    const auto curve = y_shake::DefaultCurve();
    // Pairs of time and value. The curve swings to both sides in shrinking peaks and is 0 at both
    // ends, so a shake built on it begins and ends at rest.
    const float keys[][2] = {{0, 0}, {0.13f, 0.4f}, {0.33f, -0.33f}, {0.5f, 0.17f}, {0.71f, -0.12f}, {1, 0}};
    for (auto& k : keys) EXPECT_NEAR(curve.Evaluate(k[0]), k[1], 1e-6) << k[0];
    // Times before the first key and after the last one give the end values, with no
    // extrapolation.
    EXPECT_EQ(curve.Evaluate(-1), 0.f);
    EXPECT_EQ(curve.Evaluate(5), 0.f);
    EXPECT_GT(curve.Evaluate(0.1f), 0.f);  // rising to the first peak
}

TEST_F(TweenTest, YShakeWaitsItsStartTimeThenShakesAndSettlesBack) {
    // Makes the fixed step equal to the 50 ms frame used by Frames.
    Engine::Time::SetFixedDeltaTime(0.05);
    auto* obj = Engine::SceneObject::Create("Shaken");
    obj->transform()->SetPosition({1, 5, 0});
    auto* shake = obj->AddComponent<y_shake>();
    shake->startTime = 0.5f;
    // Only y has a strength, so x must keep its value of 1 exactly throughout the shake.
    shake->directionStrength = {0, 2, 0};
    // 9 frames are 0.45 s, one short of the 0.5 s start time.
    Frames(9);  // still inside the start time
    EXPECT_EQ(obj->transform()->position(), (Engine::Vec3{1, 5, 0}));
    float lowest = 5, highest = 5;
    // 30 more frames bring the time to 1.95 s, beyond the start time plus the curve's length, 0.5
    // + 1 s.
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        const Engine::Vec3 p = obj->transform()->position();
        EXPECT_EQ(p.x, 1.f);
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
    }
    // The peak is 5 + 2 * 0.4 = 5.8 and the trough 5 - 2 * 0.33 = 4.34. The bounds are looser than
    // that because a frame need not fall exactly on a key.
    EXPECT_GT(highest, 5.5f);  // up to twice the 0.4 peak
    EXPECT_LE(highest, 5.85f);
    EXPECT_LT(lowest, 4.5f);
    EXPECT_NEAR(obj->transform()->position().y, 5.f, 1e-5);  // past the curve's end: back at rest
}

TEST_F(TweenTest, TrailIsClearedWhenCreatedAndWhenDisabled) {
    auto* obj = Engine::SceneObject::Create("Arrow");
    auto* trail = obj->AddComponent<Engine::TrailRenderer>();
    // Added after the trail, so the trail is there to be found. The first clear happens without a
    // single frame being stepped.
    auto* util = obj->AddComponent<TrailRendererUtil>();
    EXPECT_EQ(trail->clears, 1);
    // Disabling the helper component, and not the whole object, is enough to clear the trail a
    // second time.
    util->SetEnabled(false);
    EXPECT_EQ(trail->clears, 2);
}

}  // namespace
