#include "foundation/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"
#include "foundation/StringTools.h"
#include "foundation/Utf16Text.h"
#include "foundation/UtilLog.h"

namespace fs = std::filesystem;

namespace Tools {
namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string ExtOf(const std::string& path) {
    return FilePathHelper::GetExName(path).value_or(std::string());
}

std::string Listed(const fs::path& p) {
    return StringTools::ChangePathFormat(p.string());
}

// A temporary in the same folder, synced and renamed over the file: a failed write leaves the old copy.
void Stage(Engine::SafeFile::AtomicFile& out, const std::string& path, std::string_view bytes) {
    std::string error;
    if (!out.Create(path, &error))
        throw std::runtime_error("Could not open file \"" + path + "\" for writing: " + error);
    if (!out.Write(bytes, &error))
        throw std::runtime_error("Could not write file \"" + path + "\": " + error);
}

void WriteAll(const std::string& path, std::string_view bytes) {
    Engine::SafeFile::AtomicFile out;
    Stage(out, path, bytes);
    std::string error;
    if (!out.Commit(&error)) throw std::runtime_error("Could not write file \"" + path + "\": " + error);
}

void AppendAll(const std::string& path, std::string_view bytes) {
    std::string error;
    Engine::UniqueFd fd = Engine::SafeFile::OpenForAppend(path, false, &error);
    if (!fd) throw std::runtime_error("Could not open file \"" + path + "\" for writing: " + error);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t w = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
            throw std::runtime_error("Could not write file \"" + path +
                                     "\": " + std::strerror(w < 0 ? errno : ENOSPC));
        done += static_cast<std::size_t>(w);
    }
}

std::string Encode(std::string_view text, Encoding code) {
    switch (code) {
        case Encoding::Default:
        case Encoding::UTF8:
            return std::string(text);
        case Encoding::UTF8BOM:
            return std::string("\xEF\xBB\xBF").append(text);
        case Encoding::Unicode:
        case Encoding::BigEndianUnicode: {
            const bool be = code == Encoding::BigEndianUnicode;
            std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
            for (char16_t u : Zentho::util::Utf8ToUtf16(text)) {
                const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
                out.push_back(be ? hi : lo);
                out.push_back(be ? lo : hi);
            }
            return out;
        }
    }
    return std::string(text);
}

// Decodes with a byte-order mark taking precedence, as the platform's readers do.
std::string Decode(std::string bytes, Encoding code) {
    auto utf16 = [](std::string_view b, bool be) {
        std::u16string u;
        for (size_t i = 0; i + 1 < b.size(); i += 2) {
            const auto a = static_cast<uint8_t>(b[i]), c = static_cast<uint8_t>(b[i + 1]);
            u.push_back(static_cast<char16_t>(be ? (a << 8 | c) : (c << 8 | a)));
        }
        return Zentho::util::Utf16ToUtf8(u);
    };
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return Zentho::util::SanitizeUtf8(std::string_view(bytes).substr(3));
    if (bytes.starts_with("\xFF\xFE")) return utf16(std::string_view(bytes).substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return utf16(std::string_view(bytes).substr(2), true);
    if (code == Encoding::Unicode) return utf16(bytes, false);
    if (code == Encoding::BigEndianUnicode) return utf16(bytes, true);
    return Zentho::util::SanitizeUtf8(bytes);
}

// Through the safe reader: a path that is no regular file (a FIFO never blocks), a link below a root or a
// file past an asset's cap reads as none, the refusal logged; a file that cannot be opened otherwise throws.
// Answers the open descriptor and the file's size.
std::optional<std::pair<int, std::size_t>> OpenRegular(const std::string& path) {
    std::string error;
    std::size_t size = 0;
    Engine::UniqueFd fd = Engine::SafeFile::OpenForRead(
        path, Engine::SafeFile::ReadCap(Engine::SafeFile::ReadKind::Asset), &error, {}, &size);
    if (!fd) {
        const int e = errno;
        if (e == EACCES || e == EPERM || e == EMFILE || e == ENFILE || e == EIO)
            throw std::runtime_error("Could not open file \"" + path + "\"" +
                                     (error.empty() ? "" : ": " + error));
        if (!error.empty()) Zentho::util::detail::UtilLogError("FileManager: " + error, false);
        return std::nullopt;
    }
    return std::pair{fd.release(), size};
}

std::optional<std::string> ReadRaw(const std::string& path) {
    const auto file = OpenRegular(path);
    if (!file) return std::nullopt;
    const auto [fd, size] = *file;
    // One read of the whole file (a byte-by-byte stream iterator cost more than the disk); a file that
    // grew meanwhile, or one without a size, is read on to its end.
    std::string out(size, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == out.size()) out.resize(out.size() + 4096);
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw std::runtime_error("Could not read file \"" + path + "\"");
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return out;
}

template <class Keep>
void ListRecursive(const fs::path& dir, const Keep& keep, std::vector<std::string>& out) {
    std::vector<fs::path> subdirs;
    for (const auto& e : fs::directory_iterator(dir)) {
        // Linked folders are not walked into, so a link cycle cannot make the listing endless.
        if (e.is_directory() && !e.is_symlink()) {
            subdirs.push_back(e.path());
        } else if (e.is_regular_file()) {
            std::string p = Listed(e.path());
            if (keep(p)) out.push_back(std::move(p));
        }
    }
    for (const auto& d : subdirs) ListRecursive(d, keep, out);
}

template <class Keep>
std::optional<std::vector<std::string>> ListAll(const std::string& path, const Keep& keep) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return std::nullopt;
    std::vector<std::string> out;
    ListRecursive(path, keep, out);
    return out;
}

