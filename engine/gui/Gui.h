#pragma once
// The immediate-mode GUI facade that components call from OnGUI (diagnostics overlays, splash logo,
// profiler window). The headless build records every call per pass; tests read the recording and script
// clicks and field texts through RecordingGui. One pass is the set of calls made within one frame.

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
    enum class Kind { Label, Button, Window, DrawTexture, TextField, DragWindow };
    Kind kind = Kind::Label;
    Rect rect;                // zero for laid-out controls inside a window
    std::string label;        // text, button caption, window title, field text
    GuiStyle style;           // labels with a style
    Color color{1, 1, 1, 1};  // the GUI colour at the call
    int textureId = 0;        // DrawTexture
    int windowId = 0;         // Window
    Vec3 scale{1, 1, 1};      // the scale matrix at the call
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
    static void Reset();
};

}  // namespace Engine
