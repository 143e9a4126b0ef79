// The engine stand-in additions the binding layer and the foundation rely on: the fake host's answers and
// replies, texture encoding, the line cast and the recording GUI's scripted input.
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/host/HostActivity.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/render/Physics.h"
#include "engine/render/Texture.h"

namespace {

TEST(FakeHost, AnswersRecordsAndRepliesToNamedObjects) {
    Engine::FakeClock clock{0};
    Engine::Player player(clock);
    auto host = Engine::InstallFakeHost();
    EXPECT_THROW(host->Call("noSuchMethod", {}), Engine::HostException);
    // The answer is computed from the call's arguments, so 21 comes back as 42. A method without
    // an answer throws HostException, as the call above shows.
    host->SetAnswer("twice", Engine::FakeHostActivity::Answer([](const Engine::HostArgs& a) {
                        return Engine::HostValue{std::get<std::int32_t>(a.at(0)) * 2};
                    }));
    EXPECT_EQ(std::get<std::int32_t>(host->Call("twice", {std::int32_t{21}})), 42);
    EXPECT_EQ(host->CallCount("twice"), 1);

    auto* root = Engine::SceneObject::Create("BaseSDKRoot");
    std::string got;
    auto* c = root->AddComponent<Engine::Component>();
    c->BindMethod("LoginCallBack", [&](const std::any& a) { got = std::any_cast<std::string>(a); });
    // The delay counts passes: with 1, the first Step leaves got empty and the second delivers the
    // text. The reply finds its target by object name and bound method name.
    host->ScheduleReply("BaseSDKRoot", "LoginCallBack", "code=4", 1);
    player.Step(0.1);
    EXPECT_EQ(got, "");
    player.Step(0.1);
    EXPECT_EQ(got, "code=4");
    // The current host is set through a static call, so it is cleared here instead of being left
    // to later tests in the process.
    Engine::HostActivity::SetCurrent(nullptr);
}

TEST(Texture, PngRoundTripKeepsPixelsAndRowOrder) {
    auto t = Engine::Texture::Create(2, 2);
    t->SetPixel32(0, 0, {255, 0, 0, 255});  // bottom left
    t->SetPixel32(1, 1, {0, 0, 255, 128});  // top right
    auto png = t->EncodeToPNG();
    // A PNG signature is 8 bytes long, with the letters PNG from byte 1, so a longer result holds
    // chunks too.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    // Starts at 1x1 so that the width of 2 below can come from nowhere but the decoded image.
    auto back = Engine::Texture::Create(1, 1);
    ASSERT_TRUE(back->LoadImage(png));
    EXPECT_EQ(back->width(), 2);
    EXPECT_EQ(back->GetPixel32(0, 0), (Engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(back->GetPixel32(1, 1), (Engine::Color32{0, 0, 255, 128}));
    EXPECT_FALSE(back->LoadImage(std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(Physics, LinecastFindsTheNearestColliderOnTheMaskedLayers) {
    Engine::FakeClock clock{0};
    Engine::Player player(clock);
    auto* ground = Engine::SceneObject::Create("Ground");
    ground->SetLayer(8);
    ground->AddComponent<Engine::PlaneCollider>();
    auto* box = Engine::SceneObject::Create("Box");
    box->SetLayer(3);
    box->transform()->SetPosition({0, 2, 0});
    box->AddComponent<Engine::BoxCollider>();

    // The mask has one bit per layer: 256 is 1 << 8, the ground's layer. The box on layer 3 is
    // nearer but is passed over.
    auto hit = Engine::Physics::Linecast({0, 10, 0}, {0, -10, 0}, 256);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->sceneObject(), ground);
    EXPECT_NEAR(hit->point.y, 0, 1e-4);
    auto any = Engine::Physics::Linecast({0, 10, 0}, {0, -10, 0});
    ASSERT_TRUE(any);
    EXPECT_EQ(any->collider->sceneObject(), box);
    // The box is centred at y 2 and hit from above at 2.5, so its default half height is 0.5.
    EXPECT_NEAR(any->point.y, 2.5f, 1e-4);
    // The cast is a segment, not an endless ray: it stops at y 5, above the ground at 0.
    EXPECT_FALSE(Engine::Physics::Linecast({0, 10, 0}, {0, 5, 0}, 256));
}

TEST(RecordingGui, ScriptedClicksAndFieldsAnswerOnce) {
    Engine::RecordingGui::Reset();
    // A queued click waits for its own label: "cancel" does not use it up, the first "ok" does.
    Engine::RecordingGui::QueueClick("ok");
    EXPECT_FALSE(Engine::Gui::Button({}, "cancel"));
    EXPECT_TRUE(Engine::Gui::Button({}, "ok"));
    EXPECT_FALSE(Engine::Gui::Button({}, "ok"));
    Engine::RecordingGui::QueueFieldText("typed");
    EXPECT_EQ(Engine::Gui::TextField({}, "old"), "typed");
    EXPECT_EQ(Engine::Gui::TextField({}, "old"), "old");
    EXPECT_EQ(Engine::RecordingGui::LastPass().size(), 5u);
}

}  // namespace
