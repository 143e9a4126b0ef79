/*
 * Carries out the facade's calls in one of two ways. With a backend installed a call is handed on
 * and its answer returned; otherwise it is appended to a process-wide recording and answered from
 * queues that a test filled beforehand. Those queues, the recorded pass and the open questions
 * live in one Recorder, which the Gui calls write and the RecordingGui functions fill, read and
 * clear. A test queues its answers first, lets a frame make its GUI calls, then reads the pass.
 * Nothing here locks, so both sides belong on one thread.
 */
#include "engine/gui/Gui.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "engine/loop/Time.h"

namespace Engine {

// Defined in engine/render/Texture.cpp; kept out of this header to avoid a render dependency.
int TextureInstanceId(const Texture* texture);

namespace {

// State of the recording. `frame` starts at -1 so that a first call in frame 0 already opens a
// pass; `passes` counts frames that recorded something, not frames that ran. The queues are not
// tied to a pass: an answer nobody took waits for a later frame.
struct Recorder {
    std::int64_t frame = -1;
    std::int64_t passes = 0;
    std::vector<GuiCall> current;
    std::vector<GuiCall> last;
    std::deque<std::string> clicks;
    std::deque<std::string> fields;
    std::deque<int> picks;
    std::deque<bool> toggles;
    std::deque<float> sliders;
    struct Pending {
        std::string content;
        std::function<void(bool)> done;
    };
    std::deque<Pending> confirms;
};

Recorder& Rec() {
    static Recorder r;
    return r;
}

GuiCall Make(GuiCall::Kind kind, Rect rect = {}, std::string label = {}) {
    GuiCall c;
    c.kind = kind;
    c.rect = rect;
    c.label = std::move(label);
    return c;
}

// Opens a new pass when the frame number differs from that of the previous call, then stamps the
// call with the current colour and scale, so Make need not set them. `last` is refreshed after
// each call, so it can be read in mid-pass; a frame without calls leaves it alone. If frame 5
// records three calls and frame 6 none, `last` still holds the three.
void Record(GuiCall call) {
    auto& r = Rec();
    if (Time::frameCount() != r.frame) {
        r.frame = Time::frameCount();
        ++r.passes;
        r.current.clear();
    }
    call.color = Gui::color;
    call.scale = Gui::scale;
    r.current.push_back(std::move(call));
    r.last = r.current;
}

// Takes the oldest queued click with this exact caption and leaves the others in place, so clicks
// may be queued in another order than the buttons are drawn. Queueing "OK" twice presses the next
// two "OK" buttons.
bool TakeClick(std::string_view caption) {
    auto& q = Rec().clicks;
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (*it == caption) {
            q.erase(it);
            return true;
        }
    }
    return false;
}

// Field texts are matched by order alone: the next text field or text area takes the front entry,
// whatever it shows. With an empty queue the given text comes back unchanged.
std::string TakeField(std::string_view text) {
    auto& q = Rec().fields;
    if (q.empty()) return std::string(text);
    std::string v = std::move(q.front());
    q.pop_front();
    return v;
}

}  // namespace

void Gui::Label(Rect r, std::string_view text, const GuiStyle& style) {
    if (backend_) return backend_->Label(r, text, style);
    GuiCall c = Make(GuiCall::Kind::Label, r, std::string(text));
    c.style = style;
    Record(std::move(c));
}

bool Gui::Button(Rect r, std::string_view text) {
    if (backend_) return backend_->Button(r, text);
    Record(Make(GuiCall::Kind::Button, r, std::string(text)));
    return TakeClick(text);
}

void Gui::DrawTexture(Rect r, const Texture* texture) {
    if (backend_) return backend_->DrawTexture(r, texture);
    GuiCall c = Make(GuiCall::Kind::DrawTexture, r);
    c.textureId = TextureInstanceId(texture);
    Record(std::move(c));
}

std::string Gui::TextField(Rect r, std::string_view text) {
    if (backend_) return backend_->TextField(r, text);
    // The answer is taken before recording, so the recorded label is the text after the scripted
    // edit, not the one passed in.
    std::string v = TakeField(text);
    Record(Make(GuiCall::Kind::TextField, r, v));
    return v;
}

