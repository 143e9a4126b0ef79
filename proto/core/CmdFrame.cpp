#include "proto/core/CmdFrame.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>

#include "proto/core/Message.h"

namespace Cmd {

namespace {

// Parks objects that one thread makes and another drops: each thread keeps a few, and the surplus travels
// back to the making thread in chains of kChain under one lock, so neither thread takes the general
// allocator's cross-thread path per object. `Give` returns false when the caller must free the object
// itself (the parked bytes would pass kMaxBytes, or the thread is ending).
template <class T, void (*Free)(T*), size_t (*Bytes)(const T*), size_t kChain, size_t kMaxBytes,
          size_t kLines>
class ChainPool {
  public:
    static T* Take() {
        if (t_dead) return nullptr;
        Local& l = local();
        if (l.items.empty()) {
            if (!l.outgoing.empty()) {
                l.items.swap(l.outgoing);
                l.outgoingBytes = 0;
            } else {
                Shared& s = shared();
                std::lock_guard lk(s.lock);
                if (s.chains.empty()) return nullptr;
                Chain c = std::move(s.chains.back());
                s.chains.pop_back();
                s.bytes -= c.bytes;
                l.items.swap(c.items);
                try {
                    s.empties.push_back(std::move(c.items));  // kept for its room; losing it costs nothing
                } catch (...) {
                }
            }
            for (size_t i = 1; i <= kAhead && i <= l.items.size(); ++i) Fetch(l.items[l.items.size() - i]);
        }
        T* p = l.items.back();
        l.items.pop_back();
        // The ones taken next most likely sit in another core's cache (the thread that gave them back wrote
        // them last): start moving them here a few takes ahead, as one fetch takes longer than one frame.
        if (l.items.size() >= kAhead) Fetch(l.items[l.items.size() - kAhead]);
        return p;
    }

    static bool Give(T* p) {
        if (t_dead) return false;
        Local& l = local();
        if (l.items.size() < kChain) {
            l.items.push_back(p);
            return true;
        }
        l.outgoing.push_back(p);
        l.outgoingBytes += Bytes(p);
        if (l.outgoing.size() < kChain) return true;
        const size_t bytes = l.outgoingBytes;
        l.outgoingBytes = 0;
        {
            Shared& s = shared();
            std::lock_guard lk(s.lock);
            if (s.bytes + bytes <= kMaxBytes) {
                s.bytes += bytes;
                s.chains.push_back({std::move(l.outgoing), bytes});
                l.outgoing = {};
                if (!s.empties.empty()) {
                    l.outgoing = std::move(s.empties.back());
                    s.empties.pop_back();
                }
                return true;
            }
        }
        for (T* q : l.outgoing) Free(q);
        l.outgoing.clear();
        return true;
    }

