// The client's configuration texts from outside: the input is tried as the built-in "config" JSON and
// as "config/AppConfig.txt" lines. A bad text is an error line, never a crash.
#include <cstdint>
#include <string_view>

#include "app/ConfigTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zentho_client::ApplyBaseConfig(text);
    zentho_client::ApplyAppConfig(text);
    return 0;
}
