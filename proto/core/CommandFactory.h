// The message registry: key byCmd * 256 + byParam to the registered message's record type. The table is
// a constant array built at compile time from the generated catalogue, so lookups from any thread need no
// lock and no first-use initialisation.
#pragma once

#include <cstdint>
#include <string_view>

#include "proto/codec/Schema.h"

namespace Cmd {

class CommandFactory {
  public:
    CommandFactory() = default;

    // The key is computed in unsigned 32-bit arithmetic from the arguments as given (not masked to 8 bits);
    // null when nothing is registered under it. Logs nothing.
    static const Zentho::proto::MessageDesc* getType(uint32_t byCmd, uint32_t byParam);
    // Number of registered keys.
    static uint32_t size();
};

}  // namespace Cmd

namespace Zentho::proto {

// Every record of every catalogue folder (core, world, events).
const CatalogueView& Catalogue();
// A message or structure by its name; null when unknown.
const MessageDesc* FindMessage(std::string_view name);

}  // namespace Zentho::proto
