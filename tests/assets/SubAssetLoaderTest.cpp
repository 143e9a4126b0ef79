/*
 * Steps a single bundle loader frame by frame and looks at its internal queues as well as at the
 * answers its callbacks record. A request made before the manifest is there waits in pendingLoad.
 * Otherwise its bundle goes into m_abCreateDict, by way of m_downFiles when a resource key is set,
 * and from there into m_LoadedAssetBundles, after which the operation can answer. Bundles leave
 * through a timed delete queue from which a new request can take them back. The asset cache and
 * the keys are shared by the whole process, not owned by the loader.
 */
#include <gtest/gtest.h>

#include "assets/CdnMarker.h"
#include "assets/VerMgr.h"
#include "engine/render/Texture.h"
#include "tests/assets/BundleLoaderSupport.h"

namespace {

using assets_test::LoaderTest;
using Zentho::Sys::AssetsWeakMgr;
using Zentho::Sys::SubAssetLoader;
using ResPos = Zentho::Sys::VerData::ResPos;

TEST_F(LoaderTest, LoadAssetAnswersCacheHitsNextFrameAndEmptyNamesAtOnce) {
    Put("prefab/a.vexa3d", Texts({"a"}));
    PutManifest({{"prefab/a.vexa3d", {}}});
    auto& l = MakeLoader();
    ASSERT_TRUE(l.m_Manifest);
    auto cached = l.LoadAssetSync("prefab/a.vexa3d", "a", "GameObject");
    EXPECT_EQ(cached, nullptr);  // a text asset is no template
    auto tex = Engine::Texture::Create(1, 1);
    tex->SetName("cachedTex");
    // Plants an entry the bundle cannot supply, since the bundle holds only "a". An answer with
    // this texture must therefore come from the cache.
    AssetsWeakMgr::Instance().setMainAssets("ui", "prefab/a.vexa3d", tex.get(), "t", "Texture2D");

    // A cache hit returns 0 like an empty name, so neither leaves an id to cancel. It differs in
    // time: the hit is answered in the next frame.
    EXPECT_EQ(l.LoadAsset("prefab/a.vexa3d", "t", "Texture2D", Recorder("hit"), {std::string("x")}), 0);
    for (const char* empty : {"0", "null", ""})
        EXPECT_EQ(l.LoadAsset("prefab/b.vexa3d", empty, "Texture2D", Recorder(empty), {std::string("y")}), 0);
    // The hit was asked first but is not recorded yet, while the three empty names already have
    // their answers, parameters included.
    EXPECT_EQ(calls_, (std::vector<std::string>{"0:none:y", "null:none:y", ":none:y"}));
    Frame();
    EXPECT_EQ(calls_.back(), "hit:cachedTex:x");
    EXPECT_TRUE(l.m_InProgressOperations.empty());
}

// A cache hit asked from inside a cache hit's answer is answered the frame after, not in the same pass.
TEST_F(LoaderTest, ACacheHitAskedInsideAnAnswerWaitsForTheNextFrame) {
    Put("prefab/a.vexa3d", Texts({"a"}));
    PutManifest({{"prefab/a.vexa3d", {}}});
    auto& l = MakeLoader();
    auto tex = Engine::Texture::Create(1, 1);
    tex->SetName("cachedTex");
    AssetsWeakMgr::Instance().setMainAssets("ui", "prefab/a.vexa3d", tex.get(), "t", "Texture2D");
    auto inner = Recorder("inner");
    l.LoadAsset("prefab/a.vexa3d", "t", "Texture2D",
                Zentho::Sys::LoadAssetCallback([&](Engine::Object* a, const ObjectArray&) {
                    calls_.push_back(std::string("outer:") + (a ? a->name() : "none"));
                    // If this were answered in the same pass, a callback that asks again each time
                    // could keep the pass going without end.
                    l.LoadAsset("prefab/a.vexa3d", "t", "Texture2D", inner, {std::string("z")});
                }),
                {});
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"outer:cachedTex"}));
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"outer:cachedTex", "inner:cachedTex:z"}));
}

// A cache hit still waiting when the loader is disposed is answered with none.
TEST_F(LoaderTest, ACacheHitWaitingAtDisposeIsAnsweredWithNone) {
    Put("prefab/a.vexa3d", Texts({"a"}));
    PutManifest({{"prefab/a.vexa3d", {}}});
    auto& l = MakeLoader();
    auto tex = Engine::Texture::Create(1, 1);
    tex->SetName("cachedTex");
    AssetsWeakMgr::Instance().setMainAssets("ui", "prefab/a.vexa3d", tex.get(), "t", "Texture2D");
    l.LoadAsset("prefab/a.vexa3d", "t", "Texture2D", Recorder("hit"), {std::string("x")});
    // The answer must come from within Dispose(), as no frame runs after it. It says none although
    // the texture is still alive.
    l.Dispose();
    EXPECT_EQ(calls_, (std::vector<std::string>{"hit:none:x"}));
}

