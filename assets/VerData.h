#pragma once
// One versioned file of the client (bundle, Lua script, data file, video): its resource id, checksum, size,
// where it lives and its kind, with the three stored forms it travels in (the fixed 71-byte record of
// "ver.ini" and "vertemp.ini", the text record of "ver_data.dat", a row of the oldest SQLite table) and the
// rule that turns the id into a stored file name. Entries are owned by VerMgr; a thread that changes one
// the table holds does it under VerMgr's lock (UpdateVerDb with a clone is the safe road).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/SQLiteBase.h"

namespace Zentho::Sys {

class VerData : public std::enable_shared_from_this<VerData> {
  public:
    enum class ResPos : std::uint8_t {
        ORIG = 1,
        LOCAL = 2,
        REMOTE_RES = 3,
        REMOTE_DATA = 4,
        REMOTE_APP = 5,
        NULL_ = 6,
    };
    enum class ResType : std::uint8_t {
        DATA = 1,
        LUA = 2,
        UI = 3,
        MODEL_INIT = 4,
        MODEL_DOWN = 5,
        DATA_UPDATE = 6,
        UI_DOWM = 7,
        DATA2 = 8,
        DATA2_UPDATE = 9,
        APP = 10,
        NULL_ = 11,
    };

    static constexpr int DATA_LEN = 71;

    std::string id;
    std::string ck;
    std::int32_t len = 0;
    ResPos pos = ResPos::NULL_;
    ResType tp = ResType::NULL_;
    std::int32_t idx = 0;
    bool dirty = false;
    std::string assetBundleName;
    std::int32_t silentLoadType = 0;

    std::int32_t sub() const { return sub_; }
    // Also drops both cached file names.
    void sub(std::int32_t v);

    // First character of the id, "/", the id, then the sub number when above 0. Cached.
    const std::string& GetFileName(bool forceUpdate = false);
    // The same without touching the cache: safe for readers that share the entry.
    std::string StoredName() const;
    std::string GetUrlName() const;
    const std::string& GetSaltFileName(std::string_view salt, bool forceUpdate = false);

    // One binary record from the front of `in`; false (nothing consumed) when fewer than 71 bytes remain.
    bool read(std::span<const std::uint8_t>& in);
    // Appends one record; false (nothing written) when id or ck has fewer than 32 characters.
    bool write(std::vector<std::uint8_t>& out) const;
    // The record into exactly 71 bytes; false when the entry cannot be encoded.
    bool Encode(std::uint8_t (&out)[DATA_LEN]) const;
    bool CanEncode() const { return id.size() >= 32 && ck.size() >= 32; }

    // "id,ck,len,tp[,pos]". False (nothing changed) with fewer than four fields; a fifth field that is
    // not a number, a negative len, or a kind or position outside its values throws
    // std::invalid_argument (nothing changed).
    bool FromStr(std::string_view text);
    VerData clone() const { return VerData(*this); }
    std::string ToString() const;
    // One row of the oldest table through the SQLite row callback.
    void readData(SQLiteWrapper::SQliteDataReader& rowReader);
    void readField(const std::string& name, const SQLiteWrapper::SQLiteBase::FieldValue& value,
                   SQLiteWrapper::SQLiteBase::SQLiteDataTypes type);

    // Position and kind among their values (kind 0 too: a kind that is not a number), len not negative.
    bool InRange() const;
    static bool KnownPos(std::int32_t p);
    static bool KnownType(std::int32_t t);
    // An id may become a path: 32 lower-case hex digits, or 28 of them and ".mp4".
    static bool IsValidId(std::string_view id);
    static std::string_view PosName(ResPos p);
    static std::string_view TypeName(ResType t);
    // On the device unless REMOTE_RES, REMOTE_DATA or NULL.
    static bool IsOnDevice(ResPos p) {
        return p != ResPos::REMOTE_RES && p != ResPos::REMOTE_DATA && p != ResPos::NULL_;
    }

    struct WalkResult {
        bool clean = true;  // no malformed record was skipped: only then may removals follow the walk
        int records = 0;
        bool inflated = true;
    };
    // A version list inflates to at most kMaxListRatio times its compressed size and never past
    // maxInflatedListBytes (ZENTHO_VER_LIST_MAX_INFLATE, read at first use; it can only lower kListCeiling).
    static constexpr std::size_t kMaxListRatio = 64;
    static constexpr std::int64_t kListCeiling = std::int64_t{64} << 20;
    static std::size_t& maxInflatedListBytes();
    // Walks a version list ("ver_data.dat" bytes, zlib): each parsed record reaches the visitor in one
    // reused entry (keep a clone()). Malformed records are skipped with an error line; a list past the
    // inflate cap is not walked (inflated false).
    static WalkResult WalkList(std::span<const std::uint8_t> compressed,
                               const std::function<void(VerData&)>& visitor);
    static WalkResult WalkText(std::string_view text, const std::function<void(VerData&)>& visitor);

  private:
    std::int32_t sub_ = 0;
    std::string filename_;
    std::string saltFilename_;
};

using VerDataPtr = std::shared_ptr<VerData>;

}  // namespace Zentho::Sys
