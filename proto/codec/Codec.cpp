#include "proto/codec/Codec.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "proto/codec/RecordReset.h"

namespace Zentho::proto {

// The codec reaches the slots directly; the Record accessors check kinds on every call.
class CodecAccess {
  public:
    static Slot* slots(Record& r) { return r.slots_; }
    static const Slot* slots(const Record& r) { return r.slots_; }
    static std::string& unknown(Record& r) { return r.unknown_; }
};

const char* ToString(DecodeError error) {
    switch (error) {
        case DecodeError::None:
            return "no error";
        case DecodeError::Truncated:
            return "truncated input";
        case DecodeError::LengthPastEnd:
            return "length past the end";
        case DecodeError::TagZero:
            return "invalid field number";
        case DecodeError::OverlongVarint:
            return "overlong varint";
        case DecodeError::UInt32Overflow:
            return "uint32 overflow";
        case DecodeError::Int32Overflow:
            return "int32 overflow";
        case DecodeError::WrongWireType:
            return "wrong wire type for the field";
        case DecodeError::GroupWireType:
            return "group wire type";
        case DecodeError::BadWireType:
            return "invalid wire type";
        case DecodeError::TooDeep:
            return "records nested too deep";
    }
    return "unknown error";
}

namespace {

enum WireType : uint32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

// ---- encoding ----

inline size_t VarintSize(uint64_t v) {
    return (static_cast<size_t>(std::bit_width(v | 1)) * 9 + 64) / 64;
}

inline uint8_t* WriteVarint(uint8_t* p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    return p;
}

// A key goes out as one 4-byte store; only its first keySize bytes count.
constexpr size_t kKeyStore = 4;
static_assert(std::endian::native == std::endian::little, "keyBytes holds the key's bytes in memory order");

inline uint8_t* WriteKey(uint8_t* p, const FieldDesc& f) {
    std::memcpy(p, &f.keyBytes, 4);
    return p + f.keySize;
}

inline bool IsDefaultText(const FieldDesc& f, const std::string& s) {
    return s.size() == f.defaultStringLength &&
           (s.empty() || std::memcmp(s.data(), f.defaultString, s.size()) == 0);
}

size_t Size(const Record& r) {
    const MessageDesc& d = r.desc();
    const Slot* s = CodecAccess::slots(r);
    size_t size = r.unknownFields().size();
    for (uint32_t i = 0; i < d.fieldCount; ++i) {
        const FieldDesc& f = d.fields[i];
        const Slot& v = s[i];
        switch (f.op) {
            case FieldOp::Number:
                if (v.num != f.defaultNumber) size += f.keySize + VarintSize(v.num);
                break;
            case FieldOp::String:
                if (!IsDefaultText(f, v.str)) size += f.keySize + VarintSize(v.str.size()) + v.str.size();
                break;
            case FieldOp::Bytes:
                if (v.bytes) size += f.keySize + VarintSize(v.bytes->size()) + v.bytes->size();
                break;
            case FieldOp::Record:
                if (v.rec) {
                    const size_t sub = Size(*v.rec);
                    size += f.keySize + VarintSize(sub) + sub;
                }
                break;
            case FieldOp::PackedNumbers:
                if (!v.nums.empty()) {
                    size_t data = 0;
                    for (uint64_t n : v.nums) data += VarintSize(n);
                    size += f.keySize + VarintSize(data) + data;
                }
                break;
            case FieldOp::Numbers:
                for (uint64_t n : v.nums) size += f.keySize + VarintSize(n);
                break;
            case FieldOp::Records:
                for (const Record& e : v.recs) {
                    const size_t sub = Size(e);
                    size += f.keySize + VarintSize(sub) + sub;
                }
                break;
        }
    }
    return size;
}

// One pass over the record into a growing buffer. A sub-record's length gets one byte ahead of its body;
// the rare body of 128 bytes or more is moved up once to make room for the longer varint.
class Writer {
  public:
    // Nothing is allocated until a field is written: a header-only message stays an empty string.
    explicit Writer(std::string& out) : out_(out), used_(out.size()) {
        // The string's own room first (a short body stays inline), but only a little of it: resizing
        // zero-fills, and a buffer that once held a large body must not cost its whole capacity on every
        // call.
        out_.resize(std::min(out_.capacity(), used_ + kFirstRoom));
        reset();
    }
    ~Writer() = default;
    void finish() { out_.resize(static_cast<size_t>(p_ - base_)); }

