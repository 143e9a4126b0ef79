// Decoder fuzz target over every catalogue record. Input: byCmd, byParam, then the body; a pair that is
// not a registered key picks a record (structures included) by its index instead. A body that decodes
// must re-encode to bytes that decode to the same record and encode again identically.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "proto/codec/Codec.h"
#include "proto/core/CommandFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Zentho::proto;
    if (size < 2) return 0;
    const auto& messages = Catalogue().messages;
    if (messages.empty()) return 0;
    const MessageDesc* d = Cmd::CommandFactory::getType(data[0], data[1]);
    if (!d) d = &messages[(size_t{data[0]} << 8 | data[1]) % messages.size()];
    auto r = Decode(*d, std::span<const uint8_t>(data + 2, size - 2));
    if (!r) return 0;
    const std::string once = Encode(*r);
    auto again = Decode(*d, once);
    if (!again || !(*again == *r)) std::abort();
    if (Encode(*again) != once) std::abort();
    return 0;
}
