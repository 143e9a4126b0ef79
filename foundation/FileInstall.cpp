/*
 * Downloads a body into a temporary while hashing it, then puts finished temporaries in place in
 * groups. A caller runs Create, then Fetch, compares the returned MD5 and status itself, and only
 * then hands the staged file to an InstallBatch. The batch holds files until a count or age bound
 * is met, and Flush carries them through sync, rename and folder sync to their callbacks.
 * WholeInPlace lets a caller skip a fetch by hashing what is already on disk, and
 * SweepInstallTemporaries clears leftovers of dead processes.
 */
#include "foundation/FileInstall.h"

#include <fcntl.h>
#include <nettle/md5.h>
#include <sys/stat.h>
#include <unistd.h>
#include "engine/platform/SafeFile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

namespace fs = std::filesystem;

namespace Zentho::util {
namespace {

std::atomic<SyncFn> syncForTest{nullptr};

// Answers 0 on success. Flush reads errno after a failed file sync, so a replacement should set
// it. A file needs only its data and size on disk, hence fdatasync; a folder's entries need fsync.
int SyncFd(int fd, bool folder) {
    if (SyncFn fn = syncForTest.load(std::memory_order_acquire)) return fn(fd, folder);
    return folder ? ::fsync(fd) : ::fdatasync(fd);
}

}  // namespace

void SetBatchSyncForTest(SyncFn fn) {
    syncForTest.store(fn, std::memory_order_release);
}

// Reads exactly 16 bytes, high half first: a byte 0x3f becomes "3f".
std::string Md5Hex(const std::uint8_t* digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s(32, '0');
    for (int i = 0; i < 16; ++i) {
        s[static_cast<std::size_t>(2 * i)] = kDigits[digest[i] >> 4];
        s[static_cast<std::size_t>(2 * i + 1)] = kDigits[digest[i] & 15];
    }
    return s;
}

bool WholeInPlace(const fs::path& path, std::int64_t len, const std::string& md5,
                  std::vector<std::uint8_t>& buffer) {
    // A negative length must go before the cast below, which would turn it into a huge read cap.
    // An upper-case MD5 passes here but never matches, since Md5Hex writes lower case.
    if (len < 0 || md5.size() != 32) return false;
    // A link planted at the name, or a second name of a file elsewhere, is not the resource in place.
    Engine::UniqueFd fd =
        Engine::SafeFile::OpenForRead(path, static_cast<std::size_t>(len), nullptr, path.parent_path());
    if (!fd) return false;
    // Checked on the open descriptor rather than the path, so the file examined is the one hashed.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size != len)
        return false;
    if (buffer.size() < 65536) buffer.resize(65536);
    md5_ctx ctx;
    md5_init(&ctx);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        md5_update(&ctx, static_cast<std::size_t>(n), buffer.data());
    }
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    return Md5Hex(digest) == md5;
}

std::size_t SweepInstallTemporaries(const fs::path& root) {
    std::size_t gone = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        // "a", "7" and "app" are visited, "ab" is not. The cast matters because isalnum is
        // undefined for negative char values.
        const bool store =
            (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) || name == "app";
        if (!store || e.is_symlink(ec) || !e.is_directory(ec)) continue;
        gone += Engine::SafeFile::SweepDeadTemporaries(e.path(), {}, root);
    }
    return gone;
}

bool StagedFile::Create(const fs::path& target, const fs::path& base, std::string* error) {
    return file_.Create(target, error, base);
}