    void record(const Record& r) {
        const MessageDesc& d = r.desc();
        const Slot* s = CodecAccess::slots(r);
        for (uint32_t i = 0; i < d.fieldCount; ++i) {
            const FieldDesc& f = d.fields[i];
            const Slot& v = s[i];
            // Numbers are nearly all fields; a plain branch for them predicts far better than the jump table.
            if (f.op == FieldOp::Number) {
                if (v.num != f.defaultNumber) {
                    ensure(kKeyStore + 10);
                    p_ = WriteVarint(WriteKey(p_, f), v.num);
                }
                continue;
            }
            if (f.op == FieldOp::String) {
                if (!IsDefaultText(f, v.str)) text(f, v.str);
                continue;
            }
            if (f.op == FieldOp::Record) {
                if (v.rec) sub(f, *v.rec);
                continue;
            }
            switch (f.op) {
                case FieldOp::Number:
                case FieldOp::String:
                case FieldOp::Record:
                    break;
                case FieldOp::Bytes:
                    if (v.bytes) text(f, *v.bytes);
                    break;
                case FieldOp::PackedNumbers:
                    if (!v.nums.empty()) {
                        size_t data = 0;
                        for (uint64_t n : v.nums) data += VarintSize(n);
                        ensure(kKeyStore + 10 + data);
                        p_ = WriteVarint(WriteKey(p_, f), data);
                        for (uint64_t n : v.nums) p_ = WriteVarint(p_, n);
                    }
                    break;
                case FieldOp::Numbers:
                    ensure((kKeyStore + 10) * v.nums.size());
                    for (uint64_t n : v.nums) p_ = WriteVarint(WriteKey(p_, f), n);
                    break;
                case FieldOp::Records:
                    for (const Record& e : v.recs) sub(f, e);
                    break;
            }
        }
        const std::string& unknown = r.unknownFields();
        if (!unknown.empty()) {
            ensure(unknown.size());
            std::memcpy(p_, unknown.data(), unknown.size());
            p_ += unknown.size();
        }
    }

  private:
    void text(const FieldDesc& f, const std::string& t) {
        ensure(kKeyStore + 10 + t.size());
        p_ = WriteVarint(WriteKey(p_, f), t.size());
        if (!t.empty()) std::memcpy(p_, t.data(), t.size());
        p_ += t.size();
    }

    void sub(const FieldDesc& f, const Record& r) {
        ensure(kKeyStore + 1);
        p_ = WriteKey(p_, f);
        const size_t lenAt = static_cast<size_t>(p_ - base_);
        ++p_;
        record(r);
        const size_t bodyAt = lenAt + 1;
        const size_t len = static_cast<size_t>(p_ - base_) - bodyAt;
        if (len < 0x80) {
            base_[lenAt] = static_cast<uint8_t>(len);
            return;
        }
        const size_t extra = VarintSize(len) - 1;
        ensure(extra);
        std::memmove(base_ + bodyAt + extra, base_ + bodyAt, len);
        WriteVarint(base_ + lenAt, len);
        p_ += extra;
    }

    // Room for n more bytes from p_ (a key store counts as kKeyStore however short the key). Growth doubles
    // what is in use, so the zero-fill of the new room stays in proportion to what is written.
    void ensure(size_t n) {
        if (static_cast<size_t>(end_ - p_) >= n) return;
        const size_t at = static_cast<size_t>(p_ - base_);
        out_.resize(std::max(out_.size() * 2, at + n + 256));
        reset(at);
    }
    static constexpr size_t kFirstRoom = 256;
    void reset(size_t at = SIZE_MAX) {
        const size_t pos = at == SIZE_MAX ? used_ : at;
        base_ = reinterpret_cast<uint8_t*>(out_.data());
        p_ = base_ + pos;
        end_ = base_ + out_.size();
    }

    std::string& out_;
    size_t used_;
    uint8_t* base_ = nullptr;
    uint8_t* p_ = nullptr;
    uint8_t* end_ = nullptr;
};

}  // namespace

namespace {

// ---- decoding ----

struct Parser {
    DecodeError error = DecodeError::None;
    // The end of the whole body: reading up to it is always safe, whatever sub-record is being parsed.
    const uint8_t* limit = nullptr;

    bool fail(DecodeError e) {
        error = e;
        return false;
    }

