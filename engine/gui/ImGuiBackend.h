#pragma once
// The GUI facade drawn with Dear ImGui. The editor window installs it between ImGui's NewFrame and Render;
// tests and benchmarks run it on a bare ImGui context (no platform or renderer backend). Laid-out calls
// go into a borderless host window covering the screen, rows become groups of items on one line, and each
// button, field, toggle and grid gets an ID from its label and how often that label came before in the
// pass, so repeated captions stay apart. Chinese text: the font atlas holds the glyphs of every text seen
// so far and is rebuilt before a frame when new ones arrive. Main thread only.

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/gui/Gui.h"

namespace Engine {

class ImGuiBackend : public GuiBackend {
  public:
    ImGuiBackend();
    ~ImGuiBackend() override;

    // The font for every text: a TrueType/TrueType-collection file at `pixelSize`; false when unreadable
    // (ImGui's own font then serves, without CJK glyphs).
    bool LoadFont(const std::string& path, float pixelSize);
    // Before ImGui's NewFrame: rebuilds the atlas when texts brought new glyphs; true when it did (the
    // renderer must upload the font texture again).
    bool PrepareFrame();
    // Around the facade calls of one frame, inside ImGui's NewFrame ... Render.
    void BeginPass();
    void EndPass();

    // Maps an engine texture to ImGui's texture id; unset or null skips the picture.
    std::function<void*(const Texture*)> textureId;

    // Checks of the last pass: interactive items whose ID an earlier item of the pass already had (counted
    // while `checkIds` is on, as in the smoke test), and rows, scroll views, areas or windows left open (or
    // closed without being opened).
    bool checkIds = false;
    int idClashes() const { return idClashes_; }
    int unbalanced() const { return unbalanced_; }
    std::size_t pendingConfirms() const { return confirms_.size(); }

    void Label(Rect r, std::string_view text, const GuiStyle& style) override;
    bool Button(Rect r, std::string_view text) override;
    void DrawTexture(Rect r, const Texture* texture) override;
    std::string TextField(Rect r, std::string_view text) override;
    Rect Window(int id, Rect r, const std::function<void(int)>& contents, std::string_view title) override;
    void LayoutLabel(std::string_view text, GuiOptions o) override;
    bool LayoutButton(std::string_view text, GuiOptions o) override;
    std::string LayoutTextField(std::string_view text, GuiOptions o) override;
    std::string LayoutTextArea(std::string_view text, GuiOptions o) override;
    bool LayoutToggle(bool value, std::string_view text, GuiOptions o) override;
    float LayoutHorizontalSlider(float value, float min, float max, GuiOptions o) override;
    int LayoutSelectionGrid(int selected, const std::vector<std::string>& texts, int xCount,
                            GuiOptions o) override;
    void Box(Rect r, std::string_view text) override;
    void LayoutBox(std::string_view text, GuiOptions o) override;
    void LayoutTexture(const Texture* texture, GuiOptions o) override;
    void BeginHorizontal() override;
    void EndHorizontal() override;
    Vec2 BeginScrollView(Vec2 position, GuiOptions o) override;
    void EndScrollView() override;
    void BeginArea(Rect r) override;
    void EndArea() override;
    void Confirm(std::string_view content, std::string_view okStr, std::string_view cancelStr,
                 std::function<void(bool)> done) override;

  private:
    // One layout scope (the screen, a window, a scroll view): the open rows and the items in each.
    struct Scope {
        std::vector<int> rows;
        bool area = false;
        float cursor[4] = {0, 0, 0, 0};  // an area's parent cursor and its furthest point, put back after it
    };
    struct PendingConfirm {
        std::string content, ok, cancel;
        std::function<void(bool)> done;
    };

    void Note(std::string_view text);
    void BeforeItem();
    void PushLabelId(std::string_view label);
    const char* CStr(std::string_view text);
    void CheckId();
    template <class Edit>
    std::string LayoutField(std::string_view text, Edit edit);
    void CloseScope();
    void ShowConfirm();

    std::vector<char> fontData_;
    std::vector<std::uint16_t> ranges_;  // kept alive for the atlas
    float fontSize_ = 16;
    std::bitset<0x10000> glyphs_;
    bool glyphsDirty_ = true;
    // Label hash -> items with that label so far in the pass: open addressing, emptied by the pass number,
    // so a pass allocates nothing once the table has grown.
    struct LabelSlot {
        std::size_t hash = 0;
        int uses = 0;
        std::uint32_t pass = 0;
    };
    int& LabelUses(std::size_t hash);
    std::vector<LabelSlot> labelSlots_ = std::vector<LabelSlot>(256);
    std::size_t labelsUsed_ = 0;
    std::uint32_t pass_ = 0;
    std::string text_;  // the current label, NUL-terminated for ImGui
    std::unordered_set<unsigned> ids_;
    std::vector<Scope> scopes_;
    std::unordered_map<int, Rect> windowRects_;
    std::unordered_map<int, Vec2> scrollPositions_;
    int fields_ = 0, scrolls_ = 0, grids_ = 0, areas_ = 0;
    int idClashes_ = 0, unbalanced_ = 0;
    std::deque<PendingConfirm> confirms_;
};

}  // namespace Engine
