#pragma once
// The codec tests' own small catalogue (tests/proto/fixtures/codec_fixture.proto), looked up by name.

#include <stdexcept>
#include <string>
#include <string_view>

#include "proto/codec/Schema.h"

namespace Zentho::proto::fixture {
extern const CatalogueView kCatalogue;

inline const MessageDesc& Fx(std::string_view name) {
    const MessageDesc* d = kCatalogue.find(name);
    if (!d) throw std::out_of_range(std::string(name));
    return *d;
}
}  // namespace Zentho::proto::fixture