template <class Keep>
std::vector<std::string> ListSub(const std::string& path, const Keep& keep) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return out;
    for (const auto& e : fs::directory_iterator(path)) {
        if (e.is_directory()) continue;
        std::string p = Listed(e.path());
        if (keep(p)) out.push_back(std::move(p));
    }
    return out;
}

void CopyListed(const std::string& orgPath, const std::string& tarPath,
                const std::optional<std::vector<std::string>>& files) {
    if (!files) return;
    for (const auto& f : *files) {
        std::string rest = f;
        if (!orgPath.empty())
            for (size_t pos; (pos = rest.find(orgPath)) != std::string::npos;)
                rest.erase(pos, orgPath.size());
        FileManager::CopyFile(f, tarPath + rest);
    }
}

std::string_view StripFinalNewline(std::string_view s) {
    // "$" also matches before one final line feed.
    if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
    return s;
}

}  // namespace

void FileManager::SaveFile(const std::string& path, std::string_view content, bool /*needUtf8*/) {
    WriteAll(path, content);  // UTF-8 and the default encoding write the text's own bytes
}
void FileManager::SaveFileUTF8NoBom(const std::string& path, std::string_view content) {
    SaveFile(path, content, true);
}
void FileManager::SaveFileByCode(const std::string& path, std::string_view content, Encoding code) {
    WriteAll(path, Encode(content, code));
}
void FileManager::SaveLine(const std::string& path, std::string_view content) {
    AppendAll(path, std::string(content).append("\n"));
}
void FileManager::SaveAllLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all.append(l).append("\n");
    WriteAll(path, all);
}
void FileManager::SaveBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteAll(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void FileManager::CheckFileSavePath(const std::string& path) {
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (cut == std::string::npos || cut == 0) return;
    CheckDirection(path.substr(0, cut));
}

void FileManager::CheckDirection(const std::string& path) {
    // Made by the safe writer: a folder link below a root is refused, never filled.
    std::string error;
    if (!Engine::SafeFile::MakeFolders(path, &error))
        throw std::runtime_error("Could not create folder \"" + path + "\": " + error);
}

std::string FileManager::ReadFileText(const std::string& path, bool isUTF8) {
    auto raw = ReadRaw(path);
    return raw ? Decode(std::move(*raw), isUTF8 ? Encoding::UTF8 : Encoding::Default) : std::string();
}
std::string FileManager::ReadFileTextByEncode(const std::string& path, Encoding encode) {
    auto raw = ReadRaw(path);
    return raw ? Decode(std::move(*raw), encode) : std::string();
}
std::optional<std::vector<std::string>> FileManager::ReadAllLines(const std::string& path) {
    auto raw = ReadRaw(path);
    if (!raw) return std::nullopt;
    const std::string text = Decode(std::move(*raw), Encoding::UTF8);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find_first_of("\r\n", pos);
        if (e == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, e - pos));
        pos = e + ((text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1);
    }
    return lines;
}
std::optional<std::vector<uint8_t>> FileManager::ReadFileBytes(const std::string& path) {
    auto raw = ReadRaw(path);
    if (!raw) return std::nullopt;
    return std::vector<uint8_t>(raw->begin(), raw->end());
}
std::optional<std::size_t> FileManager::ReadFileBytesAt(const std::string& path, std::vector<uint8_t>& buffer,
                                                        std::size_t at) {
    // ReadRaw's rules, without its string and copy: for a file that fits, one read (a regular file reads
    // short only at its end); one that grew meanwhile is read on to its end.
    const auto file = OpenRegular(path);
    if (!file) return std::nullopt;
    const auto [fd, size] = *file;
    auto room = [&](std::size_t need) {
        if (buffer.size() < need) buffer.resize(std::max(need, buffer.size() * 2));
    };
    room(at + size + 1);
    std::size_t got = 0;
    for (;;) {
        room(at + got + 1);
        const std::size_t want = buffer.size() - at - got;
        const ssize_t n = ::read(fd, buffer.data() + at + got, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw std::runtime_error("Could not read file \"" + path + "\"");
        }
        got += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < want) break;
    }
    ::close(fd);
    return got;
}
int64_t FileManager::GetFileSize(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return 0;
    return static_cast<int64_t>(fs::file_size(path));
}
bool FileManager::IsFileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}
bool FileManager::IsDirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Removal never follows a folder link below the data root, nor one inside a folder being removed: only the
// link itself goes.
namespace {
void Remove(const std::string& path, bool recursive) {
    std::string error;
    if (!Engine::SafeFile::RemoveEntry(path, recursive, &error))
        throw std::runtime_error("Could not delete \"" + path + "\": " + error);
}
}  // namespace

