#pragma once
// Built-in resources: the texts that ship inside the client ("config", "AppConfig",
// "VersionCheckTranslate"), read from <package>/builtin/. A name maps to the first existing file of
// name, name + ".txt", name + ".json", name + ".bytes".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Resources {
  public:
    // Folder holding the built-in texts; defaults to <Application::streamingAssetsPath()>/builtin.
    static void SetBuiltinFolder(std::filesystem::path folder);
    static std::filesystem::path builtinFolder();

    // The text (bytes) of a built-in resource; none when it does not exist or the name is not a plain
    // relative name (no "..", no absolute path).
    static std::optional<std::string> LoadText(std::string_view name);

  private:
    static inline std::filesystem::path folder_;
};

}  // namespace Engine
