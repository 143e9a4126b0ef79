// The file worker's unpack on an outside archive: whatever the entry names say, nothing is written outside
// the target folder, and the worker reports ready.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "FuzzTemp.h"
#include "foundation/DownThread.h"

namespace fs = std::filesystem;
using Zentho::util::DownThread;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path box = fuzzkit::Scratch() / "box";
    std::error_code ec;
    fs::remove_all(box, ec);
    fs::create_directories(box / "in");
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
    // Only "in" may exist in the box: an entry that escaped "in/u" would show up beside it.
    for (const auto& e : fs::directory_iterator(box))
        if (e.path().filename() != "in") std::abort();
    for (const auto& e : fs::directory_iterator(box / "in"))
        if (e.path().filename() != "pack.zip" && e.path().filename() != "u") std::abort();
    return 0;
}
