#pragma once
// The Lua file reader: the binding layer loads every script by module name through it. The name goes
// through the Lua path rule (LuaUtil::LuaPath), then the file-reading road: a "jar://" location is read
// from the delivery pack (isPAD) or the installed package, anything else as a plain file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZenthoLua {

class LuaLoader {
  public:
    LuaLoader() = default;
    // The text bytes of the Lua file and their count in `len`; none (len 0) when the file is missing.
    std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& fileName, int& len);

  private:
    std::vector<std::uint8_t> buffer_;  // the reader's buffer, empty when created
};

}  // namespace ZenthoLua
