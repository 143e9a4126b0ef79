#pragma once
// The order signed requests put their keys in before signing: the root collator's linguistic order (plain
// alphabetical for the lower-case ASCII keys the client uses). Both ends must agree on it byte for byte, so
// every signer uses this one function. Any thread.

#include <string>
#include <vector>

namespace Zentho::util {

// `keys` in root-collation order; ties keep their order. Falls back to byte order if the collator cannot
// be opened, so a signature is still computed over a defined order.
std::vector<std::string> CultureSortedKeys(std::vector<std::string> keys);

}  // namespace Zentho::util
