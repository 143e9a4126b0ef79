/*
 * Serves lookups from one shared static map, with an unset optional standing for a table not yet
 * loaded.
 */
#include "startup/InitConfig.h"

#include "engine/resources/Resources.h"
#include "foundation/LocalConfig.h"

namespace Zentho::Sys {

void InitConfig::LoadVersionCheckTranslate() {
    // Emplaced before loading, so a missing text leaves an empty table and later lookups do not
    // load again.
    versonTranslateDict.emplace();
    if (auto text = Engine::Resources::LoadText("VersionCheckTranslate"))
        *versonTranslateDict = ParseVersionTranslate(*text);
}

std::string InitConfig::GetVersonTranslate(const std::string& text) {
    if (!versonTranslateDict) LoadVersionCheckTranslate();
    auto it = versonTranslateDict->find(text);
    return it == versonTranslateDict->end() ? text : it->second;
}

}  // namespace Zentho::Sys
