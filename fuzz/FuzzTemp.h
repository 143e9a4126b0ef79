// A per-process scratch folder for the targets that go through files; the data root is put there too, so
// whatever the code under test logs or writes stays inside it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/FileUtilNew.h"

namespace fuzzkit {

inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("zentho-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "root");
        Zentho::util::FileUtilNew::SetDataRootOverride((d / "root").string());
        return d;
    }();
    return dir;
}

inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    const auto p = Scratch() / name;
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return p.string();
}

}  // namespace fuzzkit
