/*
 * Drives load requests through a bundle loader one frame at a time and checks when, in what order
 * and with what their callbacks are answered. A test puts bundles and a manifest into place, makes
 * the loader, then issues requests whose callbacks append to calls_; Frame() moves the queued
 * operations on until those callbacks run. Requests are also made or cancelled from inside a
 * callback, which shows how the operation list behaves while it is being worked through. The last
 * test needs no loader and updates two operations directly.
 */
#include <gtest/gtest.h>

#include "assets/VerMgr.h"
#include "tests/assets/BundleLoaderSupport.h"

namespace {

using assets_test::LoaderTest;
using Zentho::Sys::AssetBundleLoadAssetOperationFull;
using Zentho::Sys::LoadAssetCallback;
using ResPos = Zentho::Sys::VerData::ResPos;

class LoadOperationTest : public LoaderTest {
  protected:
    // The bundle and manifest are written before MakeLoader(), so the loader has its manifest from
    // the first request on and nothing waits for one.
    Zentho::Sys::SubAssetLoader& ThreeAssetLoader() {
        Put("prefab/a.vexa3d", Texts({"x", "y", "z"}));
        PutManifest({{"prefab/a.vexa3d", {}}});
        return MakeLoader();
    }
    // Passes the asset name as the callback's parameter too, so a record such as 1:z:z reads as
    // label, delivered asset, parameter. The returned id is what RemoveOperationCallBack() takes.
    double Ask(const std::string& asset, LoadAssetCallback cb) {
        return loader_->LoadAsset("prefab/a.vexa3d", asset, "TextAsset", std::move(cb), {std::string(asset)});
    }
};

TEST_F(LoadOperationTest, ThreeRequestsGetConsecutiveIdsAndRunInIdOrderInOneFrame) {
    ThreeAssetLoader();
    // Asked in the order z, x, y, so answers sorted by asset name would fail the check on calls_.
    double n = Ask("z", Recorder("1"));
    EXPECT_EQ(Ask("x", Recorder("2")), n + 1);
    EXPECT_EQ(Ask("y", Recorder("3")), n + 2);
    Frame();  // local check
    EXPECT_TRUE(calls_.empty());
    Frame();  // bundle open, delivery
    EXPECT_EQ(calls_, (std::vector<std::string>{"1:z:z", "2:x:x", "3:y:y"}));
    EXPECT_TRUE(loader_->m_InProgressOperations.empty());
}

TEST_F(LoadOperationTest, ARequestMadeInsideACallbackRunsNextFrameAndCanBeCancelled) {
    ThreeAssetLoader();
    double inner = 0, cancelled = 0;
    Ask("x", LoadAssetCallback([&](Engine::Object*, const ObjectArray&) {
            calls_.push_back("outer");
            inner = Ask("y", Recorder("inner"));
            cancelled = Ask("z", Recorder("cancelled"));
            // Cancels a request queued a moment earlier, while the outer callback is still
            // running.
            loader_->RemoveOperationCallBack("prefab/a.vexa3d", cancelled);
        }));
    Frame();
    Frame();
    ASSERT_EQ(calls_, std::vector<std::string>{"outer"});
    // An id above 0 means the request was queued; a cache hit or an empty name gives 0.
    EXPECT_GT(inner, 0);
    EXPECT_EQ(cancelled, inner + 1);
    Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"outer", "inner:y:y"}));
    // One more frame, in which a late answer to the cancelled request would show up.
    Frame();
    EXPECT_EQ(calls_.size(), 2u);
    EXPECT_TRUE(loader_->m_InProgressOperations.empty());
}

TEST_F(LoadOperationTest, CancelBeforeArrivalAndDuringDelivery) {
    ThreeAssetLoader();
    double first = Ask("x", Recorder("first"));
    double third = 0;
    // The callback holds third by reference, so it sees the id assigned further down, before the
    // first frame runs.
    Ask("y", LoadAssetCallback([&](Engine::Object*, const ObjectArray&) {
            calls_.push_back("second");
            loader_->RemoveOperationCallBack("prefab/a.vexa3d", third);
        }));
    third = Ask("z", Recorder("third"));
    loader_->RemoveOperationCallBack("prefab/a.vexa3d", first);
    Frame();
    Frame();
    EXPECT_EQ(calls_, std::vector<std::string>{"second"});
}

TEST_F(LoadOperationTest, AFailedBundleAnswersEveryWaiterOnceWithNone) {
    Put("prefab/a.vexa3d", Texts({"x"}));
    // The manifest lists this file and it exists, but its 13 bytes of plain text are no bundle, so
    // the failure comes at the open and not at the lookup.
    WriteFile(PkgBase() / "prefab/bad.vexa3d",
              {'n', 'o', 't', ' ', 'a', ' ', 'b', 'u', 'n', 'd', 'l', 'e', '!'});
    PutManifest({{"prefab/a.vexa3d", {}}, {"prefab/bad.vexa3d", {}}});
    MakeLoader();
    loader_->LoadAsset("prefab/bad.vexa3d", "x", "TextAsset", Recorder("1"), {std::string("a1")});
    loader_->LoadAsset("prefab/bad.vexa3d", "y", "TextAsset", Recorder("2"), {std::string("a2")});
    // More frames than a delivery needs, so a second answer to either waiter would be recorded as
    // well.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(calls_, (std::vector<std::string>{"1:none:a1", "2:none:a2"}));
    EXPECT_EQ(loader_->m_DownloadingErrors["prefab/bad.vexa3d"], "LoadFromFileFail");
    EXPECT_TRUE(Logged("failed to get assetbundle :prefab/bad.vexa3d"));
    EXPECT_TRUE(loader_->m_InProgressOperations.empty());
}

