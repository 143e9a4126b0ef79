// Sprite-sheet animators stepped on a fake clock with the frame numbers their sheets use.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "runtime/lua/LuaValues.h"
#include "scene/EntryWordTool.h"
#include "scene/MeshControls.h"
#include "scene/SpriteSheets.h"
#include "scene/Tweens.h"
#include "scene/VideoPlayCtrl.h"
#include "scene/lua/SceneLua.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/lua/UILua.h"

namespace {

using namespace Zentho;

// Fixture for sheet animators driven from Lua and from C++. A test builds scene objects, publishes
// some of them as Lua globals, starts play, then steps the inherited player_ and samples the
// "_index" value the animators write to their material. Play moves only when the player is
// stepped, so frame counts follow from speed times stepped seconds.
class SheetLuaTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because lua() and manager_ are inherited from it. Both
        // binding sets are registered before the script module is loaded, so the module finds them
        // in place.
        LuaHostTest::SetUp();
        Zentho::ui::RegisterLuaBindings(lua());
        Zentho::scene::RegisterLuaBindings(lua());
        manager_->Require("scene.SheetScreen");
    }
    // Publishes an engine object to scripts under a global name. lua_setglobal pops the value just
    // pushed, so the Lua stack ends at the height it had.
    void Global(const char* name, Engine::Object* o) {
        ZenthoLua::PushEngineObject(lua().L(), o);
        lua_setglobal(lua().L(), name);
    }
    // Steps of 0.05 s, noting "_index" whenever it changes.
    std::vector<int> Run(int steps, const std::function<float()>& index) {
        // The first sample is taken before any step, so the list is never empty and back() is
        // valid; it also pins the frame shown at the start. This Run hides the base class's Run
        // for scripts, which is why tests call that one as LuaHostTest::Run.
        std::vector<int> seen{static_cast<int>(index())};
        for (int i = 0; i < steps; ++i) {
            player_->Step(0.05);
            const int f = static_cast<int>(index());
            // Only the last entry is compared, so a frame held over several steps is noted once
            // while a loop's second 1 is noted again.
            if (f != seen.back()) seen.push_back(f);
        }
        return seen;
    }
};

