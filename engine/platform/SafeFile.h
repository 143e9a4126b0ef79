#pragma once
// Writes that never go through a planted link and never truncate the last good copy: every writer of the
// client and the editor opens its files here. A file is replaced by writing a temporary in the same folder
// (the writer's own, created with O_CREAT | O_EXCL | O_NOFOLLOW), syncing it and renaming it over the old
// name. Below a write root (Application::WriteRoots: the data root, the package folder, the editor's data
// path, the cache folder) or below the `base` a caller names, every folder on the way is opened without
// following links; a link there is refused with an error naming it, and so is a path whose ".." parts lead
// out of the root or base it starts in. Above the roots the path is the user's choice and is followed. Files
// written in place (logs, journals, record tables) are only regular files with one link. No shared state:
// any thread may call. On failure `error` holds one line and errno tells why.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// An open file descriptor, closed with its owner.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept;
    ~UniqueFd();
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_ = -1;
};

namespace SafeFile {

// The client's data root as the file layer resolves it, guarded like Application::WriteRoots (empty: none).
void SetDataRoot(std::string root);

// Opens the folder `dir` (for the *at calls), creating missing folders when `create`. An empty handle and
// `error` set when it cannot, a folder link included.
UniqueFd OpenFolder(const std::filesystem::path& dir, bool create, std::string* error,
                    const std::filesystem::path& base = {});
bool MakeFolders(const std::filesystem::path& dir, std::string* error,
                 const std::filesystem::path& base = {});

// A new, empty file at exactly `file` for writing, its folders made on the way: whatever stood at the name
// (a stale temporary or a link) is removed first, never followed.
UniqueFd CreateFresh(const std::filesystem::path& file, std::string* error,
                     const std::filesystem::path& base = {});

// A log or journal file opened for appending (or emptied when `truncate`), created when missing. Only a
// regular file with one link is opened: a link at the name or on the way, a hard link, a FIFO, a socket, a
// device or a folder there is refused (never opened, never emptied, never blocks).
UniqueFd OpenForAppend(const std::filesystem::path& file, bool truncate, std::string* error,
                       const std::filesystem::path& base = {});
// A record file opened for reading and writing in place (pwrite at offsets), created when missing, under
// OpenForAppend's rules.
UniqueFd OpenForUpdate(const std::filesystem::path& file, std::string* error,
                       const std::filesystem::path& base = {});
// For a library that opens and writes `file` by name itself (SQLite): the folders below the guard must be no
// links, and `file` and each of its `companions` ("<file><suffix>", a journal) must be missing or a regular
// file with one link. Answers the name to hand the library, with every link above the guard resolved, so
// the library's own no-link rule holds for the whole of it; none (and `error`) when refused.
std::optional<std::string> PathForOwnOpen(const std::filesystem::path& file,
                                          std::initializer_list<std::string_view> companions,
                                          std::string* error, const std::filesystem::path& base = {});

// The temporary's name for `name` in the same folder: "<name>.tmp", or a short name derived from `name`
// when that would pass the longest name a folder entry may have.
std::string TempNameFor(std::string_view name);
// A short name derived from `name` (the same name always gives the same one), ending in `suffix`.
std::string ShortTempName(std::string_view name, std::string_view suffix);

// Renames the file or folder `from` to `to` (making `to`'s folders), each side's folders opened without
// following a link below a root, so neither an outside entry nor an outside folder is moved or filled.
bool MoveEntry(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error,
               const std::filesystem::path& base = {});

// Every rename the safe writer makes goes through one call, which a test may replace to fail or stop the
// process at any rename of a commit (nullptr: renameat itself).
using RenameFn = int (*)(int fromDir, const char* from, int toDir, const char* to);
void SetRenameForTest(RenameFn fn);

// Whether `name` is a temporary of this writer's naming ("<stem>.<pid>-<n>", pid and n in hex) and, when so,
// the pid of the process that made it.
std::optional<long> TemporaryWriter(std::string_view name);
// Removes from the folder `dir` the temporaries (TemporaryWriter) whose writer is no longer running and
// whose stem `owns` accepts (empty: every stem); answers how many went. A live writer's are kept.
std::size_t SweepDeadTemporaries(const std::filesystem::path& dir,
                                 const std::function<bool(std::string_view stem)>& owns = {},
                                 const std::filesystem::path& base = {});

// Removes the file or link at `path` (a link is removed, never followed), or with `recursive` also a folder
// and all it holds: folders inside are opened without following links, and a link inside is removed as a
// link. Below a root a folder link on the way to `path` is refused. Nothing there counts as removed.
bool RemoveEntry(const std::filesystem::path& path, bool recursive, std::string* error,
                 const std::filesystem::path& base = {});

// Reads of files the client did not just write itself (settings, tables, bundles, sounds, scripts): below a
// root no link is followed, on the way or at the name; the open never blocks (O_NONBLOCK, so a FIFO planted
// there is no hang); only a regular file is read, and only up to the cap of its kind. A refused file sets
// `error` to one line for the caller to log; a missing one answers none with `error` left empty (errno
// ENOENT), since a missing file is a caller's ordinary default.
enum class ReadKind {
    Settings,  // preferences, the seeded configuration, markers: ZENTHO_READ_MAX_SETTINGS
    Table,     // the version table and its journal, version lists, data tables: ZENTHO_READ_MAX_TABLE
    Asset,     // bundles, sounds, scripts, pictures, packed resources: ZENTHO_READ_MAX_ASSET
    Archive,   // archives read by offset, never whole (packs, package zips): ZENTHO_READ_MAX_ARCHIVE
};
std::size_t ReadCap(ReadKind kind);

// The open file, checked as above; `size` gets its size at the open. The caller reads at most its cap.
UniqueFd OpenForRead(const std::filesystem::path& file, std::size_t cap, std::string* error,
                     const std::filesystem::path& base = {}, std::size_t* size = nullptr);
// The whole file, at most `cap` bytes (a file that grows past it while read is refused too).
std::optional<std::string> ReadAll(const std::filesystem::path& file, std::size_t cap, std::string* error,
                                   const std::filesystem::path& base = {});
inline std::optional<std::string> ReadAll(const std::filesystem::path& file, ReadKind kind,
                                          std::string* error, const std::filesystem::path& base = {}) {
    return ReadAll(file, ReadCap(kind), error, base);
}
std::optional<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& file, std::size_t cap,
                                                   std::string* error,
                                                   const std::filesystem::path& base = {});