    [[gnu::always_inline]] bool varint(const uint8_t*& p, const uint8_t* end, uint64_t& out) {
        if (p < end && *p < 0x80) {
            out = *p++;
            return true;
        }
        // Keys of tags 16 and up and most small values take two bytes.
        if (end - p >= 2 && p[1] < 0x80) {
            out = (p[0] & 0x7Fu) | (uint64_t{p[1]} << 7);
            p += 2;
            return true;
        }
        if (limit - p >= 10) return wideVarint(p, end, out);
        uint64_t v = 0;
        for (int i = 0; i < 10; ++i) {
            if (p >= end) return fail(DecodeError::Truncated);
            const uint8_t b = *p++;
            if (i == 9 && b > 1) return fail(DecodeError::OverlongVarint);
            v |= uint64_t{b & 0x7Fu} << (7 * i);
            if (!(b & 0x80)) {
                out = v;
                return true;
            }
        }
        return fail(DecodeError::OverlongVarint);
    }

    // The longest form lies before `limit`, so the bytes are read without an end test each; a varint that
    // runs past `end` is then refused as the byte-by-byte loop would refuse it. Each byte adds its value
    // less the continuation bit of the byte before it.
    bool wideVarint(const uint8_t*& p, const uint8_t* end, uint64_t& out) {
        uint64_t v = p[0];
#pragma GCC unroll 9
        for (size_t n = 1; n < 10; ++n) {
            const uint64_t b = p[n];
            v += (b - 1) << (7 * n);
            if (b < 0x80) {
                if (n >= static_cast<size_t>(end - p)) return fail(DecodeError::Truncated);
                if (n == 9 && b > 1) return fail(DecodeError::OverlongVarint);
                p += n + 1;
                out = v;
                return true;
            }
        }
        return fail(end - p < 10 ? DecodeError::Truncated : DecodeError::OverlongVarint);
    }

    bool fixed(const uint8_t*& p, const uint8_t* end, int width, uint64_t& out) {
        if (end - p < width) return fail(DecodeError::Truncated);
        uint64_t v = 0;
        for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
        p += width;
        out = v;
        return true;
    }

    [[gnu::always_inline]] bool length(const uint8_t*& p, const uint8_t* end, size_t& out) {
        uint64_t len;
        if (!varint(p, end, len)) return false;
        if (len > static_cast<uint64_t>(end - p)) return fail(DecodeError::LengthPastEnd);
        out = static_cast<size_t>(len);
        return true;
    }

    // An int32 varint is at most 5 bytes, or the 10-byte form of a negative int32 (its sign extension):
    // anything else longer would be cut to 32 bits unseen.
    static bool Int32Varint(ptrdiff_t bytes, uint64_t v) {
        const auto s = static_cast<int64_t>(v);
        return bytes <= 5 || (bytes == 10 && s < 0 && s >= INT32_MIN);
    }

    // One number of a declared integer field, in any wire type integers accept.
    bool number(const FieldDesc& f, uint32_t wire, const uint8_t*& p, const uint8_t* end, uint64_t& out) {
        uint64_t v;
        const uint8_t* from = p;
        switch (wire) {
            case kVarint:
                if (!varint(p, end, v)) return false;
                if (f.kind == FieldKind::Int32 && !Int32Varint(p - from, v))
                    return fail(DecodeError::Int32Overflow);
                break;
            case kFixed64:
                if (!fixed(p, end, 8, v)) return false;
                if (f.kind == FieldKind::Int32 &&
                    (static_cast<int64_t>(v) < INT32_MIN || static_cast<int64_t>(v) > INT32_MAX))
                    return fail(DecodeError::Int32Overflow);
                break;
            case kFixed32:
                if (!fixed(p, end, 4, v)) return false;
                if (f.kind == FieldKind::Int32) v = static_cast<uint64_t>(int64_t{static_cast<int32_t>(v)});
                break;
            default:
                return fail(DecodeError::WrongWireType);
        }
        return store(f, v, out);
    }

    // A uint32 or int32 varint just read into `v` (`bytes` long): checked and narrowed as `number` would.
    [[gnu::always_inline]] bool narrow(const FieldDesc& f, ptrdiff_t bytes, uint64_t& v) {
        if (f.kind == FieldKind::Int32) {
            if (!Int32Varint(bytes, v)) return fail(DecodeError::Int32Overflow);
            v = static_cast<uint64_t>(int64_t{static_cast<int32_t>(v)});
            return true;
        }
        return v <= 0xFFFFFFFFu || fail(DecodeError::UInt32Overflow);
    }

