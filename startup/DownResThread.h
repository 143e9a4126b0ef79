#pragma once
// One download worker of a hot-update run: fetches its slice of entries one after the other from the CDN
// on a thread of its own, checks each download's MD5 against the entry's `ck` while it arrives, inflates
// DATA2_UPDATE files, and installs each through the shared install step: verified temporaries are synced
// together, renamed into place and only then journaled (LOCAL) in batches. A file already whole under its
// final name is only recorded. Finished entries wait in `loaded` until the main thread collects them.
//
// The worker owns copies of the version entries (never the table's own objects): its `sub` changes stay
// private until the main thread commits them. It touches no listener, Lua or scene object; its only event
// goes through the main-thread queue.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "assets/VerData.h"
#include "foundation/FileInstall.h"
#include "foundation/OutsideText.h"

namespace Zentho::Sys {

class DownResThread {
  public:
    struct Settings {
        static inline long responseTimeoutMs = 20000;  // connect and first response
        static inline long readTimeoutMs = 30000;      // no byte for this long fails the transfer
        static inline int maxRenames = 8;              // installs under a new sub number before giving up
        static inline int attempts = 3;
    };
    static constexpr std::size_t kBufferSize = 0x80000;

    // `datas` are copies the worker may change; `dataRoot` and `baseUrl` (the CDN data URL) are read once
    // on the main thread.
    DownResThread(std::vector<VerDataPtr> datas, std::string dataRoot, std::string baseUrl);

    void Down(std::stop_token stopToken = {});
    // The most recently fetched entry not collected yet, or null.
    VerDataPtr getLoaded();

    bool ready() const { return ready_.load(); }
    bool success() const { return success_.load(); }
    int curIdx() const { return curIdx_.load(); }
    std::int64_t curDownload() const { return downloadedFileSize_.load() + curFileSize_.load(); }
    void Stop() { stop.store(true); }

    // One attempt for one entry: true when the file is installed.
    bool downFile(VerData& data, std::stop_token stopToken = {});

    std::vector<VerDataPtr> datas;
    std::vector<VerDataPtr> failed;  // worker thread only until `ready`
    int index = 0;
    std::atomic<bool> stop{false};

  private:
    // A plain (not inflated) download: fetched into its temporary, checked, then handed to the run's batch.
    bool Stage(VerData& data, const std::string& url, const std::string& finalPath,
               std::stop_token stopToken);
    bool Install(VerData& data, const std::string& from);
    // The entry's file is durable in place: journaled, counted and handed to the main thread (in a run),
    // or journaled only (a single attempt).
    void Record(const VerData& data);
    void Installed(const VerDataPtr& entry);
    bool IsWholeInPlace(const VerData& data, const std::string& path);
    // Appends the entry, LOCAL, to the version journal.
    void Journal(const VerData& data);
    void Report(const std::string& report);
    // A run that fails many entries logs a few lines of each kind, then one count line per kind at its end.
    bool Few(const std::string& kind);
    void LogRefusalCounts();
    std::map<std::string, Zentho::util::RefusalLog> refusals_;  // worker thread only

    std::string dataRoot_;
    std::string baseUrl_;
    std::mutex loadedLock_;
    std::vector<VerDataPtr> loaded_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> success_{false};
    std::atomic<int> curIdx_{0};
    std::atomic<std::int64_t> downloadedFileSize_{0};
    std::atomic<std::int64_t> curFileSize_{0};
    std::vector<std::uint8_t> buffer_;
    Zentho::util::InstallBatch* batch_ = nullptr;  // the run's batch, worker thread only
    VerDataPtr staging_;                           // the entry of the attempt in hand, worker thread only
};

// True for 32 lower-case hex digits: the only checksum a download may be installed against.
bool IsWellFormedCk(const std::string& ck);

}  // namespace Zentho::Sys
