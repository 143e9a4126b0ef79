// The pointer relay: clicks with the primary button only, every drag, and nothing for an unset handler.
#include "ui/EventListener.h"

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"

namespace Zentho::ui {
namespace {

using Engine::PointerEventData;

TEST(EventListener, RelaysPrimaryClicksAndDrags) {
    Engine::FakeClock clock;
    Engine::Player player(clock);
    Engine::SceneObject* o = Engine::SceneObject::Create("drag");
    EventListener* l = EventListener::Get(o);
    EXPECT_EQ(EventListener::Get(o), l);
    PointerEventData e;
    l->OnPointerClick(e);  // unset: nothing
    l->OnDrag(e);
    int clicks = 0, drags = 0;
    l->onClick = [&](PointerEventData&) { ++clicks; };
    l->onDrag = [&](PointerEventData&) { ++drags; };
    for (auto b : {PointerEventData::InputButton::Left, PointerEventData::InputButton::Right,
                   PointerEventData::InputButton::Middle}) {
        e.button = b;
        l->OnPointerClick(e);
        l->OnDrag(e);
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(drags, 3);
}

}  // namespace
}  // namespace Zentho::ui
