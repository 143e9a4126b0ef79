#pragma once
// Names typed into the editor or read from files (map, configuration set, template id, report file) become
// path elements only after this check: non-empty, no separator, no "..", no NUL or control character; map
// names take no "." at all.

#include <string_view>

namespace VorlinMapEditor {

bool IsSafeName(std::string_view name, bool allowDot = true);

}  // namespace VorlinMapEditor
