// The map's compositing effect: working sizes, the five layer textures and their replacement, the zoom
// copy, the composite blit, the screen-size material, and the Lua members through the real host.

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderer.h"
#include "tests/runtime/lua/LuaTestSupport.h"
#include "ui/ScreenMask.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::Camera;
using Engine::RenderTexture;
using Engine::SceneObject;
using Zentho::ui::ScreenMask;

// Checks an effect that renders five layer cameras into temporary textures and combines them with
// the main camera's picture through a material. The size calculation is tested alone first: the
// longer side is capped at the maximum, the other follows the aspect ratio, and a zero side gives
// no size. The other tests build a main camera with the effect and its layer cameras, change the
// screen, cap or zoom, and run a frame so that the effect picks the change up. Textures are
// counted against a baseline taken before the first frame, so one not given back shows as a
// difference.
TEST(ScreenMaskSize, WorkingSizes) {
    struct Case {
        int W, H, max;
        std::optional<std::pair<int, int>> want;
    } cases[] = {
        {2400, 1080, 1920, std::pair{1920, 863}},  // 1920 / (2400 / 1080) falls just below 864 in float
        {1080, 2400, 1920, std::pair{864, 1920}},
        {1280, 720, 1920, std::pair{1280, 720}},
        {1920, 1080, 1920, std::pair{1920, 1080}},
        {0, 1080, 1920, std::nullopt},
        {1280, 0, 1920, std::nullopt},
    };
    // In the portrait case the height is the capped side: 1080 * 1920 / 2400 gives a width of 864.
    for (const Case& c : cases)
        EXPECT_EQ(ScreenMask::WorkingSize(c.W, c.H, c.max), c.want) << c.W << "x" << c.H;
}

class ScreenMaskTest : public lua_test::LuaHostTest {
  protected:
    void SetUp() override {
        LuaHostTest::SetUp();
        Zentho::ui::RegisterLuaBindings(lua());
        // Wider than the effect's default cap of 1920, so the working size differs from the screen
        // and a mix-up of the two shows.
        Engine::Screen::SetSize(2400, 1080);
        auto* mainObj = SceneObject::Create("MapCamera");
        main_ = mainObj->AddComponent<Camera>();
        main_->orthographic = true;
        main_->orthographicSize = 7;
        // A higher depth than the layer cameras makes the main camera render last, when the layer
        // textures it combines are already filled.
        main_->depth = 10;
        mask_ = mainObj->AddComponent<ScreenMask>();
        // Kept by the fixture so that tests can tell the effect's private copy from the material
        // it was given.
        shared_ = Engine::Material::Create("Map/Composite");
        mask_->mat = shared_;
        // The order fixes the indices used by the tests: 0 mask, 1 water, 2 water mask, 3 land
        // channel, 4 neutral mask.
        for (const char* n : {"Mask", "Water", "WaterMask", "LandChannel", "NeutralMask"}) {
            Camera* c = SceneObject::Create(n)->AddComponent<Camera>();
            c->orthographic = true;
            layers_.push_back(c);
        }
        mask_->maskCam = layers_[0];
        mask_->waterCam = layers_[1];
        mask_->waterMaskCam = layers_[2];
        mask_->landChannelCam = layers_[3];
        mask_->neutralMaskCam = layers_[4];
        // Read before any frame has run, so the effect holds no textures yet.
        inUse_ = RenderTexture::temporariesInUse();
    }
    void TearDown() override {
        // The rendering switch and the screen size are static, so both are put back for the tests
        // that follow.
        Engine::CameraRendering::enabled = false;
        Engine::Screen::Reset();
        LuaHostTest::TearDown();
    }
    static std::pair<int, int> Size(const RenderTexture* rt) { return {rt->width, rt->height}; }
    Camera* main_ = nullptr;
    ScreenMask* mask_ = nullptr;
    std::shared_ptr<Engine::Material> shared_;
    std::vector<Camera*> layers_;
    std::size_t inUse_ = 0;
};

