#include "assets/PadAssetLoader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/platform/Application.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;

PadAssetLoader& PadAssetLoader::Instance() {
    static PadAssetLoader loader;
    return loader;
}

void PadAssetLoader::LoadRootPack() {
    root = Engine::DeliveryPack::RequestPack("pad");
    bool done = root->done();
    for (int i = 0; !done && i < waitSlices; ++i)
        done = root->WaitDone(std::chrono::milliseconds(waitSliceMs));
    if (!done) {
        LoggerHelper::Error("pad retrieval did not finish in time", false);
        root.reset();
    } else if (!root->error().empty()) {
        LoggerHelper::Error("pad retrieval failed:" + root->error(), false);
        root.reset();
    } else {
        for (const auto& line : root->skipped()) LoggerHelper::Error("pad index line skipped:" + line, false);
    }
}

std::string PadAssetLoader::GetPathByUrl(const std::string& path) const {
    const std::string prefix = Zentho::util::FileUtilNew::GetStreamingPath() + "/";
    std::string out = path;
    for (std::size_t at; (at = out.find(prefix)) != std::string::npos;) out.erase(at, prefix.size());
    return out;
}

std::optional<std::vector<std::uint8_t>> PadAssetLoader::LoadAssetBytesByPath(const std::string& path) const {
    if (!root) return std::nullopt;
    auto loc = root->Locate(path);
    if (!loc) return std::nullopt;
    int fd = ::open(loc->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open pad file " + loc->path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> buf(loc->size);
    std::size_t got = 0;
    while (got < buf.size()) {
        ssize_t r = ::pread(fd, buf.data() + got, buf.size() - got, static_cast<off_t>(loc->offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            int err = errno;
            ::close(fd);
            throw std::runtime_error("pad asset " + path + " cut short at " + std::to_string(got) + " of " +
                                     std::to_string(buf.size()) + " bytes" +
                                     (r < 0 ? std::string(": ") + std::strerror(err) : ""));
        }
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    return buf;
}

std::string PadAssetLoader::GetPadPath() const {
    return Engine::Application::persistentDataPath() + "pad";
}

}  // namespace Zentho::Sys
