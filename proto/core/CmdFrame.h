// The frame of the game connection and its receive-side reassembler.
// Client to server: 4-byte little-endian header (frame length - 4) | 0x80000000, byParam, byCmd, body.
// Server to client: header bits 0-15 content length (2 + body), bit 30 compression flag, byParam, byCmd,
// body. `CmdBuilder` cuts the received stream into frames and hands each one on as a `ByteCmd`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "proto/core/BaseCmd.h"
#include "proto/core/ByteCmd.h"

namespace Cmd {

// Asks for the cache line at p in exclusive state, so that the next write to it finds it here rather than in
// the cache of the core that wrote it last (received commands change threads). On x86 processors without the
// instruction its encoding is a no-op.
inline void PrefetchForWrite(const void* p) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

// A received command and its shared count fill one block of this many cache lines (its body lies apart).
inline constexpr size_t kReceivedLines = (sizeof(ByteCmd) + 63) / 64 + 1;

// What the general allocator takes for one line-aligned block besides the block: its header and the room
// it cuts off to align the block, which nothing of a flood's sizes reuses.
inline constexpr size_t kAlignedBlockSlack = 2 * 64;

// The memory a received command holds while it waits: its block (object and shared count) with what aligning
// it costs, and its body's room, which in a recycled block may be that of an earlier, longer body, with the
// allocator's header on it.
inline size_t ReceivedCmdBytes(const ByteCmd& cmd) {
    constexpr size_t kAllocHeader = 16;
    const size_t room = cmd.data ? cmd.data->capacity() : 0;
    return kReceivedLines * 64 + kAlignedBlockSlack + (room ? room + kAllocHeader : 0);
}

// Every line of a received command's block, for the thread that takes it next. Only a hint: any other
// command is fetched in part or not at all, never touched.
inline void PrefetchReceived(const BaseCmd* cmd) {
    for (size_t i = 0; i < kReceivedLines; ++i) PrefetchForWrite(reinterpret_cast<const char*>(cmd) + 64 * i);
}

class CmdFrame {
  public:
    // The whole frame of one outgoing command: a ByteCmd's data as it stands, a Message's encoded body.
    // Nothing for a ByteCmd without data or any other kind of BaseCmd (the caller drops it with an error
    // line).
    static std::optional<std::vector<uint8_t>> Encode(const BaseCmd& cmd);
    // The same frame written into `out` (replacing what it held, keeping its capacity, so a sender that
    // reuses one buffer allocates nothing per frame); false, `out` empty, when the command has no frame.
    static bool EncodeTo(const BaseCmd& cmd, std::vector<uint8_t>& out);
};

// A received frame that breaks the layout (content length 0 or 1).
class CmdFrameError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using OnRecvCmd = std::function<void(std::shared_ptr<BaseCmd>)>;
// Every frame of one read, in order; the receiver takes the commands out (the vector is reused).
using OnRecvCmds = std::function<void(std::vector<std::shared_ptr<BaseCmd>>& cmds)>;
// One blocking read into `dst` of at most `max` bytes: the count, 0 when the peer closed, below 0 on error.
using StreamRead = std::function<int32_t(uint8_t* dst, int32_t max)>;

class CmdBuilder {
  public:
    static constexpr int32_t kBufferSize = 131072;
    static constexpr int32_t kMinFreeTail = 65536;
    // The most frames handed over in one recvBatchCallback call: a read of small frames holds thousands,
    // and the receiver's pass over a run this long still finds the commands in cache.
    static constexpr size_t kMaxBatch = 256;

    CmdBuilder() : m_buffer(kBufferSize) {}

    // One read from the socket, then every complete buffered frame delivered in order: calls of
    // recvBatchCallback with runs of up to kMaxBatch of them when it is set (one call for a read's frames
    // up to that count), else one recvCallback per frame. False (nothing
    // delivered) without a callback or when the peer closed. A read error throws std::system_error; a
    // content length below 2 throws CmdFrameError (frames before it stay delivered).
    bool read(int socketFd);
    bool read(const StreamRead& stream);

    OnRecvCmd recvCallback;
    // Takes the place of recvCallback when set: one hand-over (one lock for the receiver) per run of frames.
    OnRecvCmds recvBatchCallback;
    bool isCompress() const { return m_isCompress; }
    uint32_t pendingContentLength() const { return m_contentLen; }

  private:
    bool readWith(const std::function<int32_t(uint8_t*, int32_t)>& readOnce);
    void SetLuaCmd(uint8_t byCmd, uint8_t byParam, const uint8_t* body, size_t size);
    void flushBatch();

    // Receive buffer allocated once, never grown: unread bytes lie in [m_position, m_end).
    std::vector<uint8_t> m_buffer;
    int32_t m_position = 0;
    int32_t m_end = 0;
    uint32_t m_contentLen = 0;
    bool m_isCompress = false;
    std::vector<std::shared_ptr<BaseCmd>> m_batch;  // the frames of the read in hand, for recvBatchCallback
};

}  // namespace Cmd
