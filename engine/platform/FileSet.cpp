/*
 * Makes several files current as one set, using temporaries, a journal and a manifest. SaveBytes
 * stages each file with its size and digest; Commit syncs them, writes the journals and hands over
 * to Finish, which works from a journal on disk alone and so can also complete a commit that
 * another process left behind. Check reads the same formats from the reader's side. Journals and
 * manifests are tab-separated lines under a fixed head, with paths relative to the folder they lie
 * in.
 */
#include "engine/platform/FileSet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace Engine {
namespace {

// A regular file's bytes through the safe reader, its own folder the root (a link, FIFO or folder at the
// name reads as none, and never blocks); throws on a read error.
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
    const fs::path p(path);
    std::string error;
    auto bytes = SafeFile::ReadBytes(p, SafeFile::ReadKind::Asset, &error, p.parent_path());
    if (!bytes && errno == EIO) throw std::runtime_error(error.empty() ? "cannot read " + path : error);
    return bytes;
}

constexpr std::string_view kManifestHead = "zentho-set 1\n";
constexpr std::string_view kJournalHead = "zentho-set-pending 1\n";

// Padded to 16 digits, so 255 becomes 00000000000000ff; Number with base 16 reads it back.
std::string Hex(std::uint64_t v) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Succeeds only when the whole text is one number in range: "12" passes, while "12x", an empty
// text or a value too large for T fails.
template <class T>
bool Number(std::string_view s, T& out, int base = 10) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// Empty fields are kept, so the field count can be checked exactly: "a", tab, tab, "b" gives three
// fields. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> Split(std::string_view line, char by) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0;;) {
        const std::size_t e = line.find(by, at);
        out.push_back(line.substr(at, e == std::string_view::npos ? std::string_view::npos : e - at));
        if (e == std::string_view::npos) return out;
        at = e + 1;
    }
}

// Works on the text of the path and resolves no links, so different spellings such as "a/./b" and
// "a/b" compare equal. A relative path is taken from the current directory.
fs::path Normal(const std::string& p) {
    return fs::absolute(p).lexically_normal();
}

// For example /s/maps/x.bin seen from /s/sets becomes ../maps/x.bin. Readers join it to the folder
// of the journal or manifest again.
std::string Rel(const fs::path& file, const fs::path& dir) {
    return file.lexically_relative(dir).generic_string();
}

// A name in a manifest or journal line: no tab or line break, and never empty.
bool Listable(std::string_view s) {
    return !s.empty() && s.find_first_of("\t\n\r") == std::string_view::npos;
}

// One F line of a journal; group is the index of its manifest among the M lines.
struct Entry {
    std::size_t group = 0;
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
    std::string temp;  // the temporary's name in the file's folder (journals only)
    fs::path path;
};

struct Journal {
    std::vector<fs::path> groups;
    std::vector<Entry> entries;
};

