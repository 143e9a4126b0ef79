#pragma once
// The version-check screen's translation table: the built-in text "VersionCheckTranslate" ("text=shown"
// lines; only lines with a CJK character take part), loaded on first lookup.

#include <map>
#include <optional>
#include <string>

namespace Zentho::Sys {

class InitConfig {
  public:
    InitConfig() = delete;
    static void LoadVersionCheckTranslate();
    // The text to show for `text`: its entry, else `text` itself.
    static std::string GetVersonTranslate(const std::string& text);
    static void ResetForTests() { versonTranslateDict.reset(); }

  private:
    static inline std::optional<std::map<std::string, std::string>> versonTranslateDict;
};

}  // namespace Zentho::Sys
