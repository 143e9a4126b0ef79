/*
 * Lets a requested switch through only if ZENTHO_DEV_OPTIONS is defined at compile time, and
 * forwards path checks to the engine.
 */
#include "foundation/DevSwitch.h"

#include <mutex>
#include <set>
#include <string>

#include "engine/platform/SafeFile.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::util {

bool DevSwitch(bool requested, std::string_view name) {
    if (!requested) return false;
#ifdef ZENTHO_DEV_OPTIONS
    (void)name;
    return true;
#else
    static std::mutex mutex;
    static std::set<std::string, std::less<> > warned;
    bool first = false;
    {
        std::lock_guard lock(mutex);
        // The insertion succeeds only for a name not yet in the set; the warning itself is logged
        // after the lock is released.
        first = warned.emplace(name).second;
    }
    if (first) LoggerHelper::Warning(std::string(name) + " ignored: a developer-build switch", false);
    return false;
#endif
}

bool IsSafeRelativePath(std::string_view path) {
    return Engine::SafeFile::IsSafeRelativePath(path);
}

}  // namespace Zentho::util
