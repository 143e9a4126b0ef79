#include "foundation/ZlibUtil.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>

#include "engine/core/EnvSetting.h"
#include "engine/platform/SafeFile.h"
#include "foundation/Utf16Text.h"
#include "foundation/UtilLog.h"

namespace CommonLib::zlib {
namespace {

struct ZlibError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An inflater that expects the zlib header and checks the Adler-32 trailer.
class Inflater {
  public:
    Inflater() {
        if (inflateInit(&strm_) != Z_OK) throw ZlibError("inflateInit failed");
    }
    ~Inflater() { inflateEnd(&strm_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream& reset() {
        inflateReset(&strm_);
        strm_.next_in = nullptr;
        strm_.avail_in = 0;
        return strm_;
    }

  private:
    z_stream strm_{};
};

using Refill = std::function<bool(z_stream&)>;  // false: the source has ended
using Sink = std::function<void(uint8_t*, int32_t)>;

struct OverCap : ZlibError {
    explicit OverCap(size_t cap) : ZlibError("output over " + std::to_string(cap) + " bytes") {}
};

// Reads chunk after chunk like a stream reader over the inflater; a short source before the trailer fails,
// and so does output past `cap` (before any of it reaches the sink).
void InflateLoop(z_stream& strm, const Refill& refill, std::span<uint8_t> chunk, const Sink& sink,
                 size_t cap) {
    if (chunk.empty()) throw ZlibError("empty chunk buffer");
    bool ended = false;
    size_t written = 0;
    for (;;) {
        strm.next_out = chunk.data();
        strm.avail_out = static_cast<uInt>(chunk.size());
        while (strm.avail_out > 0 && !ended) {
            if (strm.avail_in == 0 && !refill(strm)) throw ZlibError("Unexpected EOF");
            const int ret = inflate(&strm, Z_NO_FLUSH);
            if (ret == Z_STREAM_END) {
                ended = true;
            } else if (ret != Z_OK && !(ret == Z_BUF_ERROR && strm.avail_in == 0)) {
                throw ZlibError(strm.msg ? strm.msg : "inflate failed (" + std::to_string(ret) + ")");
            }
        }
        const auto produced = static_cast<int32_t>(chunk.size() - strm.avail_out);
        if (produced <= 0) break;
        if (static_cast<size_t>(produced) > cap - written) throw OverCap(cap);
        written += static_cast<size_t>(produced);
        sink(chunk.data(), produced);
    }
}

void LogFailure(const std::exception& e) {
    Zentho::util::detail::UtilLogError(std::string("zlib uncompress error:") + e.what(), true);
}

Refill MemoryRefill(std::span<const uint8_t> data) {
    // The whole array is handed over at once; the second ask finds the source ended.
    return [data, given = false](z_stream& s) mutable {
        if (given || data.empty()) return false;
        given = true;
        s.next_in = const_cast<Bytef*>(data.data());
        s.avail_in = static_cast<uInt>(data.size());
        return true;
    };
}

Refill FileRefill(int fd, std::span<uint8_t> inBuf) {
    return [fd, inBuf](z_stream& s) {
        ssize_t n = 0;
        do n = ::read(fd, inBuf.data(), inBuf.size());
        while (n < 0 && errno == EINTR);
        if (n < 0) throw ZlibError("read error");
        if (n == 0) return false;
        s.next_in = inBuf.data();
        s.avail_in = static_cast<uInt>(n);
        return true;
    };
}

// The inflated file, written through the descriptor made afresh at its name (a link planted there, or a
// folder link under a write root, is refused), never reopened by name.
class OutFile {
  public:
    void Create(const std::string& dest) {
        std::string error;
        fd_ = Engine::SafeFile::CreateFresh(dest, &error);
        if (!fd_) throw ZlibError(error);
    }
    void Write(const uint8_t* p, size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd_.get(), p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) throw ZlibError("write error");
            p += w;
            n -= static_cast<size_t>(w);
        }
    }
    // Synced before the caller renames it into place.
    void Close() {
        if (::fsync(fd_.get()) != 0 || ::close(fd_.release()) != 0) throw ZlibError("write error");
    }