Rect Gui::Window(int id, Rect r, const std::function<void(int)>& contents, std::string_view title) {
    if (backend_) return backend_->Window(id, r, contents, title);
    GuiCall c = Make(GuiCall::Kind::Window, r, std::string(title));
    c.windowId = id;
    // Recorded before the contents run, so the calls made inside the window follow it in the list.
    // No entry marks where the window ends.
    Record(std::move(c));
    if (contents) contents(id);
    return r;
}

void Gui::DragWindow(Rect area) {
    if (backend_) return;  // windows drag by their title bar
    Record(Make(GuiCall::Kind::DragWindow, area));
}

void Gui::LayoutLabel(std::string_view text) {
    if (backend_) return backend_->LayoutLabel(text, {});
    Record(Make(GuiCall::Kind::Label, {}, std::string(text)));
}

bool Gui::LayoutButton(std::string_view text) {
    if (backend_) return backend_->LayoutButton(text, {});
    // Recorded as an ordinary Button with a zero rectangle, so a queued click fits placed and
    // laid-out buttons alike.
    return Button({}, text);
}

std::string Gui::LayoutTextField(std::string_view text, float minWidth) {
    if (backend_) return backend_->LayoutTextField(text, {minWidth, 0});
    return TextField({0, 0, minWidth, 0}, text);
}

void Gui::LayoutLabel(std::string_view text, GuiOptions o) {
    if (backend_) return backend_->LayoutLabel(text, o);
    Record(Make(GuiCall::Kind::Label, {0, 0, o.width, o.height}, std::string(text)));
}

bool Gui::LayoutButton(std::string_view text, GuiOptions o) {
    if (backend_) return backend_->LayoutButton(text, o);
    return Button({0, 0, o.width, o.height}, text);
}

std::string Gui::LayoutTextField(std::string_view text, GuiOptions o) {
    if (backend_) return backend_->LayoutTextField(text, o);
    return TextField({0, 0, o.width, o.height}, text);
}

std::string Gui::LayoutTextArea(std::string_view text, GuiOptions o) {
    if (backend_) return backend_->LayoutTextArea(text, o);
    std::string v = TakeField(text);
    Record(Make(GuiCall::Kind::TextArea, {0, 0, o.width, o.height}, v));
    return v;
}

bool Gui::LayoutToggle(bool value, std::string_view text, GuiOptions o) {
    if (backend_) return backend_->LayoutToggle(value, text, o);
    auto& q = Rec().toggles;
    if (!q.empty()) {
        value = q.front();
        q.pop_front();
    }
    GuiCall c = Make(GuiCall::Kind::Toggle, {0, 0, o.width, o.height}, std::string(text));
    c.value = value ? 1.0f : 0.0f;
    Record(std::move(c));
    return value;
}

float Gui::LayoutHorizontalSlider(float value, float min, float max, GuiOptions o) {
    if (backend_) return backend_->LayoutHorizontalSlider(value, min, max, o);
    auto& q = Rec().sliders;
    if (!q.empty()) {
        // The bounds are sorted first because std::clamp requires low <= high. A queued 15 on a
        // slider from 10 to 0 is limited to 0..10 and gives 10. A value the caller passes is not
        // clamped.
        value = std::clamp(q.front(), std::min(min, max), std::max(min, max));
        q.pop_front();
    }
    GuiCall c = Make(GuiCall::Kind::Slider, {0, 0, o.width, o.height});
    c.value = value;
    Record(std::move(c));
    return value;
}

int Gui::LayoutSelectionGrid(int selected, const std::vector<std::string>& texts, int xCount, GuiOptions o) {
    if (backend_) return backend_->LayoutSelectionGrid(selected, texts, xCount, o);
    auto& q = Rec().picks;
    if (!q.empty()) {
        // An index outside the entries is dropped but still used up: with three texts a queued 3
        // keeps the old selection, and the next grid sees the next pick.
        if (q.front() >= 0 && q.front() < static_cast<int>(texts.size())) selected = q.front();
        q.pop_front();
    }
    GuiCall c = Make(GuiCall::Kind::SelectionGrid, {0, 0, o.width, o.height});
    c.items = texts;
    c.selected = selected;
    c.xCount = xCount;
    Record(std::move(c));
    return selected;
}

