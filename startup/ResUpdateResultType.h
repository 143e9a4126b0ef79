#pragma once
// Step numbers of the update protocol: a step asked with "REQUIRE_RESUPDATE" [step] and the kind of answer
// carried by "RESUPDATE_RESULT" [type, ok, text(, value)].

#include <cstdint>

namespace Zentho::Sys {

struct ResUpdateResultType {
    static constexpr std::int32_t CHECK_APP_VER = 1;
    static constexpr std::int32_t CHECK_VER = 2;
    static constexpr std::int32_t UPDATE_VER = 3;
    static constexpr std::int32_t CHECK_FORCE_HOT = 4;
    static constexpr std::int32_t CHECK_HOT = 5;
    static constexpr std::int32_t GET_DOWNLOAD_SIZE = 6;
    static constexpr std::int32_t DOWNLOADING = 7;
    static constexpr std::int32_t DOWNLOAD_RATE = 8;
    static constexpr std::int32_t SAVE_VER_INFO = 9;
    // The boot component's own start failure; no step has this number.
    static constexpr std::int32_t START_FAILED = 999;
};

}  // namespace Zentho::Sys