    [[gnu::always_inline]] bool store(const FieldDesc& f, uint64_t v, uint64_t& out) {
        if (f.kind == FieldKind::UInt32 && v > 0xFFFFFFFFu) return fail(DecodeError::UInt32Overflow);
        if (f.kind == FieldKind::Int32) v = static_cast<uint64_t>(int64_t{static_cast<int32_t>(v)});
        out = v;
        return true;
    }

    bool skip(uint32_t wire, const uint8_t*& p, const uint8_t* end) {
        uint64_t v;
        size_t len;
        switch (wire) {
            case kVarint:
                return varint(p, end, v);
            case kFixed64:
                return fixed(p, end, 8, v);
            case kFixed32:
                return fixed(p, end, 4, v);
            case kLengthDelimited:
                if (!length(p, end, len)) return false;
                p += len;
                return true;
            case 3:
            case 4:
                return fail(DecodeError::GroupWireType);
            default:
                return fail(DecodeError::BadWireType);
        }
    }

    [[gnu::always_inline]] bool packed(const FieldDesc& f, const uint8_t* p, const uint8_t* end,
                                       std::vector<uint64_t>& out) {
        // Reserve by the elements actually present, never by a claimed count; a list that already has a
        // byte's room per element (a reused one) needs no count.
        if (out.capacity() - out.size() < static_cast<size_t>(end - p)) {
            size_t count = 0;
            for (const uint8_t* q = p; q < end; ++q) count += *q < 0x80;
            out.reserve(out.size() + count);
        }
        while (p < end) {
            uint64_t v;
            if (!varint(p, end, v) || !store(f, v, v)) return false;
            out.push_back(v);
        }
        return true;
    }

    // Elements of a repeated sub-record nearly always arrive back to back: count the ones actually present
    // (this one, at `next` after its key, and those that follow under the same key) so the list grows once.
    static size_t RunLength(const uint8_t* key, ptrdiff_t keyLen, const uint8_t* next, const uint8_t* end) {
        size_t count = 1;
        const uint8_t* q = next;
        while (end - q > keyLen && std::memcmp(q, key, static_cast<size_t>(keyLen)) == 0) {
            const uint8_t* v = q + keyLen;
            uint64_t len = 0;
            int shift = 0;
            while (v < end && (*v & 0x80) && shift < 63) {
                len |= uint64_t{*v++ & 0x7Fu} << shift;
                shift += 7;
            }
            if (v >= end) break;
            len |= uint64_t{*v++} << shift;
            if (len > static_cast<uint64_t>(end - v)) break;
            q = v + len;
            ++count;
        }
        return count;
    }

    // One element of a sub-record list, its body at p (len bytes) after the key at [key, keyEnd).
    bool element(RecordList& recs, const FieldDesc& f, const uint8_t* key, const uint8_t* keyEnd,
                 const uint8_t* p, size_t len, const uint8_t* end, int depth) {
        // Growth stays geometric, so lists interleaved with other fields do not grow by one.
        if (recs.size() == recs.capacity())
            recs.reserve(std::max(recs.size() * 2, recs.size() + RunLength(key, keyEnd - key, p + len, end)));
        return parse(AddReused(recs, *f.message), p, p + len, depth + 1);
    }

