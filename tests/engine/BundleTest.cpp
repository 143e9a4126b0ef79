/*
 * Tests asset bundles from the bytes up: the file layout, loading typed assets, unloading,
 * manifests and the builder that makes a set of bundles from a JSON description. Most tests build
 * a bundle in memory with BundleBuilder, open it with Bundle and load assets by name and type.
 * Asynchronous requests and component callbacks need a Player, whose Step moves them on. The
 * builder tests also look at the output folder, since a refused or killed build must not pass off
 * a mixture of files as a finished set. The last test forks child processes and kills them in the
 * middle of a build to check that.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/FileSet.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/resources/Bundle.h"
#include "engine/resources/BundleBuilder.h"
#include "tests/engine/TempDir.h"

namespace {

using namespace Engine;

// Made with python's struct: entries ("hello", text, "hi there") and ("raw", bytes, 00 01 02 ff).
const std::vector<std::uint8_t> kPythonBundle = {
    0x5a, 0x42, 0x4e, 0x44, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00,
    0x00, 0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x72, 0x61, 0x77,
    0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x68, 0x69, 0x20, 0x74, 0x68, 0x65, 0x72, 0x65, 0x00, 0x01, 0x02, 0xff};

struct Tagged : Component {
    std::string label;
};

// The counters are static because the instances are created by the loader and by Instantiate, out
// of the test's reach. A test must zero them before it counts.
struct Waking : Component {
    static inline int awoken = 0, started = 0;
    void Awake() override { ++awoken; }
    void Start() override { ++started; }
};

std::vector<std::uint8_t> Png(int w, int h) {
    auto t = Texture::Create(w, h);
    return t->EncodeToPNG();
}

TEST(BundleAssets, TemplatesStayDormantUntilCopied) {
    FakeClock clock;
    Player player{clock};
    // The template names its components by this string, so the type has to be registered before
    // the asset is loaded.
    ComponentRegistry::Register<Waking>("test.Waking");
    Waking::awoken = Waking::started = 0;
    BundleBuilder b;
    b.AddTemplate("screen", R"({"name":"Screen","components":[{"type":"test.Waking"}],
                                 "children":[{"name":"Part","components":[{"type":"test.Waking"}]}]})");
    auto bundle = Bundle::OpenFromMemory(b.Build());
    auto tmpl = std::dynamic_pointer_cast<SceneObject>(bundle->LoadAsset("screen", "GameObject"));
    ASSERT_TRUE(tmpl);
    player.Step(0.016);
    // The template reads as active in itself although it is dormant, so a copy needs no switching
    // on.
    EXPECT_TRUE(tmpl->activeSelf());
    EXPECT_EQ(Waking::awoken, 0);  // the template's own components never run
    EXPECT_EQ(Waking::started, 0);
    SceneObject* copy = Instantiate(*tmpl);
    EXPECT_TRUE(copy->activeInHierarchy());
    // Two, as both Screen and its child Part carry the component. Awake has run by the time
    // Instantiate returns, while Start waits for the next Step.
    EXPECT_EQ(Waking::awoken, 2);
    player.Step(0.016);
    EXPECT_EQ(Waking::started, 2);
    // Unloading with true destroys the loaded template but not copies made from it. The shared
    // pointer still holds the template's memory, so asking whether it is alive is valid.
    bundle->Unload(true);
    EXPECT_FALSE(IsAlive(tmpl.get()));
    EXPECT_TRUE(IsAlive(copy));
}

TEST(BundleAssets, APayloadMemberOfTheWrongTypeGivesNoneAndLeavesNothingBehind) {
    FakeClock clock;
    Player player{clock};
    std::vector<std::string> errors;
    // The sink collects into a local by reference, so it is reset before the test ends.
    Log::SetSink([&](LogType t, std::string_view m, std::string_view) {
        if (t == LogType::Error) errors.emplace_back(m);
    });
    // Each payload is well-formed JSON with one member of the wrong type. In the second, the child
    // "ok" comes before the broken one, so a tree that is partly built has to be taken down again.
    struct Case {
        const char* asset;
        AssetType type;
        const char* payload;
        const char* asked;
    } cases[] = {
        {"t", AssetType::Template, R"({"name":5})", "GameObject"},
        {"t", AssetType::Template, R"({"name":"Top","children":[{"name":"ok"},{"name":[1]}]})", "GameObject"},
        {"s", AssetType::Sprite, R"({"texture":5})", "Sprite"},
        {"sh", AssetType::Shader, R"({"supported":"yes"})", "Shader"},
        {"sh", AssetType::Shader, R"({"name":5})", "Shader"},
        {"m", AssetType::Material, R"({"shader":3})", "Material"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        errors.clear();
        BundleBuilder b;
        // Adds the raw bytes directly, because the bad payload must reach the loader as it stands.
        // strlen leaves out the terminating zero.
        b.Add(c.asset, c.type, std::vector<std::uint8_t>(c.payload, c.payload + std::strlen(c.payload)));
        b.AddTemplate("good", R"({"name":"Good"})");
        auto bundle = Bundle::OpenFromMemory(b.Build(), nullptr, "bad.vexa3d");
        ASSERT_TRUE(bundle);
        EXPECT_EQ(bundle->LoadAsset(c.asset, c.asked), nullptr);
        // Counted before LoadAllAssets below, which goes over the bad asset again.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("bad.vexa3d: asset " + std::string(c.asset) + " has a bad payload"),
                  std::string::npos)
            << errors[0];
        // The object list is process-wide, so a node left over from the failed template would show
        // up here by name.
        for (SceneObject* o : SceneObject::All()) {  // the dormant template root included
            if (!o->destroyed()) {
                EXPECT_TRUE(o->name() != "Top" && o->name() != "ok") << o->name();
            }
        }
        EXPECT_TRUE(bundle->LoadAsset("good", "GameObject"));
        // The bad asset is skipped and does not fail the whole call: asking for GameObject still
        // gives "good", and the other types have nothing else to offer.
        EXPECT_EQ(bundle->LoadAllAssets(c.asked).size(), c.type == AssetType::Template ? 1u : 0u);
    }
    Log::ResetSink();
}

TEST(BundleFormat, ReadsAndWritesTheIndependentlyMadeLayout) {
    BundleBuilder b;
    b.AddText("hello", "hi there").AddBytes("raw", {0, 1, 2, 255});
    // Comparing with bytes made by another program catches an error that the writer and the reader
    // would share and a round trip would hide.
    EXPECT_EQ(b.Build(), kPythonBundle);

    std::string error;
    auto bundle = Bundle::OpenFromMemory(kPythonBundle, &error);
    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ((std::vector<std::string>{"hello", "raw"}), bundle->AssetNames());
    auto text = std::dynamic_pointer_cast<TextAsset>(bundle->LoadAsset("hello", "TextAsset"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "hi there");
    auto raw = std::dynamic_pointer_cast<TextAsset>(bundle->LoadAsset("raw"));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->bytes(), (std::vector<std::uint8_t>{0, 1, 2, 255}));
    // An asset asked for as a type it is not gives null, although the name exists.
    EXPECT_EQ(bundle->LoadAsset("hello", "Sprite"), nullptr);
    // Repeated loads give the same object, not a new one each time.
    EXPECT_EQ(bundle->LoadAsset("hello"), bundle->LoadAsset("hello"));
}

TEST(BundleFormat, MalformedFilesFailTheirOpen) {
    // Overwrites bytes in a copy without changing its length, so each case differs from a valid
    // bundle in the patched field alone.
    auto patched = [](std::size_t at, std::vector<std::uint8_t> bytes) {
        auto b = kPythonBundle;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"bad magic", patched(0, {'X'}), "bad magic"},
        {"count beyond the file", patched(8, {0xff, 0xff, 0xff, 0x7f}), "count beyond"},
        {"name past the end", patched(12, {0xff, 0xff, 0, 0}), "name past the end"},
        {"unknown type", patched(21, {0x42}), "unknown asset type"},
        {"payload past the end", patched(30, {0x0d}), "past the end"},
        {"offset past the end", patched(22, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
         "past the end"},
        {"version", patched(4, {2}), "unsupported version"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Bundle::OpenFromMemory(c.bytes, &error), nullptr) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    // A failed open must not count as open, so the number is compared after the whole loop.
    int before = Bundle::openCount();
    // Tries each proper prefix, from no bytes up to one byte short of the whole, so a cut at any
    // place is covered.
    for (std::size_t n = 0; n < kPythonBundle.size(); ++n)
        EXPECT_EQ(Bundle::OpenFromMemory(
                      {kPythonBundle.begin(), kPythonBundle.begin() + static_cast<std::ptrdiff_t>(n)}),
                  nullptr)
            << n;
    EXPECT_EQ(Bundle::openCount(), before);
}

TEST(BundleFormat, AsyncOpensAndLoadsFinishTogetherOnTheNextFrame) {
    FakeClock clock;
    Player player{clock};
    Engine::testing::TempDir dir;
    BundleBuilder().AddText("a", "x").Write(dir.path() / "a.vexa3d");
    auto r1 = Bundle::OpenAsync((dir.path() / "a.vexa3d").string());
    auto r2 = Bundle::OpenFromMemoryAsync(kPythonBundle);
    // A missing file is no special case for the caller: the request is done in the same frame as
    // the others, with no bundle and an error text.
    auto r3 = Bundle::OpenAsync((dir.path() / "missing").string());
    EXPECT_FALSE(r1->isDone());
    EXPECT_EQ(r1->assetBundle(), nullptr);
    player.Step(0.016);
    ASSERT_TRUE(r1->isDone() && r2->isDone() && r3->isDone());
    EXPECT_EQ(r1->progress(), 1.0f);
    ASSERT_TRUE(r1->assetBundle());
    ASSERT_TRUE(r2->assetBundle());
    EXPECT_EQ(r3->assetBundle(), nullptr);
    EXPECT_FALSE(r3->error().empty());

    // Loading an asset follows the same rule as opening: the result is null until a Step has
    // passed.
    auto req = r2->assetBundle()->LoadAssetAsync("hello", "TextAsset");
    EXPECT_EQ(req->asset(), nullptr);
    player.Step(0.016);
    ASSERT_TRUE(req->isDone());
    EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(req->asset())->text(), "hi there");
}

TEST(BundleAssets, TemplatesSpritesMaterialsAndUnload) {
    FakeClock clock;
    Player player{clock};
    ComponentRegistry::Register<Tagged>("test.Tagged");
    // The setter gets the component's fields object as JSON text and keeps it whole, which lets
    // the test see just what was passed. The cast is valid because the setter is registered under
    // the type name of Tagged.
    Bundle::RegisterFieldSetter(
        "test.Tagged", [](Component& c, const std::string& json) { static_cast<Tagged&>(c).label = json; });
    BundleBuilder b;
    // The unregistered type "no.Such" must not cost the panel its other component or its child.
    b.AddTemplate("panel", R"({"name":"Panel","components":[{"type":"test.Tagged","fields":{"k":1}},
                                {"type":"no.Such"}],"children":[{"name":"Child","active":false}]})")
        .AddSprite("icon", Png(4, 2), R"({"pivot":[0.5,0.5],"border":[1,0,1,0]})")
        .AddShader("UI/Default")
        .AddMaterial("mat", "UI/Default")
        .AddAudio("click", {1, 2, 3});
    auto bundle = Bundle::OpenFromMemory(b.Build());
    ASSERT_TRUE(bundle);

    auto panel = std::dynamic_pointer_cast<SceneObject>(bundle->LoadAsset("panel", "GameObject"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->name(), "Panel");
    ASSERT_TRUE(panel->GetComponent<Tagged>());
    EXPECT_EQ(panel->GetComponent<Tagged>()->label, R"({"k":1})");
    ASSERT_EQ(panel->transform()->children().size(), 1u);
    EXPECT_FALSE(panel->transform()->children()[0]->sceneObject()->activeSelf());

    auto sprite = std::dynamic_pointer_cast<Sprite>(bundle->LoadAsset("icon", "Sprite"));
    ASSERT_TRUE(sprite);
    // The options give no rect, so the sprite covers the whole 4 by 2 image.
    EXPECT_EQ(sprite->rect(), (Rect{0, 0, 4, 2}));
    EXPECT_EQ(sprite->pivot().x, 0.5f);
    // One entry answers two types: asked for as a texture, it gives the very object the sprite
    // uses.
    EXPECT_EQ(sprite->texture(), bundle->LoadAsset("icon", "Texture2D"));
    auto mat = std::dynamic_pointer_cast<Material>(bundle->LoadAsset("mat", "Material"));
    ASSERT_TRUE(mat && mat->shader());
    EXPECT_EQ(mat->shader()->name(), "UI/Default");
    EXPECT_EQ(std::dynamic_pointer_cast<AudioClip>(bundle->LoadAsset("click"))->bytes().size(), 3u);
    EXPECT_EQ(bundle->LoadAllAssets("Shader").size(), 1u);

    // The builder can be used again, and this second bundle has objects of its own, so unloading
    // it leaves the first one alone.
    auto keep = Bundle::OpenFromMemory(b.Build());
    auto kept = keep->LoadAsset("panel", "GameObject");
    // Unloading with false keeps what was loaded alive but closes the bundle: a later load gives
    // null even for an asset loaded before.
    keep->Unload(false);
    EXPECT_TRUE(IsAlive(kept.get()));
    EXPECT_EQ(keep->LoadAsset("panel"), nullptr);

    bundle->Unload(true);
    // Destroying reaches assets other than scene objects too, such as the sprite.
    EXPECT_FALSE(IsAlive(panel.get()));
    EXPECT_FALSE(IsAlive(sprite.get()));
}

TEST(BundleManifest, StoresTransitiveDependenciesAndTheBuilderReadsJson) {
    Engine::testing::TempDir dir;
    { std::ofstream(dir.path() / "note.txt") << "from a file"; }
    // The bundles a and b depend on each other, so the walk over dependencies has to end on a
    // cycle.
    std::string desc = R"({"manifest":"ui","bundles":[
        {"name":"prefab/a.vexa3d","deps":["common/b.vexa3d"],"assets":[{"name":"t","type":"text","file":"note.txt"}]},
        {"name":"common/b.vexa3d","deps":["common/c.vexa3d","prefab/a.vexa3d"]},
        {"name":"common/c.vexa3d"}]})";
    std::string error;
    ASSERT_TRUE(BundleBuilder::BuildFromJson(desc, dir.path(), dir.path() / "out", &error)) << error;
    auto manifestBundle = Bundle::Open((dir.path() / "out/ui").string());
    ASSERT_TRUE(manifestBundle);
    auto m = std::dynamic_pointer_cast<AssetBundleManifest>(
        manifestBundle->LoadAsset("AssetBundleManifest", "AssetBundleManifest"));
    ASSERT_TRUE(m);
    // From a the walk reaches b, then c through b. It comes back to a itself, which is left out of
    // its own list.
    EXPECT_EQ(m->GetAllDependencies("prefab/a.vexa3d"),
              (std::vector<std::string>{"common/b.vexa3d", "common/c.vexa3d"}));
    EXPECT_TRUE(m->GetAllDependencies("common/c.vexa3d").empty());
    auto a = Bundle::Open((dir.path() / "out/prefab/a.vexa3d").string());
    ASSERT_TRUE(a);
    EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(a->LoadAsset("t"))->text(), "from a file");

    // In turn: a name that climbs out of the output folder, an absolute source path, an unknown
    // asset type and JSON that does not parse.
    for (const char* bad : {R"({"bundles":[{"name":"../x"}]})",
                            R"({"bundles":[{"name":"a","assets":[{"name":"n","file":"/etc/passwd"}]}]})",
                            R"({"bundles":[{"name":"a","assets":[{"name":"n","type":"nope"}]}]})", "[1"}) {
        EXPECT_FALSE(BundleBuilder::BuildFromJson(bad, dir.path(), dir.path() / "bad", &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(BundleManifest, TheBuilderRefusesABadDescriptionNamingTheFieldAndWritesNothing) {
    Engine::testing::TempDir dir;
    const auto out = dir.path() / "out";
    std::filesystem::create_directories(out);
    { std::ofstream(out / "ui") << "old manifest"; }
    { std::ofstream(out / "a") << "old bundle"; }
    // Names are compared after they are normalised, so "./ui" meets the manifest and "prefab//b"
    // meets "prefab/b". With "a" and "a/q", one path would have to be both a file and a folder. An
    // unknown key is refused instead of ignored, so a misspelt "deps" cannot quietly lose the
    // dependencies.
    struct Case {
        const char* desc;
        const char* message;
    } cases[] = {
        {R"({"bundles":[{"name":"a","assets":[{"name":"x","type":5}]}]})", "\"type\""},
        {R"({"bundles":[{"name":"a","assets":[{"name":"x","type":"shader","supported":"yes"}]}]})",
         "\"supported\""},
        {R"({"bundles":[{"name":"a","assets":[{"name":"x","type":"material","shader":3}]}]})", "\"shader\""},
        {R"({"manifest":7,"bundles":[{"name":"a"}]})", "\"manifest\""},
        {R"({"bundles":[{"name":"a","assets":[{"name":"x","text":1}]}]})", "\"text\""},
        {R"({"bundles":[{"name":"a","deps":"b"}]})", "\"deps\""},
        {R"({"bundles":[{"name":"a"},{"name":"ui"}]})", "manifest"},
        {R"({"manifest":"m","bundles":[{"name":"m"}]})", "manifest"},
        {R"({"bundles":[{"name":"a"},{"name":"a"}]})", "duplicate"},
        {R"({"bundles":[{"name":"a","deps":["gone"]}]})", "undefined bundle gone"},
        {R"({"bundles":[{"name":"a"},{"name":"Prefab/B"}]})", "lower case"},
        {R"({"manifest":"UI","bundles":[{"name":"a"}]})", "lower case"},
        {R"({"bundles":[{"name":"a"},{"name":"./ui"}]})", "manifest"},
        {R"({"bundles":[{"name":"prefab/a"},{"name":"prefab/./a"}]})", "duplicate"},
        {R"({"bundles":[{"name":"prefab/b"},{"name":"prefab//b"}]})", "duplicate"},
        {R"({"bundles":[{"name":"a"},{"name":"a/q"}]})", "folder"},
        {R"({"bundles":[{"name":"ui/q"}]})", "folder"},
        {R"({"bundles":[{"name":"a/"}]})", "bad bundle name"},
        {R"({"bundles":[{"name":"a","assets":[{"name":"x","file":"sub"}]}]})", "cannot read sub"},
        {R"({"bundles":[{"name":"a","assets":[{"name":"a","type":"text","base64":"AAA"}]}]})",
         "unknown key \"base64\""},
        {R"({"bundles":[{"name":"a","dependencies":["b"]}]})", "unknown key \"dependencies\""},
        {R"({"bundle":[],"bundles":[{"name":"a"}]})", "unknown key \"bundle\""},
    };
    // Makes "sub" exist as a folder, so that case tests a source that is there but is no file.
    std::filesystem::create_directories(dir.path() / "sub");
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(BundleBuilder::BuildFromJson(c.desc, dir.path(), out, &error)) << c.desc;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.desc << ": " << error;
        // Read again after each case, so a build that wrote something before it was refused is
        // caught at the description that did it.
        std::ifstream m(out / "ui"), a(out / "a");
        std::string mt((std::istreambuf_iterator<char>(m)), {}), at((std::istreambuf_iterator<char>(a)), {});
        EXPECT_EQ(mt, "old manifest") << c.desc;
        EXPECT_EQ(at, "old bundle") << c.desc;
        EXPECT_FALSE(std::filesystem::exists(out / "m")) << c.desc;
        EXPECT_FALSE(std::filesystem::exists(out / "prefab")) << c.desc;
    }
}

// Nested past what the loader reads, a template or a sprite option is refused with a message (dumping it
// would recurse 100,000 deep); at the loader's own depth it builds.
TEST(BundleManifest, TheBuilderRefusesDescriptionsNestedPastTheLoader) {
    Engine::testing::TempDir dir;
    // Wraps a single node depth times: 0 gives one node without children, 2 gives three nodes one
    // inside the other.
    auto nodes = [](int depth) {
        std::string t = "{\"name\":\"n\"}";
        for (int i = 0; i < depth; ++i) t = "{\"name\":\"n\",\"children\":[" + t + "]}";
        return t;
    };
    const std::string deep(100000, '[');
    // The first two cases sit on either side of the limit, so a change by one in the builder or
    // the loader shows up. The other two nest plain arrays, which the limit on child nodes would
    // not count.
    struct Case {
        std::string asset;
        const char* message;  // empty: builds
    } cases[] = {
        {R"("type":"template","template":)" + nodes(kMaxTemplateDepth), ""},
        {R"("type":"template","template":)" + nodes(kMaxTemplateDepth + 1), "deeper than the loader builds"},
        {R"("type":"template","template":{"c":)" + deep + std::string(100000, ']') + "}", "nested deeper"},
        {R"("type":"sprite","rect":)" + deep + std::string(100000, ']'), "nested deeper"},
    };
    for (const auto& c : cases) {
        const std::string desc = R"({"bundles":[{"name":"a","assets":[{"name":"x",)" + c.asset + "}]}]}";
        std::string error;
        const bool built = BundleBuilder::BuildFromJson(desc, dir.path(), dir.path() / "out", &error);
        // An empty message marks a case that must build. The asset is cut to 60 characters because
        // the deep ones would print 200,000 brackets.
        EXPECT_EQ(built, *c.message == 0) << c.asset.substr(0, 60) << ": " << error;
        if (*c.message) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
}

TEST(BundleManifest, TheBuilderNormalisesNamesAndKeepsWhatElseTheOutputHolds) {
    Engine::testing::TempDir dir;
    const auto out = dir.path() / "out";
    std::filesystem::create_directories(out);
    { std::ofstream(out / "other") << "an earlier build's bundle"; }
    std::string error;
    // "./x/a" becomes "x/a", and the dependency "x//b" becomes "x/b". Without the second, the
    // dependency would be refused as an undefined bundle.
    ASSERT_TRUE(BundleBuilder::BuildFromJson(
        R"({"bundles":[{"name":"./x/a","deps":["x//b"]},{"name":"x/b"}]})", dir.path(), out, &error))
        << error;
    EXPECT_TRUE(Bundle::Open((out / "x/a").string()));
    EXPECT_TRUE(Bundle::Open((out / "x/b").string()));
    auto manifestBundle = Bundle::Open((out / "ui").string());
    ASSERT_TRUE(manifestBundle);
    auto m = std::dynamic_pointer_cast<AssetBundleManifest>(
        manifestBundle->LoadAsset("AssetBundleManifest", "AssetBundleManifest"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetAllDependencies("x/a"), (std::vector<std::string>{"x/b"}));
    EXPECT_TRUE(std::filesystem::exists(out / "other"));
    // Nothing of the build's own temporary stays beside the output.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(e.path().filename() == "out") << e.path();
}

}  // namespace

// Every rename of a bundle build cut in turn by a kill: the loader's check (which finishes nothing) finds
// the last build whole, this one whole, or refuses the set by name; the next build leaves no temporary.
namespace bundlecut {
// Plain globals, since the rename hook is given as a plain function. A forked child changes its
// own copy, so the parent's count stays 0 and each child counts from the start.
int stopAt = 0, calls = 0;
int Rename(int fromDir, const char* from, int toDir, const char* to) {
    // The kill comes before the rename, so stopping at 3 leaves two renames done. With stopAt 0
    // the count, which starts at 1, never matches and the build runs through. SIGKILL cannot be
    // caught, so no cleanup runs.
    if (++calls == stopAt) ::raise(SIGKILL);
    return ::renameat(fromDir, from, toDir, to);
}
}  // namespace bundlecut

TEST(BundleManifest, ABuildKilledAtAnyRenameLeavesOneWholeBuildOrARefusal) {
    Engine::testing::TempDir dir;
    const auto out = dir.path() / "out";
    // The text is the one thing that differs between two builds, so the files show which build
    // they belong to.
    auto desc = [](const char* text) {
        std::string d = R"({"bundles":[)";
        for (const char* b : {"a", "b", "c", "d"})
            d += std::string(b == std::string("a") ? "" : ",") + R"({"name":")" + b +
                 R"(","assets":[{"name":"t","text":")" + text + "\"}]}";
        return d + "]}";
    };
    // Reads the output into a map from file name to bytes, which makes two states of the folder
    // comparable. The bare name is enough as a key because the bundles here lie in no subfolders.
    auto tree = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(out))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                files[e.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
            }
        return files;
    };
    std::string error;
    ASSERT_TRUE(BundleBuilder::BuildFromJson(desc("old"), dir.path(), out, &error)) << error;
    const auto before = tree();
    // Builds in a forked child, so the kill ends the child and not the test. The child leaves
    // through _exit, which keeps it from running the parent's destructors and exit handlers. With
    // stopAt 0 its exit status carries the number of renames, which must stay below 256 to fit.
    auto build = [&](int stopAt) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            bundlecut::stopAt = stopAt;
            SafeFile::SetRenameForTest(&bundlecut::Rename);
            const bool ok =
                BundleBuilder::BuildFromJson(desc("new"), std::filesystem::path("."), out, nullptr);
            ::_exit(stopAt == 0 ? bundlecut::calls : ok ? 0 : 1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return status;
    };
    // Each round has to start from the complete old build, or what one kill left would change the
    // result of the next.
    const auto putBack = [&] {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        for (const auto& [name, bytes] : before) std::ofstream(out / name, std::ios::binary) << bytes;
    };
    // A run without a kill first, to learn how many places there are to cut and what the finished
    // new build looks like.
    const int whole = build(0);
    ASSERT_TRUE(WIFEXITED(whole));
    const int renames = WEXITSTATUS(whole);
    // Four bundles and the manifest need at least five renames; fewer would mean the hook does not
    // see them all.
    ASSERT_GE(renames, 5);
    const auto after = tree();
    // If both builds gave the same bytes, the loop below could not tell old from new.
    ASSERT_FALSE(after == before);
    const std::string set = BundleBuilder::ManifestSetPath(out, "ui").string();
    int oldBuilds = 0, newBuilds = 0, refused = 0, mixed = 0, leftovers = 0;
    for (int k = 1; k <= renames; ++k) {
        SCOPED_TRACE("killed at rename " + std::to_string(k));
        putBack();
        const int status = build(k);
        // The child must have died by the signal. A normal exit would mean that rename k was never
        // reached and the round tested nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        auto now = tree();
        // Temporary and pending files are left out, so that what remains can be compared with a
        // finished build.
        std::erase_if(now, [](const auto& f) {
            return f.first.find(".tmp.") != std::string::npos || f.first.ends_with(".pending");
        });
        // Check returns a reason when it refuses the set. A refusal is a valid outcome as long as
        // it names the set; when it accepts, the files must match one build exactly.
        if (auto why = FileSet::Check(set, "ui", false, true)) {
            ++refused;
            EXPECT_NE(why->find("set ui "), std::string::npos) << *why;
        } else if (now == before) {
            ++oldBuilds;
        } else if (now == after) {
            ++newBuilds;
        } else {
            ++mixed;
            ADD_FAILURE() << "bundles of two builds read as one";
        }
        // The next build finishes or drops what the killed one left.
        ASSERT_TRUE(BundleBuilder::BuildFromJson(desc("new"), dir.path(), out, &error)) << error;
        // Runs after a complete build, so a temporary found here is one that the killed build left
        // and this one did not remove.
        for (const auto& [name, bytes] : tree())
            if (name.find(".tmp.") != std::string::npos || name.ends_with(".pending")) ++leftovers;
    }
    std::printf(
        "bundle build killed at each of %d renames: %d old, %d new, %d refused, %d mixed; "
        "%d temporaries after the next build\n",
        renames, oldBuilds, newBuilds, refused, mixed, leftovers);
    // How many rounds end old, new or refused depends on where the renames fall, so those counts
    // are just printed. Mixed sets and leftovers must be zero.
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(leftovers, 0);
}
