#include "foundation/DevSwitch.h"

#include <mutex>
#include <set>
#include <string>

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
        first = warned.emplace(name).second;
    }
    if (first) LoggerHelper::Warning(std::string(name) + " ignored: a developer-build switch", false);
    return false;
#endif
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    if (path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':')) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace Zentho::util
