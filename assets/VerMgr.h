#pragma once
// The local version database: every versioned file's entry and where that file lives, loaded from
// "ver.ini" plus the journal "vertemp.ini", written back in place (only changed records), and asked by
// the loaders for stored names, package, local and CDN paths and the files still to download.
//
// Threads: the main thread, the hot-update final pass and the background downloader. Writers
// (Save, SaveTempVerFile, UpdateVerDb, DelVerById, the conversion) hold `lockobj` exclusively, lookups
// and the list builders hold it shared; the per-sub id cache has its own small lock and is never held
// together with `lockobj`. Lookups hand out copies, never the table's own entries, so a reader never
// races a save; a thread that wants to change an entry hands its copy to UpdateVerDb/WriteVerDb.
//
// Writes and saves need a prepared table that has not been disposed: on any other they are refused with
// an error line, so an unloaded table never replaces "ver.ini".
//
// Crash consistency: records go to "ver.ini" whole, each at exactly 71 * index, one write per record;
// the journal grows by whole records only (a fragment left by a kill is cut before the next append).

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/VerData.h"
#include "engine/core/Callback.h"

namespace Zentho::Sys {

class VerMgr : public std::enable_shared_from_this<VerMgr> {
  public:
    using ResPos = VerData::ResPos;

    // The version-database lock.
    static std::shared_mutex lockobj;
    // Nothing in the client uses it; Lua may read and set it. Main thread.
    static inline std::string VER_SALT;

    static std::shared_ptr<VerMgr> Instance();
    // Runs a pending delayed save, then forgets the instance; the next Instance is new and unprepared. An
    // instance still held elsewhere refuses writes from then on.
    static void Dispose();

    VerMgr();
    ~VerMgr();
    VerMgr(const VerMgr&) = delete;
    VerMgr& operator=(const VerMgr&) = delete;

    // Loads the table once from "ver.ini", then replays the journal. File errors throw.
    void PrepareDb2();
    void LoadTempVerFile();
    // Writes changed entries at their slots and cuts the file to the table's length, then deletes the
    // journal. A file error throws (the entries not yet written stay dirty); an entry that cannot be
    // encoded keeps its flag, is logged, and keeps the table dirty and the journal in place.
    // Refused (an error line, nothing written) on a table that is not prepared or is disposed.
    void Save();
    // Appends one whole record to the journal; an entry that cannot be recorded is refused with an error.
    void SaveTempVerFile(const VerDataPtr& entry);
    void DelTempVerFile();
    // Inserts or replaces by id; an entry with a malformed id or checksum, or a table that cannot be
    // written, is refused with an error line. True when the entry is in the table.
    bool UpdateVerDb(const VerDataPtr& entry);
    // UpdateVerDb, then one save 5000 ms later on the millisecond timer heap (saves coalesce). The timer
    // holds the table weakly and Dispose cancels it.
    bool WriteVerDb(const VerDataPtr& entry);
    bool DelVerDb(const VerDataPtr& entry);
    bool DelVerById(const std::string& id);
    void BeginTrans() {}
    void EndTrans() {}

    std::unordered_map<std::string, VerDataPtr> GetVerDataList() const;
    int GetVerDataCount() const;
    VerDataPtr GetVerDataById(const std::string& id) const;
    // The same for lookups made in table order (a list walked in the order it was registered): the slot at
    // `hint` is tried before the hash, and `hint` moves past each hit.
    VerDataPtr GetVerDataById(const std::string& id, std::size_t& hint) const;
    VerDataPtr GetVerDataByRealName(const std::string& id) const { return GetVerDataById(id); }
    ResPos GetResPosByRealName(const std::string& id) const;
    // Bundle lookups through the per-sub id cache; only the subs "ui" and "res" exist (another sub throws
    // std::out_of_range). A bundle named "*.mp4" has the video id (28 digits + ".mp4") in all four.
    VerDataPtr GetVerData(const std::string& sub, const std::string& bundle);
    ResPos GetResPos(const std::string& sub, const std::string& bundle);
    std::string GetRealPath(const std::string& name, ResPos& pos, bool isForce = false) const;
    std::string GetRealPath(const std::string& name, bool isForce = false) const;
    std::string GetAssetUrl(const std::string& sub, const std::string& bundle, ResPos& pos);
    std::string GetSyncAssetUrl(const std::string& sub, const std::string& bundle, ResPos& pos);

    std::vector<VerDataPtr> GetHotDownloadList() const;
    std::vector<VerDataPtr> GetSilentDownloadList() const;
    std::vector<VerDataPtr> GetUIFirstDownloadList() const;

    static bool CheckVerDataIsInLocal(const VerDataPtr& entry);
    static bool CheckIsInLocalByPos(ResPos pos) { return VerData::IsOnDevice(pos); }

    // Reads the oldest table form (a SQLite file stored as "ver.ini") and rewrites it as records.
    // Nothing in the client calls it.
    void ConvertOldDb();

    bool isInit() const { return isInit_.load(); }
    bool dirty() const;
    int writeTimer() const { return writeTimer_.load(); }

    static std::string VerIniPath();
    static std::string TempVerPath();

  private:
    // Writes need a prepared table that has not been disposed; `op` names the refused call.
    bool Writable(const char* op) const;
    // False when the entry is refused.
    bool UpdateLocked(const VerDataPtr& entry);
    void MarkDirty(VerData& e, std::size_t slot);
    void DelayedSave();
    std::string IdFor(const std::string& sub, const std::string& bundle);
    VerDataPtr FindLocked(const std::string& id) const;
    static std::string PackageFolder();
    // A bundle's file in the package folder by id (an unpack build falls back to its streaming folder).
    static std::string PackagePath(const std::string& id);

    std::atomic<bool> isInit_{false};
    bool dirty_ = false;
    bool sweptTemporaries_ = false;
    // Ids removed since the last save: their journal records go at that save, so they never come back.
    std::vector<std::string> removedIds_;  // the first save has swept dead writers' temporaries of the table
    // Looked up by string_view too, so a digest on the stack needs no string.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, IdHash, std::equal_to<>> dbVer;
    std::vector<VerDataPtr> verDatas;
    std::vector<std::size_t> dirtySlots_;  // slots marked dirty since the last save (may repeat)
    std::mutex cacheLock_;
    std::map<std::string, std::unordered_map<std::string, std::string>, std::less<>> filePathSubCache;
    std::atomic<int> writeTimer_{-1};
    std::atomic<bool> disposed_{false};
    std::mutex timerLock_;
    Engine::Callback<void()> saveTimer_;  // the delayed save's handler, kept so Dispose can remove it

    static inline std::mutex instanceLock_;
    static inline std::shared_ptr<VerMgr> instance_;
};

// Platform folder of the package's bundles: "Android", "iOS", "Windows", "OSX", or empty for every other
// platform (editors included).
class VerHelper {
  public:
    static VerHelper& Instance();
    std::string GetPlatformFolderForAssetBundles(int platform) const;
    std::string GetPlatformFolder() const;
};

// The older table file form: an int16 version (1) and then the records. Nothing in the client uses it.
class VerDataDB {
  public:
    static constexpr std::int16_t VERSION = 1;
    explicit VerDataDB(std::string fileName) : fileName_(std::move(fileName)) {}
    // Empty when the file is missing or its version is not 1; else every whole record, idx = ordinal.
    std::vector<VerDataPtr> readAll() const;
    // Writes the version and the records under a temporary name, then renames it into place.
    void Save(const std::vector<VerDataPtr>& list) const;

  private:
    std::string fileName_;
};

}  // namespace Zentho::Sys
