#include "engine/gui/EditorWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_internal.h>

#include <algorithm>
#include <fstream>
#include <unordered_map>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/gui/Gui.h"
#include "engine/gui/ImGuiBackend.h"
#include "engine/input/Input.h"
#include "engine/loop/Player.h"
#include "engine/loop/Time.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace Engine {

namespace {

// Fonts with CJK glyphs, first found wins.
constexpr const char* kFonts[] = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                  "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc"};

struct CachedTexture {
    SDL_Texture* sdl = nullptr;
    int width = 0, height = 0, applied = -1;
    std::int64_t usedFrame = 0;
};

SDL_Color ToSdl(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

}  // namespace

struct EditorWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    ImGuiBackend gui;
    std::unordered_map<int, CachedTexture> textures;
    std::string lastClipboard;
    bool closed = false;
    std::vector<std::uint8_t> lastFrame;  // RGBA, top row first
    int frameW = 0, frameH = 0;
    // The pointer as the events processed so far left it; SDL's own state is already at the newest event.
    bool pointerSeen = false;
    int pointerX = 0, pointerY = 0;
    Uint32 pointerButtons = 0;
    EditorWindow::Seen seen;

    // Returns true for a press or a release: the frame then stops taking events.
    bool TrackPointer(const SDL_Event& e) {
        if (e.type == SDL_MOUSEMOTION) {
            pointerSeen = true;
            pointerX = e.motion.x;
            pointerY = e.motion.y;
            pointerButtons = e.motion.state;
            return false;
        }
        if (e.type != SDL_MOUSEBUTTONDOWN && e.type != SDL_MOUSEBUTTONUP) return false;
        pointerSeen = true;
        pointerX = e.button.x;
        pointerY = e.button.y;
        if (e.type == SDL_MOUSEBUTTONDOWN)
            pointerButtons |= SDL_BUTTON(e.button.button);
        else
            pointerButtons &= ~SDL_BUTTON(e.button.button);
        return true;
    }

    ~Impl() {
        Gui::SetBackend(nullptr);
        for (auto& [id, t] : textures) SDL_DestroyTexture(t.sdl);
        if (ImGui::GetCurrentContext()) {
            ImGui_ImplSDLRenderer_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // The SDL copy of an engine texture, uploaded again after each Apply.
    SDL_Texture* Upload(const Texture* t) {
        if (!t || t->width() <= 0 || t->height() <= 0) return nullptr;
        CachedTexture& c = textures[t->GetInstanceID()];
        c.usedFrame = Time::frameCount();
        if (c.sdl && (c.width != t->width() || c.height != t->height())) {
            SDL_DestroyTexture(c.sdl);
            c.sdl = nullptr;
        }
        if (!c.sdl) {
            c.sdl = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                      t->width(), t->height());
            if (!c.sdl) return nullptr;
            SDL_SetTextureBlendMode(c.sdl, SDL_BLENDMODE_BLEND);
            if (t->filterMode == Texture::FilterMode::Point)
                SDL_SetTextureScaleMode(c.sdl, SDL_ScaleModeNearest);
            c.width = t->width();
            c.height = t->height();
            c.applied = -1;
        }
        if (c.applied != t->applyCount()) {
            // Engine rows run bottom-up, SDL's top-down.
            const auto& px = t->pixels();
            std::vector<Color32> rows(px.size());
            for (int y = 0; y < c.height; ++y)
                std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(y) * c.width, c.width,
                            rows.begin() + static_cast<std::ptrdiff_t>(c.height - 1 - y) * c.width);
            SDL_UpdateTexture(c.sdl, nullptr, rows.data(), c.width * 4);
            c.applied = t->applyCount();
        }
        return c.sdl;
    }

    void DropUnusedTextures() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (Time::frameCount() - it->second.usedFrame > 120) {
                SDL_DestroyTexture(it->second.sdl);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    static Camera* ViewCamera() {
        if (Camera* c = Camera::main()) return c;
        for (SceneObject* o : SceneObject::All())
            if (o->activeInHierarchy())
                if (auto* c = o->GetComponent<Camera>(); c && c->enabled()) return c;
        return nullptr;
    }

    // Quads for every shown renderer: its mesh when it has one, else a unit quad through its transform.
    static void SceneQuads(const Camera& cam, std::vector<std::pair<float, std::vector<WorldQuad>>>& out) {
        for (SceneObject* o : SceneObject::All()) {
            if (!o->activeInHierarchy() || !(cam.cullingMask & (1 << o->layer()))) continue;
            auto* r = o->GetComponent<Renderer>();
            if (!r || !r->enabled() || r->isParticleSystem) continue;
            std::shared_ptr<Material> m = !r->materials.empty() ? r->materials[0] : r->sharedMaterial();
            if (!m) continue;
            Transform* t = o->transform();
            std::vector<WorldQuad> quads;
            auto* f = o->GetComponent<MeshFilter>();
            const Mesh* mesh = f && f->sharedMesh ? f->sharedMesh.get() : nullptr;
            if (mesh && mesh->triangles.size() >= 3) {
                // Triangles as degenerate quads keep one drawing road.
                for (std::size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
                    WorldQuad q;
                    for (int k = 0; k < 4; ++k) {
                        auto vi = static_cast<std::size_t>(
                            mesh->triangles[i + static_cast<std::size_t>(std::min(k, 2))]);
                        if (vi >= mesh->vertices.size()) continue;
                        q.corners[k] = t->TransformPoint(mesh->vertices[vi]);
                        q.uv[k] =
                            vi < mesh->uv.size() ? Vec2{mesh->uv[vi].x, 1 - mesh->uv[vi].y} : Vec2{0, 0};
                    }
                    q.texture = m->mainTexture().get();
                    q.color = m->color();
                    quads.push_back(q);
                }
            } else {
                WorldQuad q;
                const Vec3 local[4] = {
                    {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
                for (int k = 0; k < 4; ++k) q.corners[k] = t->TransformPoint(local[k]);
                q.texture = m->mainTexture().get();
                q.color = m->color();
                quads.push_back(q);
            }
            float depth =
                cam.WorldToScreenPoint(t->position()).z - static_cast<float>(r->sortingOrder) * 1e4f;
            out.emplace_back(depth, std::move(quads));
        }
    }

    void DrawQuad(const Camera& cam, const WorldQuad& q, float screenH) {
        SDL_Vertex v[4];
        SDL_Color col = ToSdl(q.color);
        for (int k = 0; k < 4; ++k) {
            Vec3 s = cam.WorldToScreenPoint(q.corners[k]);
            if (s.z < 0) return;
            v[k].position = {s.x, screenH - s.y};
            v[k].color = col;
            v[k].tex_coord = {q.uv[k].x, q.uv[k].y};
        }
        static const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, Upload(q.texture), v, 4, indices, 6);
    }

    void DrawWorld(const std::function<void(std::vector<WorldQuad>&)>& background) {
        Camera* cam = ViewCamera();
        if (!cam) return;
        float screenH = static_cast<float>(Screen::height());
        if (background) {
            std::vector<WorldQuad> quads;
            background(quads);
            for (const auto& q : quads) DrawQuad(*cam, q, screenH);
        }
        std::vector<std::pair<float, std::vector<WorldQuad>>> scene;
        SceneQuads(*cam, scene);
        // Far first, so nearer objects (and higher sorting orders) cover them.
        std::stable_sort(scene.begin(), scene.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [depth, quads] : scene)
            for (const auto& q : quads) DrawQuad(*cam, q, screenH);
    }

    InputFrame ReadInput(float wheel) {
        InputFrame f;
        int x = 0, y = 0, w = 0, h = 0;
        Uint32 buttons = SDL_GetMouseState(&x, &y);
        if (pointerSeen) {
            x = pointerX;
            y = pointerY;
            buttons = pointerButtons;
        }
        SDL_GetWindowSize(window, &w, &h);
        f.mousePosition = {static_cast<float>(x), static_cast<float>(h - y)};
        // A floating ImGui window (a dialog, a tool window) takes the pointer; the screen host does not.
        ImGuiContext& g = *ImGui::GetCurrentContext();
        bool overPanel = g.HoveredWindow && std::string_view(g.HoveredWindow->Name) != "##screen";
        if (!overPanel) {
            f.buttons[0] = buttons & SDL_BUTTON(SDL_BUTTON_LEFT);
            f.buttons[1] = buttons & SDL_BUTTON(SDL_BUTTON_RIGHT);
            f.buttons[2] = buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE);
            f.wheel = wheel;
        }
        if (!ImGui::GetIO().WantTextInput) {
            const Uint8* keys = SDL_GetKeyboardState(nullptr);
            static const std::pair<SDL_Scancode, KeyCode> map[] = {
                {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
                {SDL_SCANCODE_LCTRL, KeyCode::LeftControl},
                {SDL_SCANCODE_SPACE, KeyCode::Space},
                {SDL_SCANCODE_DELETE, KeyCode::Delete},
                {SDL_SCANCODE_G, KeyCode::G},
                {SDL_SCANCODE_LEFTBRACKET, KeyCode::LeftBracket},
                {SDL_SCANCODE_RIGHTBRACKET, KeyCode::RightBracket},
                {SDL_SCANCODE_EQUALS, KeyCode::Equals},
                {SDL_SCANCODE_MINUS, KeyCode::Minus},
                {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash}};
            for (auto [sc, k] : map)
                if (keys[sc]) f.keys.push_back(k);
        }
        if (!f.buttons[0] && !f.buttons[1] && !f.buttons[2]) return f;
        f.touches.push_back({0, f.mousePosition, {0, 0}, TouchPhase::Moved});
        return f;
    }
};

EditorWindow::EditorWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EditorWindow::~EditorWindow() = default;

std::unique_ptr<EditorWindow> EditorWindow::Open(const std::string& title, int width, int height,
                                                 std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    // SDL falls back to its offscreen driver when no display answers; that counts as no display unless
    // the caller chose a driver.
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!SDL_getenv("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy")) {
        error = "no display (set DISPLAY, or run under xvfb-run)";
        SDL_Quit();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                    height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!impl->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // The software renderer: no GPU needed, and its frames can be read back for screenshots.
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return nullptr;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    // Compact, near the facade's own control sizes, so the fixed-size panels hold their rows.
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = {6, 6};
    style.FramePadding = {4, 2};
    style.ItemSpacing = {6, 3};
    style.WindowRounding = 0;
    ImGui_ImplSDL2_InitForSDLRenderer(impl->window);
    ImGui_ImplSDLRenderer_Init(impl->renderer);
    for (const char* f : kFonts)
        if (impl->gui.LoadFont(f, 16)) break;
    Impl* raw = impl.get();
    impl->gui.textureId = [raw](const Texture* t) -> void* { return raw->Upload(t); };
    Gui::SetBackend(&impl->gui);
    Screen::SetSize(width, height);
    return std::unique_ptr<EditorWindow>(new EditorWindow(std::move(impl)));
}

void EditorWindow::Close() {
    impl_->closed = true;
}

ImGuiBackend& EditorWindow::gui() {
    return impl_->gui;
}

bool EditorWindow::Frame(Player& player, double dt) {
    Impl& w = *impl_;
    float wheel = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
            w.closed = w.closed || !onCloseRequest || onCloseRequest();
        if (e.type == SDL_MOUSEWHEEL) wheel += static_cast<float>(e.wheel.y);
        if (e.type == SDL_MOUSEBUTTONDOWN) ++w.seen.presses;
        if (e.type == SDL_MOUSEBUTTONUP) ++w.seen.releases;
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) ++w.seen.keys;
        // One press or release a frame, seen where it happened: a slow frame would otherwise see a quick
        // click at wherever the pointer had moved on to by then. The rest waits in SDL's queue.
        if (w.TrackPointer(e)) break;
    }
    if (w.closed) return false;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(w.renderer, &width, &height);
    Screen::SetSize(width, height);
    if (w.gui.PrepareFrame()) {
        ImGui_ImplSDLRenderer_DestroyFontsTexture();
        ImGui_ImplSDLRenderer_CreateFontsTexture();
    }
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The backend reads the pointer now, not as the events this frame took left it.
    if (w.pointerSeen) {
        ImGuiIO& io = ImGui::GetIO();
        if (ImGui::IsMousePosValid())
            io.MousePos = ImVec2(static_cast<float>(w.pointerX), static_cast<float>(w.pointerY));
        io.MouseDown[0] = (w.pointerButtons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
        io.MouseDown[1] = (w.pointerButtons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
        io.MouseDown[2] = (w.pointerButtons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    }
    ImGui::NewFrame();
    Input::Queue(w.ReadInput(wheel));
    w.gui.BeginPass();
    player.Step(dt);
    w.gui.EndPass();
    ImGui::Render();

    std::string clip = DeviceInfo::clipboard();
    if (clip != w.lastClipboard) {
        SDL_SetClipboardText(clip.c_str());
        w.lastClipboard = clip;
    }

    SDL_SetRenderDrawColor(w.renderer, 40, 44, 52, 255);
    SDL_RenderClear(w.renderer);
    w.DrawWorld(backgroundQuads);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    w.frameW = width;
    w.frameH = height;
    w.lastFrame.clear();
    if (keepFrame) w.lastFrame.assign(static_cast<std::size_t>(width) * height * 4, 0);
    if (keepFrame && SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, w.lastFrame.data(),
                                          width * 4) != 0)
        w.lastFrame.clear();
    SDL_RenderPresent(w.renderer);
    w.DropUnusedTextures();
    ++w.seen.frames;
    return true;
}

const EditorWindow::Seen& EditorWindow::seen() const {
    return impl_->seen;
}

bool EditorWindow::Screenshot(const std::string& path) {
    Impl& w = *impl_;
    if (w.lastFrame.empty()) return false;
    Texture t(w.frameW, w.frameH);
    std::vector<Color32> px(static_cast<std::size_t>(w.frameW) * w.frameH);
    for (int y = 0; y < w.frameH; ++y)
        for (int x = 0; x < w.frameW; ++x) {
            const std::uint8_t* s = &w.lastFrame[(static_cast<std::size_t>(y) * w.frameW + x) * 4];
            px[static_cast<std::size_t>(w.frameH - 1 - y) * w.frameW + x] = {s[0], s[1], s[2], 255};
        }
    t.SetPixels32(px);
    std::vector<std::uint8_t> png = t.EncodeToPNG();
    std::string error;
    if (SafeFile::WriteAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                              &error))
        return true;
    Log::Error(error);
    return false;
}

}  // namespace Engine
