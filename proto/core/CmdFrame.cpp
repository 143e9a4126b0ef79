#include "proto/core/CmdFrame.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "proto/core/Message.h"

namespace Cmd {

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
        std::vector<uint8_t> body(p + 2, p + m_contentLen);
        // Move past the frame before the callback so a throwing receiver leaves the buffer consistent.
        m_position += static_cast<int32_t>(m_contentLen);
        m_contentLen = 0;
        SetLuaCmd(byCmd, byParam, std::move(body));
    }
}

void CmdBuilder::SetLuaCmd(uint8_t byCmd, uint8_t byParam, std::vector<uint8_t> body) {
    auto cmd = std::make_shared<ByteCmd>();
    cmd->cmdVal = byCmd;
    cmd->paramVal = byParam;
    cmd->data = std::move(body);
    if (recvBatchCallback)
        m_batch.push_back(std::move(cmd));
    else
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
