// The built-in start-up text table as a damaged package may carry it: parsing never crashes, and no entry
// holds what the line rules cut at.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/LocalConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, shown] : Zentho::Sys::ParseVersionTranslate(text)) {
        if (key.find_first_of("=\n") != std::string::npos || shown.find_first_of("=\n") != std::string::npos)
            std::abort();
        if (key.size() + shown.size() >= size) std::abort();
    }
    return 0;
}
