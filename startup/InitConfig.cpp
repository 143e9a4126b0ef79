#include "startup/InitConfig.h"

#include "engine/resources/Resources.h"
#include "foundation/LocalConfig.h"

namespace Zentho::Sys {

namespace {
std::string_view TrimView(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}
}  // namespace

std::map<std::string, std::string> InitConfig::ParseTranslate(std::string_view text) {
    std::map<std::string, std::string> table;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view line =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        if (!ContainsCjk(line)) continue;
        line = TrimView(line);
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view rest = line.substr(eq + 1);
        std::size_t eq2 = rest.find('=');
        table[std::string(line.substr(0, eq))] = std::string(rest.substr(0, eq2));
    }
    return table;
}

void InitConfig::LoadVersionCheckTranslate() {
    versonTranslateDict.emplace();
    if (auto text = Engine::Resources::LoadText("VersionCheckTranslate"))
        *versonTranslateDict = ParseTranslate(*text);
}

std::string InitConfig::GetVersonTranslate(const std::string& text) {
    if (!versonTranslateDict) LoadVersionCheckTranslate();
    auto it = versonTranslateDict->find(text);
    return it == versonTranslateDict->end() ? text : it->second;
}

}  // namespace Zentho::Sys
