/*
 * Fills one process-wide device record from uname, /etc/machine-id and /proc, and keeps a
 * clipboard text in memory beside it. The first Get reads the system, and later calls return the
 * same record, so values a caller writes into it stay until Reset reads the system again. One
 * mutex guards the creation of the record and the clipboard.
 */
#include "engine/platform/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

namespace Engine {
namespace {

std::string FirstLine(const char* file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Matches the key as a prefix and returns what follows the first colon without leading blanks:
// "MemTotal:   2048000 kB" gives "2048000 kB". A missing file or key gives an empty text.
std::string ProcValue(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            auto v = line.substr(colon + 1);
            auto b = v.find_first_not_of(" \t");
            return b == std::string::npos ? std::string() : v.substr(b);
        }
    }
    return {};
}

DeviceInfoData FromSystem() {
    DeviceInfoData d;
    utsname u{};
    if (uname(&u) == 0) {
        d.deviceModel = u.machine;
        d.deviceName = u.nodename;
        d.operatingSystem = std::string(u.sysname) + " " + u.release;
    }
    d.deviceUniqueIdentifier = FirstLine("/etc/machine-id");
    std::istringstream mem(ProcValue("/proc/meminfo", "MemTotal"));
    long kb = 0;
    // Extraction stops at the unit, so "2048000 kB" reads 2048000 and is stored as 2000 MB; an
    // empty text leaves 0.
    mem >> kb;
    d.systemMemorySize = static_cast<std::int32_t>(kb / 1024);
    d.processorType = ProcValue("/proc/cpuinfo", "model name");
    return d;
}

std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::optional<DeviceInfoData>& Data() {
    static std::optional<DeviceInfoData> d;
    return d;
}
std::string& Clip() {
    static std::string c;
    return c;
}

}  // namespace

DeviceInfoData& DeviceInfo::Get() {
    std::lock_guard lock(Lock());
    if (!Data()) Data() = FromSystem();
    return *Data();
}

void DeviceInfo::Reset() {
    std::lock_guard lock(Lock());
    Data() = FromSystem();
    Clip().clear();
}

const char* DeviceInfo::DeviceTypeName(DeviceType t) {
    switch (t) {
        case DeviceType::Handheld:
            return "Handheld";
        case DeviceType::Console:
            return "Console";
        case DeviceType::Desktop:
            return "Desktop";
        default:
            return "Unknown";
    }
}

std::string DeviceInfo::clipboard() {
    std::lock_guard lock(Lock());
    return Clip();
}

void DeviceInfo::SetClipboard(std::string text) {
    std::lock_guard lock(Lock());
    Clip() = std::move(text);
}

}  // namespace Engine
