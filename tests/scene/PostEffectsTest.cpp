// Screen filters through the engine's camera render pass, read back from the recorded writes and blits.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/render/Camera.h"
#include "scene/PostEffects.h"

namespace {

using namespace Zentho;
using Engine::Graphics;
using Engine::RenderTexture;

// Runs screen filters through the camera's render pass and judges them by the recorded blits,
// material values and shader globals. The fixture puts a camera on an object, gives the source
// texture a full HD size and clears the static logs around each test. A test adds an effect to the
// camera object, steps the player where the effect needs game time or a start, then renders and
// reads the log. Some effects are driven by calling their render callbacks directly.
class PostEffectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Graphics::blits().clear();
        Engine::ShaderGlobals::Reset();
        camObj_ = Engine::SceneObject::Create("EffectCamera");
        camera_ = camObj_->AddComponent<Engine::Camera>();
        source_.width = 1920;
        source_.height = 1080;
    }
    void TearDown() override {
        Graphics::blits().clear();
        Engine::ShaderGlobals::Reset();
        // Shaders registered by name would otherwise still be found by later tests.
        Engine::Shader::ClearRegistry();
    }
    void Render() { Engine::RenderCamera(*camera_, &source_, &dest_); }
    Engine::FakeClock clock_{0};
    // Declared after the clock, because members are built in order of declaration and the player
    // needs a finished clock.
    Engine::Player player_{clock_};
    Engine::SceneObject* camObj_ = nullptr;
    Engine::Camera* camera_ = nullptr;
    RenderTexture source_, dest_;
};

TEST_F(PostEffectsTest, CameraEffectPicksItsLookAndShowsWhenEitherFlagIsSet) {
    auto* fx = camObj_->AddComponent<CameraEffect>();
    fx->mat = Engine::Material::Create("none");
    Engine::Shader death("fx/death"), blood("fx/blood"), light("fx/light");
    fx->shaderDeath = &death;
    fx->shaderBlood = &blood;
    fx->shaderLight = &light;
    // While dying, the percentage picks the look: 1 gives the death shader and 0.5 the blood
    // shader. When not dying, the light shader is set even if the effect is off.
    struct Case {
        float percent;
        bool dying, light;
        const char* shader;
        bool enabled;
    };
    const Case cases[] = {
        {0.5f, true, true, "fx/blood", true},    {1.f, true, true, "fx/death", true},
        {0.5f, true, false, "fx/blood", true},  // a dying camera without the light flag still shows
        {0.5f, false, true, "fx/light", true},  // the light look alone
        {0.5f, false, false, "fx/light", false},
    };
    for (const auto& c : cases) {
        // The percentage is stored first, so that it is in place when the setters choose the
        // shader.
        fx->m_percent = c.percent;
        fx->SetIsLight(c.light);
        fx->SetIsDying(c.dying);
        EXPECT_EQ(fx->mat->shaderName(), c.shader) << c.percent << c.dying << c.light;
        EXPECT_EQ(fx->enabled(), c.enabled) << c.percent << c.dying << c.light;
    }
    // The last case left the effect disabled, so it is switched on again before the render below.
    fx->SetIsDying(true);
    fx->setMateria(0.25f, 3);
    EXPECT_EQ(fx->mat->GetFloat("_FloatPer"), 0.25f);
    Render();
    ASSERT_EQ(Graphics::blits().size(), 1u);
    EXPECT_EQ(Graphics::blits()[0].material, fx->mat.get());
}

