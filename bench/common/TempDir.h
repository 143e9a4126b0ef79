// A temporary folder of this run's own, so two runs of one program at once never share or delete each
// other's files.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace Zentho::bench {

// "<temp>/<prefix>-XXXXXX", made on the first call for each prefix and the same folder afterwards.
inline const std::filesystem::path& RunTempDir(const std::string& prefix) {
    static std::map<std::string, std::filesystem::path> made;
    auto it = made.find(prefix);
    if (it == made.end()) {
        std::string t = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(t.data())) throw std::runtime_error("cannot make a temporary folder for " + prefix);
        it = made.emplace(prefix, t).first;
    }
    return it->second;
}

}  // namespace Zentho::bench
