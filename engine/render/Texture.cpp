#include "engine/render/Texture.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>

#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"

// stb is third-party code compiled here; its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace Engine {

namespace {

// The JPEG encoder takes the top row first; the engine keeps the bottom row first.
std::vector<std::uint8_t> TopRowFirstRGBA(const std::vector<Color32>& pixels, int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Color32 c = pixels[static_cast<std::size_t>(height - 1 - y) * width + x];
            std::size_t o = (static_cast<std::size_t>(y) * width + x) * 4;
            rgba[o] = c.r;
            rgba[o + 1] = c.g;
            rgba[o + 2] = c.b;
            rgba[o + 3] = c.a;
        }
    return rgba;
}

// PNG chunks: a big-endian length, the type, the data and the CRC of type and data.
void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Appends a chunk's length placeholder and type; returns where the chunk starts.
std::size_t BeginChunk(std::vector<std::uint8_t>& out, const char (&type)[5]) {
    std::size_t start = out.size();
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

// Fills in the length of the chunk begun at `start` and appends its CRC.
void EndChunk(std::vector<std::uint8_t>& out, std::size_t start) {
    auto len = static_cast<std::uint32_t>(out.size() - start - 8);
    for (int i = 0; i < 4; ++i) out[start + i] = static_cast<std::uint8_t>(len >> (24 - 8 * i));
    PutBigEndian32(out, static_cast<std::uint32_t>(crc32(0L, out.data() + start + 4, len + 4)));
}

// stb's write callback: appends the encoded bytes to the std::vector<std::uint8_t> at `ctx`.
void AppendBytes(void* ctx, void* data, int size) {
    auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
    auto* p = static_cast<std::uint8_t*>(data);
    o->insert(o->end(), p, p + size);
}

}  // namespace

int TextureInstanceId(const Texture* texture) {
    return texture ? texture->GetInstanceID() : 0;
}

Texture::Texture(int width, int height)
    : width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

std::shared_ptr<Texture> Texture::Create(int width, int height) {
    return std::make_shared<Texture>(width, height);
}

Color32 Texture::GetPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Texture::SetPixel32(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

bool Texture::SetPixels32(std::span<const Color32> pixels) {
    if (pixels.size() != pixels_.size()) return false;
    pixels_.assign(pixels.begin(), pixels.end());
    return true;
}

bool Texture::LoadImage(std::span<const std::uint8_t> bytes) {
    int w = 0, h = 0, n = 0;
    // The header's size is checked before any pixel memory is taken.
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n)) return false;
    if (w <= 0 || h <= 0 || static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > maxImagePixels_) {
        Log::Error("image of " + std::to_string(w) + "x" + std::to_string(h) + " refused: above " +
                   std::to_string(maxImagePixels_) + " pixels");
        return false;
    }
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!data) return false;
    width_ = w;
    height_ = h;
    pixels_.resize(static_cast<std::size_t>(w) * h);
    // stb gives the top row first; the engine keeps the bottom row first. A pixel is its four RGBA bytes,
    // so each row is one copy.
    static_assert(sizeof(Color32) == 4 && std::is_trivially_copyable_v<Color32>);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels_.data() + static_cast<std::size_t>(y) * w,
                    data + static_cast<std::size_t>(h - 1 - y) * rowBytes, rowBytes);
    stbi_image_free(data);
    return true;
}

