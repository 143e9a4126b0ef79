// The weak asset cache: bundles are released once nothing holds their main asset, dependency counts follow
// the loads, sprites and atlases have their own keys, the low-memory pass frees dynamic scene bundles, and
// the sweep runs on the timer heap's fake clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AssetsTestSupport.h"
#include "assets/AssetsWeakMgr.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Player.h"
#include "engine/render/Texture.h"
#include "foundation/PrefabReference.h"
#include "runtime/TimerManager2.h"

namespace {

using Zentho::Sys::AssetsWeakMgr;

// Exercises the weak cache with real engine objects while two hooks stand in for the bundle
// loader: one answers dependency queries from deps_, the other appends unloaded bundles to
// unloaded_ in call order. A typical test registers an asset, drops the strong references and then
// sweeps, either directly or by advancing the fake clock. A destroyed scene copy needs a Frame
// before the sweep, since it keeps its reference until the player steps. The hooks capture the
// fixture, so TearDown clears them.
class WeakCacheTest : public assets_test::AssetsTest {
  protected:
    void SetUp() override {
        AssetsTest::SetUp();
        player_ = std::make_unique<Engine::Player>(clock_);
        Zentho::util::TimerManager2::Reset();
        Zentho::util::TimerManager2::Tick();
        AssetsWeakMgr::DisposeClass();
        auto& hooks = AssetsWeakMgr::loaderHooks();
        hooks.dependencies = [this](const std::string& b) -> std::optional<std::vector<std::string>> {
            auto it = deps_.find(b);
            // An unlisted bundle yields nullopt, which the cache can tell apart from a listed
            // bundle with an empty dependency list.
            if (it == deps_.end()) return std::nullopt;
            return it->second;
        };
        hooks.unloadAssetBundle = [this](const std::string& b, bool, bool) { unloaded_.push_back(b); };
    }
    void TearDown() override {
        AssetsWeakMgr::DisposeClass();
        AssetsWeakMgr::loaderHooks() = {};
        // The flag is static and some tests switch it on; left set, it would change the sweep
        // interval and the scene bookkeeping in later tests.
        Zentho::Sys::LocalConfig::isLowMemroy = false;
        Zentho::util::TimerManager2::Reset();
        player_.reset();
        AssetsTest::TearDown();
    }
    static AssetsWeakMgr& cache() { return AssetsWeakMgr::Instance(); }
    // The returned pointer is the strong reference a test controls. Tests hand the cache only the
    // raw pointer, so resetting this one can let the asset die.
    static std::shared_ptr<Engine::Texture> Asset() { return Engine::Texture::Create(1, 1); }
    // A copy in the scene that keeps `asset` referenced, as instantiated templates do.
    static Engine::SceneObject* Copy(const std::shared_ptr<Engine::Object>& asset) {
        auto* obj = Engine::SceneObject::Create("copy");
        obj->AddComponent<Zentho::util::PrefabReference>()->prefab = asset;
        return obj;
    }
    void Frame() { player_->Step(0.1); }

