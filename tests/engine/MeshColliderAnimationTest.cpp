// Mesh colliders under a ray by layer mask (through the object's full transform), the camera's screen ray,
// and the animation data holders stepped on the player's clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/render/Animation.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Physics.h"
#include "engine/render/Renderer.h"

namespace Engine {
namespace {

// The square has side 2, centred on the origin in the z = 0 plane, and its two triangles share the
// diagonal from vertex 0 to vertex 2. The winding makes both face -z, towards rays that start at
// negative z. Each call builds a new mesh, so a test can change one without touching another
// collider's.
std::shared_ptr<Mesh> Quad() {
    auto m = Mesh::Create();
    m->vertices = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    m->triangles = {0, 1, 2, 0, 2, 3};
    return m;
}

// The player is built on the clock, so the clock must be declared first; that also makes it
// outlive the player.
struct MeshColliders : ::testing::Test {
    FakeClock clock;
    Player player{clock};
    // The angle is in degrees about z and the scale is the same on each axis. The quad's half side
    // is 1, so a scale of 5 gives a square reaching 5 units from its position along x and y.
    SceneObject* Make(int layer, Vec3 pos, float angleZ = 0, float scale = 1) {
        SceneObject* o = SceneObject::Create("q");
        o->SetLayer(layer);
        o->transform()->SetPosition(pos);
        o->transform()->SetLocalEulerAngles({0, 0, angleZ});
        o->transform()->SetLocalScale({scale, scale, scale});
        o->AddComponent<MeshCollider>()->sharedMesh = Quad();
        return o;
    }
};

TEST_F(MeshColliders, NearestHitInMaskThroughTransform) {
    // The ground covers x and y from -5 to 5 at z = 0. The item lies over it but one unit nearer
    // to the ray's start, so a ray through x = 3 crosses both and the mask decides which one
    // answers.
    SceneObject* ground = Make(10, {0, 0, 0}, 0, 5);
    SceneObject* item = Make(11, {3, 0, -1}, 45);
    struct Case {
        Vec3 origin;
        int mask;
        SceneObject* want;
        // Not read when want is null, since those cases stop after checking that nothing was hit.
        float distance;
    } cases[] = {
        {{3, 0, -10}, 1 << 11, item, 9},     // the item's centre
        {{3, 0, -10}, 1 << 10, ground, 10},  // the mask skips the nearer item
        {{3, 0, -10}, (1 << 10) | (1 << 11), item, 9},
        {{4.3f, 0, -10}, 1 << 11, item, 9},  // inside the rotated square's corner (diagonal 1.41)
        {{4.3f, 1.2f, -10}, 1 << 11, nullptr, 0},
        {{6, 0, -10}, 1 << 10, nullptr, 0},  // beside the scaled ground
    };
    for (const auto& c : cases) {
        // The direction has length 1, so distances are world units: from z = -10 to the item at z
        // = -1 is 9, and to the ground at z = 0 is 10. At x = 4.3 the ray is 1.3 from the item's
        // centre, past an unrotated edge at 1 but within the corner at 1.41. Moving up by 1.2 as
        // well leaves the diamond, because 1.3 + 1.2 exceeds 1.41.
        auto hit = Physics::Raycast(c.origin, {0, 0, 1}, 10000, c.mask);
        if (!c.want) {
            EXPECT_FALSE(hit) << c.origin.x << "," << c.origin.y;
            continue;
        }
        ASSERT_TRUE(hit) << c.origin.x;
        EXPECT_EQ(hit->collider->sceneObject(), c.want);
        EXPECT_NEAR(hit->distance, c.distance, 1e-4);
        // The ground's scale of 5 and the item's rotation about z must leave the normal at unit
        // length and facing the ray.
        EXPECT_NEAR(hit->normal.z, -1, 1e-5);
    }
    EXPECT_FALSE(Physics::Raycast({3, 0, -10}, {0, 0, 1}, 5, 1 << 11));  // too short
}

// Casts keep each collider's world shape; every change that moves, hides or removes one must reach them.
TEST_F(MeshColliders, ChangesAfterACastReachTheNextCast) {
    // The ray starts 10 units in front of the given point and runs along +z. A miss becomes null,
    // so one comparison covers both a wrong object and no object.
    auto hitAt = [](Vec3 at, int mask = 1 << 11) -> SceneObject* {
        auto hit = Physics::Raycast(at + Vec3{0, 0, -10}, {0, 0, 1}, 10000, mask);
        return hit ? hit->collider->sceneObject() : nullptr;
    };
    // Each change starts with the item at the origin under a parent at the origin. The probe is a
    // place where the answer differs before and after the change, so a cast that still used the
    // old shape would fail.
    struct Case {
        const char* change;
        std::function<void(SceneObject* item, SceneObject* parent)> apply;
        Vec3 probe;
        bool hit;
    } cases[] = {
        {"moved",
         [](SceneObject* o, SceneObject*) {
             o->transform()->SetPosition({20, 0, 0});
         },
         {20, 0, 0},
         true},
        {"moved away",
         [](SceneObject* o, SceneObject*) {
             o->transform()->SetPosition({20, 0, 0});
         },
         {0, 0, 0},
         false},
        {"parent moved",
         [](SceneObject*, SceneObject* p) {
             p->transform()->SetLocalPosition({0, 20, 0});
         },
         {0, 20, 0},
         true},
        {"parent scaled",
         [](SceneObject*, SceneObject* p) {
             // Tripled, the square reaches x = 3, so 2.5 hits only if the parent's scale gets
             // through to the child's shape.
             p->transform()->SetLocalScale({3, 3, 3});
         },
         {2.5f, 0, 0},
         true},
        {"rotated",
         [](SceneObject* o, SceneObject*) {
             // Turned by 45 degrees, a corner points along x and reaches 1.41; the unrotated edge
             // stopped at 1, short of the probe at 1.3.
             o->transform()->SetLocalEulerAngles({0, 0, 45});
         },
         {1.3f, 0, 0},
         true},
        {"moved under another parent",
         [](SceneObject* o, SceneObject*) {
             SceneObject* q = SceneObject::Create("q2");
             q->transform()->SetPosition({-20, 0, 0});
             // Passing false keeps the local position, which is zero here, so the item jumps to
             // the new parent's place at x = -20.
             o->transform()->SetParent(q->transform(), false);
         },
         {-20, 0, 0},
         true},
        {"collider disabled",
         [](SceneObject* o, SceneObject*) { o->GetComponent<MeshCollider>()->SetEnabled(false); },
         {0, 0, 0},
         false},
        {"object hidden", [](SceneObject* o, SceneObject*) { o->SetActive(false); }, {0, 0, 0}, false},
        {"parent hidden", [](SceneObject*, SceneObject* p) { p->SetActive(false); }, {0, 0, 0}, false},
        {"collider destroyed",
         [](SceneObject* o, SceneObject*) { Object::DestroyImmediate(o->GetComponent<MeshCollider>()); },
         {0, 0, 0},
         false},
        {"object destroyed",
         [](SceneObject* o, SceneObject*) { Object::DestroyImmediate(o); },
         {0, 0, 0},
         false},
        {"layer changed", [](SceneObject* o, SceneObject*) { o->SetLayer(12); }, {0, 0, 0}, false},
        {"mesh replaced",
         [](SceneObject* o, SceneObject*) {
             auto big = Quad();
             // The enlarged quad reaches 4, so a probe at 3.5 misses the old mesh and hits the new
             // one.
             for (auto& v : big->vertices) v = v * 4;
             o->GetComponent<MeshCollider>()->sharedMesh = big;
         },
         {3.5f, 0, 0},
         true},
    };
    for (const auto& c : cases) {
        SceneObject* parent = SceneObject::Create("parent");
        SceneObject* item = Make(11, {0, 0, 0});
        item->transform()->SetParent(parent->transform(), false);
        SceneObject* other = Make(11, {40, 0, 0});  // registered after the item
        // This cast must come before the change: it makes the physics side take in the item's
        // first shape. Without it the next cast would meet the item for the first time and could
        // not show a stale one.
        ASSERT_EQ(hitAt({0, 0, 0}), item) << c.change;
        c.apply(item, parent);
        EXPECT_EQ(hitAt(c.probe), c.hit ? item : nullptr) << c.change;
        // Moving the other collider after the change shows that its own updates still arrive, even
        // in the rounds where the item was removed or switched off.
        other->transform()->SetPosition({40, 10, 0});  // its slot may have moved when the item left
        EXPECT_EQ(hitAt({40, 10, 0}), other) << c.change;
        Object::DestroyImmediate(parent);
        Object::DestroyImmediate(other);
        // The round that moves the item under another parent leaves a second top-level object
        // behind. Everything has to go, or a leftover quad at the origin could answer the next
        // round's first cast.
        for (SceneObject* o : SceneObject::Roots()) Object::DestroyImmediate(o);
    }
    // A collider found again once shown and enabled again.
    SceneObject* item = Make(11, {0, 0, 0});
    item->SetActive(false);
    EXPECT_FALSE(hitAt({0, 0, 0}));
    item->SetActive(true);
    EXPECT_EQ(hitAt({0, 0, 0}), item);
}

// Equal distances go to the first collider in hierarchy order, whatever order they were enabled in.
TEST_F(MeshColliders, EqualDistancesFollowTheHierarchyOrder) {
    // Both quads lie in the same place, so a ray meets them at the same distance and only the tie
    // rule separates them.
    SceneObject* a = Make(11, {0, 0, 0});
    SceneObject* b = Make(11, {0, 0, 0});
    // The result is used without a check, so at least one of the two colliders must be active at
    // each call.
    auto first = [] {
        return Physics::Raycast({0, 0, -10}, {0, 0, 1}, 10000, 1 << 11)->collider->sceneObject();
    };
    EXPECT_EQ(first(), a);
    a->SetActive(false);
    a->SetActive(true);  // now enabled after b
    EXPECT_EQ(first(), a);
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(first(), b);
    SceneObject* parent = SceneObject::Create("parent");
    // A newly created parent would come after a and b at the top level. Once it is moved to the
    // front, a counts as earlier than b although it is now one level deeper.
    parent->transform()->SetAsFirstSibling();
    a->transform()->SetParent(parent->transform());
    EXPECT_EQ(first(), a);  // under the first top-level object
}

TEST_F(MeshColliders, ScreenRayOfAnOrthographicCamera) {
    // The screen size is set before the camera converts any point, because screen coordinates
    // depend on it.
    Screen::SetSize(800, 600);
    SceneObject* co = SceneObject::Create("cam");
    co->transform()->SetPosition({0, 0, -10});
    auto* cam = co->AddComponent<Camera>();
    cam->orthographicSize = 5;
    Make(10, {2, 1, 0});
    Vec3 s = cam->WorldToScreenPoint({2, 1, 0});
    // The point goes to the screen and back as a ray, with its depth dropped. Hitting the quad at
    // the same x and y shows that the two conversions undo each other.
    auto hit = Physics::Raycast(cam->ScreenPointToRay({s.x, s.y}), 10000, 1 << 10);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, 2, 1e-4);
    EXPECT_NEAR(hit->point.y, 1, 1e-4);
}

TEST(AnimationHolders, AnimatorTweenAndTracks) {
    FakeClock clock;
    Player player(clock);
    auto* a = SceneObject::Create("a")->AddComponent<Animator>();
    a->states = {"run"};
    a->Play("run");
    // An unknown state leaves the current one running, yet the call still lands in plays, which is
    // why that list has two entries.
    a->Play("fly");  // unknown: recorded only
    EXPECT_EQ(a->currentState, "run");
    EXPECT_EQ(a->plays.size(), 2u);
    player.Step(0.5);
    EXPECT_NEAR(a->stateTime, 0.5f, 1e-6);

    // The sequence is not attached to the player and moves only when its own Step is called. The
    // appended numbers add up to 0.6, so it is still running at 0.5, and the extra step past the
    // end must not report completion again.
    TweenSequence seq;
    seq.Append({0.1f, 0.2f});
    seq.Append({0, 0.3f});
    int done = 0;
    seq.OnComplete([&] { ++done; });
    seq.Step(0.5f);
    EXPECT_FALSE(seq.isComplete());
    seq.Step(0.2f);
    seq.Step(0.2f);
    EXPECT_EQ(done, 1);
    // Passing false puts the elapsed time at 0.1, the first number of the first entry, and not at
    // zero.
    seq.Rewind(false);
    EXPECT_FLOAT_EQ(seq.elapsed(), 0.1f);
    seq.Step(1);
    EXPECT_EQ(done, 1);  // rewound sequences stay paused
    // Unlike Rewind, Restart sets the sequence running again. The completion callback stays
    // registered, so the second run raises the count to 2.
    seq.Restart();
    seq.Step(1);
    EXPECT_EQ(done, 2);

    auto* s = SceneObject::Create("s")->AddComponent<SkeletonAnimation>();
    s->animations = {{"idle", 1.f}, {"hit", 0.5f}};
    EXPECT_FALSE(s->SetAnimation(0, "none", true));
    TrackEntry* loop = s->SetAnimation(0, "idle", true);
    TrackEntry* once = s->SetAnimation(1, "hit", false);
    // Two seconds at half speed would be 1, but the track does not loop and its animation lasts
    // 0.5, so its time stops there. The looping track keeps counting to 2, past its length of 1,
    // and does not wrap.
    once->timeScale = 0.5f;
    player.Step(2);
    EXPECT_FLOAT_EQ(loop->trackTime, 2);
    EXPECT_FLOAT_EQ(once->trackTime, 0.5f);  // held at its end
    s->ClearTracks();
    EXPECT_FALSE(s->GetCurrent(0));
}

TEST(MaterialValues, CopiesKeepEveryKindAndBlocksStayPerRenderer) {
    auto m = Material::Create("fx");
    m->SetInt("_index", 7);
    m->SetFloat("_index", 0.5f);  // a float of the same name is a separate value
    m->SetVector("_ClipRect", {1, 2, 3, 4});
    m->SetTextureOffset("_Layer1Tex", {0.25f, -1});
    // The log takes one entry for each set call, in call order and with repeats. It holds names
    // without kinds, and a texture offset appears under the texture's name with _ST added.
    EXPECT_EQ(m->writes(), (std::vector<std::string>{"_index", "_index", "_ClipRect", "_Layer1Tex_ST"}));
    auto c = m->Copy();
    EXPECT_EQ(c->GetInt("_index"), 7);
    EXPECT_EQ(c->GetFloat("_index"), 0.5f);
    EXPECT_EQ(c->GetVector("_ClipRect"), (Vec4{1, 2, 3, 4}));
    EXPECT_EQ(c->GetTextureOffset("_Layer1Tex"), (Vec2{0.25f, -1}));
    // A name that was never set reads as zero.
    EXPECT_EQ(c->GetInt("_missing"), 0);

    Renderer a, b;
    MaterialPropertyBlock block;
    block.SetFloat("_MinX", -1);
    a.SetPropertyBlock(block);
    block.SetFloat("_MinX", 2);  // the renderer kept its own copy
    EXPECT_EQ(a.propertyBlock().GetFloat("_MinX"), -1.f);
    EXPECT_TRUE(b.propertyBlock().isEmpty());
    // The counter follows calls to SetPropertyBlock, so changing the caller's block afterwards
    // does not raise it.
    EXPECT_EQ(a.propertyBlockSets(), 1);
}

}  // namespace
}  // namespace Engine
