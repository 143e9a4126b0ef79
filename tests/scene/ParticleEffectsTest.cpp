// Effects under UI masks, sorting order from Lua with animator restart, particle and trail rescaling, and
// the rig extension that holds a camera's height.

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Particles.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "runtime/lua/LuaValues.h"
#include "scene/CameraManager.h"
#include "scene/ParticleEffects.h"
#include "scene/lua/SceneLua.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/lua/UILua.h"

namespace {

using namespace Zentho;
using Engine::Vec4;

// Tests components that act on particle effects: clipping under UI masks, sorting order,
// rescaling, and a camera rig extension that fixes the height. The fixture sets a 1000 by 1000
// screen and resets the camera manager, since the expected clip bounds come from world edges seen
// through the UI camera. Most tests build a small object tree, add the component last, let a frame
// run and read the results from renderers, materials or transforms. The sorting test also drives
// its component from Lua.
class ParticleTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        Zentho::ui::RegisterLuaBindings(lua());
        Zentho::scene::RegisterLuaBindings(lua());
        manager_->Require("scene.ParticleScreen");
        // With the 10-unit camera view, 1000 pixels make 100 pixels per world unit and put the
        // origin at pixel 500.
        Engine::Screen::SetSize(1000, 1000);
        // The manager's state is static, so it is cleared here as well as in TearDown to keep one
        // test's camera out of the next.
        CameraManager::ResetForTests();
    }
    // The fixture's own static state is reset before the base class is torn down.
    void TearDown() override {
        CameraManager::ResetForTests();
        Engine::Screen::Reset();
        LuaHostTest::TearDown();
    }
    // The persistent UI root's camera: orthographic, 10 units across 1000 pixels, centred on the origin.
    static void MakeUIRootCamera() {
        auto* nodestroy = Engine::SceneObject::Create("nodestroy");
        auto* root = Engine::SceneObject::Create("UIRoot");
        // The camera ends up under nodestroy, then UIRoot. The test that leaves this tree out
        // shows that clipping depends on it.
        root->transform()->SetParent(nodestroy->transform(), false);
        auto* camObj = Engine::SceneObject::Create("UICamera");
        camObj->transform()->SetParent(root->transform(), false);
        // Moved back along z so that the UI at z = 0 lies in front of the camera.
        camObj->transform()->SetPosition({0, 0, -10});
        auto* cam = camObj->AddComponent<Engine::Camera>();
        cam->orthographic = true;
        // The orthographic size is half the view's height, so 5 gives the 10 units.
        cam->orthographicSize = 5;
    }
    // A masked UI rectangle from (x0, y0) to (x1, y1) in world units.
    static Engine::SceneObject* Mask(const char* name, Engine::RectTransform* parent, float x0, float y0,
                                     float x1, float y1) {
        // Size and centre come from the two corners: (-2, -3) and (4, 3) give a 6 by 6 rectangle
        // centred on (1, 0).
        auto* o = Engine::CreateUIObject(name, parent, {x1 - x0, y1 - y0});
        o->transform()->SetPosition({(x0 + x1) / 2, (y0 + y1) / 2, 0});
        o->AddComponent<Engine::RectMask2D>();
        return o;
    }
    // The rect argument holds two corners, minimum then maximum. The bounds argument is ordered
    // min x, max x, min y, max y, which is why its y component is compared with _MaxX.
    static void ExpectBlock(const Engine::Renderer& r, float on, Vec4 rect, Vec4 bounds) {
        const auto& b = r.propertyBlock();
        EXPECT_EQ(b.GetFloat("_VEXA_UI_CLIP_RECT"), on);
        const Vec4 got = b.GetVector("_ClipRect");
        EXPECT_NEAR(got.x, rect.x, 1e-4);
        EXPECT_NEAR(got.y, rect.y, 1e-4);
        EXPECT_NEAR(got.z, rect.z, 1e-4);
        EXPECT_NEAR(got.w, rect.w, 1e-4);
        EXPECT_NEAR(b.GetFloat("_MinX"), bounds.x, 1e-4);
        EXPECT_NEAR(b.GetFloat("_MaxX"), bounds.y, 1e-4);
        EXPECT_NEAR(b.GetFloat("_MinY"), bounds.z, 1e-4);
        EXPECT_NEAR(b.GetFloat("_MaxY"), bounds.w, 1e-4);
    }
};

