#pragma once
// Textures and sprites of the headless engine: 32-bit pixels kept in memory (rows bottom-up, as the engine
// stores them), PNG/JPEG decoding and PNG encoding through stb, and a counted Apply (the upload).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class Texture : public Object {
  public:
    enum class FilterMode { Point, Bilinear, Trilinear };
    enum class WrapMode { Repeat, Clamp };

    Texture(int width, int height);
    static std::shared_ptr<Texture> Create(int width, int height);

    // Sampling settings; recorded only in the headless engine.
    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Clamp;

    int width() const { return width_; }
    int height() const { return height_; }
    // (x, y) with y = 0 the bottom row; outside pixels read as clear black.
    Color32 GetPixel32(int x, int y) const;
    void SetPixel32(int x, int y, Color32 c);
    // All pixels at once, bottom row first; false (nothing changed) when the count does not match.
    bool SetPixels32(std::span<const Color32> pixels);
    const std::vector<Color32>& pixels() const { return pixels_; }
    // The pixels for writing in place, bottom row first (whole-picture repaints); Apply uploads them.
    std::span<Color32> GetPixelData() { return pixels_; }
    // Uploads the pixels; headless: counted only.
    void Apply() { ++applyCount_; }
    int applyCount() const { return applyCount_; }

    // Replaces size and pixels with the decoded PNG/JPEG image; false for undecodable bytes and for an
    // image whose header claims more than maxImagePixels (refused before decoding, with an error line).
    bool LoadImage(std::span<const std::uint8_t> bytes);
    static void SetMaxImagePixels(std::uint64_t pixels) { maxImagePixels_ = pixels; }
    static std::uint64_t maxImagePixels() { return maxImagePixels_; }
    std::vector<std::uint8_t> EncodeToPNG() const;
    std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;
    // Bilinear sample at normalised (u, v), v = 0 the bottom row; edges clamp.
    Color32 GetPixelBilinear(float u, float v) const;
    // Width and height from a PNG/JPEG header without decoding; none for other bytes.
    static std::optional<std::pair<int, int>> ImageSize(std::span<const std::uint8_t> bytes);

  private:
    static inline std::uint64_t maxImagePixels_ = 4096ull * 4096ull;
    int width_;
    int height_;
    std::vector<Color32> pixels_;
    int applyCount_ = 0;
};

// The current screen as a texture of Screen's size. Headless: what the capture source draws (tests), else
// clear black.
std::shared_ptr<Texture> CaptureScreenshotAsTexture();
void SetScreenCaptureSource(std::function<void(Texture&)> draw);

class Sprite : public Object {
  public:
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot,
                                          float pixelsPerUnit = 100, Vec4 border = {});
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Vec2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    Vec4 border() const { return border_; }

  private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vec2 pivot_;
    float pixelsPerUnit_ = 100;
    Vec4 border_;
};

// The engine's shader registry: Find by name; null for unknown names.
class Shader : public Object {
  public:
    explicit Shader(std::string name, bool supported = true)
        : Object(std::move(name)), supported_(supported) {}
    bool isSupported() const { return supported_; }
    static Shader* Find(std::string_view name);
    // Registers (or replaces) a shader; the registry keeps it for the run.
    static Shader* Register(std::string name, bool supported = true);
    static void ClearRegistry();

  private:
    bool supported_;
};

}  // namespace Engine
