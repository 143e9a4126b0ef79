/*
 * Defines the shared starting timestamp and a copy-free view of the body.
 */
#include "proto/core/ByteCmd.h"

namespace Cmd {

std::atomic<uint32_t> ByteCmd::ByteCmdTimestamp{0xFFFFFFFFu};

std::optional<std::span<const uint8_t>> ByteCmd::ReadBuffer() const {
    if (!data) return std::nullopt;
    // Valid only until `data` is changed.
    return std::span<const uint8_t>(*data);
}

}  // namespace Cmd
