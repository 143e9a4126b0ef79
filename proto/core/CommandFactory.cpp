/*
 * Answers lookups by numeric key and by name from one constant catalogue, keeping no state of its
 * own.
 */
#include "proto/core/CommandFactory.h"

#include <array>

namespace Zentho::proto::gen {
extern const CatalogueView kCatalogue;
extern const std::array<uint16_t, 65536> kKeyTable;
extern const uint32_t kKeyCount;
}  // namespace Zentho::proto::gen

namespace Cmd {

const Zentho::proto::MessageDesc* CommandFactory::getType(uint32_t byCmd, uint32_t byParam) {
    using namespace Zentho::proto::gen;
    // A byParam above 255 carries into byCmd's part: (1, 300) gives 556, the same key as (2, 44).
    const uint32_t key = byCmd * 256u + byParam;
    if (key >= kKeyTable.size()) return nullptr;
    const uint16_t slot = kKeyTable[key];
    // Slots are message indexes plus one, leaving 0 for "unregistered".
    return slot == 0 ? nullptr : &kCatalogue.messages[slot - 1u];
}

uint32_t CommandFactory::size() {
    return Zentho::proto::gen::kKeyCount;
}

}  // namespace Cmd

namespace Zentho::proto {

const CatalogueView& Catalogue() {
    return gen::kCatalogue;
}

const MessageDesc* FindMessage(std::string_view name) {
    return gen::kCatalogue.find(name);
}

}  // namespace Zentho::proto
