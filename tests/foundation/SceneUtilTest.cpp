/*
 * Checks how SceneUtil parks objects under two persistent roots, probes terrain height and sets
 * layers over a hierarchy. The roots are static weak references shared by the whole process, so
 * the fixture empties them after a test. Tests build scene objects, call the helper, and step the
 * player by one frame where a scene load or a destruction must have run its course. GameObjectUtil
 * appears in one test because it parks objects under the same root.
 */
#include "foundation/SceneUtil.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/SceneManager.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/render/Physics.h"
#include "foundation/GameObjectUtil.h"

namespace {

using Engine::SceneObject;
using Zentho::util::SceneUtil;

class SceneUtilTest : public ::testing::Test {
  protected:
    // Without the reset, a root reference left by one test would be seen by the next, because both
    // references are static members and outlive the fixture's player.
    void TearDown() override {
        SceneUtil::noDestroy.reset();
        SceneUtil::noDestroySys.reset();
    }
    Engine::FakeClock clock;
    Engine::Player player{clock};
};

TEST_F(SceneUtilTest, RootsAreMadeOnceAndSurviveSceneLoads) {
    SceneObject* a = SceneObject::Create("CSUpdateMgr");
    SceneObject* b = SceneObject::Create("GameLoader");
    // A position away from the origin shows that parking keeps it: the same {1, 2, 3} is expected
    // after the reparenting.
    a->transform()->SetPosition({1, 2, 3});
    SceneUtil::AddToNoDestroySys(a);
    SceneUtil::AddToNoDestroySys(b);
    SceneObject* sys = SceneObject::Find("nodestroySys");
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(SceneUtil::noDestroySys.get(), sys);
    EXPECT_EQ(sys->transform()->childCount(), 2);
    EXPECT_EQ(a->transform()->position(), (Engine::Vec3{1, 2, 3}));

    SceneObject* loader = SceneObject::Create("Assetloader");
    SceneUtil::AddToNoDestroy(loader);
    SceneObject::Create("scene object");
    Engine::SceneManager::RegisterScene("Next", [] {});
    Engine::SceneManager::LoadScene("Next");
    player.Step(0.1);
    EXPECT_NE(SceneObject::Find("nodestroySys/CSUpdateMgr"), nullptr);
    EXPECT_NE(SceneObject::Find("nodestroy/Assetloader"), nullptr);
    EXPECT_EQ(SceneObject::Find("scene object"), nullptr);
}

TEST_F(SceneUtilTest, ClearThenAddMakesAFreshRootAndLeavesTheSystemRoot) {
    SceneUtil::AddToNoDestroySys(SceneObject::Create("sys child"));
    SceneObject* first = SceneObject::Create("a");
    SceneUtil::AddToNoDestroy(first);
    // Copied before the clear, since ClearNoDestroy empties the static reference and the old root
    // could not be followed through it.
    Engine::WeakRef<SceneObject> oldRoot = SceneUtil::noDestroy;
    Engine::WeakRef<SceneObject> child(first);
    SceneUtil::ClearNoDestroy();
    EXPECT_FALSE(SceneUtil::noDestroy.alive());
    player.Step(0.1);
    EXPECT_FALSE(oldRoot.alive());
    EXPECT_FALSE(child.alive()) << "the root goes with its children";
    SceneUtil::AddToNoDestroy(SceneObject::Create("b"));
    ASSERT_TRUE(SceneUtil::noDestroy.alive());
    EXPECT_NE(SceneUtil::noDestroy.get(), oldRoot.get());
    EXPECT_NE(SceneObject::Find("nodestroySys/sys child"), nullptr);
}

TEST_F(SceneUtilTest, NullObjectThrowsAfterTheRootExistsAndDestroyedRootIsRemade) {
    // The exception comes only after the root has been created, so a failed add still leaves an
    // empty root behind.
    EXPECT_THROW(SceneUtil::AddToNoDestroySys(nullptr), std::invalid_argument);
    SceneObject* root = SceneUtil::noDestroySys.get();
    ASSERT_NE(root, nullptr);
    // The static reference now points at a dead object; the next add has to notice that and build
    // a new root instead of parenting to the old one.
    Engine::Object::DestroyImmediate(root);
    SceneUtil::AddToNoDestroySys(SceneObject::Create("x"));
    EXPECT_TRUE(SceneUtil::noDestroySys.alive());
    EXPECT_NE(SceneObject::Find("nodestroySys/x"), nullptr);
}

// A plane counts only on layer 8 and between heights 66 and -66. Otherwise the last argument, here
// -1, comes back. The Vec3 form ignores the given height (999) and adds its offset to the fallback
// as well, so a miss with offset 0.5 gives -0.5.
TEST_F(SceneUtilTest, TerrainHeightUsesLayerEightBetweenPlusAndMinus66) {
    struct Case {
        const char* name;
        float groundY;
        int layer;
        float expected;
    };
    const Case cases[] = {
        {"hit", 12.5f, 8, 12.5f},
        {"other layer", 12.5f, 0, -1.0f},
        {"above the line", 70.0f, 8, -1.0f},
        {"below the line", -70.0f, 8, -1.0f},
    };
    for (const Case& c : cases) {
        SceneObject* ground = SceneObject::Create("ground");
        ground->SetLayer(c.layer);
        ground->AddComponent<Engine::PlaneCollider>();
        ground->transform()->SetPosition({0, c.groundY, 0});
        EXPECT_FLOAT_EQ(SceneUtil::GetTerrainHeight(3, 4, -1), c.expected) << c.name;
        EXPECT_FLOAT_EQ(SceneUtil::GetTerrainHeight(Engine::Vec3{3, 999, 4}, 0.5f, -1), c.expected + 0.5f)
            << c.name;
        // Removed at once so that the plane of one case cannot be hit by the probe of the next.
        Engine::Object::DestroyImmediate(ground);
    }
}

TEST_F(SceneUtilTest, ChangeLayersIsRecursiveAndIgnoresNull) {
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b");
    SceneObject* c = SceneObject::Create("c");
    b->transform()->SetParent(a->transform());
    c->transform()->SetParent(b->transform());
    SceneUtil::ChangeLayers(a, 5);
    EXPECT_EQ(a->layer() + b->layer() + c->layer(), 15);
    EXPECT_NO_THROW(SceneUtil::ChangeLayers(nullptr, 3));
}

// Both classes must reach one and the same root; otherwise a clear through SceneUtil would leave
// alive what GameObjectUtil parked.
TEST_F(SceneUtilTest, BothAddOperationsShareTheRootThatClearDestroys) {
    SceneObject* early = SceneObject::Create("parked first");
    Zentho::util::GameObjectUtil::AddToNoDestroy(*early);
    SceneObject* late = SceneObject::Create("parked later");
    SceneUtil::AddToNoDestroy(late);
    EXPECT_EQ(early->transform()->parent(), late->transform()->parent());
    Engine::WeakRef<SceneObject> a(early), b(late);
    SceneUtil::ClearNoDestroy();
    player.Step(0.1);
    EXPECT_FALSE(a.alive()) << "nothing parked for the run outlives a restart";
    EXPECT_FALSE(b.alive());
    EXPECT_EQ(SceneObject::Find("nodestroy"), nullptr);
}

}  // namespace
