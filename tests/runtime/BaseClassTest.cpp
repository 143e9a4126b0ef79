/*
 * Exercises listeners registered through an owner object, which keeps one listener per event name
 * on top of the table that CSEventTool shares between all owners. The tests add through the owner,
 * send through the bus and then check both sides: what was heard, and what the owner or the table
 * still holds. The last test reaches the same clean-up through the destruction of a scene object
 * instead of a direct call to Dispose.
 */
#include "runtime/BaseClass.h"

#include <gtest/gtest.h>

#include <string>

#include "RuntimeTestSupport.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace {

class BaseClassTest : public rt_test::RuntimeTest {};

TEST_F(BaseClassTest, AddingANameAgainReplacesTheListener) {
    BaseClass owner;
    std::string heard;
    owner.AddEventListen("A", [&](const ObjectArray&) { heard += 'f'; });
    double first = owner.Listeners().IdOf("A");
    owner.AddEventListen("A", [&](const ObjectArray&) { heard += 'g'; });
    CSEventTool::Send("A");
    EXPECT_EQ(heard, "g");
    // The replaced id must be gone from the table itself, not merely silent, which is why the
    // count below is 1 and not 2.
    EXPECT_FALSE(CSEventTool::HasEvent("A", first));
    EXPECT_EQ(CSEventTool::ListenerCount("A"), 1u);
}

TEST_F(BaseClassTest, RemovingANeverAddedNameDoesNothing) {
    BaseClass owner;
    owner.RemoveEventListen("NEVER");
    EXPECT_FALSE(owner.Listeners().HasDict());
}

TEST_F(BaseClassTest, TwoOwnersListenIndependently) {
    BaseClass a, b;
    int calls = 0;
    a.AddEventListen("A", [&](const ObjectArray&) { ++calls; });
    b.AddEventListen("A", [&](const ObjectArray&) { ++calls; });
    // Only a's registration may go: a clean-up by name alone would silence b too and leave calls
    // at 0.
    a.Dispose();
    CSEventTool::Send("A");
    EXPECT_EQ(calls, 1);
}

TEST_F(BaseClassTest, DisposeRemovesAllAndASecondDisposeDoesNothing) {
    BaseClass owner;
    owner.AddEventListen("A", [](const ObjectArray&) {});
    owner.AddEventListen("B", [](const ObjectArray&) {});
    owner.Dispose();
    EXPECT_FALSE(owner.Listeners().HasDict());
    EXPECT_EQ(CSEventTool::ListenerCount("A") + CSEventTool::ListenerCount("B"), 0u);
    owner.Dispose();
    EXPECT_FALSE(owner.Listeners().HasDict());
}

TEST_F(BaseClassTest, ReplacingDuringADispatchTakesEffectAfterIt) {
    BaseClass owner;
    std::string heard;
    owner.AddEventListen("A", [&](const ObjectArray&) {
        heard += 'f';
        owner.AddEventListen("A", [&](const ObjectArray&) { heard += 'g'; });
    });
    CSEventTool::Send("A");
    EXPECT_EQ(heard, "f");
    CSEventTool::Send("A");
    EXPECT_EQ(heard, "fg");
}

class Listening : public Zentho::BaseMonoClass {};

TEST_F(BaseClassTest, DestroyingTheSceneObjectRemovesTheComponentsListeners) {
    auto* obj = Engine::SceneObject::Create("listener");
    auto* comp = obj->AddComponent<Listening>();
    int calls = 0;
    comp->AddEventListen("A", [&](const ObjectArray&) { ++calls; });
    comp->AddEventListen("B", [&](const ObjectArray&) { ++calls; });
    Engine::Object::Destroy(obj);
    // The step gives the destruction a frame to complete before the sends.
    player.Step(0.016);
    CSEventTool::Send("A");
    CSEventTool::Send("B");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(CSEventTool::ListenerCount("A") + CSEventTool::ListenerCount("B"), 0u);
}

}  // namespace
