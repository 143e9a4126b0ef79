// A raw server command: main id, sub id, a timestamp slot and the body bytes. Lua builds the ones it sends,
// the frame reader builds one per received frame; it is shared by reference (std::shared_ptr).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "proto/core/BaseCmd.h"

namespace Cmd {

// Shared ownership lets a command Lua still holds travel through the send queue safely.
class ByteCmd : public BaseCmd, public std::enable_shared_from_this<ByteCmd> {
  public:
    // Taken by every new ByteCmd as its timestampVal; Lua may change it (read on receive threads).
    static std::atomic<uint32_t> ByteCmdTimestamp;

    ByteCmd() : timestampVal(ByteCmdTimestamp.load(std::memory_order_relaxed)) {}

    uint32_t getParamVal() const override { return paramVal; }
    void setParamVal(uint32_t value) override { paramVal = value; }
    uint32_t getCmdVal() const override { return cmdVal; }
    void setCmdVal(uint32_t value) override { cmdVal = value; }
    uint32_t getTimestampVal() const override { return timestampVal; }
    void setTimestampVal(uint32_t value) override { timestampVal = value; }

    // The body as Lua reads it; no body is an error to the Lua caller (nullopt here).
    std::optional<std::span<const uint8_t>> ReadBuffer() const;
    // Replaces the body with a copy of `bytes`.
    void WriteBuffer(std::span<const uint8_t> bytes) { data.emplace(bytes.begin(), bytes.end()); }

    uint32_t cmdVal = 0;                       // byCmd, the command group
    uint32_t paramVal = 0;                     // byParam, the command within the group
    uint32_t timestampVal;                     // not transmitted
    std::optional<std::vector<uint8_t>> data;  // absent until set
};

}  // namespace Cmd
