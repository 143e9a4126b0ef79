// Lua binding of Tools.FileManager and Tools.FilePathHelper. Relative paths are taken from the data root for
// reading and writing alike; absolute reads go anywhere the scripts point, and every operation that writes,
// moves or deletes is refused (a Lua error) for a target outside the data root, so no script can write
// beside the client's own folder.

#include <filesystem>
#include <iterator>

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
    // weakly_canonical resolves the links in the part of the path that exists and tidies the rest
    // as text, so the target of a save need not exist yet. The root gets the same treatment as the
    // target, otherwise a link inside the root's own path would make the two differ.
    fs::path root = fs::weakly_canonical(Zentho::util::FileUtilNew::GetPersisitPath());
    // With a root of /data/app, "saves/a.txt" becomes /data/app/saves/a.txt, while an absolute
    // path is kept as given and has to pass the comparison below by itself.
    fs::path full = fs::path(p).is_absolute() ? fs::path(p) : root / p;
    // This must come after the join and before the comparison: "saves/../../other" begins with the
    // root's components until the ".." parts are folded, and only then shows itself as
    // /data/other.
    full = fs::weakly_canonical(full);
    // The comparison goes component by component, not by characters, so /data/app2/x does not pass
    // for a child of /data/app. Afterwards f stands at the first component of the target beyond
    // the root; a trailing slash shows up there as one last empty component.
    auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    // r reaches the end only if each component of the root was matched. An empty root has no
    // components and would match any target, so it is refused separately.
    if (root.empty() || r != root.end())
        throw std::runtime_error("refused: " + p + " lies outside the data root");
    // The root itself ("", ".") is no file a script may remove, move or write: it holds the day log and
    // the installed updates.
    if (f == full.end() || (std::next(f) == full.end() && f->empty()))
        throw std::runtime_error("refused: \"" + p + "\" names the data root itself");
    // Callers get the resolved path, not the script's spelling, so the file operation works on the
    // same path that was compared.
    return full.string();
}

// Encoding by name ("Default", "UTF8", "UTF8BOM", "Unicode", "BigEndianUnicode"); nil is Default.
Tools::Encoding EncodingArg(lua_State* L, int idx) {
    using Tools::Encoding;
    // This also catches a missing argument, so luaL_checkoption below needs no default.
    if (lua_isnoneornil(L, idx)) return Encoding::Default;
    // The two arrays run in parallel: a new encoding must take the same position in both, and the
    // nullptr must stay last because luaL_checkoption stops at it.
    static const char* const names[] = {"Default", "UTF8", "UTF8BOM", "Unicode", "BigEndianUnicode", nullptr};
    static const Encoding values[] = {Encoding::Default, Encoding::UTF8, Encoding::UTF8BOM, Encoding::Unicode,
                                      Encoding::BigEndianUnicode};
    // The match is exact, including case, and gives an index: "UTF8BOM" is 2, which picks
    // values[2]. An unknown name raises a Lua argument error and never reaches the array.
    return values[luaL_checkoption(L, idx, nullptr, names)];
}

// Copies a Lua array of texts into a vector. idx must be a positive stack index, since each
// element is pushed while the table is being read.
std::vector<std::string> Lines(lua_State* L, int idx) {
    luaL_checktype(L, idx, LUA_TTABLE);
    std::vector<std::string> out;
    // Lua arrays count from 1, so the loop runs up to and including the length; an empty table
    // gives an empty vector.
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, idx)); ++i) {
        lua_rawgeti(L, idx, i);
        // A number is accepted and converted on the stack copy, which leaves the script's table as
        // it was; a nil, boolean or table element raises a Lua error.
        out.emplace_back(luaL_checkstring(L, -1));
        lua_pop(L, 1);
    }
    return out;
}

// Writes the list back into the Lua array at idx (the listings lower-case their filter list in place).
void StoreLines(lua_State* L, int idx, const std::vector<std::string>& lines) {
    // The vector counts from 0 and the table from 1, so lines[0] goes back to entry 1. Entries
    // beyond the vector's size are left alone.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Push(L, lines[i]);
        // lua_rawseti pops the pushed value, so the stack is level again after each round. idx has
        // to be positive here too, as the push would shift a relative index.
        lua_rawseti(L, idx, static_cast<int>(i + 1));
    }
}

}  // namespace

