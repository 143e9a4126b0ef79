/*
 * Stores one signed 32-bit number as text in a single file below the persistent path. Nothing is
 * cached in memory, so a read goes to the disk each time.
 */
#include "assets/CdnMarker.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/platform/SafeFile.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::Sys {

std::string CdnMarker::Path() {
    return Zentho::util::FileUtilNew::GetPersisitPath() + "/cdn/cdn.txt";
}

bool CdnMarker::Write(std::int32_t cdnNum) {
    std::string error;
    if (Engine::SafeFile::WriteAtomic(Path(), std::to_string(cdnNum), &error)) return true;
    Zentho::util::LoggerHelper::Error("cannot write " + Path() + ": " + error, false);
    return false;
}

std::optional<std::int32_t> CdnMarker::Read() {
    std::string error;
    auto read = Engine::SafeFile::ReadAll(Path(), Engine::SafeFile::ReadKind::Settings, &error);
    if (!read) {
        // A missing file leaves `error` empty and is a normal state, so only a refused read is
        // logged.
        if (!error.empty()) Zentho::util::LoggerHelper::Error(error, false);
        return std::nullopt;
    }
    std::string text = std::move(*read);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    std::int32_t v = 0;
    auto [p, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed: "3\n" was trimmed and gives 3, "-1" gives -1, while "3x", "
    // 3" or a number beyond 32 bits gives none.
    if (text.empty() || err != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

void CdnMarker::Delete() {
    Engine::SafeFile::RemoveEntry(Path(), false, nullptr);
}

}  // namespace Zentho::Sys
