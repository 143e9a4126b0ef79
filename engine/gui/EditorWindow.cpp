#include "engine/gui/EditorWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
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

namespace {

// One Sutherland-Hodgman pass: the part of `in` on the kept side of the line x = bound (axis 0) or
// y = bound (axis 1); a cut corner lies on the line exactly.
void ClipAgainst(const std::vector<ScreenVertex>& in, std::vector<ScreenVertex>& out, int axis, float bound,
                 bool keepBelow) {
    out.clear();
    auto side = [&](const ScreenVertex& v) {
        double d = static_cast<double>(axis == 0 ? v.x : v.y) - bound;
        return keepBelow ? -d : d;
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        const ScreenVertex& a = in[i];
        const ScreenVertex& b = in[(i + 1) % in.size()];
        double da = side(a), db = side(b);
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            double t = da / (da - db);
            auto lerp = [t](float p, float q) {
                return static_cast<float>(p + (static_cast<double>(q) - p) * t);
            };
            ScreenVertex c{lerp(a.x, b.x), lerp(a.y, b.y), lerp(a.u, b.u), lerp(a.v, b.v)};
            (axis == 0 ? c.x : c.y) = bound;
            out.push_back(c);
        }
    }
}

}  // namespace

namespace {

// The quad's own texture coordinates as a texel-aligned part: a parallelogram on screen with an upright
// rectangle of coordinates maps texels affinely, so the part of it that covers the view can be drawn as a
// smaller quad whose corners lie on whole texels (the software renderer reads texture coordinates as whole
// texels, which would shift a cut corner's picture). -1 when the quad is not of that shape, 0 when none of
// it is seen, 1 with the part.
int TexelPart(const ScreenVertex (&q)[4], float x0, float y0, float x1, float y1, int texW, int texH,
              ScreenVertex (&part)[4]) {
    if (texW <= 0 || texH <= 0) return -1;
    auto near = [](double a, double b, double scale) { return std::abs(a - b) <= 1e-4 * scale + 1e-3; };
    double scale = 0;
    for (const ScreenVertex& v : q) scale = std::max({scale, std::abs(double(v.x)), std::abs(double(v.y))});
    if (!near(double(q[0].x) + q[2].x, double(q[1].x) + q[3].x, scale) ||
        !near(double(q[0].y) + q[2].y, double(q[1].y) + q[3].y, scale))
        return -1;
    double umin = q[0].u, umax = q[0].u, vmin = q[0].v, vmax = q[0].v;
    for (const ScreenVertex& v : q) {
        umin = std::min(umin, double(v.u));
        umax = std::max(umax, double(v.u));
        vmin = std::min(vmin, double(v.v));
        vmax = std::max(vmax, double(v.v));
    }
    if (umin == umax || vmin == vmax) return -1;
    for (const ScreenVertex& v : q)
        if ((v.u != umin && v.u != umax) || (v.v != vmin && v.v != vmax)) return -1;
    // screen = s0 + M (uv - uv0), from the edges 0-1 and 0-3.
    double du1 = double(q[1].u) - q[0].u, dv1 = double(q[1].v) - q[0].v, du3 = double(q[3].u) - q[0].u,
           dv3 = double(q[3].v) - q[0].v;
    double det = du1 * dv3 - du3 * dv1;
    if (det == 0) return -1;
    double ex1 = double(q[1].x) - q[0].x, ey1 = double(q[1].y) - q[0].y, ex3 = double(q[3].x) - q[0].x,
           ey3 = double(q[3].y) - q[0].y;
    double sdet = ex1 * ey3 - ex3 * ey1;
    if (sdet == 0) return -1;
    auto toUv = [&](double x, double y, double& u, double& v) {
        // Edge weights of the point, then the coordinates they carry.
        double dx = x - q[0].x, dy = y - q[0].y;
        double a = (dx * ey3 - ex3 * dy) / sdet, b = (ex1 * dy - dx * ey1) / sdet;
        u = q[0].u + a * du1 + b * du3;
        v = q[0].v + a * dv1 + b * dv3;
    };
    auto toScreen = [&](double u, double v, float& x, float& y) {
        double du = u - q[0].u, dv = v - q[0].v;
        double a = (du * dv3 - du3 * dv) / det, b = (du1 * dv - du * dv1) / det;
        x = static_cast<float>(q[0].x + a * ex1 + b * ex3);
        y = static_cast<float>(q[0].y + a * ey1 + b * ey3);
    };
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
        double u = 0, v = 0;
        toUv(x, y, u, v);
        lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
        lo[1] = std::min(lo[1], v), hi[1] = std::max(hi[1], v);
    }
    // Whole texels around what the view shows, within the quad's own coordinates.
    double ua = std::max(umin, std::floor(lo[0] * texW) / texW),
           ub = std::min(umax, std::ceil(hi[0] * texW) / texW);
    double va = std::max(vmin, std::floor(lo[1] * texH) / texH),
           vb = std::min(vmax, std::ceil(hi[1] * texH) / texH);
    if (ua >= ub || va >= vb) return 0;
    for (int k = 0; k < 4; ++k) {
        double u = q[k].u == umin ? ua : ub, v = q[k].v == vmin ? va : vb;
        toScreen(u, v, part[k].x, part[k].y);
        // A new corner a hair past its texel edge, so reading it back as a whole texel cannot fall one short.
        auto hair = [](double c, int size, double own) {
            return static_cast<float>(c == own ? c : c + 0.25 / size);
        };
        part[k].u = hair(u, texW, q[k].u);
        part[k].v = hair(v, texH, q[k].v);
    }
    return 1;
}

}  // namespace

