/*
 * Draws the facade's calls with Dear ImGui and returns what the user did with each control.
 * PrepareFrame rebuilds the font atlas between ImGui frames; BeginPass then opens a full-screen
 * host window, the controls run, and EndPass closes what is still open and shows a waiting
 * question. Controls get their IDs from counters that restart each pass, so a control keeps its
 * focus only while the order of calls stays the same. A stack of scopes, one per host, window,
 * scroll view or area, tracks open rows and decides when an item continues the line. Texts passing
 * through also mark the glyphs for the next atlas.
 */
#include "engine/gui/ImGuiBackend.h"
#include "engine/platform/SafeFile.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace Engine {

namespace {

ImVec4 Tint(ImVec4 c) {
    const Color& t = Gui::color;
    return {c.x * t.r, c.y * t.g, c.z * t.b, c.w * t.a};
}

bool Tinted() {
    const Color& t = Gui::color;
    return t.r != 1 || t.g != 1 || t.b != 1 || t.a != 1;
}

// The GUI colour tints text and buttons, as the facade's colour tints every control.
struct TintScope {
    // Number of colours pushed, so the destructor pops exactly those, and none when the GUI colour
    // is plain white.
    int pushed = 0;
    TintScope() {
        if (!Tinted()) return;
        const ImGuiStyle& s = ImGui::GetStyle();
        for (ImGuiCol c : {ImGuiCol_Text, ImGuiCol_Button, ImGuiCol_FrameBg}) {
            // The style colour is read before the push replaces it. A second scope opened inside
            // this one would read the tinted colour and multiply the tint again.
            ImGui::PushStyleColor(c, Tint(s.Colors[c]));
            ++pushed;
        }
    }
    ~TintScope() { ImGui::PopStyleColor(pushed); }
};

// Zero is passed on because ImGui has its own meaning for it: a button fits its text, a child
// window fills the room that is left.
ImVec2 Size(GuiOptions o) {
    return {o.width, o.height};
}

// Runs `item` with the cursor at `r` (relative to the current window) and puts the cursor back, so a
// placed control leaves the layout as it was.
template <class F>
auto AtRect(Rect r, F item) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    ImVec2 cursor = w->DC.CursorPos;
    // The furthest point reached is restored along with the cursor; otherwise a placed control
    // would enlarge the measured content of the window or group around it.
    ImVec2 maxPos = w->DC.CursorMaxPos;
    ImGui::SetCursorPos({r.x, r.y});
    // The result is kept in a variable, so `item` must return a value; a void callable does not
    // compile.
    auto result = item();
    w->DC.CursorPos = cursor;
    w->DC.CursorMaxPos = maxPos;
    return result;
}

// Draw lists take screen coordinates, unlike SetCursorPos, which takes them relative to the
// window.
ImVec2 ScreenPos(Rect r) {
    ImVec2 p = ImGui::GetWindowPos();
    return {p.x + r.x, p.y + r.y};
}

}  // namespace

ImGuiBackend::ImGuiBackend() {
    // Printable ASCII is set up front because Note skips ASCII bytes and would never add it.
    for (int c = 0x20; c < 0x7f; ++c) glyphs_.set(static_cast<std::size_t>(c));
    glyphs_.set(0x2026);  // the ellipsis ImGui draws in clipped texts
}

ImGuiBackend::~ImGuiBackend() = default;

// Only stores the bytes; the atlas changes at the next PrepareFrame. Every failure returns before
// the members are touched, so the font in use stays.
bool ImGuiBackend::LoadFont(const std::string& path, float pixelSize) {
    const auto bytes = SafeFile::ReadAll(path, SafeFile::ReadKind::Asset, nullptr);
    if (!bytes) return false;
    std::vector<char> data(bytes->begin(), bytes->end());
    if (data.size() < 12) return false;
    fontData_ = std::move(data);
    fontSize_ = pixelSize;
    glyphsDirty_ = true;
    return true;
}