// Writable runs while the arguments are being built, so a refused path throws before the
// FileManager function starts. Copies check only the destination that way and take the source
// through ScriptReadPath; moves check both ends, because the source disappears.
void BindFileManager(LuaState& state) {
    // ReadFileText treats a missing or nil second argument as true. The two listings with a List
    // suffix copy the filter table, run, and then store the copy back, so the script sees its own
    // table changed. CopyFolderByExName passes nil on as "no value", which stays distinct from an
    // empty string.
    BindStatic(state.L(), "Tools.FileManager")
        .Constant("SAVE_PATH", "savePath.txt")
        .Static("SaveFile",
                ZFN(FileManager::SaveFile(Writable(L, 1), CheckString(L, 2), ToBool(L, 3)); return 0;))
        .Static("SaveFileUTF8NoBom",
                ZFN(FileManager::SaveFileUTF8NoBom(Writable(L, 1), CheckString(L, 2)); return 0;))
        .Static(
            "SaveFileByCode",
            ZFN(FileManager::SaveFileByCode(Writable(L, 1), CheckString(L, 2), EncodingArg(L, 3)); return 0;))
        .Static("SaveLine", ZFN(FileManager::SaveLine(Writable(L, 1), CheckString(L, 2)); return 0;))
        .Static("SaveAllLines", ZFN(FileManager::SaveAllLines(Writable(L, 1), Lines(L, 2)); return 0;))
        .Static("SaveBytes", ZFN(FileManager::SaveBytes(Writable(L, 1), CheckBytes(L, 2)); return 0;))
        .Static("CheckFileSavePath", ZFN(FileManager::CheckFileSavePath(Writable(L, 1)); return 0;))
        .Static("CheckDirection", ZFN(FileManager::CheckDirection(Writable(L, 1)); return 0;))
        .Static("ReadFileText", ZFN(Push(L, FileManager::ReadFileText(detail::ScriptReadPath(L, 1),
                                                                      lua_isnoneornil(L, 2) || ToBool(L, 2)));
                                    return 1;))
        .Static(
            "ReadFileTextByEncode",
            ZFN(Push(L, FileManager::ReadFileTextByEncode(detail::ScriptReadPath(L, 1), EncodingArg(L, 2)));
                return 1;))
        .Static("ReadAllLines", ZFN(return detail::PushStringList(
                                               L, FileManager::ReadAllLines(detail::ScriptReadPath(L, 1)));))
        .Static("ReadFileBytes",
                ZFN(Push(L, FileManager::ReadFileBytes(detail::ScriptReadPath(L, 1))); return 1;))
        .Static("GetFileSize",
                ZFN(Push(L, FileManager::GetFileSize(detail::ScriptReadPath(L, 1))); return 1;))
        .Static("IsFileExists",
                ZFN(Push(L, FileManager::IsFileExists(detail::ScriptReadPath(L, 1))); return 1;))
        .Static("IsDirectoryExists",
                ZFN(Push(L, FileManager::IsDirectoryExists(detail::ScriptReadPath(L, 1))); return 1;))
        .Static("DelFile", ZFN(FileManager::DelFile(Writable(L, 1)); return 0;))
        .Static("DelFolder", ZFN(FileManager::DelFolder(Writable(L, 1)); return 0;))
        .Static("DelDir", ZFN(FileManager::DelDir(Writable(L, 1)); return 0;))
        .Static("CopyFile",
                ZFN(FileManager::CopyFile(detail::ScriptReadPath(L, 1), Writable(L, 2)); return 0;))
        .Static("MoveFile", ZFN(FileManager::MoveFile(Writable(L, 1), Writable(L, 2)); return 0;))
        .Static("MoveFolder", ZFN(FileManager::MoveFolder(Writable(L, 1), Writable(L, 2)); return 0;))
        .Static("CopyFolder",
                ZFN(FileManager::CopyFolder(detail::ScriptReadPath(L, 1), Writable(L, 2)); return 0;))
        .Static(
            "CopyFolderByExName",
            ZFN(std::optional<std::string> ex; if (!lua_isnoneornil(L, 3)) ex = CheckString(L, 3);
                FileManager::CopyFolderByExName(detail::ScriptReadPath(L, 1), Writable(L, 2), ex); return 0;))
        .Static("CopyFolderByExceptExName",
                ZFN(FileManager::CopyFolderByExceptExName(detail::ScriptReadPath(L, 1), Writable(L, 2),
                                                          CheckString(L, 3));
                    return 0;))
        .Static("GetAllFiles",
                ZFN(return detail::PushStringList(L, FileManager::GetAllFiles(detail::ScriptReadPath(L, 1),
                                                                              CheckString(L, 2)));))
        .Static("GetAllFilesExcept",
                ZFN(return detail::PushStringList(L, FileManager::GetAllFilesExcept(
                                                         detail::ScriptReadPath(L, 1), CheckString(L, 2)));))
        .Static("GetAllFilesIncludeList",
                ZFN(auto list = Lines(L, 2);
                    auto r = FileManager::GetAllFilesIncludeList(detail::ScriptReadPath(L, 1), list);
                    StoreLines(L, 2, list); return detail::PushStringList(L, r);))
        .Static("GetAllFilesExceptList",
                ZFN(auto list = Lines(L, 2);
                    auto r = FileManager::GetAllFilesExceptList(detail::ScriptReadPath(L, 1), list);
                    StoreLines(L, 2, list); return detail::PushStringList(L, r);))
        .Static("GetSubFilesExcept",
                ZFN(return detail::PushStringList(L, FileManager::GetSubFilesExcept(
                                                         detail::ScriptReadPath(L, 1), OptString(L, 2)));))
        .Static("GetSubFilesIncude",
                ZFN(return detail::PushStringList(L, FileManager::GetSubFilesIncude(
                                                         detail::ScriptReadPath(L, 1), Lines(L, 2)));))
        .Static("GetSubFiles",
                ZFN(return detail::PushStringList(
                               L, FileManager::GetSubFiles(detail::ScriptReadPath(L, 1), OptString(L, 2)));))
        .Static(
            "GetSubFolders",
            ZFN(return detail::PushStringList(L, FileManager::GetSubFolders(detail::ScriptReadPath(L, 1)));))
        .Alias("FileManager");

    // These take their arguments as plain text, without Writable or ScriptReadPath; a path put
    // together here is still checked once it is handed to a FileManager call. RemoveExName keeps
    // nil apart from an empty string by passing an optional.
    BindStatic(state.L(), "Tools.FilePathHelper")
        .Static("GetFileName", ZFN(Push(L, FilePathHelper::GetFileName(OptString(L, 1))); return 1;))
        .Static("GetExName", ZFN(Push(L, FilePathHelper::GetExName(OptString(L, 1))); return 1;))
        .Static("RemoveExName",
                ZFN(std::optional<std::string> str; if (!lua_isnoneornil(L, 1)) str = CheckString(L, 1);
                    Push(L, FilePathHelper::RemoveExName(str)); return 1;))
        .Static("GetProjectPath", ZFN(Push(L, FilePathHelper::GetProjectPath()); return 1;))
        .Static("GetToolConfigPath", ZFN(Push(L, FilePathHelper::GetToolConfigPath()); return 1;))
        .Static("GetFileNameRemoveEx",
                ZFN(Push(L, FilePathHelper::GetFileNameRemoveEx(OptString(L, 1))); return 1;))
        .Static("GetPackName", ZFN(Push(L, FilePathHelper::GetPackName(OptString(L, 1))); return 1;))
        .Static("GetTableName", ZFN(Push(L, FilePathHelper::GetTableName(OptString(L, 1))); return 1;))
        .Alias("FilePathHelper");
}

}  // namespace ZenthoLua
