#pragma once
// The client's two configuration texts applied to LocalConfig, at start on the main thread: the built-in
// "config" (JSON with the URL bases) and "config/AppConfig.txt" ("key value" lines). Errors go to the
// engine console: the logger does not exist yet.

#include <string_view>

namespace zentho_client {

// False, with an error line, when the text is not JSON or lacks "baseUrl".
bool ApplyBaseConfig(std::string_view text);
// Always true: a number key whose value is not a decimal integer is logged and keeps its field.
bool ApplyAppConfig(std::string_view text);

}  // namespace zentho_client
