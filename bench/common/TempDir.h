// A temporary folder of this run's own, so two runs of one program at once never share or delete each
// other's files.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Zentho::bench {

inline std::map<std::string, std::filesystem::path>& RunTempDirs() {
    static std::map<std::string, std::filesystem::path> made;
    return made;
}

// "<temp>/<prefix>-XXXXXX", made on the first call for each prefix and the same folder afterwards; removed
// when the program exits (after whatever was set up later, such as the logger's last flush).
inline const std::filesystem::path& RunTempDir(const std::string& prefix) {
    auto& made = RunTempDirs();
    auto it = made.find(prefix);
    if (it == made.end()) {
        std::string t = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(t.data())) throw std::runtime_error("cannot make a temporary folder for " + prefix);
        static const bool removedAtExit = [] {
            std::atexit([] {
                for (const auto& [name, path] : RunTempDirs()) {
                    std::error_code ec;
                    std::filesystem::remove_all(path, ec);
                }
            });
            return true;
        }();
        (void)removedAtExit;
        it = made.emplace(prefix, t).first;
    }
    return it->second;
}

}  // namespace Zentho::bench