void ClipQuadToView(const ScreenVertex (&quad)[4], float width, float height, int texW, int texH,
                    std::vector<ScreenVertex>& vertices, std::vector<int>& indices) {
    vertices.clear();
    indices.clear();
    for (const ScreenVertex& v : quad)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.u) || !std::isfinite(v.v)) return;
    const float m = kViewClipMargin, x0 = -m, y0 = -m, x1 = width + m, y1 = height + m;
    // Within the reach the renderer handles the quad goes as it is, every texel where it was.
    auto within = [](const ScreenVertex(&q)[4]) {
        for (const ScreenVertex& v : q)
            if (std::abs(v.x) > kViewSafeReach || std::abs(v.y) > kViewSafeReach) return false;
        return true;
    };
    ScreenVertex part[4];
    const ScreenVertex(*src)[4] = &quad;
    if (!within(quad)) {
        int cut = TexelPart(quad, x0, y0, x1, y1, texW, texH, part);
        if (cut == 0) return;
        if (cut == 1) src = &part;
    }
    if (within(*src)) {
        vertices.assign(*src, *src + 4);
        indices = {0, 1, 2, 0, 2, 3};
        return;
    }
    // Else each triangle is cut at the view's edges (a little past them, so no cut edge shows). The texture
    // coordinates run linearly over a triangle on screen, so a cut part maps the same points.
    static const int kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    std::vector<ScreenVertex> a, b;
    for (const auto& tri : kTriangles) {
        const ScreenVertex &p = (*src)[tri[0]], &q = (*src)[tri[1]], &r = (*src)[tri[2]];
        double area = (static_cast<double>(q.x) - p.x) * (static_cast<double>(r.y) - p.y) -
                      (static_cast<double>(q.y) - p.y) * (static_cast<double>(r.x) - p.x);
        if (area == 0) continue;
        a = {p, q, r};
        ClipAgainst(a, b, 0, x0, false);
        ClipAgainst(b, a, 0, x1, true);
        ClipAgainst(a, b, 1, y0, false);
        ClipAgainst(b, a, 1, y1, true);
        if (a.size() < 3) continue;
        const int base = static_cast<int>(vertices.size());
        for (std::size_t i = 1; i + 1 < a.size(); ++i) {
            indices.push_back(base);
            indices.push_back(base + static_cast<int>(i));
            indices.push_back(base + static_cast<int>(i) + 1);
        }
        vertices.insert(vertices.end(), a.begin(), a.end());
    }
}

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

    void DrawQuad(const Camera& cam, const WorldQuad& q, float screenW, float screenH) {
        ScreenVertex s[4];
        for (int k = 0; k < 4; ++k) {
            Vec3 p = cam.WorldToScreenPoint(q.corners[k]);
            if (p.z < 0) return;
            s[k] = {p.x, screenH - p.y, q.uv[k].x, q.uv[k].y};
        }
        std::vector<ScreenVertex> out;
        std::vector<int> indices;
        ClipQuadToView(s, screenW, screenH, q.texture ? q.texture->width() : 0,
                       q.texture ? q.texture->height() : 0, out, indices);
        if (indices.empty()) return;
        SDL_Color col = ToSdl(q.color);
        std::vector<SDL_Vertex> v(out.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            v[i].position = {out[i].x, out[i].y};
            v[i].color = col;
            v[i].tex_coord = {out[i].u, out[i].v};
        }
        SDL_RenderGeometry(renderer, Upload(q.texture), v.data(), static_cast<int>(v.size()), indices.data(),
                           static_cast<int>(indices.size()));
    }

    void DrawWorld(const std::function<void(std::vector<WorldQuad>&)>& background) {
        Camera* cam = ViewCamera();
        if (!cam) return;
        float screenW = static_cast<float>(Screen::width()), screenH = static_cast<float>(Screen::height());
        if (background) {
            std::vector<WorldQuad> quads;
            background(quads);
            for (const auto& q : quads) DrawQuad(*cam, q, screenW, screenH);
        }
        std::vector<std::pair<float, std::vector<WorldQuad>>> scene;
        SceneQuads(*cam, scene);
        // Far first, so nearer objects (and higher sorting orders) cover them.
        std::stable_sort(scene.begin(), scene.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [depth, quads] : scene)
            for (const auto& q : quads) DrawQuad(*cam, q, screenW, screenH);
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
    // Otherwise SDL turns a signal into a quit event, which goes through the close question.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
        if (e.type == SDL_MOUSEWHEEL) {
            wheel += static_cast<float>(e.wheel.y);
            ++w.seen.wheels;
        }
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