TEST_F(LoaderTest, NamesAskedBeforeTheManifestAreOpenedOnceItLoads) {
    Put("prefab/a.vexa3d", Texts({"a"}));
    auto& l = MakeLoader();
    ASSERT_FALSE(l.m_Manifest);
    // The name is given in mixed case and queued in lower case, the form in which the manifest
    // lists it.
    double id = l.LoadAsset("Prefab/A.vexa3d", "a", "TextAsset", Recorder("r"), {std::string("p")});
    EXPECT_GT(id, 0);
    EXPECT_EQ(l.pendingLoad, std::vector<std::string>{"prefab/a.vexa3d"});
    // Without a manifest, frames neither answer the request nor fail it.
    Frame();
    Frame();
    EXPECT_TRUE(calls_.empty());

    PutManifest({{"prefab/a.vexa3d", {}}});
    // The second call finds the manifest, empties pendingLoad and starts the open itself, so
    // m_abCreateDict is filled before another frame runs.
    l.Initialize();
    EXPECT_TRUE(l.pendingLoad.empty());
    ASSERT_EQ(l.m_abCreateDict.size(), 1u);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(calls_, std::vector<std::string>{"r:a:p"});
}

TEST_F(LoaderTest, AManifestStillOnTheCdnWritesTheMarker) {
    auto verMgr = Zentho::Sys::VerMgr::Instance();
    verMgr->PrepareDb2();
    auto e = assets_test::Entry("ui/ui", 10, ResPos::REMOTE_DATA);
    verMgr->UpdateVerDb(e);
    // The marker must carry this number. Initialize() writes it because the manifest's entry has a
    // remote position, which also leaves m_Manifest empty.
    Zentho::Sys::LocalConfig::cdnNum = 7;
    SubAssetLoader l("ui");
    l.Initialize();
    EXPECT_FALSE(l.m_Manifest);
    EXPECT_EQ(Zentho::Sys::CdnMarker::Read(), 7);
}

TEST_F(LoaderTest, AQueuedBundleIsTakenBackAndTheDrainOnlyDropsItsName) {
    Put("prefab/a.vexa3d", Texts({"a"}));
    Put("prefab/b.vexa3d", Texts({"b"}));
    PutManifest({{"prefab/a.vexa3d", {}}, {"prefab/b.vexa3d", {}}});
    auto& l = MakeLoader();
    auto a = l.LoadAssetBundleSync("prefab/a.vexa3d");
    auto b = l.LoadAssetBundleSync("prefab/b.vexa3d");
    ASSERT_TRUE(a && b);
    // Unloading only queues the bundles here; both stay open until the drain reaches them in a
    // later frame.
    l.UnloadAssetBundle("prefab/a.vexa3d", false, false);
    l.UnloadAssetBundle("prefab/b.vexa3d", false, false);
    EXPECT_EQ(l.toDelAsset.size(), 2u);
    Frame();  // the drain starts and unloads the first name at once
    EXPECT_TRUE(a->unloaded());
    EXPECT_EQ(l.LoadAssetBundleSync("prefab/b.vexa3d"), b);  // taken back, not reopened
    // The first name left the queue by being unloaded and the second by being asked for again. The
    // drain's own list may still hold the second name, which the next frames must drop without
    // touching the bundle.
    EXPECT_TRUE(l.toDelAsset.empty());
    // Each step is longer than the 30 ms between two unloads, so the drain gets to the name that
    // was taken back.
    Frame(0.05);
    Frame(0.05);
    EXPECT_FALSE(b->unloaded());
    EXPECT_TRUE(l.toDelAssetBundleList.empty());
    EXPECT_TRUE(l.m_LoadedAssetBundles.count("prefab/b.vexa3d"));
}