StagedFile::Result StagedFile::Fetch(const Engine::HttpRequest& requested, const OnBytes& onBytes,
                                     InstallBatch* waiting) {
    Engine::HttpRequest request = requested;
    if (waiting) {
        // Set on a copy, so the caller's request keeps its own tick, which still runs after the
        // batch check.
        request.onTick = [waiting, outer = requested.onTick] {
            waiting->FlushIfDue();
            if (outer) outer();
        };
    }
    Result r;
    md5_ctx ctx;
    md5_init(&ctx);
    long status = 0;
    r.http = Engine::HttpClient::Perform(
        request,
        [&](const char* p, std::size_t n) {
            if (status < 200 || status >= 300) return true;  // error bodies are not written
            // Written before it is hashed and counted, so md5 and bytes cover only pieces that
            // reached the temporary.
            if (!file_.Write(std::string_view(p, n), &r.writeError)) {
                r.writeFailed = true;
                return false;
            }
            md5_update(&ctx, n, reinterpret_cast<const std::uint8_t*>(p));
            r.bytes += static_cast<std::int64_t>(n);
            if (onBytes) onBytes(n);
            return true;
        },
        [&](long s, std::int64_t) { status = s; });
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    // With no 2xx body this is the MD5 of empty input, not an empty string, so a caller must look
    // at the HTTP result as well.
    r.md5 = Md5Hex(digest);
    // The bytes start for the disk now, so the batch's sync mostly finds them there.
    if (file_.fd() >= 0 && r.bytes > 0) ::sync_file_range(file_.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    return r;
}

InstallBatch::InstallBatch(std::size_t maxFiles, std::chrono::milliseconds maxAge)
    : maxFiles_(maxFiles == 0 ? 1 : maxFiles), maxAge_(maxAge) {}

void InstallBatch::Add(StagedFile&& staged, Record record, Failed failed) {
    // The age counts from the first file in, and later ones don't extend it. With the defaults,
    // the 32nd file flushes, or any Add 100 ms or more after the first.
    if (items_.empty()) oldest_ = std::chrono::steady_clock::now();
    items_.push_back(Item{std::move(staged.file()), std::move(record), std::move(failed)});
    if (items_.size() >= maxFiles_ || std::chrono::steady_clock::now() - oldest_ >= maxAge_) Flush();
}

void InstallBatch::FlushIfDue() {
    if (!items_.empty() && std::chrono::steady_clock::now() - oldest_ >= maxAge_) Flush();
}

// Also run by the destructor, so whatever the callbacks capture must outlive the batch.
void InstallBatch::Flush() {
    if (items_.empty()) return;
    std::vector<Item> items;
    // Emptied first, so a callback that calls Add or Flush works on a fresh list and not the one
    // being walked.
    items.swap(items_);
    ++flushes_;
    auto fail = [](Item& item, const std::string& why) {
        item.file.Abort();
        if (item.failed) item.failed(why);
        // An empty record marks an item as failed for the later passes. Add therefore needs a
        // non-empty record, or the file is never renamed.
        item.record = nullptr;
    };
    // The bytes first: a name never points at a file whose bytes a power cut could lose.
    for (auto& item : items) {
        if (item.file.fd() < 0) {
            fail(item, "cannot write " + item.file.path().string() + ": not open");
            continue;
        }
        if (SyncFd(item.file.fd(), false) != 0)
            fail(item, "cannot sync " + item.file.path().string() + ": " + std::strerror(errno));
    }
    std::set<fs::path> folders;
    for (auto& item : items) {
        if (!item.record) continue;
        const fs::path path = item.file.path();
        std::string error;
        if (!item.file.CommitSynced(&error)) {
            fail(item, error);
            continue;
        }
        // A set, so 32 files in 3 folders cost 3 folder syncs.
        folders.insert(path.parent_path());
    }
    // Then the names, one sync per folder, before anything is recorded.
    std::set<fs::path> unsynced;
    for (const auto& folder : folders) {
        std::string error;
        Engine::UniqueFd dir = Engine::SafeFile::OpenFolder(folder, false, &error);
        if (!dir || SyncFd(dir.get(), true) != 0) unsynced.insert(folder);
    }
    for (auto& item : items) {
        if (!item.record) continue;
        // One failed folder holds back each of its files, while files in other folders are still
        // recorded.
        if (unsynced.count(item.file.path().parent_path())) {
            // In place but not known durable: left unrecorded, so a later run checks it again.
            if (item.failed) item.failed("cannot sync the folder of " + item.file.path().string());
            continue;
        }
        item.record();
    }
}

}  // namespace Zentho::util