  private:
    Engine::UniqueFd fd_;
};

// The source through the safe reader (a packed file of an asset's size at most), then the output afresh.
Engine::UniqueFd OpenFiles(const std::string& src, const std::string& dest, OutFile& out) {
    std::string error;
    Engine::UniqueFd in = Engine::SafeFile::OpenForRead(
        src, Engine::SafeFile::ReadCap(Engine::SafeFile::ReadKind::Asset), &error);
    if (!in) throw ZlibError(error.empty() ? "Could not find file \"" + src + "\"" : error);
    out.Create(dest);
    return in;
}

// Room for the whole output as the ratio so far predicts it, with an eighth to spare, but no guess past
// 64 MiB (or twice the room that filled); at least half as much again as the room that filled, so a
// stream whose ratio climbs still grows geometrically.
size_t NextRoom(size_t filled, size_t consumed, size_t total) {
    constexpr size_t kMaxGuess = size_t{64} << 20;
    size_t room = filled + filled / 2;
    if (consumed > 0) {
        const double expected =
            static_cast<double>(filled) / static_cast<double>(consumed) * static_cast<double>(total);
        const size_t most = std::max(filled * 2, kMaxGuess);
        const size_t guess = expected >= static_cast<double>(most) ? most : static_cast<size_t>(expected);
        room = std::max(room, std::min(guess + guess / 8, most));
    }
    return room;
}

// The shared main-thread state: one inflater, its 4096-byte input buffer and the chunk buffer.
struct SharedState {
    std::mutex lock;  // misuse from two threads serialises instead of corrupting the shared inflater
    Inflater inf;
    std::array<uint8_t, 4096> infBuff{};
    std::vector<uint8_t> decBuff = std::vector<uint8_t>(ZlibUtil::BUFF_SIZE);
};

SharedState& Shared() {
    static SharedState state;
    return state;
}

}  // namespace

std::optional<std::vector<uint8_t>> ZlibUtil::Compress(std::span<const uint8_t> data) {
    z_stream strm{};
    if (deflateInit(&strm, 6) != Z_OK) return std::nullopt;
    std::vector<uint8_t> out;
    std::array<uint8_t, 512> buf{};
    strm.next_in = const_cast<Bytef*>(data.data());
    strm.avail_in = static_cast<uInt>(data.size());
    int ret = Z_OK;
    do {
        strm.next_out = buf.data();
        strm.avail_out = buf.size();
        ret = deflate(&strm, Z_FINISH);
        if (ret == Z_STREAM_ERROR) break;
        out.insert(out.end(), buf.data(), buf.data() + (buf.size() - strm.avail_out));
    } while (ret != Z_STREAM_END);
    deflateEnd(&strm);
    if (ret != Z_STREAM_END) return std::nullopt;
    return out;
}

size_t ZlibUtil::FileInflateCap() {
    static const auto cap =
        static_cast<size_t>(Engine::PositiveEnvSetting("ZENTHO_FILE_MAX_INFLATE", std::int64_t{64} << 20));
    return cap;
}

std::optional<std::vector<uint8_t>> ZlibUtil::Decompress(std::span<const uint8_t> data, size_t maxOutput) {
    auto& st = Shared();
    std::lock_guard guard(st.lock);
    try {
        // Inflated straight into the result, which grows a step at a time (only the step about to be written
        // is zero-filled). The first room holds one step; when it fills, the ratio so far sizes the room for
        // the whole output. A guess of a high ratio over-reserves low-ratio data, and a large reservation is
        // mapped afresh (and faulted in) on every call instead of reused by the allocator.
        constexpr size_t kStep = size_t{1} << 20;
        std::vector<uint8_t> result;
        // One byte of room past the cap tells a stream that ends exactly there from one that goes on.
        const size_t limit = maxOutput >= SIZE_MAX - 1 ? SIZE_MAX : maxOutput + 1;
        result.reserve(std::min(std::clamp(data.size() * 8, size_t{256}, kStep), limit));
        z_stream& strm = st.inf.reset();
        strm.next_in = const_cast<Bytef*>(data.data());
        strm.avail_in = static_cast<uInt>(data.size());
        size_t produced = 0;
        for (;;) {
            if (produced > maxOutput) throw OverCap(maxOutput);
            if (produced == result.size()) {
                if (result.size() == result.capacity())
                    result.reserve(std::min(
                        NextRoom(result.capacity(), data.size() - strm.avail_in, data.size()), limit));
                result.resize(std::min({result.capacity(), produced + kStep, limit}));
            }
            const size_t room = std::min<size_t>(result.size() - produced, UINT32_MAX);
            strm.next_out = result.data() + produced;
            strm.avail_out = static_cast<uInt>(room);
            const int ret = inflate(&strm, Z_NO_FLUSH);
            produced += room - strm.avail_out;
            if (ret == Z_STREAM_END) {
                if (produced > maxOutput) throw OverCap(maxOutput);
                break;
            }
            if (ret != Z_OK && ret != Z_BUF_ERROR)
                throw ZlibError(strm.msg ? strm.msg : "inflate failed (" + std::to_string(ret) + ")");
            // Room left over with the input used up: the stream stopped before its trailer. A full result
            // only needs more room (the inflater may still hold output for input it has already read).
            if (strm.avail_out > 0 && strm.avail_in == 0) throw ZlibError("Unexpected EOF");
        }
        result.resize(produced);
        return result;
    } catch (const std::exception& e) {
        LogFailure(e);
        return std::nullopt;
    }
}

bool ZlibUtil::DecompressToStream(std::span<const uint8_t> data, std::ostream& dest, int32_t& total,
                                  size_t maxOutput, bool* overCap) {
    total = 0;
    if (overCap) *overCap = false;
    auto& st = Shared();
    std::lock_guard guard(st.lock);
    try {
        InflateLoop(
            st.inf.reset(), MemoryRefill(data), st.decBuff,
            [&](uint8_t* p, int32_t n) {
                dest.write(reinterpret_cast<const char*>(p), n);
                if (!dest) throw ZlibError("write error");
                total += n;
            },
            maxOutput);
        return true;
    } catch (const OverCap& e) {
        if (overCap) *overCap = true;
        LogFailure(e);
        return false;
    } catch (const std::exception& e) {
        LogFailure(e);
        return false;
    }
}

bool ZlibUtil::Decompress(const std::string& src, const std::string& dest, const std::string& encryptKey,
                          size_t maxOutput) {
    auto& st = Shared();
    std::lock_guard guard(st.lock);
    try {
        OutFile out;
        const Engine::UniqueFd in = OpenFiles(src, dest, out);
        const std::u16string key = Zentho::util::Utf8ToUtf16(encryptKey);
        int64_t written = 0;
        InflateLoop(
            st.inf.reset(), FileRefill(in.get(), st.infBuff), st.decBuff,
            [&](uint8_t* p, int32_t n) {
                if (!key.empty()) decodeByte(p, n, written, key);
                out.Write(p, static_cast<size_t>(n));
                written += n;
            },
            maxOutput);
        out.Close();
        return true;
    } catch (const std::exception& e) {
        LogFailure(e);
        return false;
    }
}

bool ZlibUtil::DecompressThread(const std::string& src, const std::string& dest, std::span<uint8_t> decBuff,
                                size_t maxOutput) {
    try {
        Inflater inf;
        std::array<uint8_t, 4096> inBuf{};
        OutFile out;
        const Engine::UniqueFd in = OpenFiles(src, dest, out);
        InflateLoop(
            inf.reset(), FileRefill(in.get(), inBuf), decBuff,
            [&](uint8_t* p, int32_t n) { out.Write(p, static_cast<size_t>(n)); }, maxOutput);
        out.Close();
        return true;
    } catch (const std::exception& e) {
        LogFailure(e);
        return false;
    }
}

void ZlibUtil::decodeByte(uint8_t* data, int32_t dataLen, int64_t encOffset, const std::u16string& key) {
    if (dataLen <= 0 || key.empty()) return;
    const auto klen = static_cast<int64_t>(key.size());
    for (int32_t i = 0; i < dataLen; ++i)
        data[i] ^= static_cast<uint8_t>(key[static_cast<size_t>((encOffset + i) % klen)] & 0xFF);
}

}  // namespace CommonLib::zlib