TEST_F(ScreenMaskTest, StartTakesFiveTexturesAndFollowsTheZoom) {
    auto land = Engine::Material::Create("Map/Land");
    mask_->SetLandMat(land);
    // Setting the land material writes its three parameters at once, even though the textures
    // behind them do not exist until the first frame.
    EXPECT_EQ(land->writes(), (std::vector<std::string>{"_ScreenTex", "_DecorateTex", "_WaterMask"}));
    EXPECT_EQ(land->GetRenderTexture("_ScreenTex"), nullptr) << "nothing taken yet";
    Frame();
    EXPECT_EQ(RenderTexture::temporariesInUse(), inUse_ + 5);
    EXPECT_EQ((std::pair{mask_->w, mask_->h}), (std::pair{1920, 863}));
    // The three masks are taken at half size with integer division: 1920 / 2 = 960 and 863 / 2 =
    // 431. Water and land channel keep the full working size.
    EXPECT_EQ(Size(mask_->rtMask), (std::pair{960, 431}));
    EXPECT_EQ(Size(mask_->rtNeutralMask), (std::pair{960, 431}));
    EXPECT_EQ(Size(mask_->rtWaterMask), (std::pair{960, 431}));
    EXPECT_EQ(Size(mask_->rtWater), (std::pair{1920, 863}));
    EXPECT_EQ(Size(mask_->rtLandChannel), (std::pair{1920, 863}));
    EXPECT_EQ(mask_->rtMask->depth, 16);
    EXPECT_EQ(layers_[0]->targetRenderTexture, mask_->rtMask);
    EXPECT_EQ(layers_[3]->targetRenderTexture, mask_->rtLandChannel);
    EXPECT_EQ(layers_[4]->targetRenderTexture, mask_->rtNeutralMask);
    // A camera with a target reports the target's width, not the screen's 2400.
    EXPECT_EQ(layers_[1]->pixelWidth(), 1920);
    EXPECT_NE(mask_->mat, shared_) << "a private copy";
    EXPECT_TRUE(shared_->writes().empty());
    EXPECT_EQ(land->GetRenderTexture("_ScreenTex"), mask_->rtLandChannel);
    EXPECT_EQ(land->GetRenderTexture("_DecorateTex"), mask_->rtWater);
    EXPECT_EQ(land->GetRenderTexture("_WaterMask"), mask_->rtWaterMask);
    for (Camera* c : layers_) EXPECT_EQ(c->orthographicSize, 7);
    // Changing only the main camera's zoom must reach all five layers in the next frame without
    // any texture being taken again.
    main_->orthographicSize = 3;
    Frame();
    for (Camera* c : layers_) EXPECT_EQ(c->orthographicSize, 3);
    EXPECT_EQ(RenderTexture::temporariesInUse(), inUse_ + 5) << "same size: nothing replaced";
}

TEST_F(ScreenMaskTest, SizeChangesReplaceTheTextures) {
    auto land = Engine::Material::Create("Map/Land");
    mask_->SetLandMat(land);
    Frame();
    // Used for comparing addresses only; after the resize this texture has gone back and must not
    // be read.
    const RenderTexture* oldLand = mask_->rtLandChannel;
    // The new cap gives 1200 x 540, since 1080 * 1200 / 2400 = 540, and masks of 600 x 270.
    mask_->maxWidth = 1200;
    const std::size_t writes = land->writes().size();
    Frame();
    EXPECT_EQ((std::pair{mask_->w, mask_->h}), (std::pair{1200, 540}));
    EXPECT_EQ(Size(mask_->rtMask), (std::pair{600, 270}));
    EXPECT_EQ(Size(mask_->rtLandChannel), (std::pair{1200, 540}));
    EXPECT_NE(mask_->rtLandChannel, oldLand);
    EXPECT_EQ(layers_[2]->targetRenderTexture, mask_->rtWaterMask);
    EXPECT_EQ(land->writes().size(), writes + 3) << "land parameters renewed";
    EXPECT_EQ(land->GetRenderTexture("_ScreenTex"), mask_->rtLandChannel);
    EXPECT_EQ(RenderTexture::temporariesInUse(), inUse_ + 5) << "the old ones went back";

    // Half of 1 is 0 in integer division, so the mask size has to be raised to 1.
    Engine::Screen::SetSize(1, 1);
    Frame();
    EXPECT_EQ(Size(mask_->rtMask), (std::pair{1, 1})) << "never below 1 x 1";
    // WorkingSize has no result for a zero side, so the effect keeps the size and textures it had.
    Engine::Screen::SetSize(0, 0);
    Frame();
    EXPECT_EQ((std::pair{mask_->w, mask_->h}), (std::pair{1, 1})) << "a zero screen changes nothing";

    // DestroyImmediate needs no frame to take effect. The effect gives back all its textures and
    // also clears the camera's target, which would otherwise point at a returned texture.
    Engine::Object::DestroyImmediate(mask_);
    EXPECT_EQ(RenderTexture::temporariesInUse(), inUse_);
    EXPECT_EQ(layers_[0]->targetRenderTexture, nullptr);
}

