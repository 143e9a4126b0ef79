/*
 * Drives the texture loader, the atlas registry, the editor loader and the reference-counted
 * bundle manager against small bundle files written by the tests themselves. Results arrive
 * through callbacks that append to calls_, and loading moves on only as Frame() is called. So the
 * texture tests write bundle and manifest first, queue loads, step frames, then compare calls_ in
 * order. Frame() with a number also moves the clock that TryGC measures idle time against.
 */
#include <gtest/gtest.h>

#include "assets/AssetBundleManager.h"
#include "assets/TextureLoader.h"
#include "engine/render/Texture.h"
#include "tests/assets/BundleLoaderSupport.h"

namespace {

using assets_test::LoaderTest;
using Zentho::Sys::AssetBundleManager;
using Zentho::Sys::TextureLoader;

class TextureCacheTest : public LoaderTest {
  protected:
    // The callback copies tag but keeps a bare this, so it must not run after the fixture is gone.
    // Tag "1" with texture "bg" records "1:bg"; a null texture records "none".
    Zentho::Sys::LoadTextureCallback Waiter(std::string tag) {
        return [this, tag](Engine::Texture* t, TextureLoader*, const ObjectArray&) {
            calls_.push_back(tag + ":" + (t ? t->name() : "none"));
        };
    }
};

TEST_F(TextureCacheTest, OneLoadServesThreeWaitersAndAnUnusedTextureGoesAfter30s) {
    Engine::BundleBuilder b;
    b.AddTexture("bg", Engine::Texture::Create(2, 2)->EncodeToPNG());
    Put("tex/bg.vexa3d", b);
    PutManifest({{"tex/bg.vexa3d", {}}});
    TextureLoader tl(MakeLoader());
    // All three requests come before the first frame, so the later two must join the pending load:
    // one operation in progress, yet three answers in request order.
    for (const char* w : {"1", "2", "3"}) tl.LoadTexture("tex/bg.vexa3d", "bg", Waiter(w), {});
    EXPECT_EQ(loader_->m_InProgressOperations.size(), 1u);
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_EQ(calls_, (std::vector<std::string>{"1:bg", "2:bg", "3:bg"}));
    // Held here as a caller would, so the destroyed texture can still be asked about below.
    auto held = tl._cacheList.front()->tex;
    auto* tex = held.get();

    auto* user = Engine::SceneObject::Create("user");
    tl.AddTexRef(tex, user);
    // Dropping the only user starts the idle time; nothing is destroyed until a TryGC finds it
    // long enough.
    tl.ReleaseTex(tex, user);
    Frame(20.0);
    tl.TryGC();  // 20 s unused: kept
    // No frame runs before the check, so a cached texture must answer inside the call. The hit
    // must not restart the idle time either: 20 + 11 = 31 s still counts from the release.
    tl.LoadTexture("tex/bg.vexa3d", "bg", Waiter("cached"), {});
    EXPECT_EQ(calls_.back(), "cached:bg");
    Frame(11.0);
    tl.TryGC();  // 31 s unused
    EXPECT_TRUE(tl._cache.empty());
    EXPECT_FALSE(IsAlive(tex));
    tl.AddTexRef(tex, user);
    EXPECT_TRUE(Logged("texture is not in cache:"));
}

TEST_F(TextureCacheTest, ALoadWithoutATextureAnswersEveryWaiterWithNone) {
    Put("tex/none.vexa3d", Texts({"t"}));
    PutManifest({{"tex/none.vexa3d", {}}});
    TextureLoader tl(MakeLoader());
    tl.LoadTexture("tex/none.vexa3d", "missing", Waiter("a"), {});
    tl.LoadTexture("tex/none.vexa3d", "missing", Waiter("b"), {});
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"a:none", "b:none"}));
    // A failed load must also leave the pending table, or later requests for that name would join
    // a load that never answers.
    EXPECT_TRUE(tl._loading.empty());
    std::string info;
    tl.GetRefInfo(info);
    EXPECT_EQ(info, "");
}

