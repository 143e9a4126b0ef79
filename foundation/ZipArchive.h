// The client's one zip reader and writer over libzip: the file worker's unpack, the first-install
// unpack and the zip utilities all go through it. Entry names are decoded (reader) or encoded (writer)
// with the encoding chosen for that archive, never a process-wide setting. Not shared between threads:
// each thread opens its own archive object. Failures throw std::runtime_error with a readable text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct zip;

namespace Zentho::util {

enum class ZipNameEncoding { Utf8, Gb2312 };

// Text conversion between UTF-8 and GB2312 through iconv; throws when the text cannot be converted.
std::string Gb2312ToUtf8(std::string_view raw);
std::string Utf8ToGb2312(std::string_view text);

class ZipReader {
  public:
    struct Entry {
        std::string name;  // decoded, as stored ("/" separators)
        uint64_t size = 0;
        uint64_t compressedSize = 0;
        bool isDir = false;  // the name ends with "/" or "\"
    };

    ZipReader(const std::filesystem::path& archive, ZipNameEncoding enc = ZipNameEncoding::Utf8);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    int64_t Count() const;
    Entry Stat(int64_t index) const;
    // Writes the entry's bytes to `target` under a temporary name in the same folder, then renames it into
    // place, so a kill or a full disk never leaves a torn file under the final name. `bufferSize` is the
    // size of one read. No folder link is followed below `base` (the unpack's target folder) or below a
    // write root: its folders are made on the way.
    void ExtractTo(int64_t index, const std::filesystem::path& target, size_t bufferSize = 65536,
                   const std::filesystem::path& base = {}) const;
    // Makes the folder `dir` as ExtractTo makes a file's folders; throws when it cannot (a link refused).
    static void MakeFolders(const std::filesystem::path& dir, const std::filesystem::path& base);
    // Reads every byte of the entry (CRC checked by libzip at the end).
    std::string ReadAll(int64_t index) const;

    // An entry name may only name a place inside the target folder: no "..", no absolute or drive path.
    static bool SafeEntryName(std::string_view name);

  private:
    // The most entry `index` may inflate to: its declared size, at most ZlibUtil::FileInflateCap.
    uint64_t EntryCap(int64_t index) const;

    zip* za_ = nullptr;
    ZipNameEncoding enc_;
    std::string path_;
};

class ZipWriter {
  public:
    // Creates (or replaces, at Close) `archive`; entries are deflated at `level` (0-9; libzip's default when
    // < 0).
    ZipWriter(const std::filesystem::path& archive, int level, ZipNameEncoding enc = ZipNameEncoding::Utf8);
    ~ZipWriter();  // discards an archive that was not closed
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // The bytes are read when the archive is written: they must stay alive until Close.
    void AddBytes(std::string_view entryName, std::span<const char> bytes);
    // Streams the file at `source` into the archive when it is written (no copy in memory).
    void AddFile(std::string_view entryName, const std::filesystem::path& source);
    void AddDirectory(std::string_view entryName);
    // Writes the archive out; throws when that fails.
    void Close();

  private:
    std::string EncodeName(std::string_view name) const;
    void Added(int64_t index, std::string_view name);

    struct Output;  // the archive's bytes go to a temporary of the safe writer, renamed over it at Close
    std::unique_ptr<Output> out_;
    zip* za_ = nullptr;
    int level_;
    ZipNameEncoding enc_;
    std::string path_;
};

}  // namespace Zentho::util
