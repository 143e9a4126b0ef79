#include "engine/gui/Gui.h"

#include <deque>
#include <mutex>

#include "engine/loop/Time.h"

namespace Engine {

// Defined in engine/render/Texture.cpp; kept out of this header to avoid a render dependency.
int TextureInstanceId(const Texture* texture);

namespace {

struct Recorder {
    std::int64_t frame = -1;
    std::int64_t passes = 0;
    std::vector<GuiCall> current;
    std::vector<GuiCall> last;
    std::deque<std::string> clicks;
    std::deque<std::string> fields;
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

std::string TakeField(std::string_view text) {
    auto& q = Rec().fields;
    if (q.empty()) return std::string(text);
    std::string v = std::move(q.front());
    q.pop_front();
    return v;
}

}  // namespace

void Gui::Label(Rect r, std::string_view text, const GuiStyle& style) {
    GuiCall c = Make(GuiCall::Kind::Label, r, std::string(text));
    c.style = style;
    Record(std::move(c));
}

bool Gui::Button(Rect r, std::string_view text) {
    Record(Make(GuiCall::Kind::Button, r, std::string(text)));
    return TakeClick(text);
}

void Gui::DrawTexture(Rect r, const Texture* texture) {
    GuiCall c = Make(GuiCall::Kind::DrawTexture, r);
    c.textureId = TextureInstanceId(texture);
    Record(std::move(c));
}

std::string Gui::TextField(Rect r, std::string_view text) {
    std::string v = TakeField(text);
    Record(Make(GuiCall::Kind::TextField, r, v));
    return v;
}

Rect Gui::Window(int id, Rect r, const std::function<void(int)>& contents, std::string_view title) {
    GuiCall c = Make(GuiCall::Kind::Window, r, std::string(title));
    c.windowId = id;
    Record(std::move(c));
    if (contents) contents(id);
    return r;
}

void Gui::DragWindow(Rect area) {
    Record(Make(GuiCall::Kind::DragWindow, area));
}

void Gui::LayoutLabel(std::string_view text) {
    Record(Make(GuiCall::Kind::Label, {}, std::string(text)));
}

bool Gui::LayoutButton(std::string_view text) {
    return Button({}, text);
}

std::string Gui::LayoutTextField(std::string_view text, float minWidth) {
    return TextField({0, 0, minWidth, 0}, text);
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
void RecordingGui::Reset() {
    Rec() = Recorder{};
    Gui::color = {1, 1, 1, 1};
    Gui::scale = {1, 1, 1};
}

}  // namespace Engine
