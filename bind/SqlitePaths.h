#pragma once
// Where the "lsqlite3" module may open database files. The runtime installs a resolver that keeps every
// database under the data root; until then only relative names without ".." are accepted, as they are.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ZenthoBind {

using SqlitePathResolver = std::function<std::optional<std::string>(std::string_view name)>;
void SetSqlitePathResolver(SqlitePathResolver resolver);
std::optional<std::string> ResolveSqlitePath(std::string_view name);
// The shared name check: no absolute path, no "..", no empty name.
bool IsSafeRelativeName(std::string_view name);

}  // namespace ZenthoBind