// Returns true when the atlas was rebuilt, so its texture has to be made anew. Must run outside an
// ImGui frame, because ImGui locks the atlas while one is open. Characters first noted during a
// frame therefore get their glyphs in a later one.
bool ImGuiBackend::PrepareFrame() {
    if (!glyphsDirty_) return false;
    glyphsDirty_ = false;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->Clear();
    if (fontData_.empty()) {
        atlas->AddFontDefault();
        atlas->Build();
        return true;
    }
    // ImGui wants inclusive first/last pairs ended by a zero, and reads them during Build, hence a
    // member and not a local. The constructor's set alone gives 0x20, 0x7e, 0x2026, 0x2026, 0. The
    // loop starts at 1 because a 0 would end the list.
    ranges_.clear();
    for (std::size_t c = 1; c < glyphs_.size(); ++c) {
        if (!glyphs_.test(c)) continue;
        if (!ranges_.empty() && static_cast<std::size_t>(ranges_.back()) + 1 == c)
            ranges_.back() = static_cast<std::uint16_t>(c);
        else
            ranges_.insert(ranges_.end(), {static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(c)});
    }
    ranges_.push_back(0);
    ImFontConfig cfg;
    // The bytes stay with `fontData_`, so the atlas must not free them; they are needed again at
    // each rebuild.
    cfg.FontDataOwnedByAtlas = false;
    cfg.OversampleH = 1;  // CJK glyphs are many; sharp enough at one sample
    if (!atlas->AddFontFromMemoryTTF(fontData_.data(), static_cast<int>(fontData_.size()), fontSize_, &cfg,
                                     reinterpret_cast<const ImWchar*>(ranges_.data())))
        atlas->AddFontDefault();
    atlas->Build();
    return true;
}

// Marks the code points of `text` that the atlas lacks; only bytes outside ASCII need decoding.
void ImGuiBackend::Note(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        unsigned c = 0;
        int more = 0;
        if ((*p & 0xE0) == 0xC0) {
            c = *p & 0x1F;
            more = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            // The lead byte gives its low bits and each following byte six more. E4 B8 AD starts
            // with 4, becomes 0x138 and ends as 0x4E2D.
            c = *p & 0x0F;
            more = 2;
        } else {
            ++p;  // beyond the basic plane or broken: no glyph of ours
            continue;
        }
        ++p;
        for (; more > 0 && p < end && (*p & 0xC0) == 0x80; --more, ++p) c = (c << 6) | (*p & 0x3F);
        // A sequence cut short leaves `more` above zero and marks nothing. The dirty flag is
        // raised only for a new code point, so repeated texts cost no rebuild.
        if (more == 0 && c < glyphs_.size() && !glyphs_.test(c)) {
            glyphs_.set(c);
            glyphsDirty_ = true;
        }
    }
}

// Needs an open ImGui frame and must precede the controls, since it resets their numbering and
// puts the root scope on the stack. The host window covers the display, which makes its
// coordinates the screen's, and it never comes to the front, so real windows stay above it.
void ImGuiBackend::BeginPass() {
    ++pass_;  // slots of earlier passes count as empty
    labelsUsed_ = 0;
    ids_.clear();
    fields_ = scrolls_ = grids_ = areas_ = 0;
    idClashes_ = unbalanced_ = 0;
    scopes_.assign(1, Scope{});
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##screen", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse);
}

void ImGuiBackend::EndPass() {
    while (scopes_.size() > 1) {
        ++unbalanced_;  // a window or scroll view the pass left open
        CloseScope();
        ImGui::EndChild();
        scopes_.pop_back();
    }
    CloseScope();
    scopes_.clear();
    ImGui::End();
    // Comes after End so that the popup belongs to no facade window, and after the scopes are
    // gone, as it uses ImGui directly.
    ShowConfirm();
}

