/*
 * Keeps the table of resource entries in memory and on disk, and turns asset names into paths or
 * URLs by looking up where each file lives. Entries sit in a vector whose index is also their slot
 * in ver.ini, with a map from id to index beside it. PrepareDb2 or ConvertOldDb fills the table;
 * until then changes are refused. Updates and removals mark slots, and Save writes them back at
 * once or through a delayed timer. A journal file holds installed entries until the table on disk
 * has them. Readers share a lock and are given copies.
 */
#include "assets/VerMgr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <nettle/md5.h>

#include "assets/DBManager.h"
#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "runtime/TimerManager2.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;

// One lock serves all instances, since they share the same files. It is not recursive: methods
// ending in Locked expect the caller to hold it, and a method that takes it must not be called
// while it is held.
std::shared_mutex VerMgr::lockobj;

namespace {

// Slot i starts at byte i * 71, so slot 3 covers bytes 213 to 283.
constexpr std::size_t kRec = VerData::DATA_LEN;

// Reads errno, so it has to be called straight after the failing system call.
[[noreturn]] void ThrowErrno(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Owns a descriptor and closes it when the scope ends. A failed open does not throw: callers test
// ok() first, and errno then tells them why.
class Fd {
  public:
    // A link at the name is never followed. A temporary (O_EXCL) is made afresh by the shared safe writer:
    // a stale one, or a link planted at its name, is removed first, and no folder link is followed. A file
    // written in place is opened by the safe writer too: only a regular file with one link.
    Fd(const std::string& path, int flags) : path_(path) {
        // O_EXCL is tested first because callers combine it with O_WRONLY, which would also match
        // the next branch.
        if (flags & O_EXCL)
            fd_ = Engine::SafeFile::CreateFresh(path, nullptr).release();
        else if (flags & (O_WRONLY | O_RDWR))
            fd_ = Engine::SafeFile::OpenForUpdate(path, nullptr).release();
        else
            fd_ = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    bool ok() const { return fd_ >= 0; }
    int get() const { return fd_; }
    const std::string& path() const { return path_; }
    std::uint64_t Size() const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) ThrowErrno("cannot stat", path_);
        return static_cast<std::uint64_t>(st.st_size);
    }
    // Loops on short writes; one call per record keeps each record a single write whenever it can be.
    void WriteAt(const std::uint8_t* data, std::size_t n, std::uint64_t offset) const {
        // If 30 of 71 bytes at offset 142 are written, the next turn writes the other 41 at 172.
        // An interrupted call is repeated with nothing advanced.
        while (n > 0) {
            ssize_t w = ::pwrite(fd_, data, n, static_cast<off_t>(offset));
            if (w < 0) {
                if (errno == EINTR) continue;
                ThrowErrno("cannot write", path_);
            }
            data += w;
            n -= static_cast<std::size_t>(w);
            offset += static_cast<std::uint64_t>(w);
        }
    }
    void Truncate(std::uint64_t size) const {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowErrno("cannot cut", path_);
    }

  private:
    std::string path_;
    int fd_;
};

// The whole file; none when it does not exist. Read errors throw.
std::optional<std::vector<std::uint8_t>> ReadWhole(const std::string& path) {
    Fd f(path, O_RDONLY);
    if (!f.ok()) {
        // Only a missing file gives no value; an existing empty file gives an empty buffer. A
        // symbolic link at the name fails to open because of O_NOFOLLOW, and so throws.
        if (errno == ENOENT) return std::nullopt;
        ThrowErrno("cannot open", path);
    }
    std::vector<std::uint8_t> buf(f.Size());
    std::size_t got = 0;
    while (got < buf.size()) {
        ssize_t r = ::read(f.get(), buf.data() + got, buf.size() - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot read", path);
        }
        // The file became shorter after its size was taken; the buffer is cut to what was read.
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    buf.resize(got);
    return buf;
}

std::string Md5(std::string_view text) {
    return Zentho::util::CommonUtil::Md5Sum(text);
}

// The lower-case hex MD5 of `text` into the 32 characters at `out`, without an allocation.
void Md5Hex(std::string_view text, char* out) {
    // Two characters per byte from one table: a nibble loop compiles to a long chain of shifts.
    static constexpr auto kPairs = [] {
        std::array<std::array<char, 2>, 256> t{};
        constexpr char kHex[] = "0123456789abcdef";
        // Byte 63 has high half 3 and low half 15, so its entry is "3f".
        for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = {kHex[b >> 4], kHex[b & 15]};
        return t;
    }();
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    // Sixteen digest bytes fill exactly 32 characters. No terminating zero is written, so out must
    // be used with its length.
    for (int i = 0; i < MD5_DIGEST_SIZE; ++i) std::memcpy(out + 2 * i, kPairs[digest[i]].data(), 2);
}

// Md5Hex of an asset name. No cache in front: one MD5 of a short name costs about what a cache's miss in
// memory does, and a cache that outgrows the working set makes every lookup a miss and a refill.
void NameIdHex(const std::string& name, char* out) {
    Md5Hex(name, out);
}

// What a lookup hands out: a copy taken under the lock, so its reader never races a save or a move.
VerDataPtr Copy(const VerDataPtr& e) {
    // A change to the copy does not reach the table; it has to come back through UpdateVerDb. Null
    // passes through as null.
    return e ? std::make_shared<VerData>(e->clone()) : nullptr;
}

// True means refused, and the reason is already logged. Both the table and the journal pass new
// entries through this test. The ck must have exactly 32 characters because Encode would cut a
// longer one.
bool Refused(const VerData& e, const char* op) {
    // The record keeps the sub number in one byte: a larger one would come back as another file name.
    if (VerData::IsValidId(e.id) && e.ck.size() == 32 && e.InRange() && e.sub() >= 0 && e.sub() <= 255)
        return false;
    LoggerHelper::Error(
        std::string(op) +
            " refused an entry without a well-formed id and ck, or out of range:" + e.ToString(),
        false);
    return true;
}

}  // namespace

// The caller gets shared ownership, so an instance in use outlives Dispose; the next call then
// creates a new, unprepared one.
std::shared_ptr<VerMgr> VerMgr::Instance() {
    std::lock_guard guard(instanceLock_);
    if (!instance_) instance_ = std::make_shared<VerMgr>();
    return instance_;
}

// The instance is detached under the lock, but the save runs after the lock is released, so a slow
// write does not hold up Instance().
void VerMgr::Dispose() {
    std::shared_ptr<VerMgr> old;
    {
        std::lock_guard guard(instanceLock_);
        old = std::move(instance_);
    }
    if (!old) return;
    // Only a pending delayed save is carried out here. Changes made through UpdateVerDb alone
    // start no timer, so their caller has to call Save before this.
    if (old->writeTimer_.load() != -1) {
        Engine::Callback<void()> timer;
        {
            std::lock_guard g(old->timerLock_);
            timer = old->saveTimer_;
        }
        Zentho::util::TimerManager2::DelTimer(timer);
        // Has to come before disposed_ is set, as Save is refused on a disposed instance.
        old->DelayedSave();
    }
    // Whoever still holds it (a worker, a script) writes to a table that is no longer the store.
    old->disposed_.store(true);
}

bool VerMgr::Writable(const char* op) const {
    if (isInit_.load() && !disposed_.load()) return true;
    LoggerHelper::Error(std::string(op) + " refused: the version table is " +
                            (disposed_.load() ? "disposed" : "not prepared"),
                        false);
    return false;
}

// Creates the two keys that IdFor accepts; it throws for a folder that is not in this map.
VerMgr::VerMgr() {
    filePathSubCache["ui"];
    filePathSubCache["res"];
}

VerMgr::~VerMgr() = default;

std::string VerMgr::VerIniPath() {
    return Zentho::util::FileUtilNew::GetPersisitPath() + "/ver.ini";
}
std::string VerMgr::TempVerPath() {
    return Zentho::util::FileUtilNew::GetPersisitPath() + "/vertemp.ini";
}

std::string VerMgr::PackageFolder() {
    return LocalConfig::isUnzipRes ? Zentho::util::FileUtilNew::GetPersisitPath()
                                   : Zentho::util::FileUtilNew::GetStreamingPath();
}

std::string VerMgr::PackagePath(const std::string& id) {
    const std::string rel = "/" + id.substr(0, 1) + "/" + id;
    std::string path = PackageFolder() + rel;
    // An unpack build ships its unpack screen beside the archives: before they are unpacked it is found in
    // the package.
    if (!LocalConfig::isUnzipRes) return path;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
    std::string shipped = Zentho::util::FileUtilNew::GetStreamingPath() + rel;
    // If neither place has the file, the unpacked path is returned, so the caller's open fails
    // there.
    return std::filesystem::exists(shipped, ec) ? shipped : path;
}

// Both marks are needed: Save may visit only the listed slots, and there it skips entries whose
// flag is clear. The caller holds the lock exclusively and sees to it that dirty_ is set, without
// which Save does nothing.
void VerMgr::MarkDirty(VerData& e, std::size_t slot) {
    e.dirty = true;
    dirtySlots_.push_back(slot);
}

bool VerMgr::dirty() const {
    std::shared_lock guard(lockobj);
    return dirty_;
}

void VerMgr::PrepareDb2() {
    if (isInit_.load()) return;
    auto started = std::chrono::steady_clock::now();
    {
        std::unique_lock guard(lockobj);
        if (isInit_.load()) return;
        dbVer.clear();
        verDatas.clear();
        dirtySlots_.clear();
        // A missing file leaves an empty table that still counts as prepared. A read error throws
        // before isInit_ is set, so changes stay refused.
        auto bytes = ReadWhole(VerIniPath());
        if (bytes) {
            std::span<const std::uint8_t> in(*bytes);
            verDatas.reserve(in.size() / kRec);
            dbVer.reserve(in.size() / kRec);
            std::size_t slot = 0;
            Zentho::util::RefusalLog refused("ver.ini records");
            // A tail shorter than one record is ignored.
            while (in.size() >= kRec) {
                auto e = std::make_shared<VerData>();
                e->read(in);
                if (!VerData::IsValidId(e->id) || !e->InRange()) {
                    // A later record moves down one slot; the next save rewrites the file consistently.
                    if (refused.Note())
                        LoggerHelper::Error(
                            "ver.ini record " + std::to_string(slot) + " skipped: " +
                                (e->InRange() ? "bad id" : "position, kind or len out of range"),
                            false);
                    dirty_ = true;
                    ++slot;
                    continue;
                }
                if (dbVer.count(e->id)) {
                    // A save killed while it moved records down leaves one in two slots; the lower copy
                    // was written last. One record per id, or a later removal would drop only one.
                    LoggerHelper::Error(
                        "ver.ini record " + std::to_string(slot) + " skipped: a second copy of " + e->id,
                        false);
                    dirty_ = true;
                    ++slot;
                    continue;
                }
                int i = static_cast<int>(verDatas.size());
                e->idx = i;
                // slot counts records in the file and i those kept: if slot 2 is skipped, the
                // record from slot 3 becomes index 2 and is marked, because the file holds it at
                // the old place.
                if (static_cast<std::size_t>(i) != slot) MarkDirty(*e, static_cast<std::size_t>(i));
                dbVer[e->id] = i;
                verDatas.push_back(std::move(e));
                ++slot;
            }
            if (const std::string s = refused.Summary(); !s.empty()) LoggerHelper::Error(s, false);
            // Covers the case where skipped records were the last ones: no kept record moved, but
            // the file is longer than the table.
            if (slot != verDatas.size()) dirty_ = true;
        }
    }
    // Prepared before the journal replays: its save writes the loaded table.
    isInit_.store(true);
    // Called outside the lock's scope because it takes lockobj itself.
    LoadTempVerFile();
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    LoggerHelper::Debug("preparedb tm:" + std::to_string(ms.count()));
}

// Brings installs that a stopped run had recorded into the table, then saves. Records are applied
// in file order, so the last one for an id wins, and malformed ones are refused by UpdateLocked.
void VerMgr::LoadTempVerFile() {
    auto bytes = ReadWhole(TempVerPath());
    if (!bytes) return;
    std::span<const std::uint8_t> in(*bytes);
    std::vector<VerDataPtr> records;
    while (in.size() >= kRec) {
        auto e = std::make_shared<VerData>();
        e->read(in);
        records.push_back(std::move(e));
    }
    if (records.empty()) return;
    {
        std::unique_lock guard(lockobj);
        for (auto& e : records) {
            // The journal lists files already installed, so their position is set to LOCAL
            // whatever the record says.
            e->pos = ResPos::LOCAL;
            UpdateLocked(e);
        }
    }
    Save();
}

// Writes the marked entries under the exclusive lock, either by replacing the whole file or record
// by record in place. An unchanged table returns early and leaves the journal alone. A write error
// throws with dirty_ still set, so a later call tries again.
void VerMgr::Save() {
    auto started = std::chrono::steady_clock::now();
    std::unique_lock guard(lockobj);
    if (!dirty_) return;
    if (!Writable("Save")) return;
    const std::string path = VerIniPath();
    bool allWritten = true;
    // One pwrite per record in place, but a kill can cut a pwrite at a page boundary of the file. A save
    // that would write a record across one, or that shortens the table (a removal moves later records
    // down), writes the whole table to a temporary renamed into place: a kill leaves the old table or the
    // new one, every record whole.
    bool wroteWhole = false;
    {
        static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // With 4096-byte pages, slot 56 ends at byte 4046 and stays in the first page, while slot
        // 57 covers 4047 to 4117 and crosses into the second.
        auto straddles = [](std::size_t i) { return (i * kRec) / page != (i * kRec + kRec - 1) / page; };
        std::error_code sizeEc;
        const auto onDisk = std::filesystem::file_size(path, sizeEc);
        // After one removal from ten records the file has 710 bytes and the table needs 639, so
        // the whole file is replaced. If there is no file yet, only the page test below decides.
        bool whole = !sizeEc && onDisk > verDatas.size() * kRec;
        for (std::size_t i = 0; i < verDatas.size() && !whole; ++i)
            whole = verDatas[i]->dirty && straddles(i);
        std::string bytes;
        if (whole) {
            bytes.resize(verDatas.size() * kRec);
            std::uint8_t rec[kRec];
            for (std::size_t i = 0; i < verDatas.size() && whole; ++i) {
                // A record that cannot be encoded is left to the in-place pass, which keeps it marked.
                whole = verDatas[i]->Encode(rec);
                if (whole) std::memcpy(bytes.data() + i * kRec, rec, kRec);
            }
        }
        if (whole) {
            std::string error;
            // The marks are cleared only after this succeeds, so a failure loses none of them.
            if (!Engine::SafeFile::WriteAtomic(path, bytes, &error))
                throw std::runtime_error("save db: cannot write " + path + ": " + error);
            for (auto& e : verDatas) e->dirty = false;
            dirtySlots_.clear();
            wroteWhole = true;
        }
    }
    if (!wroteWhole) {
        Fd f(path, O_RDWR | O_CREAT);
        if (!f.ok()) ThrowErrno("cannot open", path);
        std::uint8_t rec[kRec];
        // The slots marked since the last save, in slot order; a long list is cheaper as a full pass.
        std::vector<std::size_t> slots;
        // With 800 entries, up to 99 marks use the short list (99 * 8 = 792), and 100 or more lead
        // to a full pass, which still writes only flagged entries.
        if (dirtySlots_.size() * 8 < verDatas.size()) {
            slots = dirtySlots_;
            std::sort(slots.begin(), slots.end());
            // MarkDirty adds a slot each time it is called, so an entry updated three times is
            // listed three times.
            slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
        } else {
            slots.resize(verDatas.size());
            for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = i;
        }
        std::vector<std::size_t> kept;
        for (std::size_t n = 0; n < slots.size(); ++n) {
            const std::size_t i = slots[n];
            // A slot marked before a removal may now lie past the end of the table.
            if (i >= verDatas.size()) continue;
            VerData& e = *verDatas[i];
            if (!e.dirty) continue;
            if (!e.Encode(rec)) {
                LoggerHelper::Error(
                    "save db: entry " + std::to_string(i) + " cannot be written:" + e.ToString(), false);
                allWritten = false;
                // The entry keeps its flag and its place in the list. The other entries are still
                // written, but dirty_ stays set and the journal is kept.
                kept.push_back(i);
                continue;
            }
            try {
                f.WriteAt(rec, kRec, static_cast<std::uint64_t>(i) * kRec);
            } catch (...) {
                // What is not written stays marked for the next save.
                kept.insert(kept.end(), slots.begin() + static_cast<std::ptrdiff_t>(n), slots.end());
                dirtySlots_ = std::move(kept);
                throw;
            }
            e.dirty = false;
        }
        dirtySlots_ = std::move(kept);
        std::uint64_t want = static_cast<std::uint64_t>(verDatas.size()) * kRec;
        // Bytes left behind the last slot would be read as extra entries at the next start.
        if (f.Size() > want) f.Truncate(want);
    }
    if (!allWritten) return;
    dirty_ = false;
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    LoggerHelper::Debug("save db tm:" + std::to_string(ms.count()) +
                        ",ver count:" + std::to_string(verDatas.size()));
    // A journal record of a file installed but not yet committed to the table (its id unknown, or the
    // same version still off the device) keeps the journal: a kill before the commit would lose it.
    if (auto journal = ReadWhole(TempVerPath())) {
        std::span<const std::uint8_t> in(*journal);
        while (in.size() >= kRec) {
            VerData rec;
            rec.read(in);
            if (!VerData::IsValidId(rec.id)) continue;
            // The record still needs the journal if the table lacks its id, or has the same ck but
            // a position off the device. A different ck means the table has gone on to another
            // version, so that record no longer holds the journal back.
            auto held = FindLocked(rec.id);
            if (!held || (held->ck == rec.ck && !VerData::IsOnDevice(held->pos))) return;
        }
    }
    Engine::SafeFile::RemoveEntry(TempVerPath(), false, nullptr);
}

// Appends one entry to the journal and leaves the table alone. It takes the same exclusive lock as
// Save, so no record can be added between Save's check of the journal and its removal.
void VerMgr::SaveTempVerFile(const VerDataPtr& entry) {
    if (!entry || Refused(*entry, "SaveTempVerFile")) return;
    std::uint8_t rec[kRec];
    if (!entry->Encode(rec)) return;
    std::unique_lock guard(lockobj);
    const std::string path = TempVerPath();
    Fd f(path, O_RDWR | O_CREAT);
    if (!f.ok()) ThrowErrno("cannot open", path);
    std::uint64_t size = f.Size();
    // At 150 bytes there are two whole records and 8 stray bytes: the file is cut to 142 and the
    // new record starts there.
    std::uint64_t whole = size - size % kRec;
    // A fragment left by an interrupted append would shift every later record.
    if (whole != size) f.Truncate(whole);
    f.WriteAt(rec, kRec, whole);
}

void VerMgr::DelTempVerFile() {
    Engine::SafeFile::RemoveEntry(TempVerPath(), false, nullptr);
}

// Changes the memory table only; the caller must call Save, or use WriteVerDb to have it saved
// later. False means null, refused, or a table that is not writable.
bool VerMgr::UpdateVerDb(const VerDataPtr& entry) {
    if (!entry || !Writable("UpdateVerDb")) return false;
    std::unique_lock guard(lockobj);
    return UpdateLocked(entry);
}

// Replaces the entry with the same id in its slot, or appends a new one. The caller holds lockobj
// exclusively. Every index in dbVer must be below the size of verDatas, as the slot is used here
// without a bounds test.
bool VerMgr::UpdateLocked(const VerDataPtr& given) {
    if (Refused(*given, "UpdateVerDb")) return false;
    // The table stores its own copy: the caller (a script's box) may change its entry later, and that must
    // pass through here and its checks again.
    VerDataPtr entry = Copy(given);
    auto it = dbVer.find(entry->id);
    if (it != dbVer.end()) {
        int k = it->second;
        const VerDataPtr& cur = verDatas[static_cast<std::size_t>(k)];
        // If the map points at an entry with another id, that entry is left alone; the new one is
        // appended below and the map then points to it.
        if (cur->id != entry->id) {
            LoggerHelper::Error("invalid ver data orig:" + cur->id + ",cur:" + entry->id, false);
        } else {
            // The index is also written into the caller's entry, so it knows its slot.
            entry->idx = given->idx = k;
            verDatas[static_cast<std::size_t>(k)] = entry;
            MarkDirty(*entry, static_cast<std::size_t>(k));
            dirty_ = true;
            return true;
        }
    }
    entry->idx = given->idx = static_cast<int>(verDatas.size());
    dbVer[entry->id] = entry->idx;
    verDatas.push_back(entry);
    MarkDirty(*entry, verDatas.size() - 1);
    dirty_ = true;
    return true;
}

// Updates the table and makes sure one delayed save is pending. writeTimer_ is -1 when there is
// none, 0 while a timer is being registered, and the timer's id after that.
bool VerMgr::WriteVerDb(const VerDataPtr& entry) {
    if (!UpdateVerDb(entry)) return false;
    int expected = -1;
    // Only the thread that changes -1 to 0 adds a timer; updates made until it fires are covered
    // by the same save.
    if (writeTimer_.compare_exchange_strong(expected, 0)) {
        // Weak: a table dropped before the timer fires is simply not saved by it.
        std::weak_ptr<VerMgr> weak = weak_from_this();
        Engine::Callback<void()> timer([weak] {
            if (auto self = weak.lock()) self->DelayedSave();
        });
        {
            std::lock_guard g(timerLock_);
            // Kept so that Dispose can cancel the timer by its callback.
            saveTimer_ = timer;
        }
        auto id = Zentho::util::TimerManager2::AddTimer(5000, 0, timer);
        int none = 0;
        // The id is stored only if the value is still 0. If the timer has already fired,
        // DelayedSave has set -1, and overwriting that would stop later updates from getting a
        // timer.
        writeTimer_.compare_exchange_strong(none, static_cast<int>(id));
    }
    return true;
}

void VerMgr::DelayedSave() {
    try {
        // An exception must not escape into the timer. After a failed save the table stays marked,
        // and the next WriteVerDb starts another timer.
        Save();
    } catch (const std::exception& e) {
        LoggerHelper::Except(e, "delayed save of ver.ini failed");
    }
    writeTimer_.store(-1);
}

bool VerMgr::DelVerDb(const VerDataPtr& entry) {
    return entry && DelVerById(entry->id);
}

// Removes an entry and moves the later ones down, so its cost grows with the number of entries
// behind it. True does not mean the id was there: an unknown id also returns true and marks the
// table for saving.
bool VerMgr::DelVerById(const std::string& id) {
    if (!Writable("DelVerById")) return false;
    std::unique_lock guard(lockobj);
    auto it = dbVer.find(id);
    if (it != dbVer.end()) {
        auto a = static_cast<std::size_t>(it->second);
        if (a < verDatas.size() && verDatas[a]->id == id) {
            // Deleting B from A, B, C, D moves C to slot 1 and D to slot 2, marks both, and then
            // drops the last slot. The order of the rest is kept.
            for (std::size_t i = a + 1; i < verDatas.size(); ++i) {
                VerDataPtr& moved = verDatas[i];
                moved->idx = static_cast<int>(i - 1);
                MarkDirty(*moved, i - 1);
                auto m = dbVer.find(moved->id);
                // The map entry is changed only if it pointed at the slot being moved, so an id
                // that refers to another slot keeps its own.
                if (m != dbVer.end() && m->second == static_cast<int>(i)) m->second = static_cast<int>(i - 1);
                verDatas[i - 1] = moved;
            }
            verDatas.pop_back();
        }
    }
    dbVer.erase(id);
    dirty_ = true;
    return true;
}

// Returns the table's own entry, not a copy: the caller holds lockobj while reading it and passes
// it through Copy before handing it out.
VerDataPtr VerMgr::FindLocked(const std::string& id) const {
    auto it = dbVer.find(id);
    if (it == dbVer.end()) return nullptr;
    auto k = static_cast<std::size_t>(it->second);
    return k < verDatas.size() ? verDatas[k] : nullptr;
}

// The result is a snapshot of copies and does not follow later changes.
std::unordered_map<std::string, VerDataPtr> VerMgr::GetVerDataList() const {
    std::shared_lock guard(lockobj);
    std::unordered_map<std::string, VerDataPtr> out;
    out.reserve(dbVer.size());
    for (const auto& [id, k] : dbVer)
        if (static_cast<std::size_t>(k) < verDatas.size())
            out.emplace(id, Copy(verDatas[static_cast<std::size_t>(k)]));
    return out;
}

int VerMgr::GetVerDataCount() const {
    std::shared_lock guard(lockobj);
    return isInit_.load() ? static_cast<int>(dbVer.size()) : 0;
}

VerDataPtr VerMgr::GetVerDataById(const std::string& id) const {
    if (!isInit_.load()) return nullptr;
    std::shared_lock guard(lockobj);
    return Copy(FindLocked(id));
}

// Speeds up a caller that asks for ids in table order. With hint 4 and the id in slot 4, no map
// lookup is made and hint becomes 5; if the id is found in slot 9 instead, hint becomes 10. An
// unknown id leaves hint unchanged.
VerDataPtr VerMgr::GetVerDataById(const std::string& id, std::size_t& hint) const {
    if (!isInit_.load()) return nullptr;
    std::shared_lock guard(lockobj);
    if (hint < verDatas.size() && verDatas[hint]->id == id) return Copy(verDatas[hint++]);
    auto e = FindLocked(id);
    if (e) hint = static_cast<std::size_t>(e->idx) + 1;
    return Copy(e);
}

VerMgr::ResPos VerMgr::GetResPosByRealName(const std::string& id) const {
    if (!isInit_.load()) return ResPos::NULL_;
    std::shared_lock guard(lockobj);
    auto e = FindLocked(id);
    return e ? e->pos : ResPos::NULL_;
}

// Hashes "sub/bundle" into an id and remembers it. Its lock is released on return, so callers take
// lockobj afterwards and never hold both.
std::string VerMgr::IdFor(const std::string& sub, const std::string& bundle) {
    std::lock_guard guard(cacheLock_);
    auto subIt = filePathSubCache.find(sub);
    if (subIt == filePathSubCache.end()) throw std::out_of_range("The given key was not present: " + sub);
    auto& cache = subIt->second;
    auto it = cache.find(bundle);
    if (it != cache.end()) return it->second;
    std::string id = Md5(sub + "/" + bundle);
    auto dot = bundle.rfind('.');
    // For "mp4" in lower case the last four hash characters give way to ".mp4", which keeps the
    // length at 32 and the form that IsValidId accepts.
    if (dot != std::string::npos && bundle.compare(dot + 1, std::string::npos, "mp4") == 0)
        id = id.substr(0, 28) + ".mp4";
    cache.emplace(bundle, id);
    return id;
}

VerDataPtr VerMgr::GetVerData(const std::string& sub, const std::string& bundle) {
    std::string id = IdFor(sub, bundle);
    return GetVerDataById(id);
}

VerMgr::ResPos VerMgr::GetResPos(const std::string& sub, const std::string& bundle) {
    std::string id = IdFor(sub, bundle);
    return GetResPosByRealName(id);
}

// Hashes the name as given, without the folder prefix or the mp4 ending that IdFor adds. Only ORIG
// and LOCAL give a path. For an empty result pos tells why: NULL_ if the table is not prepared or
// lacks the name, otherwise the position found.
std::string VerMgr::GetRealPath(const std::string& name, ResPos& pos, bool /*isForce*/) const {
    pos = ResPos::NULL_;
    if (!isInit_.load()) return {};
    // The tail "<first>/<id><sub>" is built in place while the lock is held; the whole path is then one
    // allocation (the data root is fetched only for a local file).
    char tail[2 + 32 + 11];
    tail[1] = '/';
    NameIdHex(name, tail + 2);
    // The folder letter is the first hash character, so it can be copied only after the hash is
    // written.
    tail[0] = tail[2];
    const std::string_view id(tail + 2, 32);
    std::size_t tailSize = 0;
    bool found = false;
    {
        std::shared_lock guard(lockobj);
        auto it = dbVer.find(id);
        const VerData* e = it != dbVer.end() && static_cast<std::size_t>(it->second) < verDatas.size()
                               ? verDatas[static_cast<std::size_t>(it->second)].get()
                               : nullptr;
        if (e) {
            found = true;
            // Position and sub number are read under the lock into locals; the entry itself is not
            // used after the lock is released.
            pos = e->pos;
            tailSize = 2 + id.size();
            if (e->sub() > 0) {
                const auto r = std::to_chars(tail + tailSize, tail + sizeof tail, e->sub());
                tailSize = static_cast<std::size_t>(r.ptr - tail);
            }
        }
    }
    if (found && (pos == ResPos::ORIG || pos == ResPos::LOCAL)) {
        std::string path;
        if (pos == ResPos::ORIG) {
            path.reserve(6 + tailSize);
            path = "jar://";
        } else {
            path = Zentho::util::FileUtilNew::GetPersisitPath(1 + tailSize);
            path += '/';
        }
        path.append(tail, tailSize);
        return path;
    }
    if (!found) {
        LoggerHelper::Warning("assetbundle is not in ver data :" + name, false);
        return {};
    }
    LoggerHelper::Warning(
        "assetbundle is not in local :" + name + ",pos:" + std::string(VerData::PosName(pos)), false);
    return {};
}

std::string VerMgr::GetRealPath(const std::string& name, bool isForce) const {
    ResPos pos;
    return GetRealPath(name, pos, isForce);
}

// An empty result is the sign of failure: for an unknown id pos still says ORIG. Before the table
// is prepared each request is answered with the package path.
std::string VerMgr::GetAssetUrl(const std::string& sub, const std::string& bundle, ResPos& pos) {
    pos = ResPos::ORIG;
    std::string id = IdFor(sub, bundle);
    if (!isInit_.load()) return PackagePath(id);
    std::string stored;
    {
        std::shared_lock guard(lockobj);
        auto e = FindLocked(id);
        if (!e) {
            // The lock is released first so that logging does not hold up writers.
            guard.unlock();
            LoggerHelper::Error("ver内不存在该资源信息:" + id, false);
            return {};
        }
        pos = e->pos;
        // StoredName is used because GetFileName would write its cache, and other readers may
        // share this lock.
        stored = e->StoredName();
    }
    switch (pos) {
        case ResPos::REMOTE_DATA:
            return LocalConfig::GetCdnUrl() + "/" + stored;
        case ResPos::LOCAL:
            return Zentho::util::FileUtilNew::GetPersisitPath() + "/" + stored;
        case ResPos::ORIG:
            return Zentho::util::FileUtilNew::GetStreamingPath() + "/" + stored;
        // REMOTE_RES, REMOTE_APP and NULL_ have no URL here; pos still reports them.
        default:
            return {};
    }
}

// Differs from GetAssetUrl in two ways: an id missing from the table falls back to the package
// path with pos ORIG, and a remote entry gives an empty string instead of a download URL.
std::string VerMgr::GetSyncAssetUrl(const std::string& sub, const std::string& bundle, ResPos& pos) {
    pos = ResPos::ORIG;
    std::string id = IdFor(sub, bundle);
    VerDataPtr found;
    std::string stored;
    ResPos at = ResPos::NULL_;
    if (isInit_.load()) {
        std::shared_lock guard(lockobj);
        found = FindLocked(id);
        if (found) {
            at = found->pos;
            stored = found->StoredName();
        }
    }
    // Outside the lock the pointer serves only as a flag; position and name were copied while the
    // lock was held.
    if (found) {
        pos = at;
        if (at == ResPos::LOCAL) return Zentho::util::FileUtilNew::GetPersisitPath() + "/" + stored;
        if (at == ResPos::ORIG) return Zentho::util::FileUtilNew::GetStreamingPath() + "/" + stored;
        // This one bundle falls through to its package path even if the table lists it elsewhere,
        // and pos then still reports the table's position.
        if (bundle != "prefab/versioncheck.vexa3d") {
            LoggerHelper::Error("GetSyncAssetUrl " + sub + "," + bundle +
                                    " not in local pos:" + std::string(VerData::PosName(at)),
                                false);
            return {};
        }
    }
    return PackagePath(id);
}

std::vector<VerDataPtr> VerMgr::GetHotDownloadList() const {
    std::vector<VerDataPtr> out;
    std::shared_lock guard(lockobj);
    for (const auto& [id, k] : dbVer) {
        if (k < 0 || static_cast<std::size_t>(k) >= verDatas.size()) {
            LoggerHelper::Error(
                "out of range count:" + std::to_string(verDatas.size()) + ",idx:" + std::to_string(k), false);
            continue;
        }
        const VerDataPtr& e = verDatas[static_cast<std::size_t>(k)];
        // Remote entries of kinds MODEL_DOWN and UI_DOWM are left to GetSilentDownloadList; DATA2
        // is in neither list.
        if ((e->pos == ResPos::REMOTE_RES || e->pos == ResPos::REMOTE_DATA) &&
            e->tp != VerData::ResType::MODEL_DOWN && e->tp != VerData::ResType::UI_DOWM &&
            e->tp != VerData::ResType::DATA2)
            out.push_back(Copy(e));
    }
    return out;
}

// Returns copies in slot order of the remote entries that the hot list leaves out, except DATA2.
std::vector<VerDataPtr> VerMgr::GetSilentDownloadList() const {
    std::vector<VerDataPtr> out;
    std::shared_lock guard(lockobj);
    for (const auto& e : verDatas)
        if ((e->pos == ResPos::REMOTE_RES || e->pos == ResPos::REMOTE_DATA) &&
            (e->tp == VerData::ResType::MODEL_DOWN || e->tp == VerData::ResType::UI_DOWM))
            out.push_back(Copy(e));
    return out;
}

std::vector<VerDataPtr> VerMgr::GetUIFirstDownloadList() const {
    std::vector<VerDataPtr> out;
    std::shared_lock guard(lockobj);
    for (const auto& [id, k] : dbVer) {
        if (k < 0 || static_cast<std::size_t>(k) >= verDatas.size()) continue;
        const VerDataPtr& e = verDatas[static_cast<std::size_t>(k)];
        // A subset of the silent list: UI_DOWM entries at REMOTE_DATA, without those at
        // REMOTE_RES.
        if (e->pos == ResPos::REMOTE_DATA && e->tp == VerData::ResType::UI_DOWM) out.push_back(Copy(e));
    }
    return out;
}

// Asks the table by id and ignores the position in the given entry, which may be an old copy. An
// unknown id or an unprepared table gives NULL_ and therefore false.
bool VerMgr::CheckVerDataIsInLocal(const VerDataPtr& entry) {
    if (!entry) return false;
    return VerData::IsOnDevice(Instance()->GetResPosByRealName(entry->id));
}

// Reads the SQLite table stored under the name ver.ini and replaces that file with the binary
// form. An error is logged and not passed on; isInit_ is then not set here, so the caller learns
// of success only through the state.
void VerMgr::ConvertOldDb() {
    try {
        std::vector<VerDataPtr> rows;
        {
            std::unique_lock guard(lockobj);
            auto db = DBManager::Instance().GetDB(VerIniPath(), true);
            {
                // The reader's scope ends before the database is closed, and the database is
                // closed before its file is replaced.
                auto reader = db->ExecuteQuery("select * from ver");
                while (reader->Step()) {
                    auto e = std::make_shared<VerData>();
                    e->readData(*reader);
                    if (!e->id.empty()) rows.push_back(std::move(e));
                }
            }
            db->CloseDatabase();
            dbVer.clear();
            verDatas.clear();
            dirtySlots_.clear();
            Zentho::util::RefusalLog refused("old db rows");
            for (auto& e : rows) {
                if (!VerData::IsValidId(e->id) || e->ck.size() != 32) {
                    if (refused.Note())
                        LoggerHelper::Error(
                            "prepare old db: row skipped:" + Zentho::util::QuoteOutside(e->ToString()),
                            false);
                    continue;
                }
                e->idx = static_cast<int>(verDatas.size());
                // No slot needs a mark because the whole table is written below.
                e->dirty = false;
                dbVer[e->id] = e->idx;
                verDatas.push_back(e);
            }
            if (const std::string s = refused.Summary(); !s.empty()) LoggerHelper::Error(s, false);
            // The whole table goes to a new file renamed over the old one: a kill leaves one form or the
            // other.
            std::vector<std::uint8_t> bytes;
            bytes.reserve(verDatas.size() * kRec);
            for (auto& e : verDatas) e->write(bytes);
            const std::string tmp = VerIniPath() + ".tmp";
            {
                Fd f(tmp, O_WRONLY | O_CREAT | O_EXCL);
                if (!f.ok()) ThrowErrno("cannot open", tmp);
                f.WriteAt(bytes.data(), bytes.size(), 0);
                // The contents are flushed before the rename, so the final name never refers to
                // data still waiting to be written. The scope then closes the file.
                if (::fsync(f.get()) != 0) ThrowErrno("cannot sync", tmp);
            }
            if (::rename(tmp.c_str(), VerIniPath().c_str()) != 0) ThrowErrno("cannot rename", tmp);
            dirty_ = false;
        }
        isInit_.store(true);
    } catch (const std::exception& e) {
        LoggerHelper::Error(std::string("prepare old db error:") + e.what(), false);
    }
}

VerHelper& VerHelper::Instance() {
    static VerHelper helper;
    return helper;
}

std::string VerHelper::GetPlatformFolderForAssetBundles(int platform) const {
    switch (static_cast<Engine::RuntimePlatform>(platform)) {
        case Engine::RuntimePlatform::Android:
            return "Android";
        case Engine::RuntimePlatform::IPhonePlayer:
            return "iOS";
        case Engine::RuntimePlatform::WindowsPlayer:
            return "Windows";
        case Engine::RuntimePlatform::OSXPlayer:
            return "OSX";
        default:
            // Platforms outside the four above give an empty string, which callers have to expect.
            return {};
    }
}

std::string VerHelper::GetPlatformFolder() const {
    return GetPlatformFolderForAssetBundles(static_cast<int>(Engine::Application::platform()));
}

// Reads a list file made of a two-byte version, low byte first, and then plain records: three
// entries take 2 + 213 = 215 bytes. A missing file, one too short for the version and one with
// another version all give an empty list.
std::vector<VerDataPtr> VerDataDB::readAll() const {
    std::vector<VerDataPtr> out;
    auto bytes = ReadWhole(fileName_);
    if (!bytes || bytes->size() < 2) return out;
    auto version = static_cast<std::int16_t>((*bytes)[0] | ((*bytes)[1] << 8));
    if (version != VERSION) return out;
    std::span<const std::uint8_t> in(bytes->data() + 2, bytes->size() - 2);
    while (in.size() >= kRec) {
        auto e = std::make_shared<VerData>();
        e->read(in);
        // The index is the place in this list and has nothing to do with a slot in ver.ini.
        e->idx = static_cast<int>(out.size());
        out.push_back(std::move(e));
    }
    return out;
}

void VerDataDB::Save(const std::vector<VerDataPtr>& list) const {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(VERSION & 0xff),
                                    static_cast<std::uint8_t>(VERSION >> 8)};
    // Null entries are passed over silently, and those that cannot be encoded are logged and left
    // out, so the file may hold fewer records than the list.
    for (const auto& e : list)
        if (e && !e->write(bytes))
            LoggerHelper::Error("VerDataDB: entry cannot be written:" + e->ToString(), false);
    const std::string tmp = fileName_ + ".tmp";
    {
        Fd f(tmp, O_WRONLY | O_CREAT | O_EXCL);
        if (!f.ok()) ThrowErrno("cannot open", tmp);
        f.WriteAt(bytes.data(), bytes.size(), 0);
        // As in ConvertOldDb, the temporary is flushed and closed before it takes the final name,
        // so an error up to here leaves the old list in place.
        if (::fsync(f.get()) != 0) ThrowErrno("cannot sync", tmp);
    }
    if (!Engine::SafeFile::MoveEntry(tmp, fileName_, nullptr)) ThrowErrno("cannot rename", tmp);
}

}  // namespace Zentho::Sys
