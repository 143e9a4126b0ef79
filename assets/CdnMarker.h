#pragma once
// The marker file data root + "/cdn/cdn.txt": the CDN number of a resource download in progress, in
// decimal. The update manager and the bundle loader both write it through here; a reader treats a
// number of 0 or more as "the update is forced". Main thread.

#include <cstdint>
#include <optional>
#include <string>

namespace Zentho::Sys {

class CdnMarker {
  public:
    static std::string Path();
    // Written under a temporary name and renamed into place; false (logged) when the disk refuses.
    static bool Write(std::int32_t cdnNum);
    // None when the file is missing or does not hold a whole decimal number.
    static std::optional<std::int32_t> Read();
    static void Delete();
};

}  // namespace Zentho::Sys
