/*
 * Exercises the small scene helpers: cloning with a record of the template, layer changes, object
 * paths, the persistent root, layer masks, ground-plane maths, id handout and shader lookup. Tests
 * that need live scene objects use the fixture, which gives them a player on a fake clock; the
 * rest are plain tests on static functions. Those statics (masks, cosine memo, id queue, shader
 * cache) last for the whole process, so the tests reset or restore what they touch.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/render/Texture.h"
#include "foundation/GameObjectUtil.h"
#include "foundation/LayerUtil.h"
#include "foundation/MathUtil.h"
#include "foundation/PrefabReference.h"
#include "foundation/SceneHelpers.h"

namespace {

using Engine::SceneObject;
using namespace Zentho::util;

class SceneUtilitiesTest : public ::testing::Test {
  protected:
    void SetUp() override { player_ = std::make_unique<Engine::Player>(clock_); }
    void TearDown() override { player_.reset(); }
    // Parents before setting the layer, so the object ends with the given layer whatever its
    // parent has.
    SceneObject* Child(SceneObject* parent, const char* name, int layer) {
        auto* o = SceneObject::Create(name);
        o->transform()->SetParent(parent->transform());
        o->SetLayer(layer);
        return o;
    }
    // Declared before player_ because the player is constructed from it; TearDown drops the player
    // first.
    Engine::FakeClock clock_{0};
    std::unique_ptr<Engine::Player> player_;
};

// Stands for a component that wants to keep the template itself. Clone returns an empty Holder, so
// a filled held pointer on a clone can only have come through SetPrefabRef and not by copying.
struct Holder : Engine::Component, PrefabRefHolder {
    std::shared_ptr<Engine::Object> held;
    void SetPrefabRef(std::shared_ptr<Engine::Object> p) override { held = std::move(p); }
    std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<Holder>(); }
};

// The template is recorded in one of two ways. By default, and in the overload with position and
// rotation, the clone gets a PrefabReference component. With false as the third argument no such
// component is added and the template goes to the clone's PrefabRefHolder.
TEST_F(SceneUtilitiesTest, ClonesRecordTheirTemplate) {
    auto* plain = SceneObject::Create("Plain");
    auto* clone = GameObjectUtil::Instantiate(*plain);
    ASSERT_NE(clone, nullptr);
    auto* ref = clone->GetComponent<PrefabReference>();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->prefab.get(), plain);

    auto* ui = SceneObject::Create("UI");
    ui->AddComponent<Holder>();
    auto* uiClone = GameObjectUtil::Instantiate(*ui, nullptr, false);
    EXPECT_EQ(uiClone->GetComponent<PrefabReference>(), nullptr);
    EXPECT_EQ(uiClone->GetComponent<Holder>()->held.get(), ui);
    auto* placed = GameObjectUtil::Instantiate(*ui, Engine::Vec3{1, 2, 3}, Engine::Quat::Identity());
    EXPECT_NE(placed->GetComponent<PrefabReference>(), nullptr);
}

TEST_F(SceneUtilitiesTest, LayerChangesOverHierarchies) {
    auto* root = SceneObject::Create("Root");
    root->SetLayer(9);
    auto* a = Child(root, "A", 9);
    auto* b = Child(a, "B", 3);
    // Root is on the excepted layer 9 and keeps it. A is also on 9 but becomes 5, and B goes from
    // 3 to 5.
    GameObjectUtil::ChangeLayersExcept(*root, 5, 9);
    EXPECT_EQ(root->layer(), 9);
    EXPECT_EQ(a->layer(), 5);  // the exception applies to the given object only
    EXPECT_EQ(b->layer(), 5);
    GameObjectUtil::ChangeObjLayer(*root->transform(), 7);
    EXPECT_EQ(b->layer(), 7);
    LayerUtil::SetLayer(*root, 2);
    EXPECT_EQ(b->layer(), 2);
    EXPECT_EQ(GameObjectUtil::GetObjectPath(b), "/Root/A/B");
    EXPECT_EQ(GameObjectUtil::GetObjectPath(nullptr), "");
}

TEST_F(SceneUtilitiesTest, AddToNoDestroyFindsOrCreatesTheRoot) {
    auto* x = SceneObject::Create("X");
    auto* y = SceneObject::Create("Y");
    GameObjectUtil::AddToNoDestroy(*x);
    GameObjectUtil::AddToNoDestroy(*y);
    ASSERT_NE(x->transform()->parent(), nullptr);
    EXPECT_EQ(x->transform()->parent(), y->transform()->parent());
    EXPECT_EQ(x->transform()->parent()->sceneObject()->name(), "nodestroy");
    EXPECT_TRUE(x->persistent());
}

TEST(LayerUtil, MasksAndTheirSum) {
    EXPECT_EQ(LayerUtil::GetNormalMapLayer(), 102366721);
    EXPECT_EQ(LayerUtil::GetNpcCamLayer(), 67757056);
    EXPECT_EQ(LayerUtil::GetSceneRoleLayer(), 7168);
    // Seven distinct bits, so here the sum equals the bitwise or: 4841473.
    EXPECT_EQ(LayerUtil::GetStoryLayerCullingMask(),
              (1 << 0) | (1 << 13) | (1 << 14) | (1 << 15) | (1 << 16) | (1 << 19) | (1 << 22));
    auto saved = LayerUtil::Terrain;
    // Giving two masks the same bit tells adding from or-ing: the sum counts Story twice, where an
    // or would count it once. The masks are static and scripts may change them, so this case can
    // really occur.
    LayerUtil::Terrain = LayerUtil::Story;
    EXPECT_EQ(LayerUtil::GetStoryLayerCullingMask(), 2 * LayerUtil::Story + LayerUtil::Pendant +
                                                         LayerUtil::Model + LayerUtil::SceneEffect + 1 +
                                                         LayerUtil::ShadowGround);
    // Other tests in the process read the same static, so the old value has to go back.
    LayerUtil::Terrain = saved;
}

// Scripts set the masks (static properties): a sum past the int range wraps instead of overflowing.
TEST(LayerUtil, AMaskSumPastTheIntRangeWraps) {
    auto saved = LayerUtil::Terrain;
    LayerUtil::Terrain = 2147483647;
    // The expected value is built in unsigned arithmetic, which wraps modulo 2^32 by definition; a
    // signed sum past 2147483647 would be undefined behaviour in the test itself.
    const std::uint32_t rest =
        static_cast<std::uint32_t>(LayerUtil::Story + LayerUtil::Pendant + LayerUtil::Model +
                                   LayerUtil::SceneEffect + 1 + LayerUtil::ShadowGround);
    EXPECT_EQ(LayerUtil::GetStoryLayerCullingMask(), static_cast<std::int32_t>(2147483647u + rest));
    LayerUtil::Terrain = saved;
}

TEST(MathUtil, GroundPlaneHelpers) {
    // A quarter turn takes (x, z) from (1, 0) to (0, 1), and the height 5 is dropped to 0. The x
    // and z checks allow a tolerance because the cosine of 90 degrees does not come out as an
    // exact zero in floats.
    auto v = MathUtil::AxesTransfer({1, 5, 0}, 90);
    EXPECT_NEAR(v.x, 0, 1e-5);
    EXPECT_EQ(v.y, 0);
    EXPECT_NEAR(v.z, 1, 1e-5);
    // Only x and z take part: 1 * 1 - 0 * 0 = 1.
    EXPECT_EQ(MathUtil::Cross({1, 0, 0}, {0, 0, 1}), 1);
    MathUtil::ResetMemoForTests();
    // The same angle twice must leave one memo entry. The reset before it matters, because entries
    // from earlier calls would be counted too.
    MathUtil::Cos(33.5f);
    MathUtil::Cos(33.5f);
    EXPECT_EQ(MathUtil::memoSize(), 1u);
    EXPECT_EQ(MathUtil::Cos(0), 1.0f);
    // A fixed seed keeps the random point repeatable. With 1 as the second argument the point may
    // lie up to 0.6 from the centre on the ground, and its height is unchanged.
    Engine::Random::InitState(7);
    auto p = MathUtil::RandPos({10, 1, 10}, 1);
    EXPECT_EQ(p.y, 1);
    EXPECT_LE(std::hypot(p.x - 10, p.z - 10), 0.6f + 1e-5f);
    MathUtil::ResetMemoForTests();
}

// Returned ids join the back of the queue. After 10000 is handed out and given back, 10001 to
// 10009 come first, then 10000 again, and only then the new id 10010.
TEST(IDGenerator, HandsOutFrom10000AndReusesReturnedIdsInTurn) {
    IDGenerator::Reset();
    EXPECT_EQ(IDGenerator::Dequeue(), 10000u);
    IDGenerator::Enqueue(10000);
    std::vector<std::uint32_t> got;
    for (int i = 0; i < 11; ++i) got.push_back(IDGenerator::Dequeue());
    std::vector<std::uint32_t> expected = {10001, 10002, 10003, 10004, 10005, 10006,
                                           10007, 10008, 10009, 10000, 10010};
    EXPECT_EQ(got, expected);
}

TEST(LShaderUtil, CachesFoundShadersAndFallsBack) {
    // Registry and cache are both emptied, since a cached pointer from before would bypass the
    // shaders registered below.
    Engine::Shader::ClearRegistry();
    LShaderUtil::ClearCache();
    auto* good = Engine::Shader::Register("Good");
    // Registered with false, this shader exists but is not accepted, so the lookup must give the
    // diffuse fallback instead.
    Engine::Shader::Register("Bad", false);
    auto* fallback = Engine::Shader::Register("Mobile/Diffuse");
    EXPECT_EQ(LShaderUtil::MakeShader("Good", LShaderUtil::EN_BACKSHADER::DIFFUSE), good);
    EXPECT_EQ(LShaderUtil::MakeShader("Bad", LShaderUtil::EN_BACKSHADER::DIFFUSE), fallback);
    EXPECT_EQ(LShaderUtil::MakeShader("Missing", LShaderUtil::EN_BACKSHADER::TRANSPARENT), nullptr);
    EXPECT_EQ((IntRect{1, -2, 3, 4}).ToString(), "1,-2,3,4");
}

}  // namespace