// Ends the row groups left open in the top scope but does not pop the scope itself. It has to run
// before the ImGui window or child of that scope ends, because a group must close in the window
// that opened it.
void ImGuiBackend::CloseScope() {
    if (scopes_.empty()) return;
    for (auto& rows = scopes_.back().rows; !rows.empty(); rows.pop_back()) {
        ++unbalanced_;
        ImGui::EndGroup();
    }
}

// Puts an item on its row's line. In a row of A, B and C the counter reads 0, 1, 2, so SameLine
// runs before B and C but not before A. Outside a row nothing happens and ImGui starts a new line.
void ImGuiBackend::BeforeItem() {
    if (scopes_.empty()) return;
    auto& rows = scopes_.back().rows;
    if (rows.empty()) return;
    if (rows.back()++ > 0) ImGui::SameLine();
}

// The item's ID is its label under the number of earlier items with that label in the pass.
void ImGuiBackend::PushLabelId(std::string_view label) {
    int& uses = LabelUses(std::hash<std::string_view>{}(label));
    // Two "Delete" buttons in a pass get the numbers 0 and 1 and so differ, while "Delete" and
    // "Copy" may both have 0 because the label is hashed on top. The caller must call PopID.
    ImGui::PushID(uses++);
}

// Open-addressing table from label hash to use count. A slot stamped with an older pass is free,
// so a new pass needs no clearing. The returned reference is good only until the next call, which
// may move the table.
int& ImGuiBackend::LabelUses(std::size_t hash) {
    // Grows at half full, which also guarantees a free slot to end the probe below. Only this
    // pass's entries are carried over; the recursive call cannot grow again, as the table has just
    // doubled.
    if (labelsUsed_ * 2 >= labelSlots_.size()) {
        std::vector<LabelSlot> old(labelSlots_.size() * 2);
        old.swap(labelSlots_);
        labelsUsed_ = 0;
        for (const LabelSlot& s : old)
            if (s.pass == pass_) LabelUses(s.hash) = s.uses;
    }
    // The mask stands in for a modulo and needs a power-of-two size, which doubling preserves.
    const std::size_t mask = labelSlots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        LabelSlot& s = labelSlots_[i];
        if (s.pass != pass_) {
            s = {hash, 0, pass_};
            ++labelsUsed_;
            return s.uses;
        }
        if (s.hash == hash) return s.uses;
    }
}

// ImGui's labels need a terminating zero that a string_view may lack. The buffer is shared, so the
// pointer lasts only until the next call.
const char* ImGuiBackend::CStr(std::string_view text) {
    text_.assign(text);
    return text_.c_str();
}

// Must directly follow the control, since ImGui reports the ID of the last item. Plain items have
// ID 0 and are not counted; an ID seen before in the pass is a clash.
void ImGuiBackend::CheckId() {
    if (!checkIds) return;
    ImGuiID id = ImGui::GetItemID();
    if (id != 0 && !ids_.insert(id).second) ++idClashes_;
}

void ImGuiBackend::Label(Rect r, std::string_view text, const GuiStyle& style) {
    Note(text);
    ImFont* font = ImGui::GetFont();
    float size = style.fontSize > 0 ? static_cast<float>(style.fontSize) : ImGui::GetFontSize();
    Color c = style.textColor;
    ImU32 col = ImGui::GetColorU32(Tint({c.r, c.g, c.b, c.a}));
    ImVec2 p = ScreenPos(r);
    ImVec4 clip{p.x, p.y, p.x + r.width, p.y + r.height};
    // Drawn straight into the draw list, so the label takes no room in the layout. Text wraps at
    // the rectangle's width, and what runs past its height is cut off.
    ImGui::GetWindowDrawList()->AddText(font, size, p, col, text.data(), text.data() + text.size(), r.width,
                                        &clip);
}

