#pragma once
// The install-time asset pack facility (used when the package keeps its files in the delivery pack):
// start retrieving a named pack, ask whether the request is done, and map a package-relative path to the
// file holding the pack's data, an offset and a size. The stand-in serves a pack from two files in its
// folder: "<name>.blob" (the data) and "<name>.index" (lines "path<TAB>offset<TAB>size"). Main thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct AssetLocation {
    std::string path;  // the file that holds the asset
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

class PackRequest {
  public:
    bool done() const { return done_; }
    // Empty unless the retrieval failed (a missing pack).
    const std::string& error() const { return error_; }
    // Index lines that were skipped (malformed, or an entry past the blob's end), one text each; the rest
    // of the index still serves.
    const std::vector<std::string>& skipped() const { return skipped_; }
    // Waits up to `timeout` for the retrieval; true once done. The stand-in never blocks.
    bool WaitDone(std::chrono::milliseconds timeout);
    // None when the request is not done, failed, or the pack does not hold the path.
    std::optional<AssetLocation> Locate(std::string_view path) const;

  private:
    friend class DeliveryPack;
    bool done_ = false;
    std::string error_;
    std::vector<std::string> skipped_;
    std::map<std::string, AssetLocation, std::less<>> index_;
};

class DeliveryPack {
  public:
    static std::shared_ptr<PackRequest> RequestPack(std::string_view name);
    // Folder of the stand-in's packs; defaults to <streaming assets>/../pad.
    static void SetFolder(std::filesystem::path folder);
    static std::filesystem::path folder();
    // Test seam: while held, new requests stay not done (a retrieval that never completes).
    static void HoldRequests(bool hold) { hold_ = hold; }
    static void Reset();

  private:
    static inline std::filesystem::path folder_;
    static inline bool hold_ = false;
};

}  // namespace Engine
