// Zip utilities of the start-up: the PC pack's unpack with progress events, an unpacker into first-letter
// folders, an entry counter and three archive writers, all over the foundation's one zip reader/writer.
// Callable from any thread: results reach the main thread only through `CSEventTool.SendMain`.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZipArchive.h"

namespace ZipMgr {

// A missing archive or source file.
struct FileNotFoundError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One source folder for `ZipFileFromDirectory`: its files (depth first, sub-folders before the folder's
// own files, "manifest" files left out) and its empty folders, named relative to `pathMark`.
class ZipData {
  public:
    explicit ZipData(std::string path);

    std::string path;
    std::string pathMark;  // the folder's parent: `path` without a trailing "/", cut before its last "/"
    std::vector<std::string> files;
    std::vector<std::string> paths;  // folders (the folder itself included) with no files and no sub-folders

    // The archive name of `file`: every occurrence of `mark` removed.
    static std::string EntryName(const std::string& file, const std::string& mark);
};

class ZipHelper {
  public:
    // Unpacks into `unzippath`; each entry queues "UNZIP_PCRES_PROGRESS" [count]; the end queues
    // "unzip.result" [true], or [false, reason] when the archive fails or refused an entry. Returns the
    // written paths; `error`, when given, receives the reason of a failure (empty on success).
    static std::vector<std::string> UnZip(
        const std::string& zipfilepath, const std::string& unzippath,
        Zentho::util::ZipNameEncoding enc = Zentho::util::ZipNameEncoding::Utf8,
        std::string* error = nullptr);
    // Unpacks each file into `unZipDir` + its lower-cased first letter; reports through "unzip.result".
    static void UnZipFile(const std::string& zipFilePath, std::string unZipDir);
    // Throws std::invalid_argument for an empty path, FileNotFoundError for a missing file.
    static int32_t GetUnzipCount(const std::string& zipFilePath);
    // One entry named by the whole `fileToZip` path. Throws FileNotFoundError for a missing source.
    static void ZipFile(const std::string& fileToZip, const std::string& zipedFile, int compressionLevel,
                        int blockSize);
    void ZipFileFromDirectory(const std::vector<ZipData>& datas, const std::string& destinationPath,
                              int compressLevel);
    // Entry names are written in GB2312, for this archive only.
    static void ZipFileFromList(const std::vector<std::string>& files, const std::string& destinationPath,
                                const std::string& pathMark, int compressLevel);
};

}  // namespace ZipMgr
