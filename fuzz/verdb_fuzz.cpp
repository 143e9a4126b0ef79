// The local version database as a start finds it: "ver.ini" and its journal "vertemp.ini" from the data
// root, both outside bytes after a crash or a tampered install. The first input byte splits the rest.
#include <cstdint>
#include <exception>
#include <string>

#include "FuzzTemp.h"
#include "assets/VerMgr.h"

using Zentho::Sys::VerMgr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzkit::Scratch();
    if (size == 0) return 0;
    const size_t cut = std::min<size_t>(size - 1, static_cast<size_t>(data[0]) * 71);
    fuzzkit::WriteInput("root/ver.ini", data + 1, cut);
    fuzzkit::WriteInput("root/vertemp.ini", data + 1 + cut, size - 1 - cut);
    VerMgr::Dispose();
    auto vm = VerMgr::Instance();
    try {
        vm->PrepareDb2();
    } catch (const std::exception&) {
        // A file error is the caller's to report.
    }
    for (const auto& [id, entry] : vm->GetVerDataList()) {
        (void)vm->GetVerDataById(id);
        (void)vm->GetRealPath(id);
    }
    (void)vm->GetVerDataCount();
    VerMgr::Dispose();
    return 0;
}
