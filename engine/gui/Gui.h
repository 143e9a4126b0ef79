#pragma once
// The immediate-mode GUI facade that components call from OnGUI (diagnostics overlays, splash logo,
// profiler window). The headless build records every call per pass; tests read the recording and script
// clicks and field texts through RecordingGui. One pass is the set of calls made within one frame.
// With a backend installed (the editor window's ImGui), every call goes to it instead of the recording.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class Texture;

struct GuiStyle {
    int fontSize = 0;
    Color textColor{1, 1, 1, 1};
    bool noBackground = false;
};

struct GuiCall {
    enum class Kind {
        Label,
        Button,
        Window,
        DrawTexture,
        TextField,
        DragWindow,
        Box,
        BeginRow,
        EndRow,
        SelectionGrid,
        Toggle,
        Slider,
        TextArea,
        BeginScroll,
        EndScroll,
        Confirm
    };
    Kind kind = Kind::Label;
    Rect rect;                       // zero for laid-out controls inside a window
    std::string label;               // text, button caption, window title, field text
    GuiStyle style;                  // labels with a style
    Color color{1, 1, 1, 1};         // the GUI colour at the call
    int textureId = 0;               // DrawTexture
    int windowId = 0;                // Window
    Vec3 scale{1, 1, 1};             // the scale matrix at the call
    std::vector<std::string> items;  // selection grid entries; confirm: ok and cancel texts
    int selected = 0;                // selection grid: the index returned; grid: entries per row in xCount
    int xCount = 0;
    float value = 0;  // toggle (0/1), slider value
};

// Fixed sizes of a laid-out control (0 = as the layout decides).
struct GuiOptions {
    float width = 0;
    float height = 0;
};

// What draws the facade's calls for real. Rectangles and layout follow the facade: rectangles from the
// top-left of the screen or of the enclosing window, laid-out controls in rows inside them.
class GuiBackend {
  public:
    virtual ~GuiBackend() = default;
    virtual void Label(Rect r, std::string_view text, const GuiStyle& style) = 0;
    virtual bool Button(Rect r, std::string_view text) = 0;
    virtual void DrawTexture(Rect r, const Texture* texture) = 0;
    virtual std::string TextField(Rect r, std::string_view text) = 0;
    virtual Rect Window(int id, Rect r, const std::function<void(int)>& contents, std::string_view title) = 0;
    virtual void LayoutLabel(std::string_view text, GuiOptions o) = 0;
    virtual bool LayoutButton(std::string_view text, GuiOptions o) = 0;
    virtual std::string LayoutTextField(std::string_view text, GuiOptions o) = 0;
    virtual std::string LayoutTextArea(std::string_view text, GuiOptions o) = 0;
    virtual bool LayoutToggle(bool value, std::string_view text, GuiOptions o) = 0;
    virtual float LayoutHorizontalSlider(float value, float min, float max, GuiOptions o) = 0;
    virtual int LayoutSelectionGrid(int selected, const std::vector<std::string>& texts, int xCount,
                                    GuiOptions o) = 0;
    virtual void Box(Rect r, std::string_view text) = 0;
    // A box of the given size in the layout's next place; a backend without one shows a sized label.
    virtual void LayoutBox(std::string_view text, GuiOptions o) { LayoutLabel(text, o); }
    // A picture of the given size in the layout's next place; a backend without one shows an empty box.
    virtual void LayoutTexture(const Texture*, GuiOptions o) { LayoutBox("", o); }
    virtual void BeginHorizontal() = 0;
    virtual void EndHorizontal() = 0;
    virtual Vec2 BeginScrollView(Vec2 position, GuiOptions o) = 0;
    virtual void EndScrollView() = 0;
    virtual void BeginArea(Rect r) = 0;
    virtual void EndArea() = 0;
    virtual void Confirm(std::string_view content, std::string_view okStr, std::string_view cancelStr,
                         std::function<void(bool)> done) = 0;
};

class Gui {
  public:
    static inline Color color{1, 1, 1, 1};
    static inline Vec3 scale{1, 1, 1};  // scale matrix (the profiler window scales its layout)

    static void Label(Rect r, std::string_view text, const GuiStyle& style = {});
    static bool Button(Rect r, std::string_view text);
    static void DrawTexture(Rect r, const Texture* texture);
    static std::string TextField(Rect r, std::string_view text);
    // A window: runs `contents` with the window id inside it and returns the window's rectangle.
    static Rect Window(int id, Rect r, const std::function<void(int)>& contents, std::string_view title);
    static void DragWindow(Rect area);

    // Laid-out controls (rows inside a window).
    static void LayoutLabel(std::string_view text);
    static bool LayoutButton(std::string_view text);
    static std::string LayoutTextField(std::string_view text, float minWidth = 0);
    static void LayoutLabel(std::string_view text, GuiOptions o);
    static bool LayoutButton(std::string_view text, GuiOptions o);
    static std::string LayoutTextField(std::string_view text, GuiOptions o);
    static std::string LayoutTextArea(std::string_view text, GuiOptions o);
    static bool LayoutToggle(bool value, std::string_view text, GuiOptions o = {});
    static float LayoutHorizontalSlider(float value, float min, float max, GuiOptions o = {});
    // Returns the picked entry (the given one when nothing is picked).
    static int LayoutSelectionGrid(int selected, const std::vector<std::string>& texts, int xCount,
                                   GuiOptions o = {});
    static void Box(Rect r, std::string_view text);
    static void LayoutBox(std::string_view text, GuiOptions o);
    static void LayoutTexture(const Texture* texture, GuiOptions o);
    static void BeginHorizontal();
    static void EndHorizontal();
    static Vec2 BeginScrollView(Vec2 position, GuiOptions o = {});
    static void EndScrollView();
    // Laid-out controls inside `r` (a pop-up's box) instead of at the layout's place. The recording does
    // not list areas: their controls are recorded as they come.
    static void BeginArea(Rect r);
    static void EndArea();

    // A modal question: `done` runs once with true when the user confirms, false otherwise. An empty
    // cancel text makes it a message with one button.
    static void Confirm(std::string_view content, std::string_view okStr, std::string_view cancelStr,
                        std::function<void(bool)> done);

    // Installs the backend that draws every later call (none: record again). Not owned.
    static void SetBackend(GuiBackend* backend) { backend_ = backend; }
    static GuiBackend* backend() { return backend_; }

  private:
    static inline GuiBackend* backend_ = nullptr;
};

class RecordingGui {
  public:
    // The calls of the most recent pass (the latest frame that made any GUI call).
    static std::vector<GuiCall> LastPass();
    static std::int64_t PassCount();
    // The next Button/LayoutButton with this caption answers true (once).
    static void QueueClick(std::string caption);
    // The next TextField/LayoutTextField answers this text (once).
    static void QueueFieldText(std::string text);
    // The next selection grid answers this index; the next toggle this value; the next slider this value.
    static void QueueGridPick(int index);
    static void QueueToggle(bool value);
    static void QueueSlider(float value);
    // Modal questions waiting for an answer, oldest first; Answer runs the oldest one's continuation.
    static std::vector<std::string> PendingConfirms();
    static bool AnswerConfirm(bool confirmed);
    static void Reset();
};

}  // namespace Engine