void FileManager::DelFile(const std::string& path) {
    if (IsFileExists(path)) Remove(path, false);
}
void FileManager::DelFolder(const std::string& path) {
    if (IsDirectoryExists(path)) Remove(path, true);
}
void FileManager::DelDir(const std::string& target_dir) {
    if (!IsDirectoryExists(target_dir))
        throw std::runtime_error("Could not find a part of the path '" + target_dir + "'.");
    Remove(target_dir, true);
}
void FileManager::CopyFile(const std::string& path, const std::string& tarPath) {
    // The copy is a new file renamed over the target: one that fails part-way (a full disk, a size limit)
    // leaves the old target whole, and a link at the target or on its way is never written through.
    const auto file = OpenRegular(path);
    if (!file) return;
    const auto [fd, size] = *file;
    Engine::UniqueFd in(fd);
    CheckFileSavePath(tarPath);
    Engine::SafeFile::AtomicFile out;
    std::string error;
    if (!out.Create(tarPath, &error))
        throw std::runtime_error("Could not open file \"" + tarPath + "\" for writing: " + error);
    std::vector<char> buf(std::min<std::size_t>(std::max<std::size_t>(size, 1), std::size_t{1} << 20));
    for (;;) {
        const ssize_t n = ::read(in.get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("Could not read file \"" + path + "\"");
        if (n == 0) break;
        if (!out.Write(std::string_view(buf.data(), static_cast<std::size_t>(n)), &error))
            throw std::runtime_error("Could not write file \"" + tarPath + "\": " + error);
    }
    if (!out.Commit(&error)) throw std::runtime_error("Could not write file \"" + tarPath + "\": " + error);
}
void FileManager::MoveFile(const std::string& orgPath, const std::string& tarPath) {
    if (!IsFileExists(orgPath)) return;
    std::error_code ec;
    if (fs::exists(tarPath, ec) || fs::is_symlink(tarPath, ec))
        throw std::runtime_error("Cannot create a file when that file already exists.");
    std::string error;
    if (!Engine::SafeFile::MoveEntry(orgPath, tarPath, &error)) throw std::runtime_error(error);
}
void FileManager::MoveFolder(const std::string& orgPath, const std::string& tarPath) {
    if (!IsDirectoryExists(orgPath)) return;
    // The target's folders are made without following a link; an empty folder at the target is replaced.
    std::string error;
    if (!Engine::SafeFile::MoveEntry(orgPath, tarPath, &error)) throw std::runtime_error(error);
}
void FileManager::CopyFolder(const std::string& orgPath, const std::string& tarPath) {
    if (!IsDirectoryExists(orgPath)) return;
    CheckDirection(tarPath);
    CopyListed(orgPath, tarPath, GetAllFiles(orgPath, ""));
}
void FileManager::CopyFolderByExName(const std::string& orgPath, const std::string& tarPath,
                                     std::optional<std::string> exName) {
    if (!IsDirectoryExists(orgPath)) return;
    CheckDirection(tarPath);
    CopyListed(orgPath, tarPath, GetAllFiles(orgPath, exName.value_or("")));
}
void FileManager::CopyFolderByExceptExName(const std::string& orgPath, const std::string& tarPath,
                                           const std::string& exName) {
    if (!IsDirectoryExists(orgPath)) return;
    CheckDirection(tarPath);
    CopyListed(orgPath, tarPath, GetAllFilesExcept(orgPath, exName));
}

std::optional<std::vector<std::string>> FileManager::GetAllFiles(const std::string& path,
                                                                 const std::string& exName) {
    const std::string want = Lower(exName);
    return ListAll(path, [&](const std::string& p) { return want.empty() || Lower(ExtOf(p)) == want; });
}
std::optional<std::vector<std::string>> FileManager::GetAllFilesExcept(const std::string& path,
                                                                       const std::string& exName) {
    return ListAll(path, [&](const std::string& p) { return ExtOf(p) != exName; });
}
std::optional<std::vector<std::string>> FileManager::GetAllFilesIncludeList(
    const std::string& path, std::vector<std::string>& exName) {
    for (auto& e : exName) e = Lower(e);
    return ListAll(path, [&](const std::string& p) {
        return std::find(exName.begin(), exName.end(), Lower(ExtOf(p))) != exName.end();
    });
}
std::optional<std::vector<std::string>> FileManager::GetAllFilesExceptList(const std::string& path,
                                                                           std::vector<std::string>& exName) {
    for (auto& e : exName) e = Lower(e);
    return ListAll(path, [&](const std::string& p) {
        return std::find(exName.begin(), exName.end(), Lower(ExtOf(p))) == exName.end();
    });
}
std::vector<std::string> FileManager::GetSubFiles(const std::string& path, const std::string& exName) {
    return ListSub(path, [&](const std::string& p) { return exName.empty() || ExtOf(p) == exName; });
}
std::vector<std::string> FileManager::GetSubFilesExcept(const std::string& path, const std::string& exName) {
    return ListSub(path, [&](const std::string& p) { return ExtOf(p) != exName; });
}
std::vector<std::string> FileManager::GetSubFilesIncude(const std::string& path,
                                                        const std::vector<std::string>& includeList) {
    return ListSub(path, [&](const std::string& p) {
        return std::find(includeList.begin(), includeList.end(), ExtOf(p)) != includeList.end();
    });
}
std::optional<std::vector<std::string>> FileManager::GetSubFolders(const std::string& path) {
    if (!IsDirectoryExists(path)) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path))
        if (e.is_directory()) out.push_back(Listed(e.path()));
    return out;
}

