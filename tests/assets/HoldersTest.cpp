// Pool marker, template holders and the delayed self-release.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assets/PoolGameObject.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "foundation/GameObjectUtil.h"

namespace {

using Zentho::Sys::AutoReleaseObject;
using Zentho::Sys::PoolGameObject;
using Zentho::util::GameObjectUtil;

// Follows scene objects to the end of their lives: handed back to a pool, destroyed directly, kept
// as a template by copies, or released after a delay. Destruction takes effect when the player
// steps, so the tests step first and then ask weak references or reference counts what is left. A
// recording pool writes its calls as text, which lets a test check both their kind and their
// order.
class HoldersTest : public ::testing::Test {
  protected:
    Engine::FakeClock clock_{0};
    Engine::Player player_{clock_};
};

// Despawn only records the call and leaves the object alive, so a test can destroy it later and
// see the separate destroy notice.
struct RecordingPool : Zentho::Sys::IObjectPool {
    std::vector<std::string> calls;
    Engine::SceneObject* Spawn(const std::string&) override { return nullptr; }
    void AddPrefab(const std::string&, Engine::SceneObject*) override {}
    void Despawn(Engine::SceneObject* o) override { calls.push_back("despawn " + o->name()); }
    void OnDestroy(Engine::SceneObject* o) override { calls.push_back("destroy " + o->name()); }
    void Clear() override {}
};

TEST_F(HoldersTest, DisposalGoesToThePoolOrDestroysAndTellsTheHandler) {
    auto* plain = Engine::SceneObject::Create("plain");
    Engine::WeakRef<Engine::SceneObject> plainRef(plain);
    GameObjectUtil::DisposeGameObject(plain);
    auto* marked = Engine::SceneObject::Create("marked");
    Engine::WeakRef<Engine::SceneObject> markedRef(marked);
    int told = 0;
    // Without a pool the object is destroyed and the handler is called with false. The lambda
    // writes to a local counter, which must therefore outlive the object.
    marked->AddComponent<PoolGameObject>()->disposeHandler = [&](PoolGameObject*, bool flag) {
        EXPECT_FALSE(flag);
        ++told;
    };
    GameObjectUtil::DisposeGameObject(marked);
    auto* pooled = Engine::SceneObject::Create("pooled");
    auto pool = std::make_shared<RecordingPool>();
    pooled->AddComponent<PoolGameObject>()->pool = pool;
    GameObjectUtil::DisposeGameObject(pooled);
    player_.Step(0.1);
    EXPECT_FALSE(plainRef.alive());
    EXPECT_FALSE(markedRef.alive());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(pool->calls, std::vector<std::string>{"despawn pooled"});
    // Disposal only returned the object to its pool, so it still exists here; destroying it for
    // real adds the second call.
    Engine::Object::Destroy(pooled);
    player_.Step(0.1);
    EXPECT_EQ(pool->calls, (std::vector<std::string>{"despawn pooled", "destroy pooled"}));
}

TEST_F(HoldersTest, EachCopyHoldsItsTemplate) {
    auto* tmpl = Engine::SceneObject::Create("tmpl");
    std::weak_ptr<Engine::Object> weak = tmpl->weak_from_this();
    // The scene holds references of its own, so the test compares against this baseline. The weak
    // pointer adds nothing to the count.
    long before = weak.use_count();
    auto* one = GameObjectUtil::Instantiate(*tmpl, Engine::Vec3{}, Engine::Quat::Identity());
    auto* two = GameObjectUtil::Instantiate(*tmpl, Engine::Vec3{}, Engine::Quat::Identity());
    EXPECT_EQ(weak.use_count(), before + 2);
    // Two copies raised the count by 2; destroying one must give back exactly its share, leaving
    // the baseline plus 1.
    Engine::Object::Destroy(one);
    player_.Step(0.1);
    EXPECT_EQ(weak.use_count(), before + 1);
    EXPECT_EQ(two->GetComponent<Zentho::Sys::PrefabReference>()->prefab.get(), tmpl);
}

TEST_F(HoldersTest, AutoReleaseRunsTheLatestCallbackOnceAndDestroysTheObject) {
    auto* obj = Engine::SceneObject::Create("temp");
    auto* rel = obj->AddComponent<AutoReleaseObject>();
    Engine::WeakRef<Engine::SceneObject> ref(obj);
    std::vector<int> ran;
    rel->AutoReleaseSelf(0.5, [&] { ran.push_back(1); });
    // A second call replaces the pending callback. After 0.3 s nothing has run, and at 0.6 s, past
    // the 0.5 s delay, only the second one runs.
    rel->AutoReleaseSelf(0.5, [&] { ran.push_back(2); });
    player_.Step(0.3);
    EXPECT_TRUE(ran.empty());
    player_.Step(0.3);
    EXPECT_EQ(ran, std::vector<int>{2});
    player_.Step(0.1);
    EXPECT_FALSE(ref.alive());
    auto* bare = Engine::SceneObject::Create("bare")->AddComponent<AutoReleaseObject>();
    Engine::WeakRef<AutoReleaseObject> bareRef(bare);
    // Released directly with no delay or callback set, the object must still be destroyed.
    bare->Release();
    player_.Step(0.1);
    EXPECT_FALSE(bareRef.alive());
}

}  // namespace
