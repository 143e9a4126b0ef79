#pragma once
// Switches that make the client read code or bundles from outside the version database (outside Lua,
// outside UI, debug bundles) are for developer builds only: a release build ignores them and says so once
// per switch, so an edited "AppConfig" cannot make a shipped client run files nobody checked. Main thread.

#include <string_view>

namespace Zentho::util {

// `requested` in a developer build; false in a release build, with one warning per `name` per process.
bool DevSwitch(bool requested, std::string_view name);

// A path below a folder that cannot leave it: not empty, no NUL, not absolute (nor a drive), no ".." part
// (Engine::SafeFile::IsSafeRelativePath, the one rule).
bool IsSafeRelativePath(std::string_view path);

}  // namespace Zentho::util