bool ImGuiBackend::Button(Rect r, std::string_view text) {
    Note(text);
    TintScope tint;
    PushLabelId(text);
    bool pressed = AtRect(r, [&] {
        bool b = ImGui::Button(CStr(text), {r.width, r.height});
        CheckId();
        return b;
    });
    ImGui::PopID();
    return pressed;
}

void ImGuiBackend::DrawTexture(Rect r, const Texture* texture) {
    void* id = texture && textureId ? textureId(texture) : nullptr;
    if (!id) return;
    ImVec2 p = ScreenPos(r);
    ImGui::GetWindowDrawList()->AddImage(id, p, {p.x + r.width, p.y + r.height}, {0, 0}, {1, 1},
                                         ImGui::GetColorU32(Tint({1, 1, 1, 1})));
}

std::string ImGuiBackend::TextField(Rect r, std::string_view text) {
    Note(text);
    TintScope tint;
    std::string v(text);
    // Fields are told apart by their number in the pass, not by their text, which changes while
    // the user types and would cost the field its focus.
    ImGui::PushID(fields_++);
    AtRect(r, [&] {
        ImGui::SetNextItemWidth(r.width > 0 ? r.width : 100);
        bool changed = ImGui::InputText("##field", &v);
        CheckId();
        return changed;
    });
    ImGui::PopID();
    return v;
}

Rect ImGuiBackend::Window(int id, Rect r, const std::function<void(int)>& contents, std::string_view title) {
    Note(title);
    // The caller keeps the returned rectangle; a rectangle other than the one returned last is a move by
    // the caller, the same one lets ImGui keep what the user dragged.
    auto last = windowRects_.find(id);
    // If {10, 10, 200, 100} was returned as {50, 10, 200, 100} after a drag and the caller passes
    // that back, nothing is set and the drag stays. A caller that keeps passing the old rectangle
    // puts the window back.
    bool moved = last == windowRects_.end() || last->second.x != r.x || last->second.y != r.y ||
                 last->second.width != r.width || last->second.height != r.height;
    if (moved) {
        ImGui::SetNextWindowPos({r.x, r.y});
        if (r.width > 0 && r.height > 0) ImGui::SetNextWindowSize({r.width, r.height});
    }
    // ImGui hides what follows the "##" but hashes the whole name, so windows with equal titles
    // stay apart through their ids.
    std::string name = std::string(title) + "##window" + std::to_string(id);
    ImGui::Begin(name.c_str(), nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
    // A scope of its own keeps a row open outside the window from pulling the window's first items
    // onto one line.
    scopes_.push_back({});
    if (contents) contents(id);
    CloseScope();
    scopes_.pop_back();
    ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::End();
    Rect out{pos.x, pos.y, size.x, size.y};
    windowRects_[id] = out;
    return out;
}

void ImGuiBackend::LayoutLabel(std::string_view text, GuiOptions o) {
    Note(text);
    BeforeItem();
    TintScope tint;
    // In a row the label sits on the controls' text line.
    if (!scopes_.empty() && !scopes_.back().rows.empty()) ImGui::AlignTextToFramePadding();
    if (o.width <= 0 && o.height <= 0) {
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        return;
    }
    // A fixed size: the label takes its box and is clipped to it.
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImVec2 textSize = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    ImVec2 box{o.width > 0 ? o.width : textSize.x, o.height > 0 ? o.height : ImGui::GetTextLineHeight()};
    // Reserves the box in the layout. The position was read beforehand because Dummy moves the
    // cursor on; an empty text still takes its room.
    ImGui::Dummy(box);
    if (text.empty()) return;
    p.y += ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset;
    ImVec4 clip{p.x, p.y, p.x + box.x, p.y + box.y};
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), p,
                                        ImGui::GetColorU32(ImGuiCol_Text), text.data(),
                                        text.data() + text.size(), 0, &clip);
}

