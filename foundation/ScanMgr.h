#pragma once
// Renders a text as a QR-code texture (libqrencode with its default options, black on white).

#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace Zentho::util {

class ScanMgr {
  public:
    // A new w x h texture holding `text` as a QR code; the caller owns it. Encoder failures (a text too
    // long for a QR code) throw std::runtime_error.
    static std::shared_ptr<Engine::Texture> CreateQR(const std::string& text, int w, int h);
};

}  // namespace Zentho::util