inline std::optional<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& file, ReadKind kind,
                                                          std::string* error,
                                                          const std::filesystem::path& base = {}) {
    return ReadBytes(file, ReadCap(kind), error, base);
}

// The one rule for a path a script or a peer names below a folder: not empty, no NUL, not absolute (nor a
// drive), no ".." part at any position, with either separator.
bool IsSafeRelativePath(std::string_view path);

// Streamed replacement of one file: Create, Write any number of times, Commit. Until Commit succeeds the
// old file is untouched; a failed or abandoned write removes its temporary. The temporary is the writer's
// own ("<stem>.<process>-<n>", made with O_EXCL): concurrent writers of one file never touch each other's.
class AtomicFile {
  public:
    AtomicFile() = default;
    AtomicFile(AtomicFile&&) noexcept = default;
    AtomicFile& operator=(AtomicFile&& o) noexcept;
    ~AtomicFile() { Abort(); }

    // The temporary's stem: `tmpName`, or TempNameFor(the file's name) when empty.
    bool Create(const std::filesystem::path& file, std::string* error, const std::filesystem::path& base = {},
                std::string_view tmpName = {});
    bool Write(std::string_view bytes, std::string* error);
    // Syncs and closes the temporary, keeping it ready for Commit (for sets renamed together).
    bool Sync(std::string* error);
    // Syncs and closes the temporary (unless Sync did), renames it over the file and syncs the folder.
    bool Commit(std::string* error);
    // Closes the temporary and renames it over the file without syncing either: for files whose bytes the
    // caller made durable first (many synced together) and whose folders it syncs once afterwards.
    bool CommitSynced(std::string* error);
    void Abort();
    // Forgets a synced temporary without removing it: it now belongs to a commit journal that names it.
    void Keep();
    const std::string& tempName() const { return tmpName_; }
    int fd() const { return file_.get(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    UniqueFd dir_;
    UniqueFd file_;
    std::string tmpName_;
    std::string name_;
    std::filesystem::path path_;
};

// The whole of `bytes` as the new content of `file`, through AtomicFile.
bool WriteAtomic(const std::filesystem::path& file, std::string_view bytes, std::string* error,
                 const std::filesystem::path& base = {});

}  // namespace SafeFile
}  // namespace Engine
