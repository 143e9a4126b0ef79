/*
 * Drives the AssetLoader2 facade from C++ through synchronous, asynchronous and audio loads, and
 * checks what its callers and the weak cache are left with. A test typically enters bundles in the
 * version database, takes the facade's instance, loads through it and then steps player frames,
 * while callbacks append what they receive to a list that is compared in order. The version
 * database, the facade and the weak cache are singletons shared by the code under test. Bundles
 * therefore have to be entered before the first Instance() call, which reads the manifest, and
 * tests that loop over cases with new databases dispose the facade and database between rounds.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "assets/VerMgr.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "foundation/Diagnostics.h"
#include "tests/ClimbingNames.h"
#include "tests/assets/BundleLoaderSupport.h"

namespace {

using assets_test::Entry;
using assets_test::LoaderTest;
using Zentho::Sys::AssetLoader2;
using Zentho::Sys::AssetsWeakMgr;
using ResPos = Zentho::Sys::VerData::ResPos;

// Adds to the loader fixture a way to place bundles where the version database says they are.
// Tests call Db before AssetLoader2::Instance(), because the manifest is expected to be there as
// soon as the facade exists.
class FacadeTest : public LoaderTest {
  protected:
    // Entries of the version database for the manifest and bundles, each file written where its
    // position says (package or local store).
    void Db(const std::vector<std::tuple<std::string, ResPos, std::vector<std::uint8_t>>>& files) {
        auto m = Zentho::Sys::VerMgr::Instance();
        // Prepared only if needed, so a second Db call adds to the same database, while one made
        // after VerMgr::Dispose starts a new one.
        if (!m->isInit()) m->PrepareDb2();
        for (const auto& [bundle, pos, bytes] : files) {
            // Callers name bundles relative to the ui folder and the prefix is added here:
            // "prefab/panel.vexa3d" is entered as "ui/prefab/panel.vexa3d", and the manifest,
            // passed as "ui", becomes "ui/ui".
            auto e = Entry("ui/" + bundle, 1, pos);
            m->UpdateVerDb(e);
            // Every position except LOCAL maps to the package folder, REMOTE_RES included; a
            // remote entry has to come with empty bytes, or its file would be found on disk.
            auto dir = pos == ResPos::LOCAL ? root_ : package_;
            // A file lies in a folder named by the first character of its id, so id "7f3a" would
            // be stored as 7/7f3a. The folder is made even when no file follows, which lets a test
            // plant something else at that path.
            std::filesystem::create_directories(dir / e->id.substr(0, 1));
            // Empty bytes mean an entry without a file: the database knows the bundle but nothing
            // can be read for it.
            if (!bytes.empty()) WriteFile(dir / e->id.substr(0, 1) / e->id, bytes);
        }
    }
    // The name is pasted into the JSON unescaped, so it must not hold quotes or backslashes. Asset
    // and object share the name, which is why a copy of "Panel" is expected to be called
    // "Panel(Clone)".
    static std::vector<std::uint8_t> Template(const std::string& name) {
        Engine::BundleBuilder b;
        b.AddTemplate(name, R"({"name":")" + name + R"("})");
        return b.Build();
    }
};

TEST_F(FacadeTest, DisposeWithoutAnInstanceStillDropsTheWeakCache) {
    // Creates the cache alone, with no facade, so Dispose has to drop it even when it finds no
    // instance to dispose.
    AssetsWeakMgr::Instance();
    ASSERT_FALSE(AssetLoader2::HasInstance());
    AssetLoader2::Dispose();
    EXPECT_FALSE(AssetsWeakMgr::HasInstance());
}

TEST_F(FacadeTest, DestroyingItsRootDisposesTheFacadeAndTheNextUseBuildsAFreshOne) {
    auto* f = AssetLoader2::Instance();
    AssetsWeakMgr::Instance();
    // The facade's own object hangs below a root object, so destroying the root reaches the facade
    // through the hierarchy and not through Dispose.
    auto* root = f->sceneObject()->transform()->parent()->sceneObject();
    // From here on f must not be used; what follows asks the static HasInstance and then takes a
    // new pointer.
    Engine::Object::DestroyImmediate(root);
    EXPECT_FALSE(AssetLoader2::HasInstance());
    EXPECT_FALSE(AssetsWeakMgr::HasInstance());
    auto* fresh = AssetLoader2::Instance();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->uiLoader);
}

TEST_F(FacadeTest, InstanceLivesUnderTheNoDestroyRootAndStepsItsLoader) {
    Db({{"ui", ResPos::ORIG, Engine::BundleBuilder::BuildManifest({{"prefab/panel.vexa3d", {}}})},
        {"prefab/panel.vexa3d", ResPos::ORIG, Template("Panel")}});
    auto* f = AssetLoader2::Instance();
    // No frame has been stepped yet, so the manifest must have been read while the instance was
    // being built.
    ASSERT_TRUE(f->uiLoader && f->uiLoader->m_Manifest);
    EXPECT_EQ(f->sceneObject()->name(), "Assetloader");
    EXPECT_EQ(AssetLoader2::Instance(), f);

    // An empty asset name is refused before any bundle is opened, as the empty table of loaded
    // bundles shows two lines below.
    EXPECT_EQ(f->LoadUI("prefab/panel.vexa3d", "", "GameObject"), nullptr);
    EXPECT_TRUE(Logged("AssetLoader2.LoadUI,assetBundleName或者assetName为空"));
    EXPECT_TRUE(f->uiLoader->m_LoadedAssetBundles.empty());

    auto* parent = Engine::SceneObject::Create("parent");
    // The synchronous road returns a copy placed under the given parent, hence the "(Clone)"
    // suffix, whereas the asynchronous load further down delivers the template itself, named plain
    // "Panel".
    auto* copy = f->LoadUI("prefab/panel.vexa3d", "Panel", "GameObject", parent);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_EQ(copy->name(), "Panel(Clone)");

    std::vector<std::string> got;
    f->LoadUIAsync("prefab/panel.vexa3d", "Panel", "GameObject",
                   Zentho::Sys::LoadAssetCallback(
                       [&](Engine::Object* o, const ObjectArray&) { got.push_back(o ? o->name() : "none"); }),
                   {});
    // One round is a player frame followed by a timer tick. Running more rounds than one load
    // needs would also expose a callback that is called twice.
    for (int i = 0; i < 3; ++i) player_->Step(0.016), Zentho::util::TimerManager2::Tick();
    EXPECT_EQ(got, std::vector<std::string>{"Panel"});

    AssetLoader2::Dispose();
    EXPECT_FALSE(AssetLoader2::HasInstance());
    EXPECT_FALSE(AssetsWeakMgr::HasInstance());
}

TEST_F(FacadeTest, LuaLoadUIGameObjectRefusesABundleWithADependencyOnTheCdn) {
    Db({{"ui", ResPos::ORIG,
         Engine::BundleBuilder::BuildManifest(
             {{"prefab/panel.vexa3d", {"common/far.vexa3d"}}, {"common/far.vexa3d", {}}})},
        {"prefab/panel.vexa3d", ResPos::ORIG, Template("Panel")},
        {"common/far.vexa3d", ResPos::REMOTE_RES, {}}});
    auto* f = AssetLoader2::Instance();
    EXPECT_FALSE(f->CheckUIInLocal("Prefab/Panel.vexa3d"));
    // The panel's own file is in the package, but its dependency is entered as remote, so the
    // script road returns null and opens nothing, not even the panel.
    EXPECT_EQ(f->LuaLoadUIGameObject("prefab/panel.vexa3d", "Panel"), nullptr);
    EXPECT_TRUE(f->uiLoader->m_LoadedAssetBundles.empty());
    EXPECT_EQ(f->LuaLoadUIGameObject("", "Panel"), nullptr);
    EXPECT_TRUE(Logged("LuaLoadUIGameObject assetBundleName nil"));
    EXPECT_EQ(f->LuaLoadUIGameObject("prefab/panel.vexa3d", ""), nullptr);
    EXPECT_TRUE(Logged("LuaLoadUIGameObject assetName nil"));

    // LoadUI makes no such check: for the same bundle it logs the dependency it could not get and
    // still returns a copy.
    EXPECT_TRUE(f->LoadUI("prefab/panel.vexa3d", "Panel", "GameObject"));
    EXPECT_TRUE(Logged("failed to get url:common/far.vexa3d"));
    EXPECT_EQ(f->GetVideoUrl(""), "");
}

TEST_F(FacadeTest, OutsideImagesAreDecodedOnceAndNamesAreChecked) {
    auto png = Engine::Texture::Create(3, 2)->EncodeToPNG();
    std::filesystem::create_directories(package_ / "bg");
    WriteFile(package_ / "bg/login.png", png);
    auto* f = AssetLoader2::Instance();
    auto s1 = f->LoadUITextureOutSide("bg/login.png");
    ASSERT_TRUE(s1);
    // The sprite covers the whole picture: a 3 by 2 image gives the rectangle 0, 0, 3, 2.
    EXPECT_EQ(s1->rect(), (Engine::Rect{0, 0, 3, 2}));
    EXPECT_EQ(s1->pivot().x, 0.0f);
    // With the file gone, the second load can succeed only from the facade's own table, and it
    // must return the very same sprite.
    std::filesystem::remove(package_ / "bg/login.png");
    EXPECT_EQ(f->LoadUITextureOutSide("bg/login.png"), s1);
    EXPECT_EQ(f->LoadUITextureOutSide("bg/missing.png"), nullptr);
    // A failed name leaves no entry behind, so the table holds no null sprite for it.
    EXPECT_FALSE(f->outsideTextureDict.count("bg/missing.png"));

    // A real file with content, so a name that reached it would return bytes and fail the check
    // instead of passing merely because nothing was there.
    WriteFile(base_ / "secret.txt", {'s'});
    for (const auto& bad : zentho_test::ClimbingNames()) {
        EXPECT_EQ(f->LoadBytesOutSide(bad), std::nullopt) << bad;
        EXPECT_EQ(f->LoadUIRawTextureOutSide(bad), nullptr) << bad;
    }
    WriteFile(package_ / "note.txt", {'h', 'i'});
    EXPECT_EQ(f->LoadTxtOutSide("note.txt"), "hi");
    // A missing text file reads as an empty string, so callers can't tell it from a file that is
    // empty.
    EXPECT_EQ(f->LoadTxtOutSide("none.txt"), "");
}

// The format follows from extension and platform together. Case in the extension doesn't matter
// ("a.PNG" counts as png), png gets a format with alpha, and an extension that is neither jpg nor
// png falls back to RGB565 even on the mobile platforms.
TEST_F(FacadeTest, TextureFormatTable) {
    using P = Engine::RuntimePlatform;
    struct Case {
        const char* file;
        P platform;
        const char* format;
    } cases[] = {
        {"a.jpg", P::Android, "ETC2_RGB"},        {"a.png", P::Android, "ETC2_RGBA8"},
        {"a.jpg", P::IPhonePlayer, "PVRTC_RGB4"}, {"a.PNG", P::OSXEditor, "PVRTC_RGBA4"},
        {"a.jpg", P::LinuxPlayer, "RGB565"},      {"a.png", P::WindowsPlayer, "RGBA32"},
        {"a.bmp", P::Android, "RGB565"},          {"noext", P::IPhonePlayer, "RGB565"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssetLoader2::TextureFormatFor(c.file, c.platform), c.format) << c.file;
}

TEST_F(FacadeTest, EveryQueuedAudioLoadIsAnswered) {
    WriteFile(package_ / "click.mp3", {1, 2, 3, 4});
    auto* f = AssetLoader2::Instance();
    std::vector<std::string> got;
    auto cb = Zentho::Sys::LoadAssetCallback([&](Engine::Object* o, const ObjectArray& a) {
        auto* clip = dynamic_cast<Engine::AudioClip*>(o);
        // The label in a[0] tells the answers apart. The any_cast throws if the argument is not a
        // std::string, so each load using this callback must pass one.
        got.push_back(std::any_cast<std::string>(a[0]) + ":" +
                      (clip ? std::to_string(clip->bytes().size()) : "none"));
    });
    f->LoadAudio("click.mp3", cb, {std::string("ok")});
    f->LoadAudio("missing.mp3", cb, {std::string("missing")});
    // A load without a callback must still leave the queue without calling anything; the empty
    // loadQueue below covers it.
    f->LoadAudio("click.mp3", nullptr, {});
    player_->Step(0.016);
    player_->Step(0.016);
    // Answers come in the order asked, and a failed load doesn't hold up the queue. The 4 in
    // "ok:4" is the number of bytes written to click.mp3.
    EXPECT_EQ(got, (std::vector<std::string>{"ok:4", "missing:none"}));
    EXPECT_TRUE(f->loadQueue.empty());
    EXPECT_TRUE(Logged("load audio error:"));
}

// A sound's name comes from a script: only a name below the package folder is read, and only a regular file
// there (a FIFO or a folder at the name is answered with none at once, never a hang or a raise).
TEST_F(FacadeTest, AudioNamesLeavingThePackageAndFilesNotRegularAreAnsweredWithNone) {
    WriteFile(base_ / "secret.txt", {'s'});
    WriteFile(package_ / "secret.txt", {'s'});
    std::filesystem::create_directories(package_ / "d");
    // Opening a FIFO for reading blocks until a writer appears, and there is none here, so the
    // file type has to be checked before the open or the frame step would hang.
    ASSERT_EQ(::mkfifo((package_ / "fifo.mp3").c_str(), 0644), 0);
    std::filesystem::create_directories(package_ / "folder.mp3");
    std::vector<std::string> names = zentho_test::ClimbingNames();
    // The full path of a file that does exist inside the package: it is answered with none because
    // a name has to be relative to the package folder, wherever it leads.
    names.push_back((package_ / "secret.txt").string());
    names.push_back("fifo.mp3");
    names.push_back("folder.mp3");
    auto* f = AssetLoader2::Instance();
    std::vector<std::string> got;
    auto cb = Zentho::Sys::LoadAssetCallback([&](Engine::Object* o, const ObjectArray& a) {
        got.push_back(std::any_cast<std::string>(a[0]) + (o ? ":read" : ":none"));
    });
    std::vector<std::string> want;
    for (const auto& n : names) {
        f->LoadAudio(n, cb, {n});
        // Names are queued and expected in the same order, so one name that was read, dropped or
        // answered twice makes the lists differ.
        want.push_back(n + ":none");
    }
    player_->Step(0.016);
    player_->Step(0.016);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(Logged("not a name below the package folder"));
    EXPECT_TRUE(Logged("fifo.mp3 is not a regular file"));
    EXPECT_TRUE(Logged("folder.mp3 is a folder"));
}

TEST_F(FacadeTest, ShadersAreReplacedAndUnusedAssetsSweptOnce) {
    Engine::Shader::Register("Legacy/Old");
    Engine::Shader::Register("Mobile/New");
    auto* f = AssetLoader2::Instance();
    auto* go = Engine::SceneObject::Create("fx");
    auto* child = Engine::SceneObject::Create("child");
    child->transform()->SetParent(go->transform(), false);
    // The renderer sits on an inactive child, so both the replacement and the shader checks must
    // walk the hierarchy without skipping inactive objects.
    child->SetActive(false);
    auto* r = child->AddComponent<Engine::Renderer>();
    auto old =
        std::static_pointer_cast<Engine::Shader>(Engine::Shader::Find("Legacy/Old")->shared_from_this());
    r->SetSharedMaterial(std::make_shared<Engine::Material>("m", old));
    // A renderer holds materials in two places, the shared one and its own list; both get the old
    // shader so that a replacement reaching just one of them fails.
    r->materials.push_back(std::make_shared<Engine::Material>("own", old));
    f->ReplaceShader(go, "Legacy/Old", "Mobile/New");
    EXPECT_EQ(r->sharedMaterial()->shaderSwaps(), std::vector<std::string>{"Mobile/New"});
    EXPECT_EQ(r->materials[0]->shaderSwaps(), std::vector<std::string>{"Mobile/New"});
    EXPECT_EQ(f->GetShader("Missing/One"), nullptr);
    // Registered after the first lookup failed, so a new search would now find it. In use, a
    // shader has to be registered before anyone first asks for it through GetShader.
    Engine::Shader::Register("Missing/One");
    EXPECT_EQ(f->GetShader("Missing/One"), nullptr);  // the failed lookup is cached
    EXPECT_TRUE(AssetLoader2::CheckShader(Engine::Shader::Find("Mobile/New"), "Mobile/New"));
    EXPECT_FALSE(AssetLoader2::CheckShader(nullptr, "Mobile/New"));

    auto* bad = Engine::Shader::Register("Legacy/Unsupported", false);
    r->sharedMaterial()->SetShader(std::static_pointer_cast<Engine::Shader>(bad->shared_from_this()));
    f->checkShaders(go);
    // "obj" names the object carrying the renderer and "go" the one passed in. The scene-wide
    // check has no starting object, so its message ends after "obj".
    EXPECT_TRUE(Logged("check shader:Legacy/Unsupported,issupport:False,obj:child,go:fx"));
    f->checkSceneShaders();
    EXPECT_TRUE(Logged("check scene shader:Legacy/Unsupported,issupport:False,obj:child"));

    // The counter is static and may have moved earlier, so the sweeps are measured as a difference
    // from this value.
    int before = Zentho::util::CollectUtil::UnloadUnusedAssetsNum();
    f->UnloadUnusedAssets();
    EXPECT_EQ(Zentho::util::CollectUtil::UnloadUnusedAssetsNum(), before);
    // The flag permits a single sweep: the first call below runs it and lowers the flag, the
    // second does nothing, and the counter ends at before + 1.
    f->canUnloadUnusedAssets = true;
    f->UnloadUnusedAssets();
    f->UnloadUnusedAssets();
    EXPECT_EQ(Zentho::util::CollectUtil::UnloadUnusedAssetsNum(), before + 1);
    EXPECT_FALSE(f->canUnloadUnusedAssets);
    // Shaders are registered in static state, which would otherwise carry over into later tests.
    Engine::Shader::ClearRegistry();
}

TEST_F(FacadeTest, ACallbackThatDisposesTheFacadeEndsThePassSafely) {
    // Loads on one bundle; the first callback disposes the facade, later ones are answered with none.
    struct Case {
        int loads;
        std::vector<std::string> expected;
    } cases[] = {
        {1, {"Panel"}},
        {2, {"Panel", "none"}},
    };
    for (const auto& c : cases) {
        Db({{"ui", ResPos::ORIG, Engine::BundleBuilder::BuildManifest({{"prefab/panel.vexa3d", {}}})},
            {"prefab/panel.vexa3d", ResPos::ORIG, Template("Panel")}});
        auto* f = AssetLoader2::Instance();
        std::vector<std::string> got;
        for (int i = 0; i < c.loads; ++i)
            f->LoadUIAsync("prefab/panel.vexa3d", "Panel", "GameObject",
                           Zentho::Sys::LoadAssetCallback([&](Engine::Object* o, const ObjectArray&) {
                               got.push_back(o ? o->name() : "none");
                               // Dispose runs while the loader is still handing out answers. With
                               // two loads, the first callback gets "Panel" and disposes; the
                               // second load is then answered with none, and its callback calls
                               // Dispose once more, so Dispose must bear being called again at
                               // that point.
                               AssetLoader2::Dispose();
                           }),
                           {});
        for (int i = 0; i < 5; ++i) player_->Step(0.016), Zentho::util::TimerManager2::Tick();
        EXPECT_EQ(got, c.expected) << c.loads;
        EXPECT_FALSE(AssetLoader2::HasInstance());
        EXPECT_FALSE(AssetsWeakMgr::HasInstance());
        // Lets the next round's Db call prepare a new database instead of adding to this one.
        Zentho::Sys::VerMgr::Dispose();
    }
}

TEST_F(FacadeTest, DisposeAnswersEveryPendingLoadWithNone) {
    Db({{"ui", ResPos::ORIG, Engine::BundleBuilder::BuildManifest({{"prefab/panel.vexa3d", {}}})},
        {"prefab/panel.vexa3d", ResPos::ORIG, Template("Panel")}});
    WriteFile(package_ / "click.mp3", {1, 2});
    auto* f = AssetLoader2::Instance();
    std::vector<std::string> got;
    auto cb = Zentho::Sys::LoadAssetCallback([&](Engine::Object* o, const ObjectArray& a) {
        got.push_back(std::any_cast<std::string>(a[0]) + ":" + (o ? o->name() : "none"));
    });
    f->LoadUIAsync("prefab/panel.vexa3d", "Panel", "GameObject", cb, {std::string("ui")});
    // The bundle holds no sprite, which doesn't matter here: Dispose comes before any frame, so
    // the load is still pending.
    f->LoadUISpriteAsync("prefab/panel.vexa3d", "Panel", cb, {std::string("sprite")});
    f->LoadAudio("click.mp3", cb, {std::string("audio")});
    AssetLoader2::Dispose();
    // Compared before any frame is stepped, so the callbacks must have run inside Dispose itself,
    // the bundle loads first and the audio queue after them.
    EXPECT_EQ(got, (std::vector<std::string>{"ui:none", "sprite:none", "audio:none"}));
    // Further frames must add nothing: a load answered by Dispose is not answered again later.
    for (int i = 0; i < 3; ++i) player_->Step(0.016), Zentho::util::TimerManager2::Tick();
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(FacadeTest, ABundleOrDependencyUnknownToTheDatabaseIsAnsweredOnceAndLoggedOnce) {
    struct Case {
        const char* bundle;
        const char* missing;
        std::vector<std::string> expected;
    } cases[] = {
        {"prefab/gone.vexa3d", "prefab/gone.vexa3d", {"none"}},
        // A failed dependency is skipped when its bundle is handed out.
        {"prefab/panel.vexa3d", "common/gone.vexa3d", {"Panel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        // The count of log lines below is per case, so lines from the previous round must go
        // first.
        ClearLog();
        Db({{"ui", ResPos::ORIG,
             Engine::BundleBuilder::BuildManifest(
                 {{"prefab/panel.vexa3d", {"common/gone.vexa3d"}}, {"prefab/gone.vexa3d", {}}})},
            {"prefab/panel.vexa3d", ResPos::ORIG, Template("Panel")}});
        auto* f = AssetLoader2::Instance();
        std::vector<std::string> got;
        f->LoadUIAsync(c.bundle, "Panel", "GameObject",
                       Zentho::Sys::LoadAssetCallback([&](Engine::Object* o, const ObjectArray&) {
                           got.push_back(o ? o->name() : "none");
                       }),
                       {});
        // Far more frames than a load needs, so that a retry would show up as a second answer, a
        // second log line or an operation still in progress.
        for (int i = 0; i < 20; ++i) player_->Step(0.016), Zentho::util::TimerManager2::Tick();
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(CountLogged(std::string("failed to get url:") + c.missing), 1);
        EXPECT_TRUE(f->uiLoader->m_InProgressOperations.empty());
        AssetLoader2::Dispose();
        Zentho::Sys::VerMgr::Dispose();
    }
}

TEST_F(FacadeTest, ATextAssetIsNotRecordedAsItsBundlesMainAsset) {
    Engine::BundleBuilder b;
    b.AddTemplate("Panel", R"({"name":"Panel"})");
    b.AddText("readme", "read me");
    Db({{"ui", ResPos::ORIG, Engine::BundleBuilder::BuildManifest({{"prefab/panel.vexa3d", {}}})},
        {"prefab/panel.vexa3d", ResPos::ORIG, b.Build()}});
    auto* f = AssetLoader2::Instance();
    // The order matters: the text is loaded first. Were it recorded as the main asset of the
    // bundle, the LoadUI that follows could be handed the text instead of the template.
    EXPECT_EQ(f->LuaLoadText("prefab/panel.vexa3d", "readme"), "read me");
    auto* copy = f->LoadUI("prefab/panel.vexa3d", "Panel", "GameObject");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Panel(Clone)");
    std::vector<std::string> got;
    auto cb = Zentho::Sys::LoadAssetCallback(
        [&](Engine::Object* o, const ObjectArray&) { got.push_back(o ? o->name() : "none"); });
    f->LoadUIAsync("prefab/panel.vexa3d", "readme", "TextAsset", cb, {});
    // The text load has to finish before the template is asked for, so that the second request
    // meets whatever the first one left in the cache.
    for (int i = 0; i < 3; ++i) player_->Step(0.016), Zentho::util::TimerManager2::Tick();
    f->LoadUIAsync("prefab/panel.vexa3d", "Panel", "GameObject", cb, {});
    for (int i = 0; i < 3; ++i) player_->Step(0.016), Zentho::util::TimerManager2::Tick();
    EXPECT_EQ(got, (std::vector<std::string>{"readme", "Panel"}));
}

TEST_F(FacadeTest, TheWeakCacheUnloadsABundleWhoseMainAssetNobodyHolds) {
    Engine::BundleBuilder tex;
    tex.AddTexture("bg", Engine::Texture::Create(2, 2)->EncodeToPNG());
    Db({{"ui", ResPos::ORIG,
         Engine::BundleBuilder::BuildManifest({{"prefab/panel.vexa3d", {}}, {"tex/bg.vexa3d", {}}})},
        {"prefab/panel.vexa3d", ResPos::ORIG, Template("Panel")},
        {"tex/bg.vexa3d", ResPos::ORIG, tex.Build()}});
    auto* f = AssetLoader2::Instance();
    struct Case {
        const char* bundle;
        const char* asset;
        const char* type;
    } cases[] = {{"prefab/panel.vexa3d", "Panel", "GameObject"}, {"tex/bg.vexa3d", "bg", "Texture2D"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        // The number of open bundles is counted across the process, so the test compares against
        // the count at the start of each round.
        const int open = Engine::Bundle::openCount();
        // A weak pointer, because a strong one held by the test would itself keep the asset in use
        // and stop the sweep from unloading its bundle.
        std::weak_ptr<Engine::Object> main;
        if (std::string(c.type) == "GameObject") {
            auto* copy = f->LoadUI(c.bundle, c.asset, c.type);
            ASSERT_TRUE(copy);
            main = f->loadUIObject(c.bundle, c.asset, c.type);
            Engine::Object::DestroyImmediate(copy);  // the only copy
        } else {
            // The texture is held only inside this block. A template has no such holder; there the
            // copy in the world is what must be destroyed.
            auto t = f->LoadUIRawTexture(c.bundle);
            ASSERT_TRUE(t);
            main = t;
        }  // the caller lets go
        // Letting go doesn't close the bundle by itself. It is still open here, so the later drop
        // in the count comes from the sweep and the frames after it.
        ASSERT_EQ(Engine::Bundle::openCount(), open + 1);
        ASSERT_TRUE(f->uiLoader->m_LoadedAssetBundles.count(c.bundle));
        AssetsWeakMgr::Instance().checkGC(true);
        // The sweep is followed by several frames before the result is checked, by which time the
        // bundle must be closed and its entry gone from toDelAsset too.
        for (int i = 0; i < 10; ++i) player_->Step(0.016), Zentho::util::TimerManager2::Tick();
        EXPECT_EQ(Engine::Bundle::openCount(), open);
        EXPECT_FALSE(f->uiLoader->m_LoadedAssetBundles.count(c.bundle));
        EXPECT_FALSE(f->uiLoader->toDelAsset.count(c.bundle));
        EXPECT_EQ(AssetsWeakMgr::Instance().getMainAssets("ui", c.bundle, c.asset, c.type), nullptr);
        // The lock gives null if the memory is gone; otherwise IsAlive tells whether the engine
        // still counts the object as living. Either way of ending passes.
        auto left = main.lock();
        EXPECT_FALSE(IsAlive(left.get()));  // nothing of it stays in memory or in the world
    }
}

TEST_F(FacadeTest, ABadPayloadAnswersNoneAndALaterGoodLoadIsDelivered) {
    Engine::BundleBuilder bad;
    // The name is a number where a string is expected. The bundle itself builds and opens
    // normally, so the failure arises when the asset is made from its payload.
    bad.AddTemplate("Bad", R"({"name":5})");
    Db({{"ui", ResPos::ORIG,
         Engine::BundleBuilder::BuildManifest({{"prefab/bad.vexa3d", {}}, {"prefab/good.vexa3d", {}}})},
        {"prefab/bad.vexa3d", ResPos::ORIG, bad.Build()},
        {"prefab/good.vexa3d", ResPos::ORIG, Template("Good")}});
    auto* f = AssetLoader2::Instance();
    EXPECT_EQ(f->LoadUI("prefab/bad.vexa3d", "Bad", "GameObject"), nullptr);
    std::vector<std::string> got;
    auto cb = Zentho::Sys::LoadAssetCallback(
        [&](Engine::Object* o, const ObjectArray&) { got.push_back(o ? o->name() : "none"); });
    f->LoadUIAsync("prefab/bad.vexa3d", "Bad", "GameObject", cb, {});
    f->LoadUIAsync("prefab/good.vexa3d", "Good", "GameObject", cb, {});
    for (int i = 0; i < 5; ++i) player_->Step(0.016), Zentho::util::TimerManager2::Tick();
    // The bad load is answered in its turn and doesn't stop the good one queued behind it.
    EXPECT_EQ(got, (std::vector<std::string>{"none", "Good"}));
    EXPECT_TRUE(EngineLogged("asset Bad has a bad payload"));
}

// A folder or a FIFO planted at a bundle's file is no bundle: LoadUI answers null and LoadUIAsync none, at
// once, never a raise or a blocked main thread.
TEST_F(FacadeTest, AFolderOrFifoAtABundlesFileIsAnsweredWithNone) {
    Db({{"ui", ResPos::ORIG,
         Engine::BundleBuilder::BuildManifest({{"prefab/folder.vexa3d", {}}, {"prefab/fifo.vexa3d", {}}})},
        {"prefab/folder.vexa3d", ResPos::ORIG, {}},
        {"prefab/fifo.vexa3d", ResPos::ORIG, {}}});
    // Rebuilds the path Db uses, from the same Entry arguments. If the layout in Db changes, this
    // has to change with it, or the folder and FIFO would be planted where nobody looks.
    const auto at = [&](const std::string& bundle) {
        const std::string id = Entry("ui/" + bundle, 1, ResPos::ORIG)->id;
        return package_ / id.substr(0, 1) / id;
    };
    std::filesystem::create_directories(at("prefab/folder.vexa3d"));
    // The parent folder already exists because Db creates it even for an entry without bytes;
    // mkfifo would fail without it.
    ASSERT_EQ(::mkfifo(at("prefab/fifo.vexa3d").c_str(), 0644), 0);
    auto* f = AssetLoader2::Instance();
    std::vector<std::string> got;
    auto cb = Zentho::Sys::LoadAssetCallback(
        [&](Engine::Object* o, const ObjectArray&) { got.push_back(o ? o->name() : "none"); });
    for (const char* bundle : {"prefab/folder.vexa3d", "prefab/fifo.vexa3d"}) {
        SCOPED_TRACE(bundle);
        Engine::SceneObject* copy = nullptr;
        // Both roads are tried on the same bundle, the synchronous one first, so its failure must
        // leave the loader able to accept and answer the asynchronous request.
        EXPECT_NO_THROW(copy = f->LoadUI(bundle, "X", "GameObject"));
        EXPECT_EQ(copy, nullptr);
        EXPECT_NO_THROW(f->LoadUIAsync(bundle, "X", "GameObject", cb, {}));
    }
    for (int i = 0; i < 5; ++i) player_->Step(0.016), Zentho::util::TimerManager2::Tick();
    EXPECT_EQ(got, (std::vector<std::string>{"none", "none"}));
}

}  // namespace