std::optional<std::string> FilePathHelper::GetFileName(std::string_view str) {
    return StringTools::GetFirstMatch(str, "(?<=\\\\)[^\\\\]+$|(?<=/)[^/]+$");
}

std::optional<std::string> FilePathHelper::GetExName(std::string_view str) {
    // "(?<=\\[^\\]+.)[^\\.]+$|(?<=/[^/]+.)[^/.]+$" needs an unbounded look-behind, so it is walked by hand:
    // the leftmost start whose rest holds neither the separator nor a dot, preceded by any one character
    // and, before that, a non-empty run without the separator that follows a separator.
    if (str.empty()) return std::nullopt;
    const std::string_view body = StripFinalNewline(str);
    const size_t n = body.size();
    // Each test is constant time (a path of a megabyte without separators was quadratic): the rest from p
    // is clean exactly when p lies past the last separator, dot or newline, and the separator before q is
    // the last one unless q itself is at or before it, which happens at most once.
    struct Sep {
        char c;
        size_t dirty;  // the last separator, dot or newline
        size_t last;   // the last separator
    };
    const Sep seps[2] = {{'\\', body.find_last_of(std::string{'\\', '.', '\n'}), body.rfind('\\')},
                         {'/', body.find_last_of(std::string{'/', '.', '\n'}), body.rfind('/')}};
    auto fits = [&](size_t p, const Sep& s) {
        if (p < 2 || p >= n) return false;
        if (s.dirty != std::string_view::npos && p <= s.dirty) return false;
        const size_t q = p - 1;  // the one character before the match
        if (body[q] == '\n') return false;
        const size_t k =
            s.last == std::string_view::npos || s.last < q ? s.last : body.substr(0, q).rfind(s.c);
        return k != std::string_view::npos && k + 1 < q;
    };
    // No start at or before the last separator, dot or newline can fit: begin just after the earlier of the
    // two such positions.
    auto after = [](const Sep& s) { return s.dirty == std::string_view::npos ? 0 : s.dirty + 1; };
    for (size_t p = std::min(after(seps[0]), after(seps[1])); p < n; ++p)
        if (fits(p, seps[0]) || fits(p, seps[1])) return std::string(body.substr(p));
    return std::nullopt;
}