bool ImGuiBackend::LayoutButton(std::string_view text, GuiOptions o) {
    Note(text);
    BeforeItem();
    TintScope tint;
    PushLabelId(text);
    bool pressed = ImGui::Button(CStr(text), Size(o));
    CheckId();
    ImGui::PopID();
    return pressed;
}

// A laid-out text control: `edit` runs ImGui's field on a copy of the text under the field's number.
template <class Edit>
std::string ImGuiBackend::LayoutField(std::string_view text, Edit edit) {
    Note(text);
    BeforeItem();
    TintScope tint;
    std::string v(text);
    // Sliders draw from the same counter, so adding or removing one also renumbers the fields
    // after it.
    ImGui::PushID(fields_++);
    edit(v);
    CheckId();
    ImGui::PopID();
    return v;
}

std::string ImGuiBackend::LayoutTextField(std::string_view text, GuiOptions o) {
    return LayoutField(text, [&](std::string& v) {
        ImGui::SetNextItemWidth(o.width > 0 ? o.width : 100);
        ImGui::InputText("##field", &v);
    });
}

std::string ImGuiBackend::LayoutTextArea(std::string_view text, GuiOptions o) {
    return LayoutField(text, [&](std::string& v) { ImGui::InputTextMultiline("##area", &v, Size(o)); });
}

bool ImGuiBackend::LayoutToggle(bool value, std::string_view text, GuiOptions) {
    Note(text);
    BeforeItem();
    TintScope tint;
    PushLabelId(text);
    ImGui::Checkbox(CStr(text), &value);
    CheckId();
    ImGui::PopID();
    return value;
}

float ImGuiBackend::LayoutHorizontalSlider(float value, float min, float max, GuiOptions o) {
    BeforeItem();
    TintScope tint;
    ImGui::PushID(fields_++);
    ImGui::SetNextItemWidth(o.width > 0 ? o.width : 150);
    // Reversed bounds are sorted, so the low end is always on the left. ImGui limits the value
    // only when the user edits it; one already out of range is returned as it came.
    ImGui::SliderFloat("##slider", &value, std::min(min, max), std::max(min, max), "%.2f");
    CheckId();
    ImGui::PopID();
    return value;
}

int ImGuiBackend::LayoutSelectionGrid(int selected, const std::vector<std::string>& texts, int xCount,
                                      GuiOptions o) {
    BeforeItem();
    TintScope tint;
    if (xCount < 1) xCount = 1;
    int n = static_cast<int>(texts.size());
    // Rounds up: 7 entries at 3 per row give (7 + 2) / 3 = 3 rows. The minimum of 1 avoids a
    // division by zero below when the list is empty.
    int rows = std::max(1, (n + xCount - 1) / xCount);
    const ImGuiStyle& s = ImGui::GetStyle();
    ImVec2 cell{0, 0};
    // The gaps come off first: 320 wide, 3 columns and a spacing of 10 give (320 - 20) / 3 = 100
    // per cell. The floor of 1 matters because ImGui reads zero or negative button sizes as
    // automatic ones.
    if (o.width > 0) cell.x = std::max(1.0f, (o.width - s.ItemSpacing.x * (xCount - 1)) / xCount);
    if (o.height > 0) cell.y = std::max(1.0f, (o.height - s.ItemSpacing.y * (rows - 1)) / rows);
    int picked = selected;
    ImGui::PushID(grids_++);
    ImGui::PushID("##grid");
    // The group makes the whole grid one item, so in a row the next control goes beside the grid
    // and not beside its last button.
    ImGui::BeginGroup();
    for (int i = 0; i < n; ++i) {
        Note(texts[static_cast<std::size_t>(i)]);
        if (i % xCount != 0) ImGui::SameLine();
        bool on = i == selected;
        if (on) ImGui::PushStyleColor(ImGuiCol_Button, s.Colors[ImGuiCol_ButtonActive]);
        // The index is the ID, so equal or empty texts do not clash.
        ImGui::PushID(i);
        if (ImGui::Button(texts[static_cast<std::size_t>(i)].c_str(), cell)) picked = i;
        CheckId();
        ImGui::PopID();
        if (on) ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
    ImGui::PopID();
    ImGui::PopID();
    return picked;
}

void ImGuiBackend::Box(Rect r, std::string_view text) {
    Note(text);
    ImVec2 p = ScreenPos(r);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, {p.x + r.width, p.y + r.height},
                      ImGui::GetColorU32(Tint({0.1f, 0.1f, 0.12f, 0.85f})));
    if (text.empty()) return;
    ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    // Centred across the width and set near the top: a text 80 wide in a box of 200 starts 60 from
    // the left.
    dl->AddText({p.x + (r.width - size.x) / 2, p.y + 2}, ImGui::GetColorU32(ImGuiCol_Text), text.data(),
                text.data() + text.size());
}