// RGBA, 8 bits, one IDAT chunk. An editor's save wants speed: every row takes filter "none" and deflate
// runs at zlib's fastest level, fed straight from the pixel rows (no flipped or filtered copy).
std::vector<std::uint8_t> Texture::EncodeToPNG() const {
    static_assert(sizeof(Color32) == 4, "pixel rows go to deflate as RGBA bytes");
    std::vector<std::uint8_t> out;
    if (width_ <= 0 || height_ <= 0) return out;
    z_stream zs{};
    if (deflateInit(&zs, Z_BEST_SPEED) != Z_OK) return out;
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    const std::size_t bound = deflateBound(&zs, static_cast<uLong>((rowBytes + 1) * height_));
    if (bound > 0x7FFFFFFFu) {  // a PNG chunk holds at most 2^31 - 1 bytes
        deflateEnd(&zs);
        return out;
    }
    static constexpr std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    out.insert(out.end(), signature, signature + 8);
    std::size_t start = BeginChunk(out, "IHDR");
    PutBigEndian32(out, static_cast<std::uint32_t>(width_));
    PutBigEndian32(out, static_cast<std::uint32_t>(height_));
    out.insert(out.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, deflate, per-row filters, not interlaced
    EndChunk(out, start);
    start = BeginChunk(out, "IDAT");
    const std::size_t data = out.size();
    // Room for the whole stream: deflate then never stops early on output space.
    out.resize(data + bound);
    zs.next_out = out.data() + data;
    zs.avail_out = static_cast<uInt>(bound);
    auto feed = [&zs](const std::uint8_t* p, std::size_t n) {
        zs.next_in = const_cast<Bytef*>(p);
        zs.avail_in = static_cast<uInt>(n);
        return deflate(&zs, Z_NO_FLUSH) == Z_OK && zs.avail_in == 0;
    };
    static constexpr std::uint8_t filterNone = 0;
    bool ok = true;
    // The engine keeps the bottom row first; a PNG starts at the top.
    for (int y = height_ - 1; ok && y >= 0; --y) {
        const auto* row =
            reinterpret_cast<const std::uint8_t*>(pixels_.data() + static_cast<std::size_t>(y) * width_);
        ok = feed(&filterNone, 1) && feed(row, rowBytes);
    }
    ok = ok && deflate(&zs, Z_FINISH) == Z_STREAM_END;
    out.resize(data + zs.total_out);
    deflateEnd(&zs);
    if (!ok) return {};
    EndChunk(out, start);
    EndChunk(out, BeginChunk(out, "IEND"));
    return out;
}

std::vector<std::uint8_t> Texture::EncodeToJPG(int quality) const {
    std::vector<std::uint8_t> rgba = TopRowFirstRGBA(pixels_, width_, height_);
    std::vector<std::uint8_t> out;
    stbi_write_jpg_to_func(AppendBytes, &out, width_, height_, 4, rgba.data(), quality);
    return out;
}

Color32 Texture::GetPixelBilinear(float u, float v) const {
    if (width_ == 0 || height_ == 0) return {0, 0, 0, 0};
    float fx = u * static_cast<float>(width_) - 0.5f;
    float fy = v * static_cast<float>(height_) - 0.5f;
    auto clampX = [this](int x) { return x < 0 ? 0 : (x >= width_ ? width_ - 1 : x); };
    auto clampY = [this](int y) { return y < 0 ? 0 : (y >= height_ ? height_ - 1 : y); };
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    Color32 a = GetPixel32(clampX(x0), clampY(y0)), b = GetPixel32(clampX(x0 + 1), clampY(y0));
    Color32 c = GetPixel32(clampX(x0), clampY(y0 + 1)), d = GetPixel32(clampX(x0 + 1), clampY(y0 + 1));
    auto mix = [tx, ty](std::uint8_t p, std::uint8_t q, std::uint8_t r, std::uint8_t s) {
        float top = static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * tx;
        float bottom = static_cast<float>(r) + (static_cast<float>(s) - static_cast<float>(r)) * tx;
        return static_cast<std::uint8_t>(std::lround(top + (bottom - top) * ty));
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
            mix(a.a, b.a, c.a, d.a)};
}

std::optional<std::pair<int, int>> Texture::ImageSize(std::span<const std::uint8_t> bytes) {
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n)) return std::nullopt;
    return std::pair<int, int>{w, h};
}

namespace {
std::function<void(Texture&)>& CaptureSource() {
    static std::function<void(Texture&)> draw;
    return draw;
}
}  // namespace

std::shared_ptr<Texture> CaptureScreenshotAsTexture() {
    auto t = Texture::Create(Screen::width(), Screen::height());
    if (CaptureSource()) CaptureSource()(*t);
    return t;
}

void SetScreenCaptureSource(std::function<void(Texture&)> draw) {
    CaptureSource() = std::move(draw);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot,
                                       float pixelsPerUnit, Vec4 border) {
    auto s = std::make_shared<Sprite>();
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = pixelsPerUnit;
    s->border_ = border;
    return s;
}

namespace {
std::mutex& ShaderLock() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::shared_ptr<Shader>, std::less<>>& Shaders() {
    static std::map<std::string, std::shared_ptr<Shader>, std::less<>> s;
    return s;
}
}  // namespace

Shader* Shader::Find(std::string_view name) {
    std::lock_guard lock(ShaderLock());
    auto it = Shaders().find(name);
    return it == Shaders().end() ? nullptr : it->second.get();
}

Shader* Shader::Register(std::string name, bool supported) {
    std::lock_guard lock(ShaderLock());
    auto s = std::make_shared<Shader>(name, supported);
    Shader* raw = s.get();
    Shaders()[std::move(name)] = std::move(s);
    return raw;
}

void Shader::ClearRegistry() {
    std::lock_guard lock(ShaderLock());
    Shaders().clear();
}

}  // namespace Engine
