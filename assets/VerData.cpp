/*
 * Converts one resource entry between its memory form and its stored forms, and derives the file
 * names built from its id. Binary records go through read and Encode, database rows through
 * readField, and text records through FromStr. WalkList inflates a compressed list under a size
 * cap and passes the text to WalkText, which splits it, checks each record and hands the good ones
 * to a visitor. The binary and database readers take position and kind unchecked, so callers test
 * InRange themselves where it matters, while FromStr refuses values outside the sets.
 */
#include "assets/VerData.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "engine/core/EnvSetting.h"
#include "foundation/CommonUtil.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "foundation/ZlibUtil.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A whole decimal int32 (optional sign, surrounding blanks allowed).
bool ParseInt(std::string_view s, std::int32_t& out) {
    s = Trim(s);
    // from_chars accepts a minus sign but no plus, so a leading plus is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Both tests are needed: "12a" parses as 12 but stops before the end, and 3000000000 does not
    // fit an int32. In either case out keeps its old value.
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    out = v;
    return true;
}

// A digest "ab12" with sub 3 gives "a/ab123", and with sub 0 or below "a/ab12". An empty digest
// gives just "/", or "/" and the sub number.
std::string LayOut(std::string_view digest, std::int32_t sub) {
    std::string name;
    name.reserve(digest.size() + 6);
    if (!digest.empty()) name += digest.front();
    name += '/';
    name += digest;
    if (sub > 0) name += std::to_string(sub);
    return name;
}

}  // namespace

// Both cached names end in the sub number, so neither may outlive a change of it.
void VerData::sub(std::int32_t v) {
    sub_ = v;
    filename_.clear();
    saltFilename_.clear();
}

// Assigning id directly does not clear the cached name; a caller that does so passes forceUpdate.
// Because this writes the cache, threads that share an entry under a read lock use StoredName
// instead.
const std::string& VerData::GetFileName(bool forceUpdate) {
    if (filename_.empty() || forceUpdate) filename_ = StoredName();
    return filename_;
}

std::string VerData::StoredName() const {
    return LayOut(id, sub_);
}

// The 0 leaves the sub number out, so entries that differ only in it get the same name.
std::string VerData::GetUrlName() const {
    return LayOut(id, 0);
}

// The digest is the MD5 of the id followed by the salt, so the folder letter comes from the hash
// and not from the id. The cache does not remember its salt: asking with another one needs
// forceUpdate, or the first name comes back.
const std::string& VerData::GetSaltFileName(std::string_view salt, bool forceUpdate) {
    if (salt.empty()) return GetFileName(forceUpdate);
    if (saltFilename_.empty() || forceUpdate) {
        std::string text = id;
        text += salt;
        saltFilename_ = LayOut(Zentho::util::CommonUtil::Md5Sum(std::string_view(text)), sub_);
    }
    return saltFilename_;
}

// The record holds id at byte 0, ck at 32, len at 64, pos at 68, tp at 69 and sub at 70. Nothing
// but the size is checked, so a caller that needs valid values tests IsValidId and InRange
// afterwards.
bool VerData::read(std::span<const std::uint8_t>& in) {
    if (in.size() < static_cast<std::size_t>(DATA_LEN)) return false;
    const std::uint8_t* p = in.data();
    id.assign(reinterpret_cast<const char*>(p), 32);
    ck.assign(reinterpret_cast<const char*>(p + 32), 32);
    // The length is stored low byte first and assembled by shifts, whatever the byte order of the
    // machine: 300 is 2C 01 00 00. A value of 2^31 or more turns negative, which InRange refuses.
    std::uint32_t l = static_cast<std::uint32_t>(p[64]) | (static_cast<std::uint32_t>(p[65]) << 8) |
                      (static_cast<std::uint32_t>(p[66]) << 16) | (static_cast<std::uint32_t>(p[67]) << 24);
    len = static_cast<std::int32_t>(l);
    pos = static_cast<ResPos>(p[68]);
    tp = static_cast<ResType>(p[69]);
    sub_ = p[70];
    // The cached names belong to the entry's previous contents.
    filename_.clear();
    saltFilename_.clear();
    in = in.subspan(DATA_LEN);
    return true;
}