TEST_F(SheetLuaTest, AOneShotActionEndsOnItsLastFrameAndCallsBackItsId) {
    auto* obj = Engine::CreateUIObject("Army", nullptr, {10, 10});
    auto* img = obj->AddComponent<Engine::RawImage>();
    auto* ctrl = obj->AddComponent<BattleReviewArmyCtrl>();
    // With 5 columns the 500 x 100 sheet has cells of 500 / 5 = 100 by 100, and the object's size
    // must change from 10 x 10 to that cell.
    auto tex = Engine::Texture::Create(500, 100);
    Global("army", ctrl);
    Global("img", img);
    Global("tex", tex.get());
    LuaHostTest::Run("SheetScreen.PlayOnce(army, img, tex)");
    // The checks and the sampling lambda below dereference mat, so a missing material has to stop
    // the test here.
    ASSERT_TRUE(ctrl->mat);
    EXPECT_EQ(ctrl->mat->GetFloat("_SizeX"), 5.f);
    EXPECT_EQ(Engine::RectTransform::Of(obj)->sizeDelta(), (Engine::Vec2{100, 100}));
    // 20 steps are 1 s of play. The list must stop at 5: a wrap would add another 1, and a frame
    // past the end would add a 6.
    const auto seen = Run(20, [&] { return ctrl->mat->GetFloat("_index"); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(ctrl->isPlaying);
    // The end is checked on the Lua side as well: ended must hold the action's id, 2.
    LuaHostTest::Run("assert(SheetScreen.ended == 2)");
}

TEST_F(SheetLuaTest, LoopsWrapToFrameOneAndSpeedZeroFreezes) {
    auto* obj = Engine::CreateUIObject("Army", nullptr, {10, 10});
    obj->AddComponent<Engine::RawImage>();
    auto* ctrl = obj->AddComponent<BattleReviewArmyCtrl>();
    ctrl->img = obj->GetComponent<Engine::RawImage>();
    // The lists run in parallel, one entry for each action, and the action number counts from 1,
    // so PlayLoop(1) uses the first entry of each.
    ctrl->texs = {Engine::Texture::Create(300, 100)};
    ctrl->tileX = {3};
    ctrl->tileY = {1};
    ctrl->speed = {10};
    ctrl->maxFrames = {3};
    ctrl->PlayLoop(1);
    // At speed 10 a step of 0.05 s advances half a frame, so 10 steps advance 5 frames: from 1
    // through 2, 3, 1, 2 to 3.
    const auto seen = Run(10, [&] { return ctrl->mat->GetFloat("_index"); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1, 2, 3}));  // never 0 at the wrap
    ctrl->speedMul = 0;
    // The frame is read after the multiplier is set to zero and must be the same 10 steps later,
    // while isPlaying stays true: a frozen loop is not an ended one.
    const float now = ctrl->mat->GetFloat("_index");
    Run(10, [&] { return ctrl->mat->GetFloat("_index"); });
    EXPECT_EQ(ctrl->mat->GetFloat("_index"), now);
    EXPECT_TRUE(ctrl->isPlaying);
    ctrl->tileX = {0};
    // The multiplier is put back to 1 so that the refusal below comes from the zero column count
    // and not from the frozen speed.
    ctrl->speedMul = 1;
    EXPECT_FALSE(ctrl->CheckCanPlay(1));
}

TEST_F(SheetLuaTest, MeshSheetPlaysItsCountAndRestsOnTheLastFrame) {
    auto* obj = Engine::SceneObject::Create("Sheet");
    auto mat = Engine::Material::Create("sheet");
    obj->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(mat);
    auto* sheet = obj->AddComponent<MeshSpriteCtrl>();
    // Two plays of three frames give six entries in the list below. The count is what ends the
    // play here.
    sheet->maxFrame = 3;
    sheet->maxPlayCount = 2;
    sheet->speed = 10;
    auto* renderer = obj->GetComponent<Engine::Renderer>();
    // 30 steps at speed 10 are time for 15 frames, far more than the two plays need, so the list
    // also shows that nothing moves after the last frame. Its first entry is read before any step,
    // so frame 1 must already be in the material by then.
    const auto seen = Run(30, [&] { return renderer->material()->GetInt("_index"); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST_F(SheetLuaTest, ViewFieldClipsDecideTheCompanionsVisibility) {
    auto* obj = Engine::SceneObject::Create("Ring");
    auto* renderer = obj->AddComponent<Engine::MeshRenderer>();
    renderer->SetSharedMaterial(Engine::Material::Create("ring"));
    auto* companion = Engine::SceneObject::Create("ViewField");
    auto* anim = obj->AddComponent<ViewFieldAnimCtrl>();
    anim->viewFieldGo = companion;
    // At speed 20 each run of 30 steps, 1.5 s, has time for 30 frames, enough for either clip to
    // reach its end.
    anim->speed = 20;
    anim->PlayAnim2();
    Run(30, [&] { return renderer->material()->GetInt("_index"); });
    // The end of clip 2 switches off both the companion and the ring's own renderer.
    EXPECT_FALSE(companion->activeSelf());
    EXPECT_FALSE(renderer->enabled());
    anim->PlayAnim1();
    // Starting clip 1 has to turn the renderer back on at once, before any step, because the end
    // of clip 2 left it off.
    EXPECT_TRUE(renderer->enabled());
    Run(30, [&] { return renderer->material()->GetInt("_index"); });
    // Clip 1 ends the other way round for the companion, which is now shown, while the ring itself
    // is hidden again. The last frame, 10, stays in the material even though the renderer is off.
    EXPECT_TRUE(companion->activeSelf());
    EXPECT_FALSE(renderer->enabled());
    EXPECT_EQ(renderer->material()->GetInt("_index"), 10);
}

TEST_F(SheetLuaTest, ViewFieldMembersFromLua) {
    auto* obj = Engine::SceneObject::Create("Ring");
    auto* renderer = obj->AddComponent<Engine::MeshRenderer>();
    renderer->SetSharedMaterial(Engine::Material::Create("ring"));
    auto* anim = obj->AddComponent<ViewFieldAnimCtrl>();
    auto* companion = Engine::SceneObject::Create("ViewField");
    Global("ring", anim);
    Global("companion", companion);
    // The script's result is asserted in Lua; the lines below then read the effects back from the
    // C++ objects before any step is taken.
    LuaHostTest::Run("assert(SheetScreen.ViewField(ring, companion))");
    EXPECT_TRUE(anim->isPlaying);
    EXPECT_EQ(anim->curEnd, 2);
    EXPECT_EQ(renderer->material()->GetInt("_index"), 1);
    Run(10, [&] { return renderer->material()->GetInt("_index"); });
    EXPECT_TRUE(companion->activeSelf());  // clip 1 ended
}

TEST_F(SheetLuaTest, SheetsSharingOneAssetShowTheirOwnFramesAndLeaveTheAssetAlone) {
    auto asset = Engine::Material::Create("sheet");
    // 99 lies outside the frames 1 to 8 played below, so any animator writing to the shared asset
    // would be noticed.
    asset->SetInt("_index", 99);
    struct Case {
        const char* kind;
        float fastSpeed, slowSpeed;
    };
    // Over the 0.5 s stepped below, speed 10 advances 5 frames, from 1 to about 6, while speed 0.5
    // advances a quarter of a frame and still shows 1. If both wrote to one material they could
    // not differ.
    const Case cases[] = {{"mesh", 10, 0.5f}, {"view field", 10, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<Engine::Renderer*> renderers;
        for (float speed : {c.fastSpeed, c.slowSpeed}) {
            auto* obj = Engine::SceneObject::Create("Sheet");
            auto* r = obj->AddComponent<Engine::MeshRenderer>();
            r->SetSharedMaterial(asset);
            renderers.push_back(r);
            if (std::string(c.kind) == "mesh") {
                auto* sheet = obj->AddComponent<MeshSpriteCtrl>();
                sheet->maxFrame = 8;
                sheet->isLoop = true;
                sheet->speed = speed;
            } else {
                auto* anim = obj->AddComponent<ViewFieldAnimCtrl>();
                anim->anim1Start = 1;
                anim->anim1End = 8;
                anim->speed = speed;
                anim->PlayAnim1();
            }
        }
        for (int i = 0; i < 10; ++i) player_->Step(0.05);  // 0.5 s: the fast one is at about frame 6
        // The bound is 5 and not 6, which leaves room for rounding in the summed steps.
        EXPECT_GE(renderers[0]->material()->GetInt("_index"), 5);
        EXPECT_EQ(renderers[1]->material()->GetInt("_index"), 1);
        EXPECT_NE(renderers[0]->material(), renderers[1]->material());
        EXPECT_EQ(asset->GetInt("_index"), 99);
        // The objects are destroyed at once so that the mesh sheets are not stepped along with the
        // view field ones in the next case.
        for (auto* r : renderers) Engine::Object::DestroyImmediate(r->sceneObject());
    }
}

// Every number Lua hands to a scene helper that keeps it and steps it: NaN, the infinities and values past
// float's range are refused with a Lua error naming the value; a finite one is taken.
TEST_F(SheetLuaTest, KeptNumbersFromLuaAreFiniteOnly) {
    auto* army = Engine::CreateUIObject("Army", nullptr, {10, 10});
    Global("army", army->AddComponent<BattleReviewArmyCtrl>());
    auto* field = Engine::SceneObject::Create("Field");
    Global("field", field->AddComponent<ViewFieldAnimCtrl>());
    auto* mesh = Engine::SceneObject::Create("Mesh");
    Global("clip", mesh->AddComponent<ClipMeshCtrl>());
    Global("sliced", mesh->AddComponent<SlicedMeshCtrl>());
    auto* video = Engine::SceneObject::Create("Video");
    Global("video", video->AddComponent<VideoPlayCtrl>());
    LuaHostTest::Run("words = Zentho.game.EntryWordTool.New()");
    auto* cam = Engine::SceneObject::Create("Cam");
    Global("cam", cam->AddComponent<Engine::Camera>());
    Global("tint", mesh->AddComponent<game::MeshVertexColorCtrl>());
    // Each entry is a Lua statement that reads the global V and acts on one of the globals
    // published above. The list covers plain fields, list elements, colour parts and method
    // arguments.
    const char* setters[] = {
        "field.speed = V",
        "army.speedMul = V",
        "army.scaleSize = V",
        "army.speed = {1, V}",
        "army.maxFrames = {V}",
        "clip.len = V",
        "clip:SetLength(V)",
        "sliced.len = V",
        "sliced.high = V",
        "sliced:SetLength(V)",
        "sliced:SetHigh(V)",
        "video:SetAudioVol(V)",
        "words:AddOneEntry('k', 1, V)",
        "cam.orthographicSize = V",
        "tint.color = {r = V}",
        "tint.color = {a = V}",
    };
    // 0/0 is NaN and 1/0 is infinity in Lua. 1e300 is finite as a Lua number but overflows a
    // float, whereas -3.4e38 and 1e8 still fit in one, so the accepted range is narrower than
    // float's own.
    const char* bad[] = {"0/0", "1/0", "-1/0", "1e300", "-1e300", "-3.4e38", "1e8"};
    for (const char* setter : setters) {
        SCOPED_TRACE(setter);
        // A whole-number list takes 1e8: only past the int range is it refused.
        const bool whole = std::string(setter).find("maxFrames") != std::string::npos;
        for (const char* v : bad) {
            SCOPED_TRACE(v);
            if (whole && std::string(v) == "1e8") continue;
            // The pcall keeps the error inside the chunk. For "clip.len = V" the chunk sets V,
            // tries the assignment, and sets refused only if it failed with a message containing
            // "out of range"; the final true makes that a plain text search. refused is a global
            // so that C++ can read it, while ok and err stay local.
            const std::string code =
                "V = " + std::string(v) + "; local ok, err = pcall(function() " + setter +
                " end); refused = not ok and string.find(tostring(err), 'out of range', 1, true) ~= nil";
            LuaHostTest::Run(code);
            lua_getglobal(lua().L(), "refused");
            EXPECT_TRUE(lua_toboolean(lua().L(), -1));
            // The value pushed by lua_getglobal is popped on each pass, otherwise the stack would
            // grow through the whole double loop.
            lua_pop(lua().L(), 1);
        }
        // The same statement is run with an ordinary number, without pcall, to show that the
        // setter does not simply refuse everything.
        LuaHostTest::Run("V = 0.5; " + std::string(setter));
    }
    // The final assignment to field.speed was 0.5, a value a float holds exactly, so plain
    // equality is enough.
    EXPECT_EQ(field->GetComponent<ViewFieldAnimCtrl>()->speed, 0.5f);
}

// Speeds set in C++ past every Lua check still end their play: the frame sum saturates, a sum that is no
// number ends it, and a spot effect's time that is no number ends it at once.
TEST_F(SheetLuaTest, RunawaySpeedsAndTimesStillEnd) {
    // 1e30 times 0.05 s is 5e28 frames, far past the int range, where a plain cast to int is
    // undefined. The negative speeds would move away from the last frame, yet the play must end
    // for them too.
    const float speeds[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            3e38f,
                            1e30f,
                            -std::numeric_limits<float>::infinity(),
                            -3.4e38f,
                            -50.0f};
    for (float speed : speeds) {
        SCOPED_TRACE(speed);
        auto* obj = Engine::SceneObject::Create("Sheet");
        obj->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(Engine::Material::Create("m"));
        auto* anim = obj->AddComponent<ViewFieldAnimCtrl>();
        anim->anim1Start = 1;
        anim->anim1End = 8;
        anim->speed = speed;
        anim->PlayAnim1();
        auto* sheet = obj->AddComponent<MeshSpriteCtrl>();
        sheet->maxFrame = 8;
        sheet->maxPlayCount = 1;
        sheet->speed = speed;
        // Four steps are 0.2 s. A speed of 10 would cover only 2 of the 8 frames in that time, so
        // the end must come from the extreme speed itself.
        for (int i = 0; i < 4; ++i) player_->Step(0.05);
        EXPECT_FALSE(anim->isPlaying);
        // Exactly one play is counted, so an ended sheet does not go on counting in the remaining
        // steps.
        EXPECT_EQ(sheet->curPlayCount, 1);
        Engine::Object::DestroyImmediate(obj);
    }
    // Elapsed time never reaches NaN or infinity in a plain comparison, so neither could end the
    // flight that way.
    for (float time : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(time);
        auto* spotObj = Engine::CreateUIObject("Spot", nullptr, {10, 10});
        auto* spot = spotObj->AddComponent<SpotEffectItem>();
        int ends = 0;
        spot->Init(
            {0, 0, 0}, {100, 0, 0}, [&] { ++ends; }, time);
        spot->Play();
        for (int i = 0; i < 4; ++i) player_->Step(0.05);
        // The end callback comes once, not again on each of the four steps.
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(spot->isAnimating);
        Engine::Object::DestroyImmediate(spotObj);
    }
}

TEST_F(SheetLuaTest, TheRenderersOwnCopyIsMadeOnceAndACloneGetsItsOwn) {
    auto asset = Engine::Material::Create("asset");
    // The renderer stands alone here, with no scene object and no player, since the copy is made
    // on request by material() and not by a frame.
    Engine::MeshRenderer r;
    EXPECT_EQ(r.material(), nullptr);  // nothing to copy
    r.SetSharedMaterial(asset);
    auto own = r.material();
    ASSERT_TRUE(own);
    EXPECT_NE(own, asset);
    EXPECT_EQ(r.material(), own);
    own->SetInt("_index", 3);
    // The clone is taken after the own copy was changed to 3, so it must start from that copy's
    // current value and not from the asset's.
    auto clone = std::static_pointer_cast<Engine::Renderer>(r.Clone());
    ASSERT_TRUE(clone->material());
    EXPECT_NE(clone->material(), own);
    EXPECT_EQ(clone->material()->GetInt("_index"), 3);
    // Writing 4 to the clone must leave 3 in the original's copy. The asset still reads 0, the
    // value of an integer that was never set.
    clone->material()->SetInt("_index", 4);
    EXPECT_EQ(own->GetInt("_index"), 3);
    EXPECT_EQ(asset->GetInt("_index"), 0);
    // A new shared material: the own copy follows it, and the new asset stays untouched.
    auto other = Engine::Material::Create("other");
    // 7 differs from the 3 held by the old copy, so the check below can tell a fresh copy from a
    // stale one.
    other->SetInt("_index", 7);
    r.SetSharedMaterial(other);
    auto next = r.material();
    ASSERT_TRUE(next);
    EXPECT_NE(next, own);
    EXPECT_NE(next, other);
    EXPECT_EQ(next->GetInt("_index"), 7);
    next->SetInt("_index", 8);
    EXPECT_EQ(other->GetInt("_index"), 7);
    // After the change the new copy is kept just as the first one was: asking again returns the
    // same object.
    EXPECT_EQ(r.material(), next);
}

TEST_F(SheetLuaTest, QuadSizedToOneCellAndSingleFrameRectangles) {
    auto* obj = Engine::SceneObject::Create("Deco");
    auto* decoRenderer = obj->AddComponent<Engine::MeshRenderer>();
    decoRenderer->SetSharedMaterial(Engine::Material::Create("deco"));
    auto* quad = obj->AddComponent<MapMeshAnimCtrl>();
    // The sheet is twice as wide as it is high, yet the quad below comes out square, 1.28 a side
    // and centred on the origin, because its size follows one cell and not the whole sheet.
    quad->m_Texture = Engine::Texture::Create(512, 256);
    quad->m_Color = {4.f / 255, 2.f / 255, 0.5f, 1};
    player_->Step(0.05);
    const auto mesh = quad->cachedMesh();
    EXPECT_NEAR(mesh->bounds().size().x, 1.28f, 1e-5);
    EXPECT_NEAR(mesh->bounds().size().y, 1.28f, 1e-5);
    EXPECT_NEAR(mesh->bounds().center().x, 0.f, 1e-6);
    // Index 3 is the quad's last corner, so the tint has reached the end of the vertex list,
    // unrounded.
    EXPECT_EQ(mesh->colors[3], quad->m_Color);
    // The sheet goes to this renderer alone, not to the material other decorations share.
    EXPECT_EQ(decoRenderer->propertyBlock().GetTexture("_MainTex"), quad->m_Texture);
    EXPECT_TRUE(decoRenderer->sharedMaterial()->writes().empty());
    // Taking the sheet away must also clear the renderer's property block on the next step, or the
    // old texture would stay bound.
    quad->m_Texture = nullptr;
    player_->Step(0.05);
    EXPECT_TRUE(decoRenderer->propertyBlock().isEmpty());

    auto* frameObj = Engine::CreateUIObject("Frame", nullptr, {10, 10});
    auto* raw = frameObj->AddComponent<Engine::RawImage>();
    auto* single = frameObj->AddComponent<ShowSingleFrame>();
    single->行数 = 2;
    single->列数 = 3;
    // Cells count from 1, left to right and from the top. Of 2 rows by 3 columns, cell 4 is the
    // first of the second row, so x is 0; texture coordinates start at the bottom, so y is 0 as
    // well. A cell is 1/3 wide and 1/2 high.
    single->SetIndex(4);
    EXPECT_EQ(raw->uvRect, (Engine::Rect{0, 0, 1.f / 3, 0.5f}));
    single->SetIndex(7);  // past the sheet: unchanged
    EXPECT_EQ(raw->uvRect, (Engine::Rect{0, 0, 1.f / 3, 0.5f}));
    single->列数 = 0;  // no division by zero
    single->SetIndex(1);
    EXPECT_EQ(raw->uvRect, (Engine::Rect{0, 0, 1.f / 3, 0.5f}));
}

}  // namespace