std::optional<std::string> ReadText(const fs::path& p, std::string* error) {
    try {
        auto bytes = ReadBytes(p.string());
        if (!bytes) {
            if (error) *error = p.string() + " is missing or not a regular file";
            return std::nullopt;
        }
        return std::string(bytes->begin(), bytes->end());
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

// Uses lstat, so a link counts as present even when its target is gone.
bool Exists(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

std::optional<Journal> ParseJournal(const fs::path& at, std::string* error) {
    auto text = ReadText(at, error);
    if (!text) return std::nullopt;
    auto bad = [&](std::string why) -> std::optional<Journal> {
        if (error) *error = at.string() + ": " + why;
        return std::nullopt;
    };
    // The closing line break is required for more than form: it guarantees that each find below
    // meets one, so nl + 1 never wraps round.
    if (!text->starts_with(kJournalHead) || !text->ends_with('\n')) return bad("not a whole journal");
    const fs::path dir = at.parent_path();
    Journal j;
    std::string_view rest = std::string_view(*text).substr(kJournalHead.size());
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
        const auto f = Split(line, '\t');
        if (f.size() == 2 && f[0] == "M") {
            j.groups.push_back((dir / f[1]).lexically_normal());
            continue;
        }
        Entry e;
        // The group index is checked against the M lines read so far, so those must come first in
        // the journal. A slash is refused in the temporary's name because Finish looks for it in
        // the target's own folder.
        if (f.size() != 6 || f[0] != "F" || !Number(f[1], e.group) || e.group >= j.groups.size() ||
            !Number(f[2], e.size) || !Number(f[3], e.digest, 16) || !Listable(f[4]) ||
            f[4].find('/') != std::string_view::npos || !Listable(f[5]))
            return bad("a malformed line");
        e.temp = std::string(f[4]);
        e.path = (dir / f[5]).lexically_normal();
        j.entries.push_back(std::move(e));
    }
    if (j.groups.empty()) return bad("no set named");
    return j;
}

// Lists the files of one group only, in journal order. Temporary names are left out, since they
// mean nothing once the files are in place.
std::string ManifestText(const std::vector<Entry>& entries, std::size_t group, const fs::path& manifest) {
    std::string out(kManifestHead);
    for (const Entry& e : entries)
        if (e.group == group)
            out += "F\t" + std::to_string(e.size) + "\t" + Hex(e.digest) + "\t" +
                   Rel(e.path, manifest.parent_path()) + "\n";
    return out;
}

// Whether the file at `p` holds `size` bytes with `digest`.
bool Holds(const fs::path& p, std::uint64_t size, std::uint64_t digest) {
    try {
        auto bytes = ReadBytes(p.string());
        return bytes && bytes->size() == size && FileSet::Digest(*bytes) == digest;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// The result is stored in manifests and journals on disk, so changing either constant would make
// existing sets read as mixed. The product wraps at 64 bits, and empty input gives the starting
// value.
std::uint64_t FileSet::Digest(std::span<const uint8_t> bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

void FileSet::SaveBytes(const std::string& path, std::span<const uint8_t> bytes) {
    SaveBytes(path, bytes, manifest_);
}

void FileSet::SaveBytes(const std::string& path, std::span<const uint8_t> bytes,
                        const std::string& manifest) {
    // A name written twice keeps the last bytes: the older temporary goes before the new one is made.
    const fs::path key = Normal(path);
    std::erase_if(staged_, [&](const Staged& s) { return s.file.path() == key; });
    std::size_t group = 0;
    if (!manifest.empty()) {
        const std::string m = Normal(manifest).string();
        auto it = std::find(groups_.begin(), groups_.end(), m);
        // When the manifest is new, the distance equals the current count, which is the index
        // push_back then gives it: with two groups known, a third gets 2.
        group = static_cast<std::size_t>(it - groups_.begin());
        if (it == groups_.end()) groups_.push_back(m);
    }
    Staged s;
    std::string error;
    if (!s.file.Create(path, &error))
        throw SetError("Could not open file \"" + path + "\" for writing: " + error, false);
    if (!s.file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error))
        throw SetError("Could not write file \"" + path + "\": " + error, false);
    s.path = key.string();
    // A tab or line break in a name would split its journal line, so the file is refused here,
    // before anything is committed.
    if (!Listable(s.path) || !Listable(s.file.tempName()))
        throw SetError("Could not write file \"" + path + "\": the name cannot be listed", false);
    s.group = group;
    s.size = bytes.size();
    s.digest = Digest(bytes);
    staged_.push_back(std::move(s));
}

void FileSet::Commit() {
    std::string error;
    // All bytes must reach the disk before a journal names them; otherwise a crash could leave a
    // journal pointing at incomplete temporaries.
    for (auto& s : staged_)
        if (!s.file.Sync(&error)) throw SetError("Could not write file \"" + s.path + "\": " + error, false);
    // Without a manifest there is no journal, so a single file is put in place directly and an
    // empty set does nothing.
    if (groups_.empty()) {
        if (staged_.size() > 1) throw std::logic_error("a set of several files needs a manifest");
        for (auto& s : staged_)
            if (!s.file.Commit(&error))
                throw SetError("Could not write file \"" + s.path + "\": " + error, false);
        staged_.clear();
        return;
    }
    // An older commit of these sets is finished first: its journal names files this one replaces.
    for (const auto& g : groups_)
        if (!Finish(g, &error)) throw SetError("set " + g + " has an unfinished commit: " + error, false);
    // One journal in each set's folder, so that a reader of any of them finds the commit.
    std::vector<std::string> journals;
    for (const auto& g : groups_) {
        const fs::path dir = fs::path(g).parent_path();
        // The M lines go first because ParseJournal checks each file's group against them. The
        // text is built per folder, as the relative paths differ between journals.
        std::string text(kJournalHead);
        for (const auto& m : groups_) text += "M\t" + Rel(m, dir) + "\n";
        for (const auto& s : staged_)
            text += "F\t" + std::to_string(s.group) + "\t" + std::to_string(s.size) + "\t" + Hex(s.digest) +
                    "\t" + s.file.tempName() + "\t" + Rel(s.path, dir) + "\n";
        journals.push_back(std::move(text));
    }
    // The value groups_.size() stands for "no journal in place yet"; it decides below whether a
    // failed write aborts the commit or only ends the loop.
    std::size_t first = groups_.size();
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (Engine::SafeFile::WriteAtomic(PendingName(groups_[i]), journals[i], &error)) {
            if (first == groups_.size()) {
                first = i;
                // The commit point: every temporary now belongs to the journal.
                for (auto& s : staged_) s.file.Keep();
            }
        } else if (first == groups_.size()) {
            // Nothing is committed at this point: the staged files still own their temporaries,
            // and the targets are untouched.
            throw SetError("Could not write file \"" + PendingName(groups_[i]) + "\": " + error, false);
        } else {
            break;  // the journal in place names every file: finished from it
        }
    }
    // The temporaries were released by Keep, so clearing the list leaves them on disk for Finish
    // to move.
    staged_.clear();
    if (!Finish(groups_[first], &error))
        throw SetError(
            "the set is written but not yet all in place (finished when it is next opened): " + error, true);
}

// Can be repeated after an interruption at any step, because each step accepts work already done.
// Returns true at once when no journal exists; on failure the journal stays for the next attempt.
bool FileSet::Finish(const std::string& manifest, std::string* error) {
    const fs::path pending = PendingName(Normal(manifest).string());
    if (!Exists(pending)) return true;
    auto j = ParseJournal(pending, error);
    if (!j) return false;
    for (const Entry& e : j->entries) {
        const fs::path temp = e.path.parent_path() / e.temp;
        // A missing temporary normally means an earlier run already moved it, so the target must
        // then match the listed size and digest. With files A and B and a stop after A, the next
        // run verifies A and moves B.
        if (Exists(temp)) {
            if (!Engine::SafeFile::MoveEntry(temp, e.path, error)) return false;
        } else if (!Holds(e.path, e.size, e.digest)) {
            if (error) *error = e.path.string() + " is neither staged nor in place as its journal lists";
            return false;
        }
    }
    // Manifests are written only after every file is in place, so none describes content that has
    // not arrived.
    for (std::size_t g = 0; g < j->groups.size(); ++g)
        if (!Engine::SafeFile::WriteAtomic(j->groups[g], ManifestText(j->entries, g, j->groups[g]), error))
            return false;
    // The journals go last: while one is left, a later Finish finds every file in place and ends the same.
    for (const auto& g : j->groups) {
        const fs::path p = PendingName(g.string());
        // A group may have no journal, since Commit stops writing them at the first failure after
        // the commit point.
        if (Exists(p) && !Engine::SafeFile::RemoveEntry(p, false, error)) return false;
    }
    return true;
}

std::optional<std::string> FileSet::Check(const std::string& manifest, std::string_view setName, bool finish,
                                          bool sizesOnly) {
    const std::string m = Normal(manifest).string();
    std::string why;
    // Without finish the journal is left alone and why stays empty, so the general reason below is
    // used; a failed Finish supplies its own.
    if (Exists(PendingName(m)) && !(finish && Finish(m, &why))) {
        if (why.empty()) why = "a commit of it was cut short";
        return "set " + std::string(setName) + " is unfinished: " + why;
    }
    if (!Exists(m)) return std::nullopt;  // written before sets had manifests
    auto text = ReadText(m, &why);
    if (!text) return "set " + std::string(setName) + " is unreadable: " + why;
    if (!text->starts_with(kManifestHead) || !text->ends_with('\n'))
        return "set " + std::string(setName) + " has a broken manifest: " + m;
    const fs::path dir = fs::path(m).parent_path();
    std::string_view rest = std::string_view(*text).substr(kManifestHead.size());
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        const auto f = Split(rest.substr(0, nl), '\t');
        rest.remove_prefix(nl + 1);
        std::uint64_t size = 0, digest = 0;
        if (f.size() != 4 || f[0] != "F" || !Number(f[1], size) || !Number(f[2], digest, 16) ||
            !Listable(f[3]))
            return "set " + std::string(setName) + " has a broken manifest: " + m;
        const fs::path file = (dir / f[3]).lexically_normal();
        struct stat st {};
        // With sizesOnly the file is not opened; its type and length come from stat. Otherwise its
        // bytes are read and digested.
        const bool same = sizesOnly ? ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                                          static_cast<std::uint64_t>(st.st_size) == size
                                    : Holds(file, size, digest);
        if (!same)
            return "set " + std::string(setName) + " is mixed: " + file.string() +
                   " is not the file its manifest lists";
    }
    // Only listed files are compared, so extra files in the folder do not make a set mixed.
    return std::nullopt;
}

}  // namespace Engine
