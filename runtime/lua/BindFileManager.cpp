// Lua binding of Tools.FileManager and Tools.FilePathHelper. Reads go anywhere the scripts point; every
// operation that writes, moves or deletes is refused (a Lua error) for a target outside the data root, so
// no script can write beside the client's own folder.

#include <filesystem>

#include "foundation/FileManager.h"
#include "foundation/FileUtilNew.h"
#include "runtime/lua/BindingHelpers.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Tools::FileManager;
using Tools::FilePathHelper;

namespace {

// The path when it lies under the data root (relative paths are taken from the data root); throws otherwise.
std::string Writable(lua_State* L, int idx) {
    namespace fs = std::filesystem;
    std::string p = CheckString(L, idx);
    fs::path root = fs::weakly_canonical(Zentho::util::FileUtilNew::GetPersisitPath());
    fs::path full = fs::path(p).is_absolute() ? fs::path(p) : root / p;
    full = fs::weakly_canonical(full);
    auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (root.empty() || r != root.end())
        throw std::runtime_error("refused: " + p + " lies outside the data root");
    return full.string();
}

std::vector<std::string> Lines(lua_State* L, int idx) {
    luaL_checktype(L, idx, LUA_TTABLE);
    std::vector<std::string> out;
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, idx)); ++i) {
        lua_rawgeti(L, idx, i);
        out.emplace_back(luaL_checkstring(L, -1));
        lua_pop(L, 1);
    }
    return out;
}

}  // namespace

void BindFileManager(LuaState& state) {
    BindStatic(state.L(), "Tools.FileManager")
        .Constant("SAVE_PATH", "savePath.txt")
        .Static("SaveFile",
                ZFN(FileManager::SaveFile(Writable(L, 1), CheckString(L, 2), ToBool(L, 3)); return 0;))
        .Static("SaveFileUTF8NoBom",
                ZFN(FileManager::SaveFileUTF8NoBom(Writable(L, 1), CheckString(L, 2)); return 0;))
        .Static("SaveLine", ZFN(FileManager::SaveLine(Writable(L, 1), CheckString(L, 2)); return 0;))
        .Static("SaveAllLines", ZFN(FileManager::SaveAllLines(Writable(L, 1), Lines(L, 2)); return 0;))
        .Static("SaveBytes", ZFN(FileManager::SaveBytes(Writable(L, 1), CheckBytes(L, 2)); return 0;))
        .Static("CheckFileSavePath", ZFN(FileManager::CheckFileSavePath(Writable(L, 1)); return 0;))
        .Static("CheckDirection", ZFN(FileManager::CheckDirection(Writable(L, 1)); return 0;))
        .Static(
            "ReadFileText",
            ZFN(Push(L, FileManager::ReadFileText(CheckString(L, 1), lua_isnoneornil(L, 2) || ToBool(L, 2)));
                return 1;))
        .Static("ReadAllLines",
                ZFN(return detail::PushStringList(L, FileManager::ReadAllLines(CheckString(L, 1)));))
        .Static("ReadFileBytes", ZFN(Push(L, FileManager::ReadFileBytes(CheckString(L, 1))); return 1;))
        .Static("GetFileSize", ZFN(Push(L, FileManager::GetFileSize(CheckString(L, 1))); return 1;))
        .Static("IsFileExists", ZFN(Push(L, FileManager::IsFileExists(CheckString(L, 1))); return 1;))
        .Static("IsDirectoryExists",
                ZFN(Push(L, FileManager::IsDirectoryExists(CheckString(L, 1))); return 1;))
        .Static("DelFile", ZFN(FileManager::DelFile(Writable(L, 1)); return 0;))
        .Static("DelFolder", ZFN(FileManager::DelFolder(Writable(L, 1)); return 0;))
        .Static("DelDir", ZFN(FileManager::DelDir(Writable(L, 1)); return 0;))
        .Static("CopyFile", ZFN(FileManager::CopyFile(CheckString(L, 1), Writable(L, 2)); return 0;))
        .Static("MoveFile", ZFN(FileManager::MoveFile(Writable(L, 1), Writable(L, 2)); return 0;))
        .Static("MoveFolder", ZFN(FileManager::MoveFolder(Writable(L, 1), Writable(L, 2)); return 0;))
        .Static("CopyFolder", ZFN(FileManager::CopyFolder(CheckString(L, 1), Writable(L, 2)); return 0;))
        .Static("GetSubFiles",
                ZFN(return detail::PushStringList(
                               L, FileManager::GetSubFiles(CheckString(L, 1), OptString(L, 2)));))
        .Static("GetSubFolders",
                ZFN(return detail::PushStringList(L, FileManager::GetSubFolders(CheckString(L, 1)));))
        .Alias("FileManager");

    BindStatic(state.L(), "Tools.FilePathHelper")
        .Static("GetFileName", ZFN(Push(L, FilePathHelper::GetFileName(CheckString(L, 1))); return 1;))
        .Static("GetExName", ZFN(Push(L, FilePathHelper::GetExName(CheckString(L, 1))); return 1;))
        .Static("GetFileNameRemoveEx",
                ZFN(Push(L, FilePathHelper::GetFileNameRemoveEx(CheckString(L, 1))); return 1;))
        .Static("GetPackName", ZFN(Push(L, FilePathHelper::GetPackName(CheckString(L, 1))); return 1;))
        .Static("GetTableName", ZFN(Push(L, FilePathHelper::GetTableName(CheckString(L, 1))); return 1;))
        .Alias("FilePathHelper");
}

}  // namespace ZenthoLua
