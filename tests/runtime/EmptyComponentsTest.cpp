#include <gtest/gtest.h>

#include "RuntimeTestSupport.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "runtime/ReceiveMessage.h"
#include "runtime/TimeScaler.h"

namespace {

class EmptyComponentsTest : public rt_test::RuntimeTest {};

// Scenes may name these components; they must attach, live through frames and go with their object.
TEST_F(EmptyComponentsTest, AttachRunFramesAndGoWithTheirObject) {
    auto* obj = Engine::SceneObject::Create("empty components");
    EXPECT_NE(obj->AddComponent<ReceiveMessage>(), nullptr);
    EXPECT_NE(obj->AddComponent<Zentho::service::TimeScaler>(), nullptr);
    player.Step(0.016);
    player.Step(0.016);
    EXPECT_NE(obj->GetComponent<Zentho::service::TimeScaler>(), nullptr);
    Engine::Object::Destroy(obj);
    player.Step(0.016);
}

}  // namespace
