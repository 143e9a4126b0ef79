/*
 * Reads single assets out of a delivery pack by locating them in its index and reading their byte
 * range from the pack's file. LoadRootPack has to succeed first, since `root` is what the readers
 * depend on and stays null after a failed retrieval. URL forms strip the streaming prefix and join
 * the path forms. Byte reads throw on I/O errors, while the bundle forms log them and return null.
 */
#include "assets/PadAssetLoader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;

PadAssetLoader& PadAssetLoader::Instance() {
    static PadAssetLoader loader;
    return loader;
}

void PadAssetLoader::LoadRootPack() {
    root = Engine::DeliveryPack::RequestPack("pad");
    bool done = root->done();
    // Blocks the caller for at most 300 slices of 100 ms, 30 seconds with the default settings,
    // and ends early once the request is done.
    for (int i = 0; !done && i < waitSlices; ++i)
        done = root->WaitDone(std::chrono::milliseconds(waitSliceMs));
    if (!done) {
        LoggerHelper::Error("pad retrieval did not finish in time", false);
        // Dropping the request makes later reads return none instead of asking an unfinished pack.
        root.reset();
    } else if (!root->error().empty()) {
        LoggerHelper::Error("pad retrieval failed:" + root->error(), false);
        root.reset();
    } else {
        Zentho::util::RefusalLog refused("pad index lines");
        for (const auto& line : root->skipped())
            if (refused.Note())
                LoggerHelper::Error("pad index line skipped:" + Zentho::util::QuoteOutside(line), false);
        if (const std::string s = refused.Summary(); !s.empty()) LoggerHelper::Error(s, false);
    }
}

std::string PadAssetLoader::GetPathByUrl(const std::string& path) const {
    const std::string prefix = Zentho::util::FileUtilNew::GetStreamingPath() + "/";
    std::string out = path;
    // The search restarts at the beginning after each removal, so a prefix formed by joining the
    // two remaining parts is removed too. It ends because the prefix holds at least "/".
    for (std::size_t at; (at = out.find(prefix)) != std::string::npos;) out.erase(at, prefix.size());
    return out;
}

std::optional<std::vector<std::uint8_t>> PadAssetLoader::LoadAssetBytesByPath(const std::string& path) const {
    if (!root) return std::nullopt;
    auto loc = root->Locate(path);
    if (!loc) return std::nullopt;
    // Only loc->size bytes are read, at the asset's offset in the pack.
    if (loc->size > Engine::SafeFile::ReadCap(Engine::SafeFile::ReadKind::Asset))
        throw std::runtime_error("pad asset " + path + " of " + std::to_string(loc->size) +
                                 " bytes is over an asset's cap");
    std::string error;
    // The cap here is the archive one because it applies to the whole pack file, not to the asset.
    // release() hands over the bare descriptor, which from then on has to be closed by hand.
    int fd = Engine::SafeFile::OpenForRead(
                 loc->path, Engine::SafeFile::ReadCap(Engine::SafeFile::ReadKind::Archive), &error)
                 .release();
    if (fd < 0)
        throw std::runtime_error("cannot open pad file " + loc->path + ": " +
                                 (error.empty() ? std::string(std::strerror(errno)) : error));
    std::vector<std::uint8_t> buf(loc->size);
    std::size_t got = 0;
    // pread may return less than asked: for 10 bytes at offset 100, a first read of 4 is followed
    // by one for 6 at offset 104. An empty asset skips the loop.
    while (got < buf.size()) {
        ssize_t r = ::pread(fd, buf.data() + got, buf.size() - got, static_cast<off_t>(loc->offset + got));
        if (r < 0 && errno == EINTR) continue;
        // Zero means the file ended before the size the index gave, so it fails like a read error
        // but carries no errno text.
        if (r <= 0) {
            // Saved before close, which may overwrite errno.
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

namespace {

// The asset's bytes for a bundle open; a read error of the pack is logged and gives none.
std::optional<std::vector<std::uint8_t>> BundleBytes(const PadAssetLoader& pad, const std::string& path) {
    // Turns the reader's exceptions into none, so both bundle openers need only one check.
    try {
        return pad.LoadAssetBytesByPath(path);
    } catch (const std::exception& e) {
        LoggerHelper::Error(std::string("pad read failed:") + path + "," + e.what(), true);
        return std::nullopt;
    }
}

}  // namespace

std::shared_ptr<Engine::Bundle> PadAssetLoader::LoadAssetBundleByPath(const std::string& path) const {
    auto bytes = BundleBytes(*this, path);
    if (!bytes) return nullptr;
    std::string error;
    auto bundle = Engine::Bundle::OpenFromMemory(std::move(*bytes), &error, path);
    if (!bundle) LoggerHelper::Error("pad bundle " + path + " does not open:" + error, true);
    return bundle;
}

std::shared_ptr<Engine::BundleCreateRequest> PadAssetLoader::LoadAssetBundleByPathAsync(
    const std::string& path) const {
    auto bytes = BundleBytes(*this, path);
    if (!bytes) return nullptr;
    return Engine::Bundle::OpenFromMemoryAsync(std::move(*bytes));
}

std::string PadAssetLoader::GetPadPath() const {
    return Engine::Application::persistentDataPath() + "pad";
}

}  // namespace Zentho::Sys