void Gui::Box(Rect r, std::string_view text) {
    if (backend_) return backend_->Box(r, text);
    Record(Make(GuiCall::Kind::Box, r, std::string(text)));
}

void Gui::LayoutBox(std::string_view text, GuiOptions o) {
    if (backend_) return backend_->LayoutBox(text, o);
    Record(Make(GuiCall::Kind::Box, {0, 0, o.width, o.height}, std::string(text)));
}
void Gui::LayoutTexture(const Texture* texture, GuiOptions o) {
    if (backend_) return backend_->LayoutTexture(texture, o);
    GuiCall c = Make(GuiCall::Kind::DrawTexture, {0, 0, o.width, o.height});
    c.textureId = TextureInstanceId(texture);
    Record(std::move(c));
}
void Gui::BeginHorizontal() {
    if (backend_) return backend_->BeginHorizontal();
    Record(Make(GuiCall::Kind::BeginRow));
}
void Gui::EndHorizontal() {
    if (backend_) return backend_->EndHorizontal();
    Record(Make(GuiCall::Kind::EndRow));
}

Vec2 Gui::BeginScrollView(Vec2 position, GuiOptions o) {
    if (backend_) return backend_->BeginScrollView(position, o);
    // The rectangle holds the scroll position in x and y and the view's size in width and height.
    Record(Make(GuiCall::Kind::BeginScroll, {position.x, position.y, o.width, o.height}));
    return position;
}

void Gui::EndScrollView() {
    if (backend_) return backend_->EndScrollView();
    Record(Make(GuiCall::Kind::EndScroll));
}

void Gui::BeginArea(Rect r) {
    if (backend_) backend_->BeginArea(r);
}

void Gui::EndArea() {
    if (backend_) backend_->EndArea();
}

void Gui::Confirm(std::string_view content, std::string_view okStr, std::string_view cancelStr,
                  std::function<void(bool)> done) {
    if (backend_) return backend_->Confirm(content, okStr, cancelStr, std::move(done));
    GuiCall c = Make(GuiCall::Kind::Confirm, {}, std::string(content));
    c.items = {std::string(okStr), std::string(cancelStr)};
    Record(std::move(c));
    // The question is kept apart from the pass, since it must outlive the frame that asked it and
    // wait for AnswerConfirm.
    Rec().confirms.push_back({std::string(content), std::move(done)});
}

std::vector<GuiCall> RecordingGui::LastPass() {
    return Rec().last;
}
std::int64_t RecordingGui::PassCount() {
    return Rec().passes;
}
void RecordingGui::QueueClick(std::string caption) {
    Rec().clicks.push_back(std::move(caption));
}
void RecordingGui::QueueFieldText(std::string text) {
    Rec().fields.push_back(std::move(text));
}
void RecordingGui::QueueGridPick(int index) {
    Rec().picks.push_back(index);
}
void RecordingGui::QueueToggle(bool value) {
    Rec().toggles.push_back(value);
}
void RecordingGui::QueueSlider(float value) {
    Rec().sliders.push_back(value);
}
std::vector<std::string> RecordingGui::PendingConfirms() {
    std::vector<std::string> out;
    for (const auto& p : Rec().confirms) out.push_back(p.content);
    return out;
}
bool RecordingGui::AnswerConfirm(bool confirmed) {
    auto& q = Rec().confirms;
    if (q.empty()) return false;
    // The continuation is moved out and its entry removed before it runs, so it can ask another
    // question or call Reset without touching a live queue element.
    auto done = std::move(q.front().done);
    q.pop_front();
    if (done) done(confirmed);
    return true;
}
void RecordingGui::Reset() {
    // A fresh Recorder also drops unanswered questions without running their continuations, and
    // sets `frame` back to -1, so the next call opens pass 1 even within the same frame. An
    // installed backend stays.
    Rec() = Recorder{};
    Gui::color = {1, 1, 1, 1};
    Gui::scale = {1, 1, 1};
}

}  // namespace Engine
