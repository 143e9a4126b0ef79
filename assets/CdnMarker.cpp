#include "assets/CdnMarker.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::Sys {

std::string CdnMarker::Path() {
    return Zentho::util::FileUtilNew::GetPersisitPath() + "/cdn/cdn.txt";
}

bool CdnMarker::Write(std::int32_t cdnNum) {
    const std::filesystem::path path = Path();
    const std::filesystem::path tmp = path.string() + ".tmp";
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << cdnNum;
        out.close();
        if (!out) {
            Zentho::util::LoggerHelper::Error("cannot write " + tmp.string(), false);
            return false;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        Zentho::util::LoggerHelper::Error("cannot write " + path.string() + ": " + ec.message(), false);
        return false;
    }
    return true;
}

std::optional<std::int32_t> CdnMarker::Read() {
    std::ifstream in(Path(), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), {}};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    std::int32_t v = 0;
    auto [p, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || err != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

void CdnMarker::Delete() {
    std::error_code ec;
    std::filesystem::remove(Path(), ec);
}

}  // namespace Zentho::Sys
