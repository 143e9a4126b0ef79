#pragma once
// Readable C++ names for type and symbol names (log lines, timer debug texts, component type names).

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace Engine {

// The demangled form of a mangled name; the name itself when it does not demangle.
inline std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && d ? std::string(d.get()) : std::string(name);
}

inline std::string Demangle(const std::type_info& t) {
    return Demangle(t.name());
}

}  // namespace Engine