TEST_F(ScreenMaskTest, TheFrameCompositesThroughTheMaterial) {
    // The one test here that asks for cameras to be drawn; the fixture's teardown switches it off
    // again.
    Engine::CameraRendering::enabled = true;
    Frame();
    Frame();
    const auto& blits = Engine::Graphics::blits();
    // An assertion that stops the test, because the checks below index entries 0 and 5.
    ASSERT_EQ(blits.size(), 6u) << "five layers, then the main camera";
    EXPECT_EQ(blits[0].destination, mask_->rtMask) << "layer cameras render first (lower depth)";
    EXPECT_EQ(blits[5].material, mask_->mat.get());
    EXPECT_EQ(blits[5].destination, nullptr) << "the screen";
    // The main camera's picture arrives at full screen width, while the layers were rendered at
    // the working width of 1920.
    EXPECT_EQ(blits[5].source->width, 2400);
    const auto& m = *mask_->mat;
    // Four layer textures are looked up on the composite material; the land channel is the one
    // handed to the land material as _ScreenTex.
    EXPECT_EQ(m.GetRenderTexture("_MaskTex"), mask_->rtMask);
    EXPECT_EQ(m.GetRenderTexture("_NeutralMaskTex"), mask_->rtNeutralMask);
    EXPECT_EQ(m.GetRenderTexture("_WaterTex"), mask_->rtWater);
    EXPECT_EQ(m.GetRenderTexture("_WaterMaskTex"), mask_->rtWaterMask);
}

// The size goes to the renderer's own material instance, so other objects sharing the material are
// not written to.
TEST_F(ScreenMaskTest, ScreenSizeIsWrittenWhenItChanges) {
    auto* obj = SceneObject::Create("Fog");
    auto* r = obj->AddComponent<Engine::MeshRenderer>();
    auto shared = Engine::Material::Create("Map/Fog");
    r->SetSharedMaterial(shared);
    auto* s = obj->AddComponent<Zentho::ui::SetMatScreenSize>();
    Frame();
    ASSERT_NE(s->mat, nullptr);
    EXPECT_NE(s->mat, shared) << "the object's own instance";
    EXPECT_EQ(s->mat->GetFloat("_ScreenWidth"), 2400);
    EXPECT_EQ(s->mat->GetFloat("_ScreenHeight"), 1080);
    Frame();
    // Width and height make two writes; the second frame had the same size and added none.
    EXPECT_EQ(s->mat->writes().size(), 2u);
    Engine::Screen::SetSize(1280, 720);
    Frame();
    EXPECT_EQ(s->mat->GetFloat("_ScreenWidth"), 1280);
    EXPECT_EQ((std::pair{s->sw, s->sh}), (std::pair{1280, 720}));
    EXPECT_TRUE(shared->writes().empty());

    // An object without a renderer has no material to write to, and its frame must still pass.
    auto* bare = SceneObject::Create("Bare")->AddComponent<Zentho::ui::SetMatScreenSize>();
    Frame();
    EXPECT_EQ(bare->mat, nullptr);
}

TEST_F(ScreenMaskTest, LuaWiresTheLayerCameras) {
    // The mask camera and the cap are set to other values first, so that what is checked after
    // Wire can only have come from the script.
    mask_->maskCam = {};
    mask_->maxWidth = 1920;
    lua_State* L = lua().L();
    ZenthoLua::PushEngineObject(L, mask_);
    lua_setglobal(L, "effect");
    ZenthoLua::PushEngineObject(L, layers_[0]);
    lua_setglobal(L, "maskCam");
    auto land = Engine::Material::Create("Map/Land");
    ZenthoBind::PushShared(L, land);
    lua_setglobal(L, "land");
    auto composite = Engine::Material::Create("Map/Composite2");
    ZenthoBind::PushShared(L, composite);
    lua_setglobal(L, "composite");
    manager_->Require("ui.MapScreen");
    Run("MapScreen.Wire(effect, maskCam, land, composite)");
    EXPECT_EQ(mask_->maskCam.get(), layers_[0]);
    // SetUp had assigned a water camera; the script was given none and leaves the field empty.
    EXPECT_EQ(mask_->waterCam.get(), nullptr);
    EXPECT_EQ(mask_->maxWidth, 1200);
    EXPECT_EQ(mask_->landMat(), land);
    EXPECT_EQ(land->writes().size(), 3u);
    Frame();
    // The effect works on a copy, so the shader name rather than the address shows which material
    // it was made from.
    EXPECT_EQ(mask_->mat->shaderName(), "Map/Composite2");
    EXPECT_NE(mask_->mat, composite);
    EXPECT_EQ(layers_[0]->targetRenderTexture, mask_->rtMask);
    // The water texture is taken at the new working size even though no camera renders into it.
    EXPECT_EQ(Size(mask_->rtWater), (std::pair{1200, 540}));
}

}  // namespace