    bool parse(Record& r, const uint8_t* p, const uint8_t* end, int depth) {
        if (depth > kMaxDepth) return fail(DecodeError::TooDeep);
        const MessageDesc& d = r.desc();
        Slot* slots = CodecAccess::slots(r);
        // Read once: the stores into the slots below could otherwise be taken to change them.
        const uint64_t maxTag = d.maxTag;
        const int16_t* const byTag = d.fieldByTag;
        const FieldDesc* const fields = d.fields;
        while (p < end) {
            const uint8_t* start = p;
            uint64_t key;
            if (!varint(p, end, key)) return false;
            const uint8_t* keyEnd = p;
            const uint64_t tag64 = key >> 3;
            const uint32_t wire = static_cast<uint32_t>(key & 7);
            // The usual forms of a declared field (a number as a varint; a sub-record element, a packed list
            // or a string length-delimited) pass every key test below: they go straight on.
            if (tag64 <= maxTag && byTag[tag64] >= 0) {
                const int16_t at = byTag[tag64];
                const FieldDesc& df = fields[at];
                Slot& s = slots[at];
                if (wire == kVarint) {
                    if (df.op == FieldOp::Number) {
                        const uint8_t* from = p;
                        if (!varint(p, end, s.num)) return false;
                        if (df.kind != FieldKind::UInt64 && !narrow(df, p - from, s.num)) return false;
                        continue;
                    }
                } else if (wire == kLengthDelimited) {
                    if (df.op == FieldOp::Records) {
                        size_t len;
                        if (!length(p, end, len) || !element(s.recs, df, start, keyEnd, p, len, end, depth))
                            return false;
                        p += len;
                        continue;
                    }
                    if (df.op == FieldOp::PackedNumbers || df.op == FieldOp::Numbers) {
                        size_t len;
                        if (!length(p, end, len) || !packed(df, p, p + len, s.nums)) return false;
                        p += len;
                        continue;
                    }
                    if (df.op == FieldOp::String) {
                        size_t len;
                        if (!length(p, end, len)) return false;
                        s.str.assign(reinterpret_cast<const char*>(p), len);
                        p += len;
                        continue;
                    }
                }
            }
            if (tag64 == 0 || tag64 > 0x1FFFFFFFu) return fail(DecodeError::TagZero);
            if (wire == 3 || wire == 4) return fail(DecodeError::GroupWireType);
            if (wire > 5) return fail(DecodeError::BadWireType);
            const FieldDesc* f = d.findTag(static_cast<uint32_t>(tag64));
            if (!f) {
                if (!skip(wire, p, end)) return false;
                CodecAccess::unknown(r).append(reinterpret_cast<const char*>(start),
                                               static_cast<size_t>(p - start));
                continue;
            }
            Slot& s = slots[f - d.fields];
            if (f->op == FieldOp::Number && wire == kVarint) {
                const uint8_t* from = p;
                if (!varint(p, end, s.num)) return false;
                if (f->kind == FieldKind::Int32 && !Int32Varint(p - from, s.num))
                    return fail(DecodeError::Int32Overflow);
                if (!store(*f, s.num, s.num)) return false;
                continue;
            }
            if (f->op == FieldOp::Number || f->op == FieldOp::PackedNumbers || f->op == FieldOp::Numbers) {
                if (!f->repeated) {
                    if (!number(*f, wire, p, end, s.num)) return false;
                } else if (wire == kLengthDelimited) {
                    size_t len;
                    if (!length(p, end, len) || !packed(*f, p, p + len, s.nums)) return false;
                    p += len;
                } else {
                    uint64_t v;
                    if (!number(*f, wire, p, end, v)) return false;
                    s.nums.push_back(v);
                }
                continue;
            }
            if (wire != kLengthDelimited) return fail(DecodeError::WrongWireType);
            size_t len;
            if (!length(p, end, len)) return false;
            const char* data = reinterpret_cast<const char*>(p);
            switch (f->kind) {
                case FieldKind::String:
                    s.str.assign(data, len);
                    break;
                case FieldKind::Bytes:
                    if (s.bytes)
                        s.bytes->assign(data, len);
                    else
                        s.bytes = std::make_unique<std::string>(data, len);
                    break;
                case FieldKind::Message:
                    if (!f->repeated) {
                        // A repeated occurrence of a single sub-record merges into it.
                        if (!s.rec) s.rec = std::make_unique<Record>(*f->message);
                        if (!parse(*s.rec, p, p + len, depth + 1)) return false;
                    } else if (!element(s.recs, *f, start, keyEnd, p, len, end, depth)) {
                        return false;
                    }
                    break;
                default:
                    break;
            }
            p += len;
        }
        return true;
    }
};

}  // namespace

size_t EncodedSize(const Record& record) {
    return Size(record);
}

void EncodeTo(const Record& record, std::string& out) {
    Writer w(out);
    w.record(record);
    w.finish();
}

std::string Encode(const Record& record) {
    std::string out;
    EncodeTo(record, out);
    return out;
}

DecodeError DecodeInto(std::span<const uint8_t> body, Record& into) {
    Parser parser;
    parser.limit = body.data() + body.size();
    parser.parse(into, body.data(), body.data() + body.size(), 0);
    return parser.error;
}

DecodeError DecodeInto(std::string_view body, Record& into) {
    return DecodeInto(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()),
                      into);
}

std::optional<Record> Decode(const MessageDesc& desc, std::span<const uint8_t> body, DecodeError* error) {
    std::optional<Record> r(std::in_place, desc);
    const DecodeError e = DecodeInto(body, *r);
    if (error) *error = e;
    if (e != DecodeError::None) r.reset();
    return r;
}

std::optional<Record> Decode(const MessageDesc& desc, std::string_view body, DecodeError* error) {
    return Decode(desc, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()),
                  error);
}

}  // namespace Zentho::proto
