// The file worker's unpack on an outside archive: whatever the entry names say, nothing is written outside
// the target folder, no link is made, and a folder link planted inside the target is not followed.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "FuzzTemp.h"
#include "foundation/DownThread.h"

namespace fs = std::filesystem;
using Zentho::util::DownThread;

namespace {

// Every entry under `dir`, without following links.
bool OnlyPlainEntries(const fs::path& dir) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto st = it->symlink_status(ec);
        if (fs::is_symlink(st) && it->path().filename() != "symdir") return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path box = fuzzkit::Scratch() / "box";
    std::error_code ec;
    fs::remove_all(box, ec);
    fs::create_directories(box / "in" / "u");
    fs::create_directories(box / "outside");
    // A planted folder link inside the target: writing through it would land in "outside".
    fs::create_directory_symlink(box / "outside", box / "in" / "u" / "symdir", ec);
    const std::string zip = (box / "in" / "pack.zip").string();
    std::ofstream(zip, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto task = std::make_shared<DownThread::ExtractTask>();
    task->name = zip;
    task->unpackDir = (box / "in" / "u").string();
    DownThread down;
    down.AddExtractTask(task);
    std::thread worker([&] { down.Down(); });
    while (!task->isReady) std::this_thread::yield();
    down.Stop();
    worker.join();
    // Only "in" and the empty "outside" may be in the box, only the archive and the target in "in".
    for (const auto& e : fs::directory_iterator(box))
        if (e.path().filename() != "in" && e.path().filename() != "outside") std::abort();
    for (const auto& e : fs::directory_iterator(box / "in"))
        if (e.path().filename() != "pack.zip" && e.path().filename() != "u") std::abort();
    if (!fs::is_empty(box / "outside")) std::abort();
    if (!OnlyPlainEntries(box / "in" / "u")) std::abort();
    return 0;
}