void ImGuiBackend::LayoutBox(std::string_view text, GuiOptions o) {
    Note(text);
    BeforeItem();
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImVec2 size{o.width > 0 ? o.width : 20, o.height > 0 ? o.height : ImGui::GetFrameHeight()};
    ImGui::Dummy(size);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, {p.x + size.x, p.y + size.y}, ImGui::GetColorU32(Tint({0.1f, 0.1f, 0.12f, 0.85f})));
    if (text.empty()) return;
    ImVec2 t = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    dl->AddText({p.x + (size.x - t.x) / 2, p.y + (size.y - t.y) / 2}, ImGui::GetColorU32(ImGuiCol_Text),
                text.data(), text.data() + text.size());
}

void ImGuiBackend::LayoutTexture(const Texture* texture, GuiOptions o) {
    BeforeItem();
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImVec2 size{o.width > 0 ? o.width : 20, o.height > 0 ? o.height : ImGui::GetFrameHeight()};
    // The room is taken before the picture is looked up, so a missing texture leaves a gap and the
    // layout does not shift.
    ImGui::Dummy(size);
    void* id = texture && textureId ? textureId(texture) : nullptr;
    if (!id) return;
    ImGui::GetWindowDrawList()->AddImage(id, p, {p.x + size.x, p.y + size.y}, {0, 0}, {1, 1},
                                         ImGui::GetColorU32(Tint({1, 1, 1, 1})));
}

void ImGuiBackend::BeginHorizontal() {
    // Runs before the new counter is pushed, so a nested row counts as one item of the row around
    // it.
    BeforeItem();
    ImGui::BeginGroup();
    scopes_.back().rows.push_back(0);
}

void ImGuiBackend::EndHorizontal() {
    auto& rows = scopes_.back().rows;
    // Only rows of the current scope can be ended here. A surplus call is counted and ignored,
    // since ending a group that was never begun trips ImGui's own checks.
    if (rows.empty()) {
        ++unbalanced_;
        return;
    }
    rows.pop_back();
    ImGui::EndGroup();
}

Vec2 ImGuiBackend::BeginScrollView(Vec2 position, GuiOptions o) {
    BeforeItem();
    int id = scrolls_++;
    ImGui::PushID(id);
    ImGuiID childId = ImGui::GetID("##scroll");
    ImGui::PopID();
    ImGui::BeginChild(childId, Size(o), false, ImGuiWindowFlags_HorizontalScrollbar);
    auto last = scrollPositions_.find(id);
    // Follows the same rule as Window: a position equal to the one returned last leaves the user's
    // scrolling alone, any other is a jump by the caller. ImGui applies the jump when the child
    // next begins, so `now` below still holds the old scroll.
    if (last == scrollPositions_.end() || last->second.x != position.x || last->second.y != position.y) {
        ImGui::SetScrollX(position.x);
        ImGui::SetScrollY(position.y);
    }
    scopes_.push_back({});
    Vec2 now{ImGui::GetScrollX(), ImGui::GetScrollY()};
    scrollPositions_[id] = now;
    return now;
}