TEST_F(PostEffectsTest, RadialBlurWorksAtAnEighthAndStepsAsideAtStrengthZero) {
    // The shader has to be registered before the first step, in which the effect looks it up by
    // name.
    Engine::Shader::Register("Vorzin/ImageEffect/Unlit/RadialBlur");
    auto* blur = camObj_->AddComponent<ImageEffect_RadialBlur>();
    player_.Step(0.1);  // starts: finds the shader, makes the material
    ASSERT_TRUE(blur->RadialBlurMaterial);
    // Counted before rendering so that the check below can tell whether the pass gave back its
    // temporary textures.
    const auto before = RenderTexture::temporariesInUse();
    Render();
    const auto& b = Graphics::blits();
    ASSERT_EQ(b.size(), 3u);
    // An eighth of 1920 by 1080 is 240 by 135. The first blit shrinks the image, pass 0 works on
    // it, and pass 1 writes to the destination.
    EXPECT_EQ(b[0].destination->width, 240);
    EXPECT_EQ(b[0].destination->height, 135);
    EXPECT_EQ(b[1].pass, 0);
    EXPECT_EQ(b[2].pass, 1);
    EXPECT_EQ(b[2].destination, &dest_);
    EXPECT_FLOAT_EQ(blur->RadialBlurMaterial->GetFloat("_SampleStrength"), 2.09f);
    EXPECT_EQ(RenderTexture::temporariesInUse(), before);
    Graphics::blits().clear();
    blur->SampleStrength = 0;
    Render();
    ASSERT_EQ(Graphics::blits().size(), 1u);
    // At strength zero a single copy without a material remains, so the picture still reaches the
    // destination.
    EXPECT_EQ(Graphics::blits()[0].material, nullptr);
}

TEST_F(PostEffectsTest, RippleFogDyingAndWind) {
    Engine::Shader water("fx/water");
    // Ten seconds pass before the effect exists and one second afterwards, so a wave distance
    // counted from time zero would differ from one counted from the effect's own start.
    for (int i = 0; i < 100; ++i) player_.Step(0.1);  // game time 10
    auto* wave = camObj_->AddComponent<WaterWaveEffect>();
    wave->WaterShader = &water;
    for (int i = 0; i < 10; ++i) player_.Step(0.1);  // game time 11
    Render();
    ASSERT_TRUE(wave->waterMaterial);
    EXPECT_NEAR(wave->waterMaterial->GetFloat("_curWaveDis"), 0.3f, 1e-3);
    // Switched off before more effects are added to the same camera object.
    wave->SetEnabled(false);

    auto* fog = camObj_->AddComponent<CameraFog>();
    fog->enableFog = true;
    Engine::RenderSettings::fog = false;
    // The fog setting is global to the renderer: it is turned on just before this camera draws and
    // put back to its earlier value, false, afterwards.
    fog->OnPreRender();
    EXPECT_TRUE(Engine::RenderSettings::fog);
    fog->OnPostRender();
    EXPECT_FALSE(Engine::RenderSettings::fog);

    Engine::Shader dyingShader("fx/dying");
    auto* dying = camObj_->AddComponent<effect::DyingEffect>();
    dying->dyingShader = &dyingShader;
    dying->material = Engine::Material::Create("fx/base");
    dying->dying = 1;
    Graphics::blits().clear();
    // Called directly, so no other effect on the camera adds a blit. At a value of 1 the plain
    // material is used, and at 0.5 the one from dyingMat.
    dying->OnRenderImage(&source_, &dest_);
    EXPECT_EQ(Graphics::blits().back().material, dying->material.get());
    dying->dying = 0.5f;
    dying->OnRenderImage(&source_, &dest_);
    EXPECT_EQ(Graphics::blits().back().material, dying->dyingMat().get());

    auto* leaf = Engine::SceneObject::Create("Wind")->AddComponent<LeafSwingController>();
    EXPECT_EQ(LeafSwingController::Instance(), leaf);
    // The wind values reach the shader globals in this step, without any render.
    player_.Step(0.1);
    EXPECT_EQ(Engine::ShaderGlobals::GetVector("_WingDirection"), (Engine::Vec4{0, 0, 0.1f, 1}));
    EXPECT_EQ(Engine::ShaderGlobals::GetFloat("_WaveSize"), 2.f);
}

}  // namespace
