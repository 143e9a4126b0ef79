#pragma once
// The one real window of the project (the map editor and its tools): SDL2 with its software-capable
// renderer, Dear ImGui for the GUI facade. Each Frame reads SDL's events into `Input` (pointer with y up,
// buttons, wheel, the keys the editor uses) and the clipboard, steps the Player inside one ImGui frame,
// then draws the world through the main camera (the scene's renderers as quads, plus the quads a caller
// adds) under the GUI. Main thread only; one window at a time.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class Player;
class Texture;
class ImGuiBackend;

// A textured quad in world space, corners counter-clockwise from bottom-left; uv per corner with v = 0 at
// the texture's top row.
struct WorldQuad {
    Vec3 corners[4];
    Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const Texture* texture = nullptr;
    Color color{1, 1, 1, 1};
};

// A corner on screen (pixels, y down) with its texture coordinates.
struct ScreenVertex {
    float x = 0, y = 0, u = 0, v = 0;
};
// How far past the view's edges cut geometry may reach, and the reach (pixels from the origin) within
// which a quad is drawn as it is.
inline constexpr float kViewClipMargin = 8;
inline constexpr float kViewSafeReach = 8192;
// What of a screen quad (triangles 0-1-2 and 0-2-3) is drawn, as triangles over `vertices`: the software
// renderer's rasteriser overflows on coordinates far outside its target, which a close zoom over a
// whole-map picture produces. A quad within kViewSafeReach goes as it is. A farther textured one
// (texW x texH texels) that is a parallelogram with an upright rectangle of texture coordinates shrinks
// to the whole texels that cover the view; anything else is cut at the view grown by kViewClipMargin.
// Empty when nothing is seen or a coordinate is not finite.
void ClipQuadToView(const ScreenVertex (&quad)[4], float width, float height, int texW, int texH,
                    std::vector<ScreenVertex>& vertices, std::vector<int>& indices);

class EditorWindow {
  public:
    // Opens the window; none with the reason in `error` when no display can be reached. SDL is told to
    // leave SIGINT and SIGTERM alone: the program that owns the window decides what a signal ends.
    static std::unique_ptr<EditorWindow> Open(const std::string& title, int width, int height,
                                              std::string& error);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // One frame of `dt` seconds; false once the window was closed.
    bool Frame(Player& player, double dt);
    // Keep each drawn frame for Screenshot (a read-back per frame, so off by default).
    bool keepFrame = false;
    // Writes the last drawn frame as PNG; false when none was kept or it cannot be written.
    bool Screenshot(const std::string& path);

    // Asked when the user closes the window: false keeps it open (the hook may call Close later).
    std::function<bool()> onCloseRequest;
    // Frame answers false from the next call on.
    void Close();
    // Frames drawn and the input events they took from SDL's queue, so a driver can wait for its input to
    // be seen instead of guessing how long that takes.
    struct Seen {
        long long frames = 0, presses = 0, releases = 0, keys = 0, wheels = 0;
    };
    const Seen& seen() const;

    // Extra world quads drawn under the scene's renderers each frame (the map overview layers).
    std::function<void(std::vector<WorldQuad>&)> backgroundQuads;
    ImGuiBackend& gui();

  private:
    struct Impl;
    explicit EditorWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
