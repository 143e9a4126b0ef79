// Simple, forgiving file operations for the client and Lua: write, read, delete, copy, move and list
// files and folders (`Tools::FileManager`), fixed path-splitting expressions (`Tools::FilePathHelper`) and
// a natural-order file-name comparer. Missing files and folders answer empty/none/0 as each operation
// says; every other file-system failure throws std::filesystem::filesystem_error (or runtime_error).
// Listed paths use "/" only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/FileSet.h"
#include "engine/platform/SafeFile.h"

namespace Tools {

// Text encodings of the Save/Read-by-encoding operations; Default is UTF-8 without a byte-order mark.
enum class Encoding { Default, UTF8, UTF8BOM, Unicode, BigEndianUnicode };

class FileManager {
  public:
    static constexpr std::string_view SAVE_PATH = "savePath.txt";

    static void SaveFile(const std::string& path, std::string_view content, bool needUtf8);
    static void SaveFileUTF8NoBom(const std::string& path, std::string_view content);
    static void SaveFileByCode(const std::string& path, std::string_view content, Encoding code);
    static void SaveLine(const std::string& path, std::string_view content);
    static void SaveAllLines(const std::string& path, const std::vector<std::string>& lines);
    static void SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes);
    static void CheckFileSavePath(const std::string& path);
    static void CheckDirection(const std::string& path);

    static std::string ReadFileText(const std::string& path, bool isUTF8);
    static std::string ReadFileTextByEncode(const std::string& path, Encoding encode);
    static std::optional<std::vector<std::string>> ReadAllLines(const std::string& path);
    static std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path);
    // ReadFileBytes into `buffer` from offset `at` on, for readers of many files that reuse one buffer: the
    // buffer grows when it lacks room and never shrinks; answers the file's length (none as ReadFileBytes).
    static std::optional<std::size_t> ReadFileBytesAt(const std::string& path, std::vector<uint8_t>& buffer,
                                                      std::size_t at);
    static int64_t GetFileSize(const std::string& path);
    static bool IsFileExists(const std::string& path);
    static bool IsDirectoryExists(const std::string& path);

    static void DelFile(const std::string& path);
    static void DelFolder(const std::string& path);
    // Throws for a missing folder.
    static void DelDir(const std::string& target_dir);
    static void CopyFile(const std::string& path, const std::string& tarPath);
    // Throws when the target exists.
    static void MoveFile(const std::string& orgPath, const std::string& tarPath);
    static void MoveFolder(const std::string& orgPath, const std::string& tarPath);
    static void CopyFolder(const std::string& orgPath, const std::string& tarPath);
    static void CopyFolderByExName(const std::string& orgPath, const std::string& tarPath,
                                   std::optional<std::string> exName);
    static void CopyFolderByExceptExName(const std::string& orgPath, const std::string& tarPath,
                                         const std::string& exName);

    // Recursive listings: the folder's own files first, then each subfolder's listing.
    static std::optional<std::vector<std::string>> GetAllFiles(const std::string& path,
                                                               const std::string& exName);
    static std::optional<std::vector<std::string>> GetAllFilesExcept(const std::string& path,
                                                                     const std::string& exName);
    // The list's entries are lower-cased in place.
    static std::optional<std::vector<std::string>> GetAllFilesIncludeList(const std::string& path,
                                                                          std::vector<std::string>& exName);
    static std::optional<std::vector<std::string>> GetAllFilesExceptList(const std::string& path,
                                                                         std::vector<std::string>& exName);
    static std::vector<std::string> GetSubFiles(const std::string& path, const std::string& exName);
    static std::vector<std::string> GetSubFilesExcept(const std::string& path, const std::string& exName);
    static std::vector<std::string> GetSubFilesIncude(const std::string& path,
                                                      const std::vector<std::string>& includeList);
    static std::optional<std::vector<std::string>> GetSubFolders(const std::string& path);
};

// Several files made current together (engine/platform/FileSet.h).
using FileSet = Engine::FileSet;
using SetError = Engine::SetError;

class FilePathHelper {
  public:
    static std::optional<std::string> GetFileName(std::string_view str);
    static std::optional<std::string> GetExName(std::string_view str);
    static std::optional<std::string> RemoveExName(std::optional<std::string_view> str);
    static std::optional<std::string> GetFileNameRemoveEx(std::string_view str);
    static std::optional<std::string> GetPackName(std::string_view str);
    static std::optional<std::string> GetTableName(std::string_view str);
    static std::string GetProjectPath();
    static std::string GetToolConfigPath();
};

}  // namespace Tools

// Natural order of file names: digit runs compare by value ("file2" < "file10"); throws
// std::invalid_argument("Parameters can't be null") for a missing text and on digit runs beyond int32.
class FilesNameComparerClass {
  public:
    int Compare(const std::optional<std::string>& x, const std::optional<std::string>& y) const;
};