bool VerData::Encode(std::uint8_t (&out)[DATA_LEN]) const {
    if (!CanEncode()) return false;
    // Exactly 32 characters are copied, so a longer id or ck would be cut. CanEncode has ruled out
    // shorter ones, which would be read past their end.
    std::memcpy(out, id.data(), 32);
    std::memcpy(out + 32, ck.data(), 32);
    auto l = static_cast<std::uint32_t>(len);
    out[64] = static_cast<std::uint8_t>(l);
    out[65] = static_cast<std::uint8_t>(l >> 8);
    out[66] = static_cast<std::uint8_t>(l >> 16);
    out[67] = static_cast<std::uint8_t>(l >> 24);
    out[68] = static_cast<std::uint8_t>(pos);
    out[69] = static_cast<std::uint8_t>(tp);
    // One byte holds the sub number: 256 would be stored as 0. VerMgr::UpdateVerDb refuses values
    // outside 0 to 255 for that reason.
    out[70] = static_cast<std::uint8_t>(sub_ & 0xff);
    return true;
}

bool VerData::write(std::vector<std::uint8_t>& out) const {
    // The record is built aside first, so a failed Encode leaves out untouched.
    std::uint8_t rec[DATA_LEN];
    if (!Encode(rec)) return false;
    out.insert(out.end(), rec, rec + DATA_LEN);
    return true;
}

// Splits at commas and keeps the first five fields; further ones are counted but ignored. With
// "X,Y,120,3" the entry gets len 120, kind UI and, as no fifth field is given, position NULL_.
bool VerData::FromStr(std::string_view text) {
    std::string_view fields[5];
    int n = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string_view f =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (n < 5) fields[n] = f;
        ++n;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (n < 4) return false;
    std::int32_t l = 0, t = 0, p = static_cast<std::int32_t>(ResPos::NULL_);
    // An unreadable length or kind becomes 0 and the record is kept, whereas an unreadable
    // position is an error.
    if (!ParseInt(fields[2], l)) l = 0;
    if (!ParseInt(fields[3], t)) t = 0;
    if (n >= 5 && !ParseInt(fields[4], p))
        throw std::invalid_argument("bad position field:" + Zentho::util::QuoteOutside(fields[4], 64));
    // Stored in a byte each: a value outside the set would read back as another one.
    if (l < 0) throw std::invalid_argument("negative length:" + Zentho::util::QuoteOutside(fields[2], 64));
    if (!KnownType(t))
        throw std::invalid_argument("kind out of range:" + Zentho::util::QuoteOutside(fields[3], 64));
    if (!KnownPos(p))
        throw std::invalid_argument("position out of range:" + Zentho::util::QuoteOutside(fields[4], 64));
    // Assignment starts only after the last check, so a throw above leaves the entry as it was.
    // The id's form is not tested here; WalkText does that.
    id.assign(fields[0]);
    ck.assign(fields[1]);
    len = l;
    tp = static_cast<ResType>(t);
    pos = static_cast<ResPos>(p);
    return true;
}

bool VerData::KnownPos(std::int32_t p) {
    return p >= static_cast<std::int32_t>(ResPos::ORIG) && p <= static_cast<std::int32_t>(ResPos::NULL_);
}

bool VerData::KnownType(std::int32_t t) {
    // 0 is what a kind that is not a number reads as.
    return t >= 0 && t <= static_cast<std::int32_t>(ResType::NULL_);
}

bool VerData::InRange() const {
    return len >= 0 && KnownPos(static_cast<std::int32_t>(pos)) && KnownType(static_cast<std::int32_t>(tp));
}