TEST_F(ParticleTest, NestedMasksNarrowTheClipAndNoMaskSwitchesItOff) {
    MakeUIRootCamera();
    // Outer: x -2..4, y -3..3 (narrower on the left); inner: x -3..3, y -1..4 (higher top).
    auto* outer = Mask("Outer", nullptr, -2, -3, 4, 3);
    // Neither mask contains the other. The overlap is x from -2 to 3 and y from -1 to 3, so two
    // edges come from each mask.
    auto* inner = Mask("Inner", Engine::RectTransform::Of(outer), -3, -1, 3, 4);
    auto* effect = Engine::CreateUIObject("Effect", Engine::RectTransform::Of(inner));
    auto* renderer = effect->AddComponent<Engine::ParticleSystemRenderer>();
    // The image sits on the same object as the particle renderer, so one clip component has to
    // serve both a property block and a material.
    auto* image = effect->AddComponent<Engine::Image>();
    auto mat = Engine::Material::Create("UI/Default");
    image->material = mat;
    auto* clip = effect->AddComponent<ParticleClip>();
    Frame();
    // Screen x = 100·wx + 500: left = max(-0.4, -0.6), right = min(0.8, 0.6); y counted downwards.
    ExpectBlock(*renderer, 1, {-2, -1, 3, 3}, {-0.4f, 0.6f, -0.6f, 0.2f});
    // The image is clipped through its material, which must carry the same flag and rectangle as
    // the renderer's block. For the vertical bounds above, the overlap's top at y = 3 gives -0.6
    // and its bottom at -1 gives 0.2.
    EXPECT_EQ(mat->GetFloat("_VEXA_UI_CLIP_RECT"), 1.f);
    EXPECT_EQ(mat->GetVector("_ClipRect"), (Vec4{-2, -1, 3, 3}));

    // Out of the masks: clipping off on the renderer and the image's material.
    effect->transform()->SetParent(nullptr, true);
    // The effect keeps its world position when it leaves the masks, so the change comes from its
    // new place in the tree. The check is called directly and needs no further frame.
    clip->CheckMask();
    ExpectBlock(*renderer, 0, {0, 0, 0, 0}, {-1000, 1000, -1000, 1000});
    EXPECT_EQ(mat->GetFloat("_VEXA_UI_CLIP_RECT"), 0.f);
}

TEST_F(ParticleTest, WithoutTheUIRootCameraTheStartValuesApply) {
    auto* outer = Mask("Outer", nullptr, -2, -3, 4, 3);
    auto* effect = Engine::CreateUIObject("Effect", Engine::RectTransform::Of(outer));
    auto* renderer = effect->AddComponent<Engine::ParticleSystemRenderer>();
    effect->AddComponent<ParticleClip>();
    Frame();
    // The mask is found, so the flag is on, but without the camera the rectangle stays zero and
    // the bounds stay at plus and minus 1000.
    ExpectBlock(*renderer, 1, {0, 0, 0, 0}, {-1000, 1000, -1000, 1000});
}

TEST_F(ParticleTest, DepthOrdersParticleRenderersFromLuaAndRestartsAnimators) {
    auto* fx = Engine::SceneObject::Create("Fx");
    auto* mesh = Engine::SceneObject::Create("Mesh");
    mesh->transform()->SetParent(fx->transform(), false);
    auto* meshRenderer = mesh->AddComponent<Engine::MeshRenderer>();
    auto* sparks = Engine::SceneObject::Create("Sparks");
    sparks->transform()->SetParent(fx->transform(), false);
    sparks->SetActive(false);  // inactive renderers take the order too
    auto* particles = sparks->AddComponent<Engine::ParticleSystemRenderer>();
    auto* withInit = mesh->AddComponent<Engine::Animator>();
    // The state is added before the depth component, which plays it as soon as it is enabled.
    withInit->AddState("init");
    auto* withoutInit = sparks->AddComponent<Engine::Animator>();
    auto* depth = fx->AddComponent<ParticleDepth>();
    EXPECT_EQ(particles->sortingOrder, 100);  // applied when enabled
    // On enabling, the order goes to the particle renderer and leaves the plain mesh renderer at
    // 0.
    EXPECT_EQ(meshRenderer->sortingOrder, 0);
    // Guards the read of the first play below.
    ASSERT_EQ(withInit->plays.size(), 1u);
    EXPECT_EQ(withInit->plays[0].state, "init");
    EXPECT_TRUE(withoutInit->plays.empty());

    ZenthoLua::PushEngineObject(lua().L(), depth);
    lua_setglobal(lua().L(), "depth");
    Run("ParticleScreen.Depth(depth)");
    EXPECT_EQ(particles->sortingOrder, 200);
    EXPECT_EQ(meshRenderer->sortingOrder, 0);
    // The field holds 300 while the renderer still shows 200, so the stored order and the applied
    // one can differ.
    EXPECT_EQ(depth->order, 300);
    // With true as the second argument the order reaches the mesh renderer too.
    depth->SetOrder(50, true);
    EXPECT_EQ(meshRenderer->sortingOrder, 50);
    EXPECT_EQ(particles->sortingOrder, 50);
}

