// UI widget figures against their floors:
// - the recycling grid's scroll listener (30 pooled items over 10,000 rows, one row a frame) against a loop
//   over plain positions doing the same wrap and index arithmetic; with a C++ and a Lua refill;
// - the recycling scroll list's per-frame visible-window pass with 10,000 models against 100;
// - laying out a 500-unit CJK/ASCII paragraph at 300 px against UTF-8 → UTF-16 plus one advance per unit.

#include <benchmark/benchmark.h>

#include "bench/common/TempDir.h"
#include "bench/common/Watchdog.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf16.h"
#include "foundation/FileUtilNew.h"
#include "runtime/lua/LuaManager.h"
#include "ui/GridAndLoop.h"
#include "ui/inhouse/BaseScrollList.h"
#include "ui/lua/UILua.h"

namespace {

using Engine::RectTransform;
using Engine::Vec2;

// These three hang together with plain numbers further down: the view's height of 2900 is 29
// cells, the 29 in kRows - 29 is kPool - 1, and the floor's 1450 is half the view. Change one and
// the others must follow, or the grid and its floor no longer do the same work.
constexpr int kPool = 30, kRows = 10000, kCell = 100;

struct Scene {
    // Declared before the player, which is built on it, so it is destroyed after the player.
    Engine::FakeClock clock{0};
    std::unique_ptr<Engine::Player> player;
    RectTransform* canvas = nullptr;
    Scene() {
        Engine::Screen::SetSize(1000, 4000);
        player = std::make_unique<Engine::Player>(clock);
        auto* c = Engine::SceneObject::Create("Canvas");
        canvas = c->AddComponent<RectTransform>();
        c->AddComponent<Engine::Canvas>();
    }
};

// The filler captures this, so a scene must stay where it was built for as long as its grid may
// refill.
struct GridScene : Scene {
    GridAndLoop* grid = nullptr;
    RectTransform* content = nullptr;
    long refills = 0;
    GridScene() {
        auto* view = RectTransform::Of(
            Engine::CreateUIObject("View", canvas, {100, 2900}));  // a pool of 30 = ceil(2900 / 100) + 1
        auto* scroll = view->sceneObject()->AddComponent<Engine::ScrollRect>();
        scroll->movementType = Engine::ScrollRect::MovementType::Unrestricted;
        content = RectTransform::Of(Engine::CreateUIObject("Grid", view, {100, 100}));
        // Anchors and pivot sit at the top left, so an anchored y of row * 100 brings that row to
        // the top of the view.
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        for (int i = 0; i < kPool; ++i) Engine::CreateUIObject("cell", content, {100, 100});
        grid = content->sceneObject()->AddComponent<GridAndLoop>();
        grid->ConstraintCount = 1;
        // The refill only counts, which leaves the grid's own work as nearly the whole figure.
        grid->onInitializeItem = User::ObjectFiller([this](Engine::SceneObject*, int, int) { ++refills; });
        grid->SetDataNum(kRows);
        grid->RePosition();
    }
    // One row further down; back to the top (with a full layout) after the last row.
    void Step(int& row) {
        // The last row reached is 9970, where the pool of 30 covers rows 9970 to 9999; one step
        // more would ask for rows past the data.
        if (++row >= kRows - 29) {
            row = 0;
            content->SetAnchoredPosition({0, 0});
            grid->WarpContentByRange();
        }
        content->SetAnchoredPosition({0, static_cast<float>(row * kCell)});
        // The listener is called directly, with no player frame in the figure. Its y is 1 at the
        // top and falls towards 0: row 5000 gives about 0.499, row 9970 about 0.0001.
        grid->WrapContent({0, 1 - static_cast<float>(row) / (kRows - 29)});
    }
};

void GridAndLoop_WrapContent(benchmark::State& state) {
    GridScene s;
    int row = 0;
    for (auto _ : state) s.Step(row);
    benchmark::DoNotOptimize(s.refills);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GridAndLoop_WrapContent);

// Takes the same steps as GridAndLoop_WrapContent, so the gap between the two figures is the cost
// of refilling through Lua.
void GridAndLoop_WrapContentLuaRefill(benchmark::State& state) {
    const auto& root = Zentho::bench::RunTempDir("zentho-ui-bench");
    std::filesystem::create_directories(root);
    Zentho::util::FileUtilNew::SetDataRootOverride(root.string());
    GridScene s;
    auto* host = Engine::SceneObject::Create("GameLoader")->AddComponent<ZenthoLua::LuaManager>();
    Zentho::ui::RegisterLuaBindings(*host->lua());
    host->lua()->DoString("Refills = 0; function Refill(obj, i, real) Refills = Refills + real end",
                          "=bench");
    lua_State* L = host->lua()->L();
    ZenthoBind::PushObject(L, s.grid);
    lua_setglobal(L, "grid");
    // This replaces the scene's C++ filler, so s.refills no longer counts. Both globals must exist
    // by now: a missing Refill would assign nil.
    host->lua()->DoString("grid.onInitializeItem = Refill", "=bench");
    int row = 0;
    for (auto _ : state) s.Step(row);
    state.SetItemsProcessed(state.iterations());
    // Closed while the scene still stands, after the last step that could call Refill.
    host->Close();
}
BENCHMARK(GridAndLoop_WrapContentLuaRefill);

// The floor: the same wrap and index arithmetic over plain positions.
void GridAndLoop_WrapFloor(benchmark::State& state) {
    std::vector<Vec2> pos(kPool);
    // Cell centres, as in a top-down column: -50, -150 and so on to -2950.
    for (int i = 0; i < kPool; ++i) pos[static_cast<std::size_t>(i)] = {50, -50.0f - kCell * i};
    const float extents = kCell * kPool * 0.5f;
    long refills = 0;
    int row = 0;
    for (auto _ : state) {
        if (++row >= kRows - 29) {
            row = 0;
            for (int i = 0; i < kPool; ++i) pos[static_cast<std::size_t>(i)] = {50, -50.0f - kCell * i};
        }
        // The middle of the 2900 high view once the content has moved up by row cells.
        const float centre = -(row * kCell) - 1450.0f;
        for (auto& p : pos) {
            const float d = p.y - centre;
            bool moved = false;
            // Extents are 1500, half the pool's span, and a cell exactly that far away stays. At
            // row 1 cell 0 is 1500 above the centre and rests; at row 2 it is 1600 above and drops
            // by 3000 to -3050. Rows only grow between resets, so this upward branch costs a
            // compare but is not taken.
            if (d < -extents) {
                p.y += 2 * extents;
                moved = true;
            } else if (d > extents) {
                p.y -= 2 * extents;
                moved = true;
            }
            // Centres lie half a cell off the grid lines, so ceil is stable: -3050 gives
            // ceil(30.5) - 1 = 30.
            const int index = static_cast<int>(std::ceil(-p.y / kCell)) - 1;
            if (moved && index >= 0 && index < kRows) refills += index;
        }
        benchmark::DoNotOptimize(pos.data());
    }
    benchmark::DoNotOptimize(refills);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GridAndLoop_WrapFloor);

void BaseScrollList_VerticalRefresh(benchmark::State& state) {
    Scene s;
    auto* view = RectTransform::Of(Engine::CreateUIObject("View", s.canvas, {100, 1000}));
    view->SetPivot({0, 1});
    // Kept inactive while it is wired up, so the list comes alive with its scroll rect, prefab and
    // layout already set.
    view->sceneObject()->SetActive(false);
    auto* content = RectTransform::Of(Engine::CreateUIObject("Content", view, {100, 0}));
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({0, 1});
    content->SetPivot({0, 1});
    auto* scroll = view->sceneObject()->AddComponent<Engine::ScrollRect>();
    scroll->content = content;
    scroll->movementType = Engine::ScrollRect::MovementType::Unrestricted;
    auto* prefab = Engine::CreateUIObject("Prefab", nullptr, {100, 50});
    auto* list = view->sceneObject()->AddComponent<InHouse::BaseScrollList>();
    list->ScrollRect = scroll;
    list->ItemPrefab = prefab;
    list->Layout = InHouse::BaseScrollList::LayoutType::VERTICAL;
    list->IsDeleteAndRecycleItem = true;
    view->sceneObject()->SetActive(true);
    const int models = static_cast<int>(state.range(0));
    for (int i = 0; i < models; ++i) list->Add(InHouse::ListData(std::make_shared<int>(i)));
    // The first pass over the new models runs here, outside the timing.
    list->Update();
    // The same scroll positions for both sizes: within the first 100 models' span, less one view.
    int step = 0;
    for (auto _ : state) {
        // Steps 0 to 79 at 50 a model reach 3950 at most, within the 4000 that 100 models leave
        // after a view of 1000.
        step = (step + 1) % 80;
        content->transform()->SetLocalPosition({0, step * 50.0f, 0});
        list->MarkDirty(false, InHouse::BaseScrollList::EKeepPaddingType::NONE);
        list->Update();
    }
    benchmark::DoNotOptimize(list->lastStartIndex());
    state.SetItemsProcessed(state.iterations());
}
// The arguments become the suffixes /100 and /10000, by which the UI benchmarks' main pairs the
// two results.
BENCHMARK(BaseScrollList_VerticalRefresh)->Arg(100)->Arg(10000);

// One round of pieces is 35 units, all single UTF-16 units. Fourteen rounds make 490, and the next
// piece ends the text at 504.
std::string Paragraph() {
    std::string s;
    std::u16string u;
    while (true) {
        for (const char* piece : {"The quick fox ", "\u4f60\u597d\u4e16\u754c", " jumps over ",
                                  "\u6f22\u5b57\u3068\u304b\u306a"}) {
            s += piece;
            Engine::Utf8ToUtf16(s, u);
            if (u.size() >= 500) return s;
        }
    }
}

void TextGenerator_Populate(benchmark::State& state) {
    const std::string text = Paragraph();
    Engine::TextGenerationSettings settings;
    settings.fontSize = 20;
    settings.generationExtents = {300, 0};
    Engine::TextGenerator g;
    for (auto _ : state) {
        g.Populate(text, settings);
        benchmark::DoNotOptimize(g.lines().data());
    }
    // Reported beside the time, so a change in line breaking shows up as well.
    state.counters["lines"] = static_cast<double>(g.lineCount());
}
BENCHMARK(TextGenerator_Populate);

// A chat line of 80 KB: a run of '<' that closes at its end, and one that never closes.
void TextGenerator_RunOfAngles(benchmark::State& state) {
    // A parser that looked ahead for '>' from each of the 81920 '<' would take some 3.4 billion
    // steps, so quadratic scanning would stand out here.
    const std::string text = std::string(80 * 1024, '<') + (state.range(0) ? ">" : "");
    Engine::TextGenerationSettings settings;
    settings.fontSize = 20;
    settings.generationExtents = {300, 0};
    Engine::TextGenerator g;
    for (auto _ : state) {
        g.Populate(text, settings);
        benchmark::DoNotOptimize(g.lines().data());
    }
}
BENCHMARK(TextGenerator_RunOfAngles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void TextGenerator_Floor(benchmark::State& state) {
    const std::string text = Paragraph();
    std::u16string u;
    for (auto _ : state) {
        Engine::Utf8ToUtf16(text, u);
        float x = 0;
        // The size 20 must match the fontSize in TextGenerator_Populate, its pair. Nothing here
        // breaks lines.
        for (char16_t c : u) x += Engine::Font::UnitAdvance(c, 20);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(TextGenerator_Floor);

}  // namespace
