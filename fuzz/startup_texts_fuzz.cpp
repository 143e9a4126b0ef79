// The small outside texts of start-up: the URL-list reply, "ver_data.info", the PC pack's md5 text, the
// package's "resZip.txt" and the marker "cdn/cdn.txt". Each is refused or read; none may crash.
#include <cstdint>
#include <string>

#include "FuzzTemp.h"
#include "assets/CdnMarker.h"
#include "startup/CSPHPCtrl.h"
#include "startup/IOSUnZipUI.h"
#include "startup/QQPCResDownloadUI.h"
#include "startup/ResUpdateMgr.h"

using namespace Zentho::Sys;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzkit::Scratch();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CSPHPCtrl::Instance().OnGetAllUrlCallBack("", text);
    CSPHPCtrl::DisposeClass();
    std::string md5, ver;
    (void)SplitVerInfo(text, md5, ver);
    int32_t entries = 0;
    (void)QQPCResDownloadUI::ParseMd5Text(text, md5, entries);
    size_t lines = 0;
    for (const auto& [name, count] : IOSUnZipUI::ParseZipList(text, lines))
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." || count < 0)
            __builtin_trap();
    std::filesystem::create_directories(fuzzkit::Scratch() / "root" / "cdn");
    fuzzkit::WriteInput("root/cdn/cdn.txt", data, size);
    (void)CdnMarker::Read();
    return 0;
}