  private:
    static constexpr size_t kAhead = 8;
    static void Fetch(const T* p) {
        for (size_t i = 0; i < kLines; ++i)
            PrefetchForWrite(static_cast<const char*>(static_cast<const void*>(p)) + 64 * i);
    }
    struct Local {
        Local() {
            items.reserve(kChain);
            outgoing.reserve(kChain);
        }
        ~Local() {
            t_dead = true;  // what is given back from here on is freed by the giver
            for (T* q : items) Free(q);
            for (T* q : outgoing) Free(q);
        }
        std::vector<T*> items;
        std::vector<T*> outgoing;
        size_t outgoingBytes = 0;
    };
    struct Chain {
        std::vector<T*> items;
        size_t bytes;
    };
    struct Shared {
        // Every object counts at least 64 bytes: room for all chains the byte bound allows, so handing a
        // chain over never grows this list.
        Shared() { chains.reserve(kMaxBytes / (kChain * 64) + 1); }
        std::mutex lock;
        size_t bytes = 0;  // held by the parked chains
        std::vector<Chain> chains;
        std::vector<std::vector<T*>> empties;  // emptied chains, kept for their room
    };
    static Local& local() {
        static thread_local Local l;
        return l;
    }
    static Shared& shared() {
        static Shared* s = new Shared;  // never destroyed: threads may give objects back during exit
        return *s;
    }
    static inline thread_local bool t_dead = false;
};

// Each received command and its shared count sit in one block of whole cache lines, the command's first:
// the receive thread fills one block while the main thread drops its neighbour, and whoever takes one next
// can fetch all of it ahead of use, the count included.
constexpr std::align_val_t kLine{64};
constexpr size_t kCountAt = (kReceivedLines - 1) * 64;
constexpr size_t kCmdBlock = kReceivedLines * 64;
static_assert(kCountAt >= sizeof(ByteCmd));

// Giving back runs where nothing may throw (a deallocation): a pool that cannot grow its list lets the
// caller free the object instead.
template <class Pool, class T>
bool GiveOrFalse(T* p) noexcept {
    try {
        return Pool::Give(p);
    } catch (...) {
        return false;
    }
}

ByteCmd* NewCmd() {
    void* p = ::operator new(kCmdBlock, kLine);
    return new (p) ByteCmd();
}
void FreeCmd(ByteCmd* c) {
    c->~ByteCmd();
    ::operator delete(c, kLine);
}

// Received commands are recycled whole, body room included: the last owner (normally the main thread,
// after dispatch) parks the command and the receive thread refills it for a later frame. Only commands
// with a small body room are kept, and the parked memory between threads stays below 16 MiB.
constexpr size_t kKeptBodyRoom = 1024;
size_t CmdBytes(const ByteCmd* c) {
    return kCmdBlock + (c->data ? c->data->capacity() : 0);
}
using ParkedCmds = ChainPool<ByteCmd, FreeCmd, CmdBytes, 128, size_t{16} << 20, kReceivedLines>;

// The count room of the command whose shared_ptr is being made on this thread.
thread_local void* t_countRoom = nullptr;

// Places a received command's shared count in its own block. The count is the last part of a command to
// go (after its object was rebuilt, and after any weak reference), so only its release parks the block.
template <class T>
struct CmdAlloc {
    using value_type = T;
    CmdAlloc() = default;
    template <class U>
    CmdAlloc(const CmdAlloc<U>&) {}
    T* allocate(size_t n) {
        static_assert(sizeof(T) <= kCmdBlock - kCountAt && alignof(T) <= 64, "the count fits its room");
        if (n != 1 || !t_countRoom) throw std::bad_alloc();
        return static_cast<T*>(std::exchange(t_countRoom, nullptr));
    }
    void deallocate(T* p, size_t) noexcept {
        auto* c = reinterpret_cast<ByteCmd*>(reinterpret_cast<char*>(p) - kCountAt);
        if (!GiveOrFalse<ParkedCmds>(c)) FreeCmd(c);
    }
    template <class U>
    bool operator==(const CmdAlloc<U>&) const {
        return true;
    }
};

struct Recycle {
    void operator()(ByteCmd* c) const noexcept {
        // Rebuilt in place around its body room: this also lets go of the weak self-reference here, where
        // the count is in cache. The block is parked when the count goes, right after.
        std::optional<std::vector<uint8_t>> room;
        if (c->data && c->data->capacity() <= kKeptBodyRoom) room = std::move(c->data);
        c->~ByteCmd();
        new (c) ByteCmd();
        c->data = std::move(room);
    }
};

}  // namespace

std::optional<std::vector<uint8_t>> CmdFrame::Encode(const BaseCmd& cmd) {
    std::vector<uint8_t> frame;
    if (!EncodeTo(cmd, frame)) return std::nullopt;
    return frame;
}

bool CmdFrame::EncodeTo(const BaseCmd& cmd, std::vector<uint8_t>& frame) {
    frame.assign(6, 0);
    frame[4] = static_cast<uint8_t>(cmd.getParamVal() & 0xFFu);
    frame[5] = static_cast<uint8_t>(cmd.getCmdVal() & 0xFFu);
    if (const auto* raw = dynamic_cast<const ByteCmd*>(&cmd)) {
        if (!raw->data) {  // a raw command must carry its body, even an empty one
            frame.clear();
            return false;
        }
        frame.insert(frame.end(), raw->data->begin(), raw->data->end());
    } else if (const auto* msg = dynamic_cast<const Message*>(&cmd)) {
        const std::string body = msg->Encode();
        frame.insert(frame.end(), body.begin(), body.end());
    } else {
        frame.clear();
        return false;
    }
    const uint32_t header = static_cast<uint32_t>(frame.size() - 4) | 0x80000000u;
    for (int i = 0; i < 4; ++i) frame[static_cast<size_t>(i)] = static_cast<uint8_t>(header >> (8 * i));
    return true;
}

bool CmdBuilder::read(int socketFd) {
    return readWith([socketFd](uint8_t* dst, int32_t max) -> int32_t {
        ssize_t n;
        do {
            n = ::recv(socketFd, dst, static_cast<size_t>(max), 0);
        } while (n < 0 && errno == EINTR);  // a signal is not a stream error
        return n < 0 ? -1 : static_cast<int32_t>(n);
    });
}

bool CmdBuilder::read(const StreamRead& stream) {
    return readWith(stream);
}

bool CmdBuilder::readWith(const std::function<int32_t(uint8_t*, int32_t)>& readOnce) {
    if (!recvCallback && !recvBatchCallback) return false;
    if (kBufferSize - m_end < kMinFreeTail) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_position, static_cast<size_t>(m_end - m_position));
        m_end -= m_position;
        m_position = 0;
    }
    errno = 0;
    const int32_t want = kBufferSize - m_end;
    const int32_t got = readOnce(m_buffer.data() + m_end, want);
    if (got == 0) return false;
    if (got < 0) throw std::system_error(errno ? errno : EIO, std::generic_category(), "CmdBuilder.read");
    m_end += got > want ? want : got;

    while (true) {
        if (m_contentLen == 0) {
            if (m_end - m_position < 6) {
                flushBatch();
                return true;
            }
            const uint8_t* h = m_buffer.data() + m_position;
            const uint32_t header =
                uint32_t{h[0]} | uint32_t{h[1]} << 8 | uint32_t{h[2]} << 16 | uint32_t{h[3]} << 24;
            m_position += 4;
            m_contentLen = header & 0xFFFFu;
            m_isCompress = (header & 0x40000000u) != 0;
            if (m_contentLen < 2) {
                const uint32_t bad = m_contentLen;
                m_contentLen = 0;
                flushBatch();  // the frames before the broken one stay delivered
                throw CmdFrameError("frame content length " + std::to_string(bad) + " is below 2");
            }
        }
        if (static_cast<uint32_t>(m_end - m_position) < m_contentLen) {
            flushBatch();
            return true;
        }
        const uint8_t* p = m_buffer.data() + m_position;
        const uint8_t byParam = p[0];
        const uint8_t byCmd = p[1];
        const size_t bodyLen = m_contentLen - 2;
        // Move past the frame before the callback so a throwing receiver leaves the buffer consistent.
        m_position += static_cast<int32_t>(m_contentLen);
        m_contentLen = 0;
        SetLuaCmd(byCmd, byParam, p + 2, bodyLen);
    }
}

