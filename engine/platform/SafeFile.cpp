/*
 * Reads, writes, moves and removes files relative to an opened folder, so that below a write root,
 * the data root or a caller's base a link on the way is refused rather than followed. A path is
 * checked for ".." leading out, normalised, and its folder opened by OpenFolder; the last name is
 * then handled through that descriptor. AtomicFile builds on this with Create, Write and Commit,
 * or Sync followed by CommitSynced, and replaces its target by a rename. Failures are told through
 * the optional error text and often errno, which some callers here read.
 */
#include "engine/platform/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/EnvSetting.h"
#include "engine/platform/Application.h"

namespace fs = std::filesystem;

namespace Engine {

// Closes the descriptor held so far before taking over the other's. Without the self check, a
// self-move would close the very descriptor it then keeps.
UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

namespace SafeFile {
namespace {

void Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Errno(int e) {
    return std::strerror(e);
}

// The data root can change while other threads resolve paths, so the string is read and written
// only under the lock beside it.
struct DataRoot {
    std::mutex lock;
    std::string path;
};
DataRoot& TheDataRoot() {
    static auto* r = new DataRoot;  // asked by workers, also while the process exits
    return *r;
}

// Makes a path absolute and resolves "." and ".." by text alone, without looking at links on disk.
// A trailing separator goes too, so "/data/a/" becomes "/data/a" and filename() gives "a"; "/"
// stays as it is.
fs::path Normal(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) abs = p;
    abs = abs.lexically_normal();
    if (!abs.has_filename() && abs.has_relative_path()) abs = abs.parent_path();
    return abs;
}

// The number of leading components `root` shares with `path`, when all of root's are shared.
std::optional<std::size_t> PrefixLength(const fs::path& root, const fs::path& path) {
    // Compares whole components, not characters: "/data" is "/" and "data", so it matches
    // "/data/a" with a count of 2 and does not match "/database".
    auto r = root.begin(), p = path.begin();
    std::size_t n = 0;
    for (; r != root.end(); ++r, ++p, ++n)
        if (p == path.end() || *r != *p) return std::nullopt;
    return n;
}

// The folder below which no link is followed for `dir`: the outermost write root (or `base`) holding it.
// Empty when none holds it.
fs::path GuardFor(const fs::path& dir, const fs::path& base) {
    std::vector<fs::path> roots;
    for (const auto& r : Application::WriteRoots()) roots.push_back(Normal(r));
    {
        std::lock_guard g(TheDataRoot().lock);
        if (!TheDataRoot().path.empty()) roots.push_back(Normal(TheDataRoot().path));
    }
    if (!base.empty()) roots.push_back(Normal(base));
    fs::path best;
    std::size_t bestLen = SIZE_MAX;
    // The shortest matching root wins: for "/data/saves/x" with roots "/data" (2 parts) and
    // "/data/saves" (3 parts) the guard is "/data", so "saves" itself may not be a link either.
    for (const auto& r : roots) {
        auto n = PrefixLength(r, dir);
        if (n && *n < bestLen) {
            best = r;
            bestLen = *n;
        }
    }
    return best;
}

// True when `raw` lies lexically below a write root (or `base`) but its ".." parts lead out of it: such a
// path is refused rather than written wherever the normalised form points.
bool LeavesItsRoot(const fs::path& raw, const fs::path& base) {
    std::error_code ec;
    fs::path abs = fs::absolute(raw, ec);
    if (ec) abs = raw;
    bool dots = false;
    fs::path plain;  // the path without "." parts, ".." kept
    for (const auto& part : abs) {
        if (part == ".") continue;
        if (part == "..") dots = true;
        if (!part.empty()) plain /= part;
    }
    if (!dots) return false;
    const fs::path normal = Normal(raw);
    std::vector<fs::path> roots;
    for (const auto& r : Application::WriteRoots()) roots.push_back(Normal(r));
    {
        std::lock_guard g(TheDataRoot().lock);
        if (!TheDataRoot().path.empty()) roots.push_back(Normal(TheDataRoot().path));
    }
    // With a base, a path using ".." must end up below it, wherever it started: base "/data" takes
    // "/tmp/../data/x" but refuses "/data/../tmp/x".
    if (!base.empty()) {
        const fs::path b = Normal(base);
        if (!PrefixLength(b, normal)) return true;
        roots.push_back(b);
    }
    // plain still has its ".." parts and shows where the path claims to lie, normal shows where it
    // ends: "/data/../etc/x" starts below "/data" but ends at "/etc/x", while "/data/a/../b" stays
    // inside.
    for (const auto& r : roots)
        if (PrefixLength(r, plain) && !PrefixLength(r, normal)) return true;
    return false;
}

std::string Escaped(const fs::path& raw) {
    return raw.string() + " leaves its folder through \"..\": not written";
}

// A failing lookup counts as no link. The call can overwrite errno, so callers that still need the
// error of an earlier open save it first.
bool IsLinkAt(int dirFd, const char* name) {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

std::atomic<RenameFn> renameForTest{nullptr};

int RenameAt(int fromDir, const char* from, int toDir, const char* to) {
    if (RenameFn fn = renameForTest.load(std::memory_order_acquire)) return fn(fromDir, from, toDir, to);
    return ::renameat(fromDir, from, toDir, to);
}

// OpenForRead searches the folder error for " is a link" to tell a refused link from a missing
// file, so this wording is part of the logic.
std::string LinkRefused(const fs::path& at) {
    return at.string() + " is a link: not followed for writing";
}

}  // namespace

// Adds one more root to those of Application::WriteRoots() for the checks in LeavesItsRoot and
// GuardFor. An empty string means there is none.
void SetDataRoot(std::string root) {
    std::lock_guard g(TheDataRoot().lock);
    TheDataRoot().path = std::move(root);
}

// Opens a folder and returns its descriptor for callers to work from. The guard itself is opened
// as the system resolves it, links included; the parts below are then opened one from the other
// with O_NOFOLLOW, so for guard "/data" and folder "/data/a/b" first "a" and then "b" must be real
// folders. Without a guard the whole path is opened in one step and links are followed. With
// create, missing folders are made on the way.
UniqueFd OpenFolder(const fs::path& dirIn, bool create, std::string* error, const fs::path& base) {
    if (LeavesItsRoot(dirIn, base)) {
        Fail(error, Escaped(dirIn));
        errno = EACCES;
        return {};
    }
    const fs::path dir = Normal(dirIn);
    const fs::path guard = GuardFor(dir, base);
    const fs::path start = guard.empty() ? dir : guard;
    std::error_code ec;
    if (create) fs::create_directories(start, ec);
    UniqueFd fd(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        Fail(error, "cannot open folder " + start.string() + ": " + Errno(errno));
        return {};
    }
    if (guard.empty()) return fd;
    fs::path at = start;
    auto it = dir.begin();
    for (auto g = guard.begin(); g != guard.end(); ++g) ++it;
    for (; it != dir.end(); ++it) {
        const std::string name = it->string();
        at /= name;
        int next = ::openat(fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST means something made the entry between the open and the mkdirat. The second
            // open then decides, and its O_NOFOLLOW still refuses a link put there.
            if (::mkdirat(fd.get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
                Fail(error, "cannot create folder " + at.string() + ": " + Errno(errno));
                return {};
            }
            next = ::openat(fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // errno alone does not settle the cause: with O_DIRECTORY and O_NOFOLLOW together a
            // link may be reported as ENOTDIR, just like a plain file. So the entry itself is
            // looked at, and the saved value is put back last because callers branch on errno.
            const int e = errno;
            if (IsLinkAt(fd.get(), name.c_str()))
                Fail(error, LinkRefused(at));
            else
                Fail(error, "cannot open folder " + at.string() + ": " + Errno(e));
            errno = e;
            return {};
        }
        fd = UniqueFd(next);
    }
    return fd;
}

bool MakeFolders(const fs::path& dir, std::string* error, const fs::path& base) {
    return static_cast<bool>(OpenFolder(dir, true, error, base));
}

// Turns a name into 17 characters plus the suffix: a dot and the 64-bit hash as 16 hex digits. The
// same name gives the same result.
std::string ShortTempName(std::string_view name, std::string_view suffix) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    char buf[32];
    std::snprintf(buf, sizeof buf, ".%016llx", static_cast<unsigned long long>(h));
    return std::string(buf).append(suffix);
}

// NAME_MAX is 255 on Linux, so a name of 251 bytes still gets ".tmp" appended, while one of 252
// gets the 21-character hashed form.
std::string TempNameFor(std::string_view name) {
    constexpr std::string_view kSuffix = ".tmp";
    if (name.size() + kSuffix.size() <= NAME_MAX) return std::string(name).append(kSuffix);
    return ShortTempName(name, kSuffix);
}

namespace {

// A name a writer may replace: nothing there yet, a regular file or a link (the link itself, never what it
// points to). A device, a folder or a socket is left alone.
bool Replaceable(int dirFd, const std::string& name, const fs::path& shown, std::string* error) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return true;
    Fail(error, shown.string() + " is not a regular file: not replaced");
    return false;
}

// Removes the file or link at `name` (a link is removed, not followed), then creates it afresh.
UniqueFd CreateAt(int dirFd, const std::string& name, const fs::path& shown, std::string* error) {
    if (!Replaceable(dirFd, name, shown, error)) return {};
    if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
        Fail(error, "cannot remove the stale " + shown.string() + ": " + Errno(errno));
        return {};
    }
    // O_EXCL makes the open fail if something took the name after the unlink, so the descriptor
    // belongs to a file made by this very call.
    UniqueFd fd(::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) {
        const int e = errno;
        Fail(error, IsLinkAt(dirFd, name.c_str()) ? LinkRefused(shown)
                                                  : "cannot create " + shown.string() + ": " + Errno(e));
    }
    return fd;
}

bool WriteFd(int fd, std::string_view bytes, const fs::path& shown, std::string* error) {
    std::size_t done = 0;
    // write may take fewer bytes than asked: if 3000 of 8000 were taken, the next call starts at
    // 3000 with 5000 left. A return of 0 sets no errno; it is reported as a full disk, which also
    // keeps the loop from spinning without progress.
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            Fail(error, "cannot write " + shown.string() + ": " + Errno(w < 0 ? errno : ENOSPC));
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

namespace {

// Opens `file`'s folder for a writer, refusing a path whose ".." leaves its root or base.
UniqueFd FolderOf(const fs::path& file, const fs::path& p, std::string* error, const fs::path& base) {
    // Checked on the raw path, since p is already normalised and its ".." parts are gone.
    if (LeavesItsRoot(file, base)) {
        Fail(error, Escaped(file));
        errno = EACCES;
        return {};
    }
    return OpenFolder(p.parent_path(), true, error, base);
}

// Why `st` may not be written in place: only a regular file with one link may (a hard link would carry the
// bytes to wherever its other name lies). Empty when it may.
std::string NotInPlace(const struct stat& st, const fs::path& shown, int* err) {
    if (S_ISDIR(st.st_mode)) {
        *err = EISDIR;
        return shown.string() + " is a folder: not opened for writing";
    }
    if (!S_ISREG(st.st_mode)) {
        *err = EINVAL;
        return shown.string() + " is not a regular file: not opened for writing";
    }
    if (st.st_nlink != 1) {
        *err = EMLINK;
        return shown.string() + " has " + std::to_string(st.st_nlink) + " links: not written through";
    }
    return {};
}

// A regular file with one link at `name`, opened with `flags` (created when missing). Nothing else is
// opened for writing: a device or FIFO at the name is refused before any open, and O_NONBLOCK keeps a FIFO
// swapped in meanwhile from blocking the open; what was opened is checked again. Emptied only once checked.
UniqueFd OpenInPlaceAt(int dirFd, const std::string& name, const fs::path& shown, int flags, bool truncate,
                       std::string* error) {
    struct stat st {};
    int err = 0;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            Fail(error, LinkRefused(shown));
            errno = ELOOP;
            return {};
        }
        if (auto why = NotInPlace(st, shown, &err); !why.empty()) {
            Fail(error, why);
            errno = err;
            return {};
        }
    }
    UniqueFd fd(::openat(dirFd, name.c_str(), flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!fd) {
        err = errno;
        Fail(error, IsLinkAt(dirFd, name.c_str()) ? LinkRefused(shown)
                                                  : "cannot open " + shown.string() + ": " + Errno(err));
        errno = err;
        return {};
    }
    // The entry may have changed since the first look, so the same rule is applied to the open
    // descriptor, which can no longer be swapped.
    if (::fstat(fd.get(), &st) != 0) {
        err = errno;
        Fail(error, "cannot stat " + shown.string() + ": " + Errno(err));
        errno = err;
        return {};
    }
    if (auto why = NotInPlace(st, shown, &err); !why.empty()) {
        Fail(error, why);
        errno = err;
        return {};
    }
    // O_NONBLOCK was needed for the open alone; it is taken off so that later writes through the
    // descriptor behave in the usual way.
    const int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
    if (truncate && ::ftruncate(fd.get(), 0) != 0) {
        err = errno;
        Fail(error, "cannot empty " + shown.string() + ": " + Errno(err));
        errno = err;
        return {};
    }
    return fd;
}

// A per-writer suffix: the process and a counter, so two writers of one file never share a temporary.
std::string UniqueSuffix() {
    // Process 6699 produces ".1a2b-0", then ".1a2b-1". TemporaryWriter parses this form, so the
    // two must change together.
    static std::atomic<std::uint64_t> counter{0};
    char buf[48];
    std::snprintf(buf, sizeof buf, ".%lx-%llx", static_cast<unsigned long>(::getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1, std::memory_order_relaxed)));
    return buf;
}

// `stem` with a unique suffix, kept within the longest name a folder entry may have.
std::string UniqueTempName(const std::string& name, const std::string& stem) {
    // With a 250-byte name the stem is 254 bytes, and the suffix ".1a2b-0" would make 261; the
    // hashed stem of 21 bytes gives 28 instead.
    const std::string suffix = UniqueSuffix();
    if (stem.size() + suffix.size() <= NAME_MAX) return stem + suffix;
    return ShortTempName(name, ".tmp") + suffix;
}

}  // namespace

// Works without a temporary: the old file is gone before the first new byte is written. Use
// WriteAtomic where the old content must survive until the new one is whole.
UniqueFd CreateFresh(const fs::path& file, std::string* error, const fs::path& base) {
    const fs::path p = Normal(file);
    UniqueFd dir = FolderOf(file, p, error, base);
    if (!dir) return {};
    return CreateAt(dir.get(), p.filename().string(), p, error);
}

// With truncate the file is emptied and written from the start without O_APPEND; otherwise writes
// go to the current end. The existing file is kept rather than replaced, so the rules of
// NotInPlace apply.
UniqueFd OpenForAppend(const fs::path& file, bool truncate, std::string* error, const fs::path& base) {
    const fs::path p = Normal(file);
    UniqueFd dir = FolderOf(file, p, error, base);
    if (!dir) return {};
    return OpenInPlaceAt(dir.get(), p.filename().string(), p, O_WRONLY | (truncate ? 0 : O_APPEND), truncate,
                         error);
}

UniqueFd OpenForUpdate(const fs::path& file, std::string* error, const fs::path& base) {
    const fs::path p = Normal(file);
    UniqueFd dir = FolderOf(file, p, error, base);
    if (!dir) return {};
    return OpenInPlaceAt(dir.get(), p.filename().string(), p, O_RDWR, false, error);
}

// Serves an opener that takes a name rather than a descriptor. It opens nothing but the folder,
// checks the file and its companions by the rules for writing in place, and returns a path whose
// folder is resolved. A companion is a suffix, so "save.db" with "-wal" also checks "save.db-wal".
// A missing entry is accepted, a missing folder is not.
std::optional<std::string> PathForOwnOpen(const fs::path& file,
                                          std::initializer_list<std::string_view> companions,
                                          std::string* error, const fs::path& base) {
    if (LeavesItsRoot(file, base)) {
        Fail(error, Escaped(file));
        return std::nullopt;
    }
    const fs::path p = Normal(file);
    UniqueFd dir = OpenFolder(p.parent_path(), false, error, base);
    if (!dir) return std::nullopt;
    const std::string name = p.filename().string();
    std::vector<std::string> names{name};
    for (auto c : companions) names.push_back(name + std::string(c));
    for (const auto& n : names) {
        struct stat st {};
        if (::fstatat(dir.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const fs::path shown = p.parent_path() / n;
        int err = 0;
        if (S_ISLNK(st.st_mode)) {
            Fail(error, LinkRefused(shown));
            return std::nullopt;
        }
        if (auto why = NotInPlace(st, shown, &err); !why.empty()) {
            Fail(error, why);
            return std::nullopt;
        }
    }
    // The folders below the guard were opened without following a link; the part above it is resolved here,
    // so the opener's own no-link rule (SQLITE_OPEN_NOFOLLOW) holds for the whole name.
    char real[PATH_MAX];
    // The entry under /proc names the folder this descriptor refers to, so the result fits what
    // was just checked. readlink adds no terminator, hence the explicit length below. If it fails,
    // fs::canonical resolves the folder by name.
    const std::string procPath = "/proc/self/fd/" + std::to_string(dir.get());
    const ssize_t n = ::readlink(procPath.c_str(), real, sizeof real - 1);
    if (n <= 0) {
        std::error_code ec;
        const fs::path folder = fs::canonical(p.parent_path(), ec);
        if (ec) {
            Fail(error, "cannot open folder " + p.parent_path().string() + ": " + ec.message());
            return std::nullopt;
        }
        return (folder / name).string();
    }
    return (fs::path(std::string(real, static_cast<std::size_t>(n))) / name).string();
}

// Judges the text alone, with both kinds of slash. It compares whole parts: "a/../b" is refused,
// "a..b/c" passes. A colon as second character is refused as a drive prefix, so "a:b" fails as
// well.
bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    if (path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':')) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::size_t ReadCap(ReadKind kind) {
    // The limits are read once per process, at the first call, so a later change of the
    // environment has no effect. The defaults are 16, 64 and 256 MiB and 4 GiB; the int64_t
    // matters because 4 << 30 does not fit a 32-bit int.
    static const auto settings =
        static_cast<std::size_t>(PositiveEnvSetting("ZENTHO_READ_MAX_SETTINGS", std::int64_t{16} << 20));
    static const auto table =
        static_cast<std::size_t>(PositiveEnvSetting("ZENTHO_READ_MAX_TABLE", std::int64_t{64} << 20));
    static const auto asset =
        static_cast<std::size_t>(PositiveEnvSetting("ZENTHO_READ_MAX_ASSET", std::int64_t{256} << 20));
    static const auto archive =
        static_cast<std::size_t>(PositiveEnvSetting("ZENTHO_READ_MAX_ARCHIVE", std::int64_t{4} << 30));
    switch (kind) {
        case ReadKind::Archive:
            return archive;
        case ReadKind::Settings:
            return settings;
        case ReadKind::Table:
            return table;
        case ReadKind::Asset:
            break;
    }
    return asset;
}

// Opens a regular file of at most cap bytes and reports its size. A failure with an empty error
// means that the file does not exist, one with text that it was refused or could not be opened;
// PreferenceStore::Load relies on that difference. A link as the last part is refused when the
// folder lies below a guard and followed otherwise.
UniqueFd OpenForRead(const fs::path& file, std::size_t cap, std::string* error, const fs::path& base,
                     std::size_t* size) {
    if (LeavesItsRoot(file, base)) {
        Fail(error, file.string() + " leaves its folder through \"..\": not read");
        errno = EACCES;
        return {};
    }
    const fs::path p = Normal(file);
    const bool guarded = !GuardFor(p.parent_path(), base).empty();
    std::string folderError;
    UniqueFd dir = OpenFolder(p.parent_path(), false, &folderError, base);
    if (!dir) {
        const int e = errno;
        // A missing folder (or a file where one should be) is a missing file; a link or anything else on
        // the way is refused.
        if (e == ENOENT || (e == ENOTDIR && folderError.find(" is a link") == std::string::npos)) {
            if (error) error->clear();
        } else {
            Fail(error, std::move(folderError));
        }
        errno = e;
        return {};
    }
    const std::string name = p.filename().string();
    // O_NONBLOCK lets the open return at once on a FIFO without a writer; the type check on the
    // descriptor then refuses it. O_NOCTTY keeps a terminal from becoming the controlling one.
    UniqueFd fd(::openat(dir.get(), name.c_str(),
                         O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (guarded ? O_NOFOLLOW : 0)));
    if (!fd) {
        const int e = errno;
        if (e == ENOENT) {
            if (error) error->clear();
        } else if (guarded && IsLinkAt(dir.get(), name.c_str())) {
            Fail(error, p.string() + " is a link: not followed for reading");
        } else {
            Fail(error, "cannot open " + p.string() + ": " + Errno(e));
        }
        errno = e;
        return {};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        const int e = errno;
        Fail(error, "cannot stat " + p.string() + ": " + Errno(e));
        errno = e;
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(error,
             p.string() + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file") + ": not read");
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    const auto bytes = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0);
    if (bytes > cap) {
        Fail(error, p.string() + " holds " + std::to_string(bytes) + " bytes, over the " +
                        std::to_string(cap) + " its kind may: not read");
        errno = EFBIG;
        return {};
    }
    const int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
    if (size) *size = bytes;
    return fd;
}

namespace {

template <class Bytes>
std::optional<Bytes> ReadInto(const fs::path& file, std::size_t cap, std::string* error,
                              const fs::path& base) {
    std::size_t size = 0;
    UniqueFd fd = OpenForRead(file, cap, error, base, &size);
    if (!fd) return std::nullopt;
    // One read of the size the file had; a file that grew meanwhile is read on, but never past the cap.
    Bytes out(size, 0);
    std::size_t got = 0;
    // Only a read of 0 proves the end, so a full buffer is grown even when the size was right.
    // With cap 100 and a file of 100 bytes it becomes 101: a read of 0 then gives the 100 bytes,
    // while one extra byte fills it and the next round refuses the file.
    for (;;) {
        if (got == out.size()) {
            if (out.size() > cap) {
                Fail(error, Normal(file).string() + " grew past the " + std::to_string(cap) +
                                " bytes its kind may: not read");
                errno = EFBIG;
                return std::nullopt;
            }
            out.resize(std::min(out.size() + 65536, cap + 1));
        }
        const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            Fail(error, "cannot read " + Normal(file).string() + ": " + Errno(e));
            errno = e;
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > cap) {
        Fail(error, Normal(file).string() + " grew past the " + std::to_string(cap) +
                        " bytes its kind may: not read");
        errno = EFBIG;
        return std::nullopt;
    }
    // Cuts off the unused part: the spare room for growth, or the gap left by a file that shrank.
    out.resize(got);
    if (error) error->clear();
    return out;
}

}  // namespace

std::optional<std::string> ReadAll(const fs::path& file, std::size_t cap, std::string* error,
                                   const fs::path& base) {
    return ReadInto<std::string>(file, cap, error, base);
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const fs::path& file, std::size_t cap, std::string* error,
                                                   const fs::path& base) {
    return ReadInto<std::vector<std::uint8_t>>(file, cap, error, base);
}

void SetRenameForTest(RenameFn fn) {
    renameForTest.store(fn, std::memory_order_release);
}

// "prefs.json.tmp.1a2b-0" gives 0x1a2b, which is 6699. The search starts from the end, so dots and
// dashes in the stem do no harm. A name without a stem, or with upper-case hex digits, gives
// nothing.
std::optional<long> TemporaryWriter(std::string_view name) {
    // UniqueSuffix's form at the end of the name: ".<hex pid>-<hex counter>".
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || dash + 1 == name.size()) return std::nullopt;
    const std::size_t dot = name.rfind('.', dash);
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == dash) return std::nullopt;
    auto hex = [](std::string_view s) {
        return s.size() <= 16 && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    };
    const std::string_view pid = name.substr(dot + 1, dash - dot - 1), n = name.substr(dash + 1);
    if (!hex(pid) || !hex(n) || pid.size() > 8) return std::nullopt;
    return std::stol(std::string(pid), nullptr, 16);
}

// Removes temporaries whose writing process is gone and returns how many. owns gets the name
// without its suffix, such as "prefs.json.tmp", and can spare files; when it is empty, the name's
// form and the process check decide. Names are collected first and removed after the listing is
// closed.
std::size_t SweepDeadTemporaries(const fs::path& dir, const std::function<bool(std::string_view stem)>& owns,
                                 const fs::path& base) {
    UniqueFd d = OpenFolder(Normal(dir), false, nullptr, base);
    if (!d) return 0;
    std::vector<std::string> dead;
    // closedir closes the descriptor it was given, so the listing gets a duplicate and d stays
    // usable for the removals.
    if (DIR* list = ::fdopendir(::dup(d.get()))) {
        while (const dirent* e = ::readdir(list)) {
            const std::string_view name = e->d_name;
            const auto pid = TemporaryWriter(name);
            if (!pid || *pid <= 0) continue;
            if (owns && !owns(name.substr(0, name.rfind('.', name.rfind('-'))))) continue;
            // A writer still running (or a pid we may not signal) keeps its temporary.
            if (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
            dead.emplace_back(name);
        }
        ::closedir(list);
    }
    std::size_t gone = 0;
    for (const auto& name : dead) {
        struct stat st {};
        if (::fstatat(d.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(d.get(), name.c_str(), 0) == 0) ++gone;
    }
    if (gone) ::fsync(d.get());
    return gone;
}

bool MoveEntry(const fs::path& from, const fs::path& to, std::string* error, const fs::path& base) {
    for (const auto* p : {&from, &to})
        if (LeavesItsRoot(*p, base)) {
            Fail(error, Escaped(*p));
            errno = EACCES;
            return false;
        }
    const fs::path a = Normal(from), b = Normal(to);
    // The source folder must exist, the target's is created. Both stay open, so the check and the
    // rename below work on the same two folders.
    UniqueFd da = OpenFolder(a.parent_path(), false, error, base);
    if (!da) return false;
    UniqueFd db = OpenFolder(b.parent_path(), true, error, base);
    if (!db) return false;
    // Only a file or link at the target is replaced, or an empty folder by a folder; a FIFO, socket or
    // device there is left alone.
    struct stat src {
    }, dst{};
    if (::fstatat(da.get(), a.filename().c_str(), &src, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstatat(db.get(), b.filename().c_str(), &dst, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(dst.st_mode) &&
        !S_ISLNK(dst.st_mode) && !(S_ISDIR(src.st_mode) && S_ISDIR(dst.st_mode))) {
        Fail(error, b.string() + " is not a regular file: not replaced");
        errno = EEXIST;
        return false;
    }
    if (RenameAt(da.get(), a.filename().c_str(), db.get(), b.filename().c_str()) != 0) {
        const int e = errno;
        Fail(error, "cannot move " + a.string() + " to " + b.string() + ": " + Errno(e));
        errno = e;
        return false;
    }
    ::fsync(db.get());
    return true;
}

namespace {

// Removes the folder `name` in `parentFd` with all it holds, never leaving it through a link.
bool RemoveTreeAt(int parentFd, const std::string& name, const fs::path& shown, std::string* error) {
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) return true;
        if (e != ELOOP && e != ENOTDIR) {
            Fail(error, "cannot open folder " + shown.string() + ": " + Errno(e));
            errno = e;
            return false;
        }
        // Swapped for a link or a file meanwhile: only that entry goes.
        if (::unlinkat(parentFd, name.c_str(), 0) != 0 && errno != ENOENT) {
            Fail(error, "cannot remove " + shown.string() + ": " + Errno(errno));
            return false;
        }
        return true;
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        const int e = errno;
        ::close(fd);
        Fail(error, "cannot read folder " + shown.string() + ": " + Errno(e));
        errno = e;
        return false;
    }
    std::vector<std::string> names;  // read first: removing while reading may skip entries
    while (const dirent* ent = ::readdir(d)) {
        const std::string n = ent->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    // Borrowed from the listing, which closes it in closedir; the listing therefore stays open
    // until the removals are done.
    const int dfd = ::dirfd(d);
    bool ok = true;
    for (const auto& n : names) {
        struct stat st {};
        if (::fstatat(dfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // The call stands before && ok so that it still runs after an earlier failure: the
            // other entries are tried too, and error keeps the last message.
            ok = RemoveTreeAt(dfd, n, shown / n, error) && ok;
        } else if (::unlinkat(dfd, n.c_str(), 0) != 0 && errno != ENOENT) {
            Fail(error, "cannot remove " + (shown / n).string() + ": " + Errno(errno));
            ok = false;
        }
    }
    ::closedir(d);
    if (ok && ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        Fail(error, "cannot remove folder " + shown.string() + ": " + Errno(errno));
        return false;
    }
    return ok;
}

}  // namespace

// An entry that is already missing counts as removed. A link is removed itself and its target left
// alone; a folder goes only with recursive, together with its content.
bool RemoveEntry(const fs::path& path, bool recursive, std::string* error, const fs::path& base) {
    if (LeavesItsRoot(path, base)) {
        Fail(error, Escaped(path));
        errno = EACCES;
        return false;
    }
    const fs::path p = Normal(path);
    const std::string name = p.filename().string();
    if (name.empty() || !p.has_relative_path()) {
        Fail(error, "no entry name in " + path.string());
        errno = EINVAL;
        return false;
    }
    UniqueFd dir = OpenFolder(p.parent_path(), false, error, base);
    if (!dir) return errno == ENOENT;
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        Fail(error, "cannot stat " + p.string() + ": " + Errno(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
            Fail(error, "cannot remove " + p.string() + ": " + Errno(errno));
            return false;
        }
        return true;
    }
    if (!recursive) {
        Fail(error, p.string() + " is a folder: not removed");
        errno = EISDIR;
        return false;
    }
    return RemoveTreeAt(dir.get(), name, p, error);
}

// Abort first removes the temporary this object may still have. Moving dir_ away also disarms the
// source, whose Abort unlinks only while its dir_ is set.
AtomicFile& AtomicFile::operator=(AtomicFile&& o) noexcept {
    if (this != &o) {
        Abort();
        dir_ = std::move(o.dir_);
        file_ = std::move(o.file_);
        tmpName_ = std::move(o.tmpName_);
        name_ = std::move(o.name_);
        path_ = std::move(o.path_);
    }
    return *this;
}

// Starts a replacement; the target stays as it is until the rename. The members hold the state:
// dir_ and file_ set means open for Write, dir_ alone means synced and closed, neither means
// finished or not begun. Starting again drops an unfinished temporary first.
bool AtomicFile::Create(const fs::path& file, std::string* error, const fs::path& base,
                        std::string_view tmpName) {
    Abort();
    path_ = Normal(file);
    name_ = path_.filename().string();
    if (name_.empty()) {
        Fail(error, "no file name in " + file.string());
        return false;
    }
    dir_ = FolderOf(file, path_, error, base);
    if (!dir_) return false;
    if (!Replaceable(dir_.get(), name_, path_, error)) {
        dir_ = UniqueFd();
        return false;
    }
    // Each writer's own temporary, made with O_EXCL and never removed by another writer: two threads
    // writing one file each rename a whole one.
    const std::string stem = tmpName.empty() ? TempNameFor(name_) : std::string(tmpName);
    // Each try draws a new counter value and so a new name; an error other than EEXIST ends the
    // loop at once.
    for (int tries = 0; tries < 16; ++tries) {
        tmpName_ = UniqueTempName(name_, stem);
        file_ = UniqueFd(::openat(dir_.get(), tmpName_.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (file_ || errno != EEXIST) break;  // a name left by an earlier process with the same id
    }
    if (!file_) {
        const int e = errno;
        Fail(error, "cannot create " + (path_.parent_path() / tmpName_).string() + ": " + Errno(e));
        tmpName_.clear();
        dir_ = UniqueFd();
        return false;
    }
    return true;
}

bool AtomicFile::Write(std::string_view bytes, std::string* error) {
    if (!file_) {
        Fail(error, "cannot write " + path_.string() + ": not open");
        return false;
    }
    return WriteFd(file_.get(), bytes, path_, error);
}

// Closes the file as well, since close can report a late write error. Afterwards dir_ and tmpName_
// remain for the rename; a second Sync returns true, but Write is refused.
bool AtomicFile::Sync(std::string* error) {
    if (!file_) {
        if (dir_) return true;  // synced before
        Fail(error, "cannot write " + path_.string() + ": not open");
        return false;
    }
    bool ok = true;
    if (::fsync(file_.get()) != 0) {
        Fail(error, "cannot sync " + path_.string() + ": " + Errno(errno));
        ok = false;
    }
    if (::close(file_.release()) != 0 && ok) {
        Fail(error, "cannot write " + path_.string() + ": " + Errno(errno));
        ok = false;
    }
    if (!ok) Abort();
    return ok;
}

// The order matters: the bytes are synced before the rename makes them visible under the real
// name, so a crash leaves the old file or the whole new one. Both names lie in one folder, where
// rename replaces the target in a single step.
bool AtomicFile::Commit(std::string* error) {
    if (!Sync(error)) return false;
    if (RenameAt(dir_.get(), tmpName_.c_str(), dir_.get(), name_.c_str()) != 0) {
        Fail(error, "cannot replace " + path_.string() + ": " + Errno(errno));
        Abort();
        return false;
    }
    ::fsync(dir_.get());  // the rename itself survives a power cut
    dir_ = UniqueFd();
    tmpName_.clear();
    return true;
}

// Neither the file nor the folder is synced here, so durability rests on a Sync made before. A
// file that is still open is closed first, without fsync.
bool AtomicFile::CommitSynced(std::string* error) {
    if (file_ && ::close(file_.release()) != 0) {
        Fail(error, "cannot write " + path_.string() + ": " + Errno(errno));
        Abort();
        return false;
    }
    if (!dir_) {
        Fail(error, "cannot replace " + path_.string() + ": not open");
        return false;
    }
    if (RenameAt(dir_.get(), tmpName_.c_str(), dir_.get(), name_.c_str()) != 0) {
        Fail(error, "cannot replace " + path_.string() + ": " + Errno(errno));
        Abort();
        return false;
    }
    dir_ = UniqueFd();
    tmpName_.clear();
    return true;
}

// Leaves the temporary on disk under its own name: with dir_ and tmpName_ cleared, a later Abort
// finds nothing to unlink.
void AtomicFile::Keep() {
    file_ = UniqueFd();
    dir_ = UniqueFd();
    tmpName_.clear();
}

// Works in each state. After a successful Commit dir_ is empty, so nothing is unlinked; before it,
// the temporary goes and the target stays untouched.
void AtomicFile::Abort() {
    file_ = UniqueFd();
    if (dir_ && !tmpName_.empty()) ::unlinkat(dir_.get(), tmpName_.c_str(), 0);
    dir_ = UniqueFd();
    tmpName_.clear();
}

// The chain stops at the first step that fails, and that step has set the error. Empty bytes still
// produce an empty file.
bool WriteAtomic(const fs::path& file, std::string_view bytes, std::string* error, const fs::path& base) {
    AtomicFile f;
    return f.Create(file, error, base) && f.Write(bytes, error) && f.Commit(error);
}

}  // namespace SafeFile
}  // namespace Engine
