/*
 * Sorts its own copy of the keys with an ICU collator opened and closed within the call, so
 * threads share no collator.
 */
#include "foundation/CultureSort.h"

#include <unicode/ucol.h>

#include <algorithm>

namespace Zentho::util {

std::vector<std::string> CultureSortedKeys(std::vector<std::string> keys) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* coll = ucol_open("", &status);
    if (U_FAILURE(status)) {
        std::stable_sort(keys.begin(), keys.end());
        return keys;
    }
    std::stable_sort(keys.begin(), keys.end(), [coll](const std::string& a, const std::string& b) {
        // Each comparison starts from a clean status, because ICU functions do nothing when handed
        // a failed one.
        UErrorCode st = U_ZERO_ERROR;
        return ucol_strcollUTF8(coll, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                static_cast<int32_t>(b.size()), &st) == UCOL_LESS;
    });
    ucol_close(coll);
    return keys;
}

}  // namespace Zentho::util
