#pragma once
// The install step the download roads share (the hot-update workers, the background downloader and the
// file worker): a body fetched into a temporary made by the safe writer, bounded by its request and checked
// against its MD5 as it arrives; then a batch puts verified temporaries in place and records them. Each road
// keeps its own queue, threads and answers; it hands its record to the batch as a callback.
//
// Durability without a sync per file: a batch syncs its temporaries together (writeback started for all,
// then one fdatasync each, which mostly find their bytes already on disk), renames them, syncs each folder
// once, and only then runs the records. A kill -9 at any point leaves every recorded file whole (the page
// cache outlives the process); a power cut leaves no recorded file torn, only unrecorded ones to check again.
//
// Threads: a StagedFile and an InstallBatch belong to the thread that made them; nothing is shared.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/platform/SafeFile.h"

namespace Zentho::util {

// Lower-case hex of a 16-byte digest.
std::string Md5Hex(const std::uint8_t* digest);

// True when `path` is a regular file of its own (not a link, one name) of `len` bytes whose MD5 is `md5`
// (lower-case hex): a file a road may record without fetching it again. `buffer` is reused for the reads.
bool WholeInPlace(const std::filesystem::path& path, std::int64_t len, const std::string& md5,
                  std::vector<std::uint8_t>& buffer);

// Removes the install temporaries that killed roads left in the resource store under `root` (its one-letter
// folders and "app/"), keeping a live road's; answers how many went. Each road runs it when its worker
// starts.
std::size_t SweepInstallTemporaries(const std::filesystem::path& root);

// One download into a temporary beside its target.
class StagedFile {
  public:
    struct Result {
        Engine::HttpResult http;
        std::string md5;         // lower-case hex of the bytes written
        std::int64_t bytes = 0;  // body bytes written
        bool writeFailed = false;
        std::string writeError;
    };
    using OnBytes = std::function<void(std::size_t n)>;

    // The temporary for `target`, made afresh (a stale one or a link at its name removed, no folder link
    // below `base` followed). False with `error` set when it cannot be made.
    bool Create(const std::filesystem::path& target, const std::filesystem::path& base, std::string* error);
    // Fetches `request` into the temporary: only a 2xx body is written; `onBytes` sees each written piece.
    // `waiting`: the worker's batch, put in place from the transfer's ticks once its age is due, so
    // verified files never wait for this one to arrive.
    Result Fetch(const Engine::HttpRequest& request, const OnBytes& onBytes = {},
                 class InstallBatch* waiting = nullptr);
    void Abort() { file_.Abort(); }
    Engine::SafeFile::AtomicFile& file() { return file_; }

  private:
    Engine::SafeFile::AtomicFile file_;
    std::string buffered_;
};

// Every sync a batch makes (a file's fdatasync, a folder's fsync) goes through one call, which a test may
// replace to fail (nullptr: the system's).
using SyncFn = int (*)(int fd, bool folder);
void SetBatchSyncForTest(SyncFn fn);

// Verified temporaries put in place and recorded in batches: at most `maxFiles` or `maxAge` old.
class InstallBatch {
  public:
    // Runs once the file is durable under its final name; the road's own record.
    using Record = std::function<void()>;
    // Runs when the file could not be put in place (the reason).
    using Failed = std::function<void(const std::string& reason)>;

    explicit InstallBatch(std::size_t maxFiles = 32,
                          std::chrono::milliseconds maxAge = std::chrono::milliseconds(100));
    InstallBatch(const InstallBatch&) = delete;
    InstallBatch& operator=(const InstallBatch&) = delete;
    ~InstallBatch() { Flush(); }

    // Takes a verified temporary; the batch is flushed when it is due.
    void Add(StagedFile&& staged, Record record, Failed failed = {});
    // Syncs, renames and records everything waiting.
    void Flush();
    // Flush when the oldest file waiting has reached the batch's age bound.
    void FlushIfDue();
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    // Flushes run so far (for tests and benches).
    std::size_t flushes() const { return flushes_; }

  private:
    struct Item {
        Engine::SafeFile::AtomicFile file;
        Record record;
        Failed failed;
    };
    std::size_t maxFiles_;
    std::chrono::milliseconds maxAge_;
    std::chrono::steady_clock::time_point oldest_{};
    std::vector<Item> items_;
    std::size_t flushes_ = 0;
};

}  // namespace Zentho::util