    // Declared before player_, which is built on it, so that it is also destroyed after it.
    Engine::FakeClock clock_{0};
    std::unique_ptr<Engine::Player> player_;
    std::map<std::string, std::vector<std::string>> deps_;
    std::vector<std::string> unloaded_;
};

TEST_F(WeakCacheTest, ABundleIsQueuedOnceItsLastCopyIsGoneAndItsDependenciesFall) {
    deps_["prefab/a.vexa3d"] = {"shader/s.vexa3d", "font/f.vexa3d"};
    deps_["prefab/b.vexa3d"] = {"shader/s.vexa3d"};
    auto a = Asset();
    auto b = Asset();
    // Registered in mixed case on purpose: the lookup below and the key in deps_ are lower case,
    // so both work only if the cache normalises the bundle name.
    cache().setMainAssets("ui", "Prefab/A.vexa3d", a.get(), "A", "GameObject");
    cache().setMainAssets("ui", "prefab/b.vexa3d", b.get(), "B", "GameObject");
    // For a prefab bundle the asset name plays no part in the lookup; bundle and type are enough.
    EXPECT_EQ(cache().getMainAssets("ui", "prefab/a.vexa3d", "any name", "GameObject"), a.get());
    // Both prefabs list the shader, one count each.
    EXPECT_EQ(cache().DependenceCount("ui", "shader/s.vexa3d"), 2);
    auto* c1 = Copy(a);
    auto* c2 = Copy(a);
    a.reset();
    Engine::Object::Destroy(c1);
    Frame();
    cache().checkGC(false);
    EXPECT_TRUE(unloaded_.empty());  // the second copy still holds it
    Engine::Object::Destroy(c2);
    Frame();
    cache().checkGC(false);
    // The main bundle goes first, followed by the dependency whose count reached zero. The shader
    // only drops from 2 to 1, so it is absent from the list.
    EXPECT_EQ(unloaded_, (std::vector<std::string>{"prefab/a.vexa3d", "font/f.vexa3d"}));
    EXPECT_EQ(cache().DependenceCount("ui", "shader/s.vexa3d"), 1);
    EXPECT_EQ(cache().DependenceCount("ui", "font/f.vexa3d"), 0);
    EXPECT_TRUE(cache().HasLiveToken("shader/s.vexa3d"));  // b still needs it
    EXPECT_EQ(cache().getMainAssets("ui", "prefab/a.vexa3d", "A", "GameObject"), nullptr);
}

TEST_F(WeakCacheTest, AMainBundleThatIsAlsoALiveDependencyStays) {
    deps_["prefab/hud.vexa3d"] = {"prefab/common.vexa3d"};
    auto common = Asset();
    auto hud = Asset();
    cache().setMainAssets("ui", "prefab/common.vexa3d", common.get(), "common", "GameObject");
    cache().setMainAssets("ui", "prefab/hud.vexa3d", hud.get(), "hud", "GameObject");
    common.reset();
    // The common asset has no holder left, but the live hud bundle still counts it as a
    // dependency, so even an urgent sweep must keep it.
    cache().checkGC(true);
    EXPECT_TRUE(cache().Urgent());
    EXPECT_TRUE(unloaded_.empty());
    EXPECT_TRUE(cache().isMustNoZero);
    hud.reset();
    cache().checkGC(false);
    // One sweep releases both: unloading hud takes the dependency count of common to zero, and
    // common then follows. It appears once, although it was both a main bundle and a dependency.
    EXPECT_EQ(unloaded_, (std::vector<std::string>{"prefab/hud.vexa3d", "prefab/common.vexa3d"}));
}

TEST_F(WeakCacheTest, SpritesAtlasesTextAndMissingSubFolders) {
    auto tex = Asset();
    auto sprite = Engine::Sprite::Create(tex, {0, 0, 1, 1}, {0.5f, 0.5f});
    cache().setMainAssets("ui", "icon/a.vexa3d", sprite.get(), "a", "Sprite");
    EXPECT_EQ(cache().getMainAssets("ui", "icon/a.vexa3d", "a", "Sprite"), sprite.get());
    // Registering the sprite alone also makes its texture available under the texture type.
    EXPECT_EQ(cache().getMainAssets("ui", "icon/a.vexa3d", "a", "Texture2D"), tex.get());
    EXPECT_EQ(cache().getMainAssets("ui", "icon/a.vexa3d", "a", "TextAsset"), nullptr);

    auto one = Asset(), two = Asset();
    // In an atlas bundle the asset name is part of the key, so the second registration does not
    // replace the first. Each live entry adds one to the bundle's own count, giving 2.
    cache().setMainAssets("ui", "atlas/common.vexa3d", one.get(), "one", "Sprite");
    cache().setMainAssets("ui", "atlas/common.vexa3d", two.get(), "two", "Sprite");
    EXPECT_EQ(cache().getMainAssets("ui", "atlas/common.vexa3d", "one", "Sprite"), one.get());
    EXPECT_EQ(cache().getMainAssets("ui", "atlas/common.vexa3d", "two", "Sprite"), two.get());
    EXPECT_EQ(cache().DependenceCount("ui", "atlas/common.vexa3d"), 2);
    // Losing one of the two entries lowers the count from 2 to 1, and the bundle stays loaded for
    // the other.
    one.reset();
    cache().checkGC(false);
    EXPECT_EQ(cache().DependenceCount("ui", "atlas/common.vexa3d"), 1);
    EXPECT_TRUE(unloaded_.empty());

    auto t = Asset();
    // Neither an empty sub-folder nor "lua" has a store in the cache, so these registrations are
    // dropped and the lookups return null.
    cache().setMainAssets("", "x.vexa3d", t.get(), "x", "GameObject");
    cache().setMainAssets("lua", "x.vexa3d", t.get(), "x", "GameObject");
    EXPECT_EQ(cache().getMainAssets("", "x.vexa3d", "x", "GameObject"), nullptr);
    EXPECT_EQ(cache().getMainAssets("lua", "x.vexa3d", "x", "GameObject"), nullptr);
    cache().setMainAssets("res", "model/m.vexa3d", t.get(), "m", "GameObject");
    t.reset();
    cache().checkGC(false);
    EXPECT_TRUE(unloaded_.empty());  // no sweep unloads "res" bundles

    cache().setMainAssets("ui", "prefab/p.vexa3d", tex.get(), "p", "GameObject");
    // The texture is still held by tex, so the bundle is unloaded because its entry was cleared by
    // hand, not because the asset died.
    cache().setMainAssetsToNullByHandle("ui", "prefab/p.vexa3d");
    cache().checkGCWrap();
    EXPECT_EQ(unloaded_, std::vector<std::string>{"prefab/p.vexa3d"});
}

TEST_F(WeakCacheTest, LowMemoryReleasesDynamicScenesAndTemplatesWithoutCopies) {
    auto* tmpl = Engine::SceneObject::Create("Hero");
    auto* root = Engine::SceneObject::Create("nodestroy");
    // The template and its copy are both live scene objects; the copy differs by its "(Clone)"
    // suffix and by sitting under the "nodestroy" root.
    auto* clone = Engine::SceneObject::Create("Hero(Clone)");
    clone->transform()->SetParent(root->transform());
    auto scene = Asset();
    cache().setMainAssets("res", "model/hero.vexa3d", tmpl, "Hero", "GameObject");
    cache().setMainAssets("res", "scene/s1.vexa3d", scene.get(), "s1", "GameObject");
    cache().addDynamicSceneAssetBundleName("scene/s1.vexa3d");  // not recorded outside low memory
    cache().clearAllMainResAssetByHandle();
    EXPECT_EQ(cache().getMainAssets("res", "scene/s1.vexa3d", "s1", "GameObject"), scene.get());

    Zentho::Sys::LocalConfig::isLowMemroy = true;
    // Now the name is recorded, and the next pass drops the scene entry even though the test still
    // holds the asset.
    cache().addDynamicSceneAssetBundleName("scene/s1.vexa3d");
    cache().clearAllMainResAssetByHandle();
    EXPECT_EQ(cache().getMainAssets("res", "scene/s1.vexa3d", "s1", "GameObject"), nullptr);
    EXPECT_EQ(cache().getMainAssets("res", "model/hero.vexa3d", "Hero", "GameObject"), tmpl);
    // The search must return the copy, not the template that itself bears the name "Hero". That
    // copy is why the template's entry survived the pass above.
    EXPECT_EQ(cache().FindInAnyScene("Hero"), clone);
    Engine::Object::Destroy(clone);
    Frame();
    // With the copy gone the entry is dropped, although the template object itself was not
    // destroyed.
    cache().clearAllMainResAssetByHandle();
    EXPECT_EQ(cache().getMainAssets("res", "model/hero.vexa3d", "Hero", "GameObject"), nullptr);
}

TEST_F(WeakCacheTest, TheSweepRunsOnTheTimerHeapAndAClearedCacheIsANoOp) {
    auto a = Asset();
    cache().setMainAssets("ui", "prefab/a.vexa3d", a.get(), "a", "GameObject");
    a.reset();
    cache().StartCheckGC();
    // Set here so that the check after the sweep shows the timed pass switches it off again.
    cache().Urgent(true);
    clock_.AdvanceMs(59000);
    Zentho::util::TimerManager2::Tick();
    EXPECT_TRUE(unloaded_.empty());
    // The total is now 60100 ms. Nothing was unloaded at 59000 ms, so the normal period ends
    // between those two points.
    clock_.AdvanceMs(1100);
    Zentho::util::TimerManager2::Tick();
    EXPECT_EQ(unloaded_, std::vector<std::string>{"prefab/a.vexa3d"});
    EXPECT_FALSE(cache().Urgent());

    Zentho::Sys::LocalConfig::isLowMemroy = true;
    cache().StartCheckGC();  // restarts the period with the low-memory interval
    auto b = Asset();
    cache().setMainAssets("ui", "prefab/b.vexa3d", b.get(), "b", "GameObject");
    b.reset();
    // Far short of the normal period, so a second unload at this point shows that the shorter
    // interval is in use.
    clock_.AdvanceMs(20100);
    Zentho::util::TimerManager2::Tick();
    EXPECT_EQ(unloaded_.size(), 2u);

    // After this the cache ignores registrations and its passes must do nothing, until InitData
    // makes it usable again.
    cache().clearAllAssets();
    auto c = Asset();
    cache().setMainAssets("ui", "prefab/c.vexa3d", c.get(), "c", "GameObject");
    EXPECT_EQ(cache().getMainAssets("ui", "prefab/c.vexa3d", "c", "GameObject"), nullptr);
    cache().checkGC(false);
    cache().addDynamicSceneAssetBundleName("scene/x.vexa3d");
    cache().clearAllMainResAssetByHandle();
    cache().InitData();
    cache().setMainAssets("ui", "prefab/c.vexa3d", c.get(), "c", "GameObject");
    EXPECT_EQ(cache().getMainAssets("ui", "prefab/c.vexa3d", "c", "GameObject"), c.get());
    AssetsWeakMgr::DisposeClass();
    // Disposing the cache must also remove its sweep timer, or the heap would keep calling into a
    // destroyed instance.
    EXPECT_EQ(Zentho::util::TimerManager2::Count(), 0);
}

}  // namespace
