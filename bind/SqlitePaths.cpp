/*
 * Decides which path a database name may open: the name check runs first, then an installed
 * resolver may map or refuse the name.
 */
#include "bind/SqlitePaths.h"

#include <filesystem>
#include <mutex>

namespace ZenthoBind {
namespace {
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
SqlitePathResolver& Resolver() {
    static SqlitePathResolver r;
    return r;
}
}  // namespace

bool IsSafeRelativeName(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    std::filesystem::path p{std::string(name)};
    if (p.is_absolute() || name.front() == '/' || name.front() == '\\') return false;
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    // Where a backslash is no separator, "a\..\b" is one path part and passes the loop; this text
    // search refuses it.
    return name.find("..\\") == std::string_view::npos;
}

void SetSqlitePathResolver(SqlitePathResolver resolver) {
    std::lock_guard lock(Lock());
    Resolver() = std::move(resolver);
}

std::optional<std::string> ResolveSqlitePath(std::string_view name) {
    SqlitePathResolver r;
    {
        std::lock_guard lock(Lock());
        // Copied so the resolver runs unlocked and can install another without deadlocking.
        r = Resolver();
    }
    if (!IsSafeRelativeName(name)) return std::nullopt;
    if (r) return r(name);
    return std::string(name);
}

}  // namespace ZenthoBind