// The first unload comes at once, at 0. At 0.01 and 0.02 s nothing more happens, and at 0.03 s the
// second bundle goes. With the urgent flag, one frame then takes the remaining two, where the
// normal pace would take one.
TEST_F(LoaderTest, TheDrainUnloadsOneBundleEvery30msUnlessUrgent) {
    std::map<std::string, std::vector<std::string>> deps;
    for (int i = 0; i < 4; ++i) {
        std::string n = "x/" + std::to_string(i) + ".vexa3d";
        Put(n, Texts({"t"}));
        deps[n] = {};
    }
    PutManifest(deps);
    auto& l = MakeLoader();
    std::vector<std::shared_ptr<Engine::Bundle>> bundles;
    for (const auto& [n, d] : deps) bundles.push_back(l.LoadAssetBundleSync(n));
    for (const auto& [n, d] : deps) l.UnloadAssetBundle(n, true, false);
    auto unloaded = [&] {
        int n = 0;
        for (auto& b : bundles) n += b->unloaded();
        return n;
    };
    Frame(0.01);
    EXPECT_EQ(unloaded(), 1);
    Frame(0.01);
    Frame(0.01);
    EXPECT_EQ(unloaded(), 1);
    Frame(0.01);  // 0.03 s after the first
    EXPECT_EQ(unloaded(), 2);
    AssetsWeakMgr::Instance().Urgent(true);
    Frame(0.03);
    EXPECT_EQ(unloaded(), 4);
    // The flag is still to be cleared by a frame that finds the queue empty, so one more is needed
    // after the last unload.
    Frame(0.03);
    EXPECT_FALSE(AssetsWeakMgr::Instance().Urgent());  // cleared once the queue is empty
}

TEST_F(LoaderTest, PreloadedBundlesStayAndShaderNameClashKeepsTheFirst) {
    Put("prefab/p.vexa3d", Texts({"p"}));
    Engine::BundleBuilder shaders;
    // The two shaders of the same name differ in the second argument, so isSupported() below tells
    // which one was kept.
    shaders.AddShader("UI/Fancy").AddShader("UI/Fancy", false).AddShader("UI/Other");
    Put(SubAssetLoader::kShaderBundle, shaders);
    PutManifest({{"prefab/p.vexa3d", {}}, {SubAssetLoader::kShaderBundle, {}}});
    auto& l = MakeLoader();
    l.PreLoadSync({"Prefab/P.vexa3d"});
    ASSERT_TRUE(l.preloadAssetBundles.count("prefab/p.vexa3d"));
    // A preloaded bundle is exempt from unloading: the call must leave both the entry and the open
    // bundle as they are.
    l.UnloadAssetBundle("prefab/p.vexa3d", true, true);
    EXPECT_TRUE(l.preloadAssetBundles.count("prefab/p.vexa3d"));
    EXPECT_FALSE(l.preloadAssetBundles["prefab/p.vexa3d"]->m_AssetBundle->unloaded());

    auto* fancy = l.GetPreloadShader("UI/Fancy");
    ASSERT_TRUE(fancy);
    EXPECT_TRUE(fancy->isSupported());
    EXPECT_TRUE(EngineLogged("材质名称重复：UI/Fancy"));
    EXPECT_TRUE(l.preloadAssetBundles.count(SubAssetLoader::kShaderBundle));
    l.UnloadAssetBundle(SubAssetLoader::kShaderBundle, true, true);
    EXPECT_EQ(l.GetPreloadShader("UI/Other")->name(), "UI/Other");
    // For a name the shader bundle lacks, the loader answers whatever Shader::Find() gives.
    EXPECT_EQ(l.GetPreloadShader("Nope"), Engine::Shader::Find("Nope"));
}

TEST_F(LoaderTest, OpensFinishingInOneFrameAreRecordedWithinTheBudget) {
    std::map<std::string, std::vector<std::string>> deps;
    for (int i = 0; i < 10; ++i) {
        std::string n = "b/" + std::to_string(i) + ".vexa3d";
        Put(n, Texts({"t"}));
        deps[n] = {};
    }
    PutManifest(deps);
    auto& l = MakeLoader();
    for (const auto& [n, d] : deps) l.LoadAsset(n, "t", "TextAsset", Recorder(n), {std::string()});
    ASSERT_EQ(l.m_abCreateDict.size(), 10u);
    // Steps the engine without the loader, so the opens can finish before the one measured
    // Update() collects them.
    player_->Step(0.016);
    // Every clock read moves 6 ms: the pass stops after the entry that takes it past 20 ms.
    clock_.SetAdvancePerRead(6000);
    l.Update();
    clock_.SetAdvancePerRead(0);
    // After three entries 18 ms have gone, still within the budget; the fourth makes it 24 ms and
    // ends the pass. Four are recorded and six stay for later.
    EXPECT_EQ(l.m_LoadedAssetBundles.size(), 4u);
    EXPECT_EQ(l.m_abCreateDict.size(), 6u);
    Frame();
    EXPECT_EQ(l.m_LoadedAssetBundles.size(), 10u);
}

