/*
 * Turns a Lua module name into the bytes of its script. The location and its kind come from
 * LuaUtil::LuaPath, the bytes from the pack, the package or a plain file, and the optional decode
 * hooks then run on them. The result is kept in buffer_ and returned as a copy, so a later read
 * does not change bytes already handed out.
 */
#include "runtime/lua/LuaLoader.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/platform/SafeFile.h"
#include "foundation/AndroidUtil.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/lua/LuaUtil.h"

namespace ZenthoLua {

std::optional<std::vector<std::uint8_t>> LuaLoader::ReadFile(const std::string& fileName, int& len) {
    len = 0;
    int kind = 0;
    std::string location = LuaUtil::LuaPath(fileName, kind);
    std::optional<Bytes> bytes;
    if (location.starts_with("jar://")) {
        std::string inner = location.substr(6);
        auto& svc = LuaUtil::services();
        if (Zentho::Sys::LocalConfig::isPAD && kind == 1)
            bytes = svc.padLoad ? svc.padLoad(inner) : std::nullopt;
        else
            bytes = Zentho::util::AndroidUtil::ReadAssetFile(inner);
    } else {
        // The reader tells a missing file (no line) from one it refuses (a FIFO, a folder, a link: a line).
        if (location.empty()) return std::nullopt;
        std::string error;
        bytes = Engine::SafeFile::ReadBytes(location, Engine::SafeFile::ReadKind::Asset, &error);
        if (!bytes) {
            if (!error.empty()) Zentho::util::LoggerHelper::Error(error, false);
            return std::nullopt;
        }
    }
    if (!bytes) return std::nullopt;
    auto& svc = LuaUtil::services();
    // Resource decoding applies to kind 1 only and must precede decodeLua, which works on its
    // output.
    if (kind == 1 && svc.resEncryptKey && !svc.resEncryptKey().empty() && svc.decodeRes)
        bytes = svc.decodeRes(std::move(*bytes));
    if (svc.decodeLua) bytes = svc.decodeLua(std::move(*bytes), location, false);
    buffer_ = *bytes;
    len = static_cast<int>(buffer_.size());
    return buffer_;
}

}  // namespace ZenthoLua