void ImGuiBackend::BeginArea(Rect r) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    Scope scope;
    scope.area = true;
    // The parent's cursor is saved in the scope because the area is placed over the layout and
    // must not advance it; EndArea puts it back.
    scope.cursor[0] = w->DC.CursorPos.x;
    scope.cursor[1] = w->DC.CursorPos.y;
    scope.cursor[2] = w->DC.CursorMaxPos.x;
    scope.cursor[3] = w->DC.CursorMaxPos.y;
    ImGui::SetCursorPos({r.x, r.y});
    // The child's ID is taken in the parent: after BeginChild the child's ID stack is the current one.
    ImGui::PushID(areas_++);
    ImGuiID childId = ImGui::GetID("##area");
    ImGui::PopID();
    // A borderless child has no inner padding unless asked, hence the padding flag.
    ImGui::BeginChild(childId, {r.width, r.height}, false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                          ImGuiWindowFlags_AlwaysUseWindowPadding);
    scopes_.push_back(scope);
}

void ImGuiBackend::EndArea() {
    // The root scope must stay, and the innermost scope must be an area. With a scroll view still
    // open inside the area the call is counted and ignored, and EndPass closes both.
    if (scopes_.size() < 2 || !scopes_.back().area) {
        ++unbalanced_;
        return;
    }
    Scope scope = scopes_.back();
    CloseScope();
    scopes_.pop_back();
    ImGui::EndChild();
    // Only after EndChild is the parent the current window again, so the saved cursor goes back
    // where it was taken.
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    w->DC.CursorPos = {scope.cursor[0], scope.cursor[1]};
    w->DC.CursorMaxPos = {scope.cursor[2], scope.cursor[3]};
}

void ImGuiBackend::EndScrollView() {
    if (scopes_.size() < 2 || scopes_.back().area) {
        ++unbalanced_;
        return;
    }
    CloseScope();
    scopes_.pop_back();
    ImGui::EndChild();
}

void ImGuiBackend::Confirm(std::string_view content, std::string_view okStr, std::string_view cancelStr,
                           std::function<void(bool)> done) {
    Note(content);
    Note(okStr);
    Note(cancelStr);
    // Only queued here; EndPass shows the front question, so several asked in one pass appear one
    // after another.
    confirms_.push_back({std::string(content), std::string(okStr), std::string(cancelStr), std::move(done)});
}

// The oldest question as a modal popup; its continuation runs when a button answers it.
void ImGuiBackend::ShowConfirm() {
    if (confirms_.empty()) return;
    const char* name = "##confirm";
    // Opened again whenever it is not open while a question waits, so the popup stays until a
    // button answers it.
    if (!ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos({io.DisplaySize.x / 2, io.DisplaySize.y / 2}, ImGuiCond_Appearing, {0.5f, 0.5f});
    if (!ImGui::BeginPopupModal(name, nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar))
        return;
    PendingConfirm& c = confirms_.front();
    ImGui::PushTextWrapPos(400);
    ImGui::TextUnformatted(c.content.c_str());
    ImGui::PopTextWrapPos();
    // -1 means not answered yet, 0 cancelled, 1 confirmed.
    int answer = -1;
    // The hidden suffixes keep the two buttons apart even when both carry the same text.
    if (ImGui::Button((c.ok + "##ok").c_str(), {100, 0})) answer = 1;
    if (!c.cancel.empty()) {
        ImGui::SameLine();
        if (ImGui::Button((c.cancel + "##cancel").c_str(), {100, 0})) answer = 0;
    }
    if (answer >= 0) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    if (answer < 0) return;
    // Runs last, with the popup ended and the question off the queue, so the continuation can ask
    // the next one. It is moved out first because pop_front destroys `c`.
    auto done = std::move(c.done);
    confirms_.pop_front();
    if (done) done(answer == 1);
}

}  // namespace Engine
