// Widget figures against their floors and peers:
// - EmojiField.TransformText on a 500-character chat line with 20 mark-ups against a raw PCRE2 substitution
//   of the same pattern with a fixed text (the floor: no scale or code parsing, no recording);
// - ScrollLoopMultiple placing 1,000 children against the toolkit's grid layout group on the same children.

#include <benchmark/benchmark.h>

#include "bench/common/Watchdog.h"

// PCRE2 needs the code unit width before its header is included; 8 maps the unsuffixed names used
// below, such as pcre2_match, to the functions that work on bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "ui/EmojiField.h"
#include "ui/ScrollLoop.h"

namespace {

using Engine::RectTransform;

// The clock is declared before the player because members are initialised in declaration order and
// the player's initialiser takes the clock. They are destroyed in reverse, so the clock outlives
// the player. The constructor body runs last, when the player already exists.
struct Stage {
    Engine::FakeClock clock{0};
    std::unique_ptr<Engine::Player> player = std::make_unique<Engine::Player>(clock);
    RectTransform* canvas = nullptr;
    Stage() {
        Engine::Screen::SetSize(1000, 1000);
        auto* c = Engine::SceneObject::Create("Canvas");
        canvas = c->AddComponent<RectTransform>();
        c->AddComponent<Engine::Canvas>();
    }
};

// 20 mark-ups spread over plain chat text, 500 characters in all.
std::string ChatLine() {
    std::string line;
    for (int i = 0; i < 20; ++i) {
        line += "ab cd ef gh ";
        // Codes run from 100 to 119, so the twenty mark-ups differ in text but are equally long.
        line += "<size=1.5>□" + std::to_string(100 + i) + "</size>";
    }
    while (line.size() < 500) line += 'x';
    return line;
}

void EmojiField_TransformText(benchmark::State& state) {
    Stage stage;
    auto* obj = Engine::CreateUIObject("Chat", stage.canvas, {400, 100});
    obj->AddComponent<Engine::Text>()->fontSize = 24;
    auto* field = obj->AddComponent<Zentho::ui::EmojiField>();
    const std::string line = ChatLine();
    for (auto _ : state) benchmark::DoNotOptimize(field->TransformText(line));
}
BENCHMARK(EmojiField_TransformText);

void EmojiField_Reg1Floor(benchmark::State& state) {
    const std::string line = ChatLine();
    const std::string_view pattern = Zentho::ui::EmojiField::reg1;
    // The 36 matches the other benchmark's input: font size 24 times the mark-up's scale of 1.5.
    const std::string rep = "<color=#00000000><size=36>一</size></color>";
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &off, nullptr);
    // pcre2_match uses the JIT code by itself when this succeeds and the interpreter otherwise, so
    // the figure depends on JIT support in the library.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    // The substitution as a match loop appending the fixed text (pcre2_substitute itself is slower here).
    for (auto _ : state) {
        std::string out;
        out.reserve(line.size() + 64);
        auto* subject = reinterpret_cast<PCRE2_SPTR>(line.data());
        PCRE2_SIZE start = 0, copied = 0;
        // A negative result, which includes no match, ends the loop. The next search starts at the
        // end of the last match, so the pattern must consume at least one byte each time for the
        // loop to advance.
        while (pcre2_match(code, subject, line.size(), start, 0, md, nullptr) >= 0) {
            PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
            out.append(line, copied, ov[0] - copied);
            out.append(rep);
            copied = start = ov[1];
        }
        // Adds the text after the last match, or the whole line when nothing matched.
        out.append(line, copied);
        benchmark::DoNotOptimize(out);
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
}
BENCHMARK(EmojiField_Reg1Floor);

RectTransform* Children(Stage& stage, int n) {
    auto* g = RectTransform::Of(Engine::CreateUIObject("Group", stage.canvas, {1000, 1000}));
    for (int i = 0; i < n; ++i) Engine::CreateUIObject("C", g, {10, 10});
    return g;
}

// The children, the column constraint and the rebuild call are the same as in
// GridLayoutGroup_Layout, so the two set-ups differ only in the layout component. Ten columns for
// 1,000 children make 100 rows.
void ScrollLoopMultiple_Layout(benchmark::State& state) {
    Stage stage;
    RectTransform* g = Children(stage, 1000);
    auto* grid = g->sceneObject()->AddComponent<Zentho::ui::ScrollLoopMultiple>();
    grid->SetConstraint(Zentho::ui::ScrollLoopMultiple::Constraint::FixedColumnCount);
    grid->SetConstraintCount(10);
    for (auto _ : state) Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(g);
}
BENCHMARK(ScrollLoopMultiple_Layout);

void GridLayoutGroup_Layout(benchmark::State& state) {
    Stage stage;
    RectTransform* g = Children(stage, 1000);
    auto* grid = g->sceneObject()->AddComponent<Engine::GridLayoutGroup>();
    grid->SetConstraint(Engine::GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(10);
    for (auto _ : state) Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(g);
}
BENCHMARK(GridLayoutGroup_Layout);

}  // namespace