TEST_F(ParticleTest, ScalerDoublesThenRestoresSizesAndScalesTheObject) {
    auto* fx = Engine::SceneObject::Create("Fx");
    auto* ps = fx->AddComponent<Engine::ParticleSystem>();
    ps->startSpeed = 3;
    ps->startSize = 0.5f;
    ps->gravityModifier = 0.25f;
    auto* child = Engine::SceneObject::Create("Trail");
    child->transform()->SetParent(fx->transform(), false);
    auto* trail = child->AddComponent<Engine::TrailRenderer>();
    trail->startWidth = 0.4f;
    trail->endWidth = 0.1f;
    auto* scaler = fx->AddComponent<ParticleScalerUtil>();
    // The first frame runs at the starting scale and must leave the authored sizes as they are.
    Frame();
    EXPECT_EQ(ps->startSize, 0.5f);
    scaler->particleScale = 2;
    Frame();
    // Exact comparison works here because doubling and halving a float of this size does not
    // round.
    EXPECT_EQ(ps->startSize, 1.f);
    EXPECT_EQ(ps->startSpeed, 6.f);
    EXPECT_EQ(ps->gravityModifier, 0.5f);
    EXPECT_EQ(trail->startWidth, 0.8f);
    EXPECT_EQ(fx->transform()->localScale(), (Engine::Vec3{2, 2, 2}));
    Frame();  // unchanged scale: no second doubling
    EXPECT_EQ(ps->startSize, 1.f);
    // Going from 2 back to 1 halves what was doubled, so the authored values return exactly: 1 to
    // 0.5 here.
    scaler->particleScale = 1;
    Frame();
    EXPECT_EQ(ps->startSize, 0.5f);
    EXPECT_EQ(trail->endWidth, 0.1f);
    // Multiplying by zero would leave no size from which a later scale could be worked out.
    scaler->particleScale = 0;  // refused: sizes stay
    Frame();
    EXPECT_EQ(ps->startSize, 0.5f);
}

TEST_F(ParticleTest, LockedCameraKeepsItsHeightAtTheRigsFinalStage) {
    auto* camObj = Engine::SceneObject::Create("RigCamera");
    camObj->transform()->SetPosition({3, 40, -7});
    camObj->AddComponent<Engine::CameraRig>();
    auto* lock = camObj->AddComponent<CustomLockCameraY>();
    Frame();
    // The height drops from 40 to the component's starting value of 10, while x and z pass through
    // unchanged.
    EXPECT_EQ(camObj->transform()->position(), (Engine::Vec3{3, 10, -7}));
    lock->m_YPosition = 2.5f;
    Frame();
    EXPECT_EQ(camObj->transform()->position(), (Engine::Vec3{3, 2.5f, -7}));
    // Earlier stages are left alone.
    Engine::CameraState state{{1, 1, 1}, {}};
    // Called by hand with the Aim stage, so this check does not depend on the rig. The height
    // stays 1 although the lock is set to 2.5.
    lock->PostPipelineStageCallback(nullptr, Engine::RigStage::Aim, state, 0.1f);
    EXPECT_EQ(state.rawPosition.y, 1.f);
}

}  // namespace