std::string_view VerData::PosName(ResPos p) {
    switch (p) {
        case ResPos::ORIG:
            return "ORIG";
        case ResPos::LOCAL:
            return "LOCAL";
        case ResPos::REMOTE_RES:
            return "REMOTE_RES";
        case ResPos::REMOTE_DATA:
            return "REMOTE_DATA";
        case ResPos::REMOTE_APP:
            return "REMOTE_APP";
        case ResPos::NULL_:
            return "NULL";
    }
    // Reached when a byte cast to ResPos is not one of its values, such as 0 or 9.
    return "UNKNOWN";
}

std::string_view VerData::TypeName(ResType t) {
    switch (t) {
        case ResType::DATA:
            return "DATA";
        case ResType::LUA:
            return "LUA";
        case ResType::UI:
            return "UI";
        case ResType::MODEL_INIT:
            return "MODEL_INIT";
        case ResType::MODEL_DOWN:
            return "MODEL_DOWN";
        case ResType::DATA_UPDATE:
            return "DATA_UPDATE";
        case ResType::UI_DOWM:
            return "UI_DOWM";
        case ResType::DATA2:
            return "DATA2";
        case ResType::DATA2_UPDATE:
            return "DATA2_UPDATE";
        case ResType::APP:
            return "APP";
        case ResType::NULL_:
            return "NULL";
    }
    // Kind 0 ends here too, although KnownType accepts it.
    return "UNKNOWN";
}

std::string VerData::ToString() const {
    std::string s = "id:" + id + ",pos:";
    s += PosName(pos);
    s += ",tp:";
    s += TypeName(tp);
    // The file name is printed as cached, so it is empty until GetFileName has run.
    s += ",ck:" + ck + ",sub:" + std::to_string(sub_) + ",filename:" + filename_;
    return s;
}

void VerData::readField(const std::string& name, const SQLiteWrapper::SQLiteBase::FieldValue& value,
                        SQLiteWrapper::SQLiteBase::SQLiteDataTypes type) {
    using T = SQLiteWrapper::SQLiteBase::SQLiteDataTypes;
    // Integers are taken directly, text is parsed, and a double loses its fraction first: 7.9
    // gives 7. Whatever cannot be read gives 0.
    auto number = [&]() -> std::int32_t {
        if (type == T::INT) {
            if (auto* v = std::get_if<std::int64_t>(&value)) return static_cast<std::int32_t>(*v);
        }
        std::string text;
        if (auto* s = std::get_if<std::string>(&value))
            text = *s;
        else if (auto* d = std::get_if<double>(&value))
            text = std::to_string(static_cast<long long>(*d));
        std::int32_t v = 0;
        return ParseInt(text, v) ? v : 0;
    };
    auto text = [&]() -> std::string {
        if (auto* s = std::get_if<std::string>(&value)) return *s;
        if (auto* v = std::get_if<std::int64_t>(&value)) return std::to_string(*v);
        return {};
    };
    // Columns with other names are ignored. The sub column goes through the setter so that cached
    // file names are dropped with it.
    if (name == "id")
        id = text();
    else if (name == "ck")
        ck = text();
    else if (name == "pos")
        pos = static_cast<ResPos>(number());
    else if (name == "tp")
        tp = static_cast<ResType>(number());
    else if (name == "len")
        len = number();
    else if (name == "sub")
        sub(number());
}

void VerData::readData(SQLiteWrapper::SQliteDataReader& rowReader) {
    rowReader.ReadRow(
        [this](const std::string& name, const SQLiteWrapper::SQLiteBase::FieldValue& value,
               SQLiteWrapper::SQLiteBase::SQLiteDataTypes type) { readField(name, value, type); });
}

