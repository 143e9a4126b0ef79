/*
 * Scans the name byte by byte as unsigned values, so UTF-8 bytes above 0x7F pass the
 * control-character test instead of comparing as negative.
 */
#include "mapeditor/core/files/SafeName.h"

namespace VorlinMapEditor {

bool IsSafeName(std::string_view name, bool allowDot) {
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
        if (c == '.' && !allowDot) return false;
    }
    return true;
}

}  // namespace VorlinMapEditor
