// The tools beside the map editor, in one run: the decoration tool's pick among 1,000 placed decorations
// (engine ray cast against their mesh colliders) against a bare loop over the same quads' triangles, kept
// in world space; and "check and create missing variants" over 1,000 building templates against reading
// each file and writing its two copies plainly. Ratios (ours / peer, medians of three runs) follow the table.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/PeerReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/render/Mesh.h"
#include "engine/render/Physics.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapeditor/decoration/MapLandDecorateEditorCtrl.h"
#include "mapeditor/unit/UnitEditorCtrl.h"
#include "mapgrid/CommonUtil.h"

namespace {

namespace fs = std::filesystem;
using namespace VorlinMapEditor;
using Engine::Vec3;

// Sizes both cases: the decorations in the pick scene and the templates written per variant pass.
// The 1000 in the benchmark names is spelled out by hand, so it has to change with this.
constexpr int kItems = 1000;

Engine::FakeClock& Clock() {
    static Engine::FakeClock c;
    return c;
}
// Built on first call. Clock() completes inside this initialiser, so the clock is destroyed after
// the player that was given it.
Engine::Player& ThePlayer() {
    static Engine::Player p(Clock());
    return p;
}

// A unit square centred on the origin in the z = 0 plane. Both triangles start at corner 0 and
// share the 0-2 diagonal, an order the peer relies on when it builds its own triangles.
std::shared_ptr<Engine::Mesh> Quad() {
    auto m = Engine::Mesh::Create();
    m->vertices = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    m->triangles = {0, 1, 2, 0, 2, 3};
    return m;
}

struct Placed {
    Vec3 pos;
    float angle, scale;
};

// A grid of 40 columns by 25 rows, 1.3 apart, the same for both sides. Item 41 lands at (1.3,
// 1.3), turned 1517 % 360 = 77 degrees, at scale 0.6. The largest scale, 0.9, gives a diagonal of
// about 1.27, under the spacing, so no two quads overlap at any angle.
const std::vector<Placed>& Items() {
    static const std::vector<Placed> items = [] {
        std::vector<Placed> v;
        for (int i = 0; i < kItems; ++i)
            v.push_back({{static_cast<float>(i % 40) * 1.3f, static_cast<float>(i / 40) * 1.3f, 0},
                         static_cast<float>(i * 37 % 360),
                         0.5f + static_cast<float>(i % 5) * 0.1f});
        return v;
    }();
    return items;
}

void MakeScene() {
    // The library may call a benchmark function several times; without this guard each call would
    // add another 1,000 colliders.
    static bool made = false;
    if (made) return;
    made = true;
    ThePlayer();
    auto mesh = Quad();
    for (const auto& p : Items()) {
        Engine::SceneObject* o = Engine::SceneObject::Create("decorate");
        o->transform()->SetPosition(p.pos);
        o->transform()->SetLocalEulerAngles({0, 0, p.angle});
        o->transform()->SetLocalScale({p.scale, p.scale, p.scale});
        o->SetLayer(MapLandDecorateEditorCtrl::kItemLayer);
        auto* c = o->AddComponent<Engine::MeshCollider>();
        c->sharedMesh = mesh;
        c->convex = true;
    }
}

// Steps over the grid's whole extent (50.7 by 31.2) from 100 in front of it, hitting some quads
// and some gaps. 52 and 33 share no factor, so the origins repeat only after 1,716 rays.
Vec3 RayOrigin(int i) {
    return {static_cast<float>(i % 52), static_cast<float>(i % 33), -100};
}

void BM_DecoratePick1000_Ours(benchmark::State& state) {
    MakeScene();
    int i = 0, hits = 0;
    for (auto _ : state) {
        auto hit = Engine::Physics::Raycast(RayOrigin(i++), {0, 0, 1}, MapLandDecorateEditorCtrl::kRayLength,
                                            MapLandDecorateEditorCtrl::kItemMask);
        hits += hit ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    // Hits per ray, to check that both sides find the same thing. The iteration counts may differ,
    // so the two shares can differ slightly.
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecoratePick1000_Ours);

// The same quads' corners moved by the same rotation and scale once, their world triangles kept (corner
// and both edges) under a bounding sphere per quad, as ours culls: a ray tests the triangles of the quads
// whose sphere it passes through within its length.
void BM_DecoratePick1000_Peer(benchmark::State& state) {
    struct Tri {
        Vec3 a, e1, e2;
    };
    struct Item {
        Vec3 centre;
        // Kept squared so that most quads are rejected without a square root.
        float radius2;
        Tri tris[2];
    };
    std::vector<Item> items;
    const auto mesh = Quad();
    for (const auto& p : Items()) {
        float rad = p.angle * 3.14159265f / 180, c = std::cos(rad), s = std::sin(rad);
        Vec3 w[4];
        Item it{};
        for (int k = 0; k < 4; ++k) {
            Vec3 v = mesh->vertices[static_cast<std::size_t>(k)] * p.scale;
            // Scale first, then rotation about z, then the move to the item's position.
            w[k] = {p.pos.x + v.x * c - v.y * s, p.pos.y + v.x * s + v.y * c, p.pos.z + v.z};
            it.centre = it.centre + w[k] * 0.25f;
        }
        // Needs a loop of its own, since the centre is complete only once all four corners have
        // added their quarter. At scale 0.6 the result is 0.3² + 0.3² = 0.18.
        for (int k = 0; k < 4; ++k) {
            const Vec3 r = w[k] - it.centre;
            it.radius2 = std::max(it.radius2, Vec3::Dot(r, r));
        }
        // t = 0 takes corners 0, 1, 2 and t = 1 takes 0, 2, 3, matching Quad().
        for (int t = 0; t < 2; ++t) it.tris[t] = {w[0], w[1 + t] - w[0], w[2 + t] - w[0]};
        items.push_back(it);
    }
    const float length = MapLandDecorateEditorCtrl::kRayLength;
    int i = 0, hits = 0;
    for (auto _ : state) {
        Vec3 o = RayOrigin(i++), d{0, 0, 1};
        float best = 1e30f;
        for (const Item& it : items) {
            const Vec3 oc = it.centre - o;
            // Distance along the ray to the point nearest the centre, which holds because d has
            // unit length. What remains by Pythagoras is the squared miss distance: from (0, 0,
            // -100) to item 1 at (1.3, 0, 0), along is 100 and off2 is 1.69, over 0.18, so it is
            // skipped.
            const float along = Vec3::Dot(oc, d);
            const float off2 = Vec3::Dot(oc, oc) - along * along;
            if (off2 > it.radius2) continue;
            const float half = std::sqrt(it.radius2 - off2);
            // Half the chord on either side of that point: drops spheres wholly behind the origin
            // or beyond the ray's length.
            if (along + half < 0 || along - half > length) continue;
            for (const Tri& t : it.tris) {
                Vec3 pv = Vec3::Cross(d, t.e2);
                float det = Vec3::Dot(t.e1, pv);
                // The ray runs parallel to the triangle's plane, and the division below would blow
                // up. Taking the absolute value keeps triangles facing either way.
                if (std::fabs(det) < 1e-12f) continue;
                float inv = 1 / det;
                Vec3 sv = o - t.a;
                float u = Vec3::Dot(sv, pv) * inv;
                // u and vv are barycentric coordinates; the hit is inside only when both are at
                // least 0 and their sum is at most 1.
                if (u < 0 || u > 1) continue;
                Vec3 q = Vec3::Cross(sv, t.e1);
                float vv = Vec3::Dot(d, q) * inv;
                if (vv < 0 || u + vv > 1) continue;
                float dist = Vec3::Dot(t.e2, q) * inv;
                if (dist >= 0 && dist <= length && dist < best) best = dist;
            }
        }
        hits += best < 1e30f ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecoratePick1000_Peer);

// The process id keeps simultaneous runs out of each other's files.
fs::path Root() {
    return fs::temp_directory_path() / ("zentho_bench_tools_" + std::to_string(::getpid()));
}

void WriteTemplates() {
    Engine::Application::SetDataPath(Root().string());
    // Clears what the previous pass left, the peer's copies included, so each pass starts from the
    // templates alone.
    fs::remove_all(CommonUtil::GetBuildingConfigRootPath());
    for (int i = 0; i < kItems; ++i) {
        BuildingInfoData b;
        b.width = 3;
        b.height = 2;
        b.name = "B" + std::to_string(i);
        b.idName = "building_" + std::to_string(i);
        b.imgName = "img_" + std::to_string(i);
        // The six cells of the 3 by 2 footprint set above.
        b.selectPoints = std::vector<GridPoint>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
        b.UpdateSelectPoints();
        SaveBuildingTemplate(b);
    }
}

void BM_CheckVariants1000_Ours(benchmark::State& state) {
    // The pick case may be filtered out, so the player is created here too.
    ThePlayer();
    for (auto _ : state) {
        // Writing the templates and constructing the controller stay out of the measured time.
        state.PauseTiming();
        WriteTemplates();
        UnitEditorCtrl ctrl;
        state.ResumeTiming();
        ctrl.CheckAndCreateLandVariedBuildings();
    }
}
// A fixed count, because the library would otherwise choose one from the timed part alone, and
// every pass also rewrites 1,000 files untimed.
BENCHMARK(BM_CheckVariants1000_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckVariants1000_Peer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        WriteTemplates();
        const std::string root = CommonUtil::GetBuildingConfigRootPath();
        state.ResumeTiming();
        for (int i = 0; i < kItems; ++i) {
            std::string id = "building_" + std::to_string(i);
            // The id is appended straight to the root, which must therefore end in a separator.
            std::ifstream in(root + id + ".txt", std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            std::string text = ss.str();
            // Each temporary stream closes at the end of its statement, so flushing is timed too.
            // building_7.txt yields building_7_l2.txt and building_7_l3.txt with the same bytes:
            // 1,000 reads and 2,000 writes a pass.
            for (const char* suffix : {"_l2", "_l3"})
                std::ofstream(root + id + suffix + ".txt", std::ios::binary) << text;
        }
    }
}
BENCHMARK(BM_CheckVariants1000_Peer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        r.Aim("BM_DecoratePick1000", 1.5);
        r.Aim("BM_CheckVariants1000", 1.5);
    });
    // Runs after all benchmarks, as they share this directory. With the error code, a failed
    // removal does not throw.
    std::error_code ec;
    fs::remove_all(Root(), ec);
    return 0;
}
