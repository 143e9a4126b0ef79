#include "app/ConfigTexts.h"

#include "startup/GameLoader.h"

namespace zentho_client {

// The start-up readers are the one implementation; these names stay for the fuzz targets.
bool ApplyBaseConfig(std::string_view text) {
    return Zentho::Sys::GameLoader::ApplyBaseConfig(text);
}

bool ApplyAppConfig(std::string_view text) {
    Zentho::Sys::GameLoader::ApplyAppConfig(text, Zentho::Sys::LocalConfig::developerBuild());
    return true;
}

}  // namespace zentho_client
