#pragma once
// Several files made current together, for a set that must never read as half new (the map editor's save
// set and exports). SaveBytes writes each file's temporary at once; Commit syncs them all, then writes the
// set's journal ("<manifest>.pending": every file's temporary, name, size and digest) into the folder of
// each manifest the set names. The first journal in place is the commit point: before it every file is as
// it was, after it the set is the new one, finished from the journal by Commit or by the next Finish.
// Finish renames each temporary into place, writes each manifest (names, sizes, digests) and only then
// removes the journals. A reader calls Check: a set with a journal is unfinished, a file that differs from
// its manifest makes the set mixed, and either is refused by the set's name. A set dropped before Commit
// removes its temporaries. Any thread, one set per thread; errors throw SetError.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/SafeFile.h"

namespace Engine {

// A set's write failed. `committed`: the failure came after the commit point, so the set on disk is the
// new one and the next Finish (or a reader's Check) puts the rest in place; nothing was lost.
class SetError : public std::runtime_error {
  public:
    SetError(const std::string& what, bool committed) : std::runtime_error(what), committed_(committed) {}
    bool committed() const { return committed_; }

  private:
    bool committed_;
};

class FileSet {
  public:
    FileSet() = default;
    // `manifest`: the manifest of the files SaveBytes adds without naming one.
    explicit FileSet(std::string manifest) : manifest_(std::move(manifest)) {}

    void SaveBytes(const std::string& path, std::span<const uint8_t> bytes);
    // The file belongs to the set of `manifest` (a set's files may lie in several folders).
    void SaveBytes(const std::string& path, std::span<const uint8_t> bytes, const std::string& manifest);
    // A set of more than one file needs a manifest: several files renamed one by one could read as a mix.
    void Commit();
    std::size_t size() const { return staged_.size(); }

    // The set of `manifest` as a reader finds it: none when it is whole (or was written before sets had
    // manifests: neither the manifest nor a journal is there), else the refusal naming `setName`. With
    // `finish` a journal found is finished first (a writer of the set may do that; a game reader may not).
    // With `sizes only` the files' sizes are compared and their bytes not read (a game start over large
    // sets).
    static std::optional<std::string> Check(const std::string& manifest, std::string_view setName,
                                            bool finish, bool sizesOnly = false);
    // Puts in place the commit whose journal stands beside `manifest`, if any; false (and `error`) when the
    // journal is unreadable or names a file that is neither staged nor in place as listed.
    // A writer's start runs it before it sweeps dead writers' temporaries, which a journal may still name.
    static bool Finish(const std::string& manifest, std::string* error);
    // The digest manifests list (64-bit FNV-1a), of a file's bytes.
    static std::uint64_t Digest(std::span<const uint8_t> bytes);
    static std::string PendingName(const std::string& manifest) { return manifest + ".pending"; }

  private:
    struct Staged {
        Engine::SafeFile::AtomicFile file;
        std::string path;  // absolute, normal
        std::size_t group = 0;
        std::uint64_t size = 0;
        std::uint64_t digest = 0;
    };
    std::string manifest_;
    std::vector<std::string> groups_;  // manifests, absolute and normal
    std::vector<Staged> staged_;
};

}  // namespace Engine
