#pragma once
// Fixture of the UI toolkit tests: a Player on a fake clock, a 1000 × 1000 screen and a root
// screen-overlay canvas whose rectangle covers it (world = screen pixels), and an event system.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace ui_test {

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Screen::SetSize(1000, 1000);
        player_ = std::make_unique<Engine::Player>(clock_);
        canvasObj_ = Engine::SceneObject::Create("Canvas");
        canvasRt_ = canvasObj_->AddComponent<Engine::RectTransform>();
        canvas_ = canvasObj_->AddComponent<Engine::Canvas>();
        canvas_->FitToScreen();
        eventObj_ = Engine::SceneObject::Create("EventSystem");
        events_ = eventObj_->AddComponent<Engine::EventSystem>();
    }
    void TearDown() override {
        player_.reset();
        Engine::Screen::Reset();
    }
    void Frame(double dt = 1.0 / 60) { player_->Step(dt); }
    void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // A rectangle under `parent` (the canvas when null) with its lower-left corner at screen (x, y).
    Engine::RectTransform* Box(const char* name, float x, float y, float w, float h,
                               Engine::RectTransform* parent = nullptr) {
        auto* o = Engine::CreateUIObject(name, parent ? parent : canvasRt_, {w, h});
        auto* rt = Engine::RectTransform::Of(o);
        rt->SetPivot({0, 0});
        Engine::Vec3 local = rt->transform()->parent()->InverseTransformPoint({x, y, 0});
        rt->transform()->SetLocalPosition(local);
        return rt;
    }

    Engine::FakeClock clock_{0};
    std::unique_ptr<Engine::Player> player_;
    Engine::SceneObject* canvasObj_ = nullptr;
    Engine::RectTransform* canvasRt_ = nullptr;
    Engine::Canvas* canvas_ = nullptr;
    Engine::SceneObject* eventObj_ = nullptr;
    Engine::EventSystem* events_ = nullptr;
};

}  // namespace ui_test