void CmdBuilder::SetLuaCmd(uint8_t byCmd, uint8_t byParam, const uint8_t* body, size_t size) {
    ByteCmd* c = ParkedCmds::Take();
    try {
        if (c) {
            // A parked command is refilled as a new one would be built.
            c->timestampVal = ByteCmd::ByteCmdTimestamp.load(std::memory_order_relaxed);
            if (c->data)
                c->data->assign(body, body + size);
            else
                c->data.emplace(body, body + size);
        } else {
            c = NewCmd();
            c->data.emplace(body, body + size);
        }
    } catch (...) {
        if (c) FreeCmd(c);
        throw;
    }
    t_countRoom = reinterpret_cast<char*>(c) + kCountAt;
    std::shared_ptr<ByteCmd> cmd(c, Recycle{}, CmdAlloc<ByteCmd>());
    cmd->cmdVal = byCmd;
    cmd->paramVal = byParam;
    if (recvBatchCallback) {
        m_batch.push_back(std::move(cmd));
        if (m_batch.size() == kMaxBatch) flushBatch();
    } else
        recvCallback(std::move(cmd));
}

void CmdBuilder::flushBatch() {
    if (m_batch.empty()) return;
    // Emptied also when the receiver throws: a frame is never handed over twice.
    struct Clear {
        std::vector<std::shared_ptr<BaseCmd>>& batch;
        ~Clear() { batch.clear(); }
    } clear{m_batch};
    recvBatchCallback(m_batch);
}

}  // namespace Cmd