TEST_F(LoaderTest, SpriteRequestsPutTheirOperationFirstAndCancelRemovesPendingIds) {
    Put("prefab/a.vexa3d", Texts({"a"}));
    Engine::BundleBuilder s;
    s.AddSprite("icon", Engine::Texture::Create(2, 2)->EncodeToPNG());
    Put("atlas/icon.vexa3d", s);
    PutManifest({{"prefab/a.vexa3d", {}}, {"atlas/icon.vexa3d", {}}});
    auto& l = MakeLoader();
    l.LoadAsset("prefab/a.vexa3d", "a", "TextAsset", Recorder("a"), {std::string()});
    double sid = l.LoadSpriteAsync("atlas/icon.vexa3d", "icon", Recorder("s"), {std::string()});
    ASSERT_EQ(l.m_InProgressOperations.size(), 2u);
    // The sprite was asked second but stands in front, so sprite requests overtake asset requests
    // already queued.
    EXPECT_EQ(l.m_InProgressOperations[0]->GetAssetBundleName(), "atlas/icon.vexa3d");
    // Neither 0, the result of a request with nothing to cancel, nor a negative id may disturb the
    // queue: the other request must still be answered.
    l.RemoveOperationCallBack("atlas/icon.vexa3d", 0);
    l.RemoveOperationCallBack("atlas/icon.vexa3d", -1);
    l.RemoveOperationCallBack("atlas/icon.vexa3d", sid);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(calls_, std::vector<std::string>{"a:a:"});
    EXPECT_TRUE(l.m_InProgressOperations.empty());
}

TEST_F(LoaderTest, WithAResourceKeyAPackageBundleIsReadWholeAndOpenedFromItsBytes) {
    Put("prefab/a.vexa3d", Texts({"a"}));
    PutManifest({{"prefab/a.vexa3d", {}}});
    auto& l = MakeLoader();
    // Set after MakeLoader(), so the manifest is already loaded when the key comes into force.
    Zentho::Sys::AssetLoader2::resEncryptKey = "key";
    l.LoadAsset("prefab/a.vexa3d", "a", "TextAsset", Recorder("r"), {std::string()});
    // With a key the file cannot be opened straight from its path. It is first read whole, and the
    // open from its bytes begins a frame later, when the name moves from m_downFiles to
    // m_abCreateDict.
    EXPECT_TRUE(l.m_downFiles.count("prefab/a.vexa3d"));
    EXPECT_TRUE(l.m_abCreateDict.empty());
    Frame();
    EXPECT_TRUE(l.m_downFiles.empty());
    EXPECT_EQ(l.m_abCreateDict.size(), 1u);
    Frame();
    Frame();
    EXPECT_EQ(calls_, std::vector<std::string>{"r:a:"});
    Zentho::Sys::AssetLoader2::resEncryptKey.clear();
}

TEST_F(LoaderTest, PackagePathsRefuseNamesThatLeaveTheRoots) {
    Put("prefab/a.vexa3d", Texts({"a"}));
    PutManifest({{"prefab/a.vexa3d", {}}});
    // A real bundle waits outside the roots, so a name that reached it would load an asset; the
    // refusal cannot be mistaken for a missing file.
    std::filesystem::create_directories(base_ / "escape");
    Texts({"a"}).Write(base_ / "escape" / "x.vexa3d");
    std::filesystem::create_directories(root_ / "res" / "ui");  // so the ".." walk resolves
    auto& l = MakeLoader();
    ResPos pos;
    // One name climbs out with "..", the other is absolute and would replace the root when joined
    // to it. The URL functions answer both with an empty string and the synchronous load with
    // null.
    for (const char* bad : {"../../../escape/x.vexa3d", "/etc/passwd"}) {
        EXPECT_EQ(l.GetAssetUrl(bad, pos), "") << bad;
        EXPECT_EQ(l.GetSyncAssetUrl(bad, pos), "") << bad;
        EXPECT_EQ(l.LoadAssetSync(bad, "a", "TextAsset"), nullptr) << bad;
    }
    EXPECT_TRUE(Logged("bad bundle name:"));
    // An ordinary name must still load from the same loader, so refusing everything would not
    // pass.
    EXPECT_NE(l.LoadAssetSync("prefab/a.vexa3d", "a", "TextAsset"), nullptr);
}

}  // namespace