TEST_F(LoadOperationTest, ABundleWaitingForADownloadDeliversOnceItIsLocal) {
    auto verMgr = Zentho::Sys::VerMgr::Instance();
    verMgr->PrepareDb2();
    // The database names carry the loader's folder: the loader "ui" asks for prefab/late.vexa3d
    // and the entry is ui/prefab/late.vexa3d.
    auto manifest = assets_test::Entry("ui/ui", 1, ResPos::ORIG);
    auto remote = assets_test::Entry("ui/prefab/late.vexa3d", 1, ResPos::REMOTE_RES);
    verMgr->UpdateVerDb(manifest);
    verMgr->UpdateVerDb(remote);
    // An id starting with "a" is stored in folder a, as a/ followed by the whole id.
    auto stored = [](const Zentho::Sys::VerDataPtr& e) { return e->id.substr(0, 1) + "/" + e->id; };
    std::filesystem::create_directories(package_ / manifest->id.substr(0, 1));
    WriteFile(package_ / stored(manifest),
              Engine::BundleBuilder::BuildManifest({{"prefab/late.vexa3d", {}}}));

    loader_ = std::make_unique<Zentho::Sys::SubAssetLoader>("ui");
    loader_->routineHost = host_;
    loader_->Initialize();
    ASSERT_TRUE(loader_->m_Manifest);
    loader_->LoadAsset("prefab/late.vexa3d", "x", "TextAsset", Recorder("r"), {std::string("p")});
    EXPECT_EQ(loader_->waitToLoadBundles, std::vector<std::string>{"prefab/late.vexa3d"});
    // Two frames deliver a local bundle in the tests above, so three without an answer show that
    // the request is really waiting.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(calls_.empty());

    // The background download stores the file and marks the entry local.
    std::filesystem::create_directories(root_ / remote->id.substr(0, 1));
    Texts({"x"}).Write(root_ / stored(remote));
    // The change is made on a clone, so it reaches the database through UpdateVerDb() and not
    // through the entry already handed over. The file is written first, so the entry never says
    // LOCAL before there is a file to open.
    auto now = std::make_shared<Zentho::Sys::VerData>(remote->clone());
    now->pos = ResPos::LOCAL;
    verMgr->UpdateVerDb(now);
    Frame();  // the local check passes; the lookup starts the open
    EXPECT_TRUE(calls_.empty());
    Frame();
    Frame();
    EXPECT_EQ(calls_, std::vector<std::string>{"r:x:p"});
}

TEST_F(LoadOperationTest, ASpriteAskedFromACallbackRunsInTheNextFrame) {
    Put("prefab/a.vexa3d", Texts({"x"}));
    Put("atlas/b.vexa3d", Texts({"b"}));
    PutManifest({{"prefab/a.vexa3d", {}}, {"atlas/b.vexa3d", {}}});
    MakeLoader();
    Zentho::Sys::LocalConfig::useInsideUI = true;
    // The atlas is opened beforehand, so the sprite request has no bundle open to wait for and the
    // frame difference measures the queueing alone.
    ASSERT_TRUE(loader_->LoadAssetBundleSync("atlas/b.vexa3d"));
    int frame = 0, outerFrame = -1, spriteFrame = -1;
    Ask("x", LoadAssetCallback([&](Engine::Object*, const ObjectArray&) {
            outerFrame = frame;
            loader_->LoadSpriteAsync(
                "atlas/b.vexa3d", "b",
                LoadAssetCallback([&](Engine::Object*, const ObjectArray&) { spriteFrame = frame; }), {});
        }));
    // The callbacks read this loop counter by reference, which is how they note the frame they ran
    // in.
    for (frame = 0; frame < 5; ++frame) Frame();
    Zentho::Sys::LocalConfig::useInsideUI = false;
    ASSERT_GE(outerFrame, 0);
    EXPECT_EQ(spriteFrame, outerFrame + 1);
}

TEST_F(LoadOperationTest, AVersionBundleSkipsTheLocalCheck) {
    // No version entry is set up for either name, so isLocal can become true here only through the
    // bundle's name.
    AssetBundleLoadAssetOperationFull op("data/version.vexa3d", "res");
    EXPECT_TRUE(op.Update());
    EXPECT_TRUE(op.isLocal);
    AssetBundleLoadAssetOperationFull other("data/x.vexa3d", "res");
    other.Update();
    EXPECT_FALSE(other.isLocal);
}

}  // namespace
