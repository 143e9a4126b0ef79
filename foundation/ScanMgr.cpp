/*
 * Turns text into pixels in one pass: the encoder yields a square grid of modules, each output
 * pixel is mapped back to the module beneath it, and the finished buffer goes to a new texture.
 * The encoder's grid is freed once the pixels no longer need it.
 */
#include "foundation/ScanMgr.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Zentho::util {

std::shared_ptr<Engine::Texture> ScanMgr::CreateQR(const std::string& text, int w, int h) {
    if (w <= 0 || h <= 0) throw std::invalid_argument("CreateQR: width and height must be positive");
    QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code) throw std::runtime_error(std::string("CreateQR: ") + std::strerror(errno));
    constexpr int kMargin = 4;  // the standard quiet zone, in modules
    const int modules = code->width + 2 * kMargin;
    std::vector<Engine::Color32> pixels(static_cast<std::size_t>(w) * h);
    const Engine::Color32 black{0, 0, 0, 255}, white{255, 255, 255, 255};
    for (int row = 0; row < h; ++row) {
        // Integer division scales without blending. With a 21-module code, modules is 29; at h =
        // 290, row 0 gives -4 (margin) and row 40 gives 0, the first code row.
        int my = row * modules / h - kMargin;  // the image's top row first
        for (int col = 0; col < w; ++col) {
            int mx = col * modules / w - kMargin;
            bool dark = mx >= 0 && my >= 0 && mx < code->width && my < code->width &&
                        (code->data[my * code->width + mx] & 1);
            // Texture rows run bottom-up.
            pixels[static_cast<std::size_t>(h - 1 - row) * w + col] = dark ? black : white;
        }
    }
    QRcode_free(code);
    auto texture = Engine::Texture::Create(w, h);
    texture->SetPixels32(pixels);
    texture->Apply();
    return texture;
}

}  // namespace Zentho::util
