// The frame's camera pass (depth order, off-screen targets, post-render hooks, a bounded blit log), render
// textures as material properties, and a mesh filter's own mesh.

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageEffects.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace {

using Engine::Camera;
using Engine::RenderTexture;

// Writes down when the pass calls each hook. The log pointer is used unchecked, so it must be set
// before the first frame is stepped.
struct Hooks : Engine::Component, Engine::CameraRenderHooks {
    std::vector<std::string>* log = nullptr;
    void OnPreRender() override { log->push_back("pre:" + sceneObject()->name()); }
    void OnPostRender() override { log->push_back("post:" + sceneObject()->name()); }
};

class RenderPassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Screen::SetSize(640, 360);
        Engine::CameraRendering::enabled = true;
    }
    // The player goes while the log still exists: log_ is declared after player_ and would be
    // destroyed first, leaving the hooks with a dangling pointer. The switch and the screen size
    // are global and are put back for later tests.
    void TearDown() override {
        Engine::CameraRendering::enabled = false;
        player_.reset();
        Engine::Screen::Reset();
    }
    // The hooks sit on the camera's own object, so a log line carries that camera's name.
    Camera* Make(const char* name, float depth) {
        auto* obj = Engine::SceneObject::Create(name);
        auto* c = obj->AddComponent<Camera>();
        c->depth = depth;
        obj->AddComponent<Hooks>()->log = &log_;
        return c;
    }
    Engine::FakeClock clock_{0};
    std::unique_ptr<Engine::Player> player_ = std::make_unique<Engine::Player>(clock_);
    std::vector<std::string> log_;
};

TEST_F(RenderPassTest, CamerasRenderByDepthIntoTheirTargets) {
    // The cameras are made in the order 5, -1, 0, so the expected log can only come from sorting
    // by depth. The disabled one must leave no line at all.
    Camera* top = Make("Top", 5);
    Camera* layer = Make("Layer", -1);
    Camera* off = Make("Off", 0);
    off->SetEnabled(false);
    RenderTexture* rt = RenderTexture::GetTemporary(100, 50, 16);
    layer->targetRenderTexture = rt;
    // With a target set, the camera's pixel size comes from the target and not from the 640 by 360
    // screen.
    EXPECT_EQ(layer->pixelWidth(), 100);
    EXPECT_EQ(layer->pixelHeight(), 50);
    // Counted after the target was taken, so the number includes it. Temporaries borrowed during a
    // frame must be back by the end.
    const std::size_t inUse = RenderTexture::temporariesInUse();
    player_->Step(0.1);
    // A second frame shows the difference between the two logs: the hooks' lines add up over both
    // frames, while the blit list holds just the latest one.
    player_->Step(0.1);
    EXPECT_EQ(log_, (std::vector<std::string>{"pre:Layer", "post:Layer", "pre:Top", "post:Top", "pre:Layer",
                                              "post:Layer", "pre:Top", "post:Top"}));
    const auto& blits = Engine::Graphics::blits();
    ASSERT_EQ(blits.size(), 2u) << "one frame's blits";
    EXPECT_EQ(blits[0].destination, rt);
    EXPECT_EQ(blits[0].source->width, 100);
    EXPECT_EQ(blits[1].destination, nullptr) << "the screen";
    EXPECT_EQ(blits[1].source->width, 640);
    EXPECT_EQ(RenderTexture::temporariesInUse(), inUse) << "the sources go back";
    (void)top;
    RenderTexture::ReleaseTemporary(rt);

    Engine::CameraRendering::enabled = false;
    log_.clear();
    player_->Step(0.1);
    EXPECT_TRUE(log_.empty());
}

TEST(MaterialRenderTexture, ARenderTextureTakesTheProperty) {
    auto m = Engine::Material::Create("Map/Land");
    // The material keeps this address and so does its copy, so the texture has to outlive both.
    RenderTexture rt;
    m->SetTexture("_ScreenTex", Engine::Texture::Create(1, 1));
    m->SetRenderTexture("_ScreenTex", &rt);
    EXPECT_EQ(m->GetTexture("_ScreenTex"), nullptr);
    EXPECT_EQ(m->GetRenderTexture("_ScreenTex"), &rt);
    EXPECT_EQ(m->Copy()->GetRenderTexture("_ScreenTex"), &rt);
    // Both setters log the same name, so the entries do not tell which kind of texture was set.
    EXPECT_EQ(m->writes(), (std::vector<std::string>{"_ScreenTex", "_ScreenTex"}));
    // Setting an ordinary texture, even a null one, also removes the render texture held under
    // that name.
    m->SetTexture("_ScreenTex", nullptr);
    EXPECT_EQ(m->GetRenderTexture("_ScreenTex"), nullptr);
}

TEST(MeshFilterInstance, TheOwnMeshIsACopyMadeOnce) {
    auto shared = Engine::Mesh::Create();
    shared->vertices = {{0, 0, 0}, {1, 2, 0}};
    Engine::MeshFilter a, b;
    a.sharedMesh = shared;
    b.sharedMesh = shared;
    // The first call copies the shared mesh and later calls return that same copy. Clearing its
    // vertices therefore leaves the other filter's mesh with both points.
    auto own = a.mesh();
    EXPECT_NE(own, shared);
    EXPECT_EQ(a.mesh(), own) << "made once";
    EXPECT_EQ(own->vertices, shared->vertices);
    EXPECT_EQ(own->bounds().max, (Engine::Vec3{1, 2, 0}));
    own->vertices.clear();
    EXPECT_EQ(b.sharedMesh->vertices.size(), 2u) << "the other object keeps the shared mesh";
    // Without a shared mesh there is nothing to copy, and the result is null and not an empty
    // mesh.
    Engine::MeshFilter none;
    EXPECT_EQ(none.mesh(), nullptr);
}

}  // namespace
