// The CDN version list: the text walk, the zlib walk and one record's own parse. Malformed records are
// skipped; nothing may crash, read out of bounds or hold more than the walk's bound.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "FuzzTemp.h"
#include "assets/VerData.h"

using Zentho::Sys::VerData;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzkit::Scratch();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto visit = [](VerData& v) {
        (void)v.ToString();
        (void)v.StoredName();
        std::vector<std::uint8_t> out;
        (void)v.write(out);
    };
    VerData::WalkText(text, visit);
    VerData::WalkList(std::span<const std::uint8_t>(data, size), visit);
    VerData one;
    try {
        one.FromStr(text);
    } catch (const std::invalid_argument&) {
    }
    std::span<const std::uint8_t> in(data, size);
    VerData rec;
    while (rec.read(in)) (void)rec.ToString();
    return 0;
}