bool VerData::IsValidId(std::string_view id) {
    if (id.size() != 32) return false;
    // One table look-up per character and one branch per id: every record of a version list passes here.
    static constexpr auto kHex = [] {
        std::array<bool, 256> t{};
        for (char c : std::string_view("0123456789abcdef")) t[static_cast<unsigned char>(c)] = true;
        return t;
    }();
    // The size test above makes the read at offset 28 valid. With ".mp4" at the end only the first
    // 28 characters must be hex; any other ending is tested as hex too, so a dot or slash there
    // fails.
    const std::size_t hex = std::memcmp(id.data() + 28, ".mp4", 4) == 0 ? 28 : 32;
    bool ok = true;
    for (std::size_t i = 0; i < hex; ++i) ok &= kHex[static_cast<unsigned char>(id[i])];
    return ok;
}

// Splits the text at "|" and counts the records that reach the visitor. The entry is reused and
// FromStr sets only id, ck, len, tp and pos, so a change the visitor makes to another field, such
// as sub, is still there for the next record.
VerData::WalkResult VerData::WalkText(std::string_view text, const std::function<void(VerData&)>& visitor) {
    WalkResult result;
    VerData entry;
    // A list can refuse every record: a few lines of each kind, then one count.
    Zentho::util::RefusalLog fewFields("ver list records with too few fields");
    Zentho::util::RefusalLog unreadable("unreadable ver list records");
    Zentho::util::RefusalLog badId("ver list records with a bad id");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t bar = text.find('|', start);
        std::string_view piece =
            text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        // Advancing before the checks lets each continue below move on. After the last piece start
        // goes past the end, which stops the loop; a closing "|" yields one blank piece, which is
        // skipped and does not make the result unclean.
        start = bar == std::string_view::npos ? text.size() + 1 : bar + 1;
        if (Trim(piece).empty()) continue;
        try {
            if (!entry.FromStr(piece)) {
                if (fewFields.Note())
                    LoggerHelper::Error(
                        "ver list record skipped, too few fields:" + Zentho::util::QuoteOutside(piece),
                        false);
                result.clean = false;
                continue;
            }
        } catch (const std::invalid_argument& e) {
            if (unreadable.Note())
                LoggerHelper::Error(std::string("ver list record skipped, ") + e.what() +
                                        " in:" + Zentho::util::QuoteOutside(piece),
                                    false);
            result.clean = false;
            continue;
        }
        if (!IsValidId(entry.id)) {
            if (badId.Note())
                LoggerHelper::Error("ver list record skipped, bad id:" + Zentho::util::QuoteOutside(entry.id),
                                    false);
            result.clean = false;
            continue;
        }
        ++result.records;
        visitor(entry);
    }
    for (const auto* refused : {&fewFields, &unreadable, &badId})
        if (const std::string s = refused->Summary(); !s.empty()) LoggerHelper::Error(s, false);
    return result;
}

std::size_t& VerData::maxInflatedListBytes() {
    // The setting is read once, at the first call. The reference lets a caller change the limit
    // later, and a value assigned that way is not held to kListCeiling.
    static std::size_t v = static_cast<std::size_t>(std::min<std::int64_t>(
        Engine::PositiveEnvSetting("ZENTHO_VER_LIST_MAX_INFLATE", kListCeiling), kListCeiling));
    return v;
}

VerData::WalkResult VerData::WalkList(std::span<const std::uint8_t> compressed,
                                      const std::function<void(VerData&)>& visitor) {
    // With default settings 1,000 compressed bytes may grow to 64,000, while 2 MiB would allow 128
    // MiB and is held to 64 MiB.
    const std::size_t cap = std::min(compressed.size() * kMaxListRatio, maxInflatedListBytes());
    auto bytes = CommonLib::zlib::ZlibUtil::Decompress(compressed, cap);
    if (!bytes) {
        LoggerHelper::Error("ver list does not inflate within " + std::to_string(cap) + " bytes (" +
                                std::to_string(compressed.size()) + " compressed)",
                            false);
        WalkResult r;
        // A list that could not be read must not count as clean, or a caller could take each entry
        // missing from it as removed.
        r.clean = false;
        r.inflated = false;
        return r;
    }
    return WalkText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), visitor);
}

}  // namespace Zentho::Sys