std::optional<std::string> FilePathHelper::RemoveExName(std::optional<std::string_view> str) {
    if (!str) return std::nullopt;
    auto m = StringTools::GetFirstMatch(*str, "[^\\.]+(?=\\.)");
    return m ? m : std::optional<std::string>(std::string(*str));
}

std::optional<std::string> FilePathHelper::GetFileNameRemoveEx(std::string_view str) {
    // A plain name (letters, digits, "_", "-" and one inner dot, after a "/" in a path without "\\") has its
    // stem before the dot, as the two searches below find it; readers of many files call this per file, and
    // the searches cost more than reading a small one.
    if (str.find('\\') == std::string_view::npos) {
        const size_t slash = str.rfind('/');
        const std::string_view name =
            slash == std::string_view::npos ? std::string_view{} : str.substr(slash + 1);
        const size_t dot = name.find('.');
        if (dot != std::string_view::npos && dot > 0 && dot + 1 < name.size() &&
            name.find('.', dot + 1) == std::string_view::npos &&
            std::all_of(name.begin(), name.end(), [](char ch) {
                return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                       ch == '_' || ch == '-' || ch == '.';
            }))
            return std::string(name.substr(0, dot));
    }
    auto name = GetFileName(str);
    if (!name) return std::nullopt;
    return RemoveExName(std::string_view(*name));
}

std::optional<std::string> FilePathHelper::GetPackName(std::string_view str) {
    return StringTools::GetFirstMatch(str, "(?<=\\\\)[^\\\\\\.]+$");
}

std::optional<std::string> FilePathHelper::GetTableName(std::string_view str) {
    return StringTools::GetFirstMatch(str, "(?<=\\\\)[^\\\\\\.]+(?=\\.)");
}

std::string FilePathHelper::GetProjectPath() {
    return Engine::Application::persistentDataPath();
}
std::string FilePathHelper::GetToolConfigPath() {
    return Engine::Application::persistentDataPath() + "/DORX4/";
}

}  // namespace Tools

int FilesNameComparerClass::Compare(const std::optional<std::string>& x,
                                    const std::optional<std::string>& y) const {
    if (!x || !y) throw std::invalid_argument("Parameters can't be null");
    const std::u16string a = Zentho::util::Utf8ToUtf16(*x), b = Zentho::util::Utf8ToUtf16(*y);
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    auto run = [&](const std::u16string& s, size_t& i) {
        const size_t start = i;
        int64_t v = 0;
        while (i < s.size() && digit(s[i])) {
            v = v * 10 + (s[i] - u'0');
            if (v > INT32_MAX)
                throw std::invalid_argument("Value was either too large or too small for an Int32.");
            ++i;
        }
        return std::pair<int64_t, size_t>{v, i - start};
    };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            const auto [va, la] = run(a, i);
            const auto [vb, lb] = run(b, j);
            if (va != vb) return va < vb ? -1 : 1;
            if (la != lb) return la > lb ? -1 : 1;  // more leading zeros first
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i, ++j;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}
