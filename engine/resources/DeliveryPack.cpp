/*
 * Serves a named pack from a blob file and a tab-separated index. RequestPack does all the work at
 * once and returns a finished or failed request, which then answers Locate from its own map; only
 * the folder and the hold flag are shared between requests.
 */
#include "engine/resources/DeliveryPack.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"

namespace Engine {

// The timeout is ignored. Only RequestPack sets the flag, so a request made while held stays
// undone even after the hold is lifted.
bool PackRequest::WaitDone(std::chrono::milliseconds) {
    return done_;
}

std::optional<AssetLocation> PackRequest::Locate(std::string_view path) const {
    if (!done_ || !error_.empty()) return std::nullopt;
    auto it = index_.find(path);
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

void DeliveryPack::SetFolder(std::filesystem::path folder) {
    folder_ = std::move(folder);
}

std::filesystem::path DeliveryPack::folder() {
    if (!folder_.empty()) return folder_;
    return std::filesystem::path(Application::streamingAssetsPath()).parent_path() / "pad";
}

void DeliveryPack::Reset() {
    folder_.clear();
    hold_ = false;
}

std::shared_ptr<PackRequest> DeliveryPack::RequestPack(std::string_view name) {
    auto req = std::make_shared<PackRequest>();
    if (hold_) return req;
    req->done_ = true;
    const std::filesystem::path blob = folder() / (std::string(name) + ".blob");
    const std::filesystem::path index = folder() / (std::string(name) + ".index");
    std::error_code ec;
    const auto blobSize = std::filesystem::file_size(blob, ec);
    std::string why;
    const auto indexText = SafeFile::ReadAll(index, SafeFile::ReadKind::Table, &why);
    // On failure blobSize holds no real size, so ec must be tested before it is used.
    if (ec || !indexText) {
        req->error_ = "pack not found: " + std::string(name) + (why.empty() ? "" : " (" + why + ")");
        return req;
    }
    std::istringstream in(*indexText);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string path;
        AssetLocation loc;
        loc.path = blob.string();
        // One bad line skips only itself: the other files of the pack stay readable.
        if (!std::getline(fields, path, '\t') || !(fields >> loc.offset >> loc.size)) {
            req->skipped_.push_back("malformed pack index line " + std::to_string(lineNo));
            continue;
        }
        // Subtracting avoids the overflow that offset + size could cause. With a blob of 100
        // bytes, offset 90 and size 20 fail because 20 > 10.
        if (loc.offset > blobSize || loc.size > blobSize - loc.offset) {
            req->skipped_.push_back("pack index entry past the blob's end: " + path);
            continue;
        }
        // A path listed twice keeps its last valid line.
        req->index_[path] = loc;
    }
    return req;
}

}  // namespace Engine