TEST_F(TextureCacheTest, AtlasAndEditorLoader) {
    auto& atlas = Zentho::Sys::AtlasResMgr::Instance();
    auto s = Engine::Sprite::Create(Engine::Texture::Create(1, 1), {0, 0, 1, 1}, {0, 0});
    s->SetName("star");
    atlas.setAtlas("common", {s});
    atlas.setAtlas("common", {s});
    EXPECT_TRUE(Logged("atlasDic.ContainsKey(atlasName):common"));
    EXPECT_EQ(atlas.getAtlas("common", "star"), s.get());
    // Drops the duplicate-name line, so the last log check covers just the two failed lookups.
    ClearLog();
    EXPECT_EQ(atlas.getAtlas("nope", "star"), nullptr);
    EXPECT_EQ(atlas.getAtlas("common", "moon"), nullptr);
    EXPECT_FALSE(Logged(""));
    Zentho::Sys::AtlasResMgr::DisposeClass();
    EXPECT_EQ(Zentho::Sys::EditorAssetLoader::LoadAssetInEditor("a", "b", "GameObject"), nullptr);
    EXPECT_EQ(Zentho::Sys::EditorAssetLoader::GetVideoUrl("x.mp4"), "");
}

TEST_F(TextureCacheTest, LegacyManagerCountsHandlesAndClearsOnSceneSwitch) {
    Texts({"t"}).Write(base_ / "legacy.vexa3d");
    Texts({"t"}).Write(base_ / "kept.vexa3d");
    AssetBundleManager m;
    std::vector<std::string> progress;
    const std::string path = (base_ / "legacy.vexa3d").string();
    auto h1 = m.CreateAssetBundle(path, [&](const std::string& f) { progress.push_back(f); });
    auto h2 = m.CreateAssetBundle(path);
    // Refers to the map's own entry, so it must not be read once the second DestoryAssetBundle has
    // erased that entry.
    auto& ref = m.assetBundleMaps_.at(path);
    // Two creates give 3 because the map's entry counts as 1. The releases go 3 to 2, then to 1,
    // which unloads the bundle.
    EXPECT_EQ(ref->RefCount(), 3);
    EXPECT_EQ(ref->w->url, "file:///" + path);
    EXPECT_EQ(progress, std::vector<std::string>{"legacy.vexa3d"});
    EXPECT_FALSE(h1.IsDone());
    Frame();
    ASSERT_TRUE(h1.IsDone());
    auto bundle = h1.Bundle();
    ASSERT_TRUE(bundle);
    m.DestoryAssetBundle(path);
    EXPECT_EQ(ref->RefCount(), 2);
    EXPECT_FALSE(bundle->unloaded());
    m.DestoryAssetBundle(path);
    EXPECT_TRUE(bundle->unloaded());
    EXPECT_FALSE(m.assetBundleMaps_.count(path));

    AssetBundleManager::AssetBundleRef remote("http://cdn.test/a.vexa3d",
                                              AssetBundleManager::ClearOnSceneSwitch::Yes);
    EXPECT_EQ(remote.w->url, "http://cdn.test/a.vexa3d");

    const std::string kept = (base_ / "kept.vexa3d").string();
    m.CreateAssetBundleThatDoNotClearOnSceneSwitch(kept, nullptr);
    m.CreateAssetBundle(path);
    m.CreateAssetBundle((base_ / "other.vexa3d").string());
    m.DestoryAssetBundle((base_ / "other.vexa3d").string());
    m.Clear(AssetBundleManager::UnloadInstances::No);
    EXPECT_TRUE(m.assetBundleMaps_.count(kept));
    EXPECT_TRUE(m.assetBundleMaps_.count(path));  // still held: kept with an error line
    EXPECT_TRUE(Logged("Bundle ref not 1" + path));
    // Unlike the first Clear, this one also drops the entry marked to survive and the one still
    // held.
    m.Clear(AssetBundleManager::UnloadInstances::Yes);
    EXPECT_TRUE(m.assetBundleMaps_.empty());
}

}  // namespace
