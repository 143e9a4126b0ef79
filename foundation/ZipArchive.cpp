/*
 * Reads zip archives entry by entry and writes new ones through libzip, turning its error codes
 * into std::runtime_error. On the read side an archive is opened from a descriptor, entries are
 * addressed by index, and every extraction is measured against EntryCap while it inflates. On the
 * write side the Add calls merely queue sources inside libzip; Close makes libzip produce the
 * bytes and send them through Output's callback into a temporary file. Names pass through Convert
 * in either direction when the archive uses GB2312. The libzip handle is the state the methods
 * share, and it must outlive the sources and the open entries that hang on it.
 */
#include "foundation/ZipArchive.h"

#include <iconv.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "engine/platform/SafeFile.h"
#include "foundation/ZlibUtil.h"

namespace fs = std::filesystem;

namespace Zentho::util {
namespace {

// An input that is malformed or cut in the middle of a character throws, so no partly converted
// name is returned. Empty input skips the loop and gives an empty string.
std::string Convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
    // GB2312 to UTF-8 turns 2 bytes into 3, so twice the input is ample: two Chinese characters
    // are 4 bytes in, get 16 bytes of room and use 6, and the final resize cuts the string to
    // those 6.
    std::string out(in.size() * 2 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (::iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) continue;
        // Output is full. iconv has already advanced src past what it converted, so the loop
        // carries on from there; dst must be worked out again because the resize may have moved
        // the buffer.
        if (errno == E2BIG) {
            const size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        ::iconv_close(cd);
        throw std::runtime_error(std::string("name is not valid ") + from);
    }
    ::iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

// The text belongs to the zip_error_t, so it is copied into a string before zip_error_fini
// releases it.
std::string ZipOpenError(int code) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return text;
}

// Lets a unique_ptr close the entry on every way out, including the throws. Messages built from
// zip_file_strerror are complete before the handle is closed.
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

std::string Gb2312ToUtf8(std::string_view raw) {
    return Convert(raw, "UTF-8", "GB2312");
}
std::string Utf8ToGb2312(std::string_view text) {
    return Convert(text, "GB2312", "UTF-8");
}

ZipReader::ZipReader(const fs::path& archive, ZipNameEncoding enc) : enc_(enc), path_(archive.string()) {
    // Opened by the safe reader (no FIFO, device or planted link), then handed to libzip, which owns it
    // once open.
    std::string error;
    Engine::UniqueFd fd = Engine::SafeFile::OpenForRead(
        archive, Engine::SafeFile::ReadCap(Engine::SafeFile::ReadKind::Archive), &error);
    if (!fd) throw std::runtime_error(error.empty() ? "cannot open " + path_ + ": no such file" : error);
    int err = 0;
    // libzip takes the descriptor over when this succeeds. On failure it stays with fd, whose
    // destructor closes it as the exception leaves; on success the release below prevents a second
    // close.
    za_ = zip_fdopen(fd.get(), ZIP_RDONLY, &err);
    if (!za_) throw std::runtime_error(ZipOpenError(err) + " (" + path_ + ")");
    fd.release();
}

ZipReader::~ZipReader() {
    // Discard closes the archive without trying to write anything back, which suits a read-only
    // handle.
    if (za_) zip_discard(za_);
}

int64_t ZipReader::Count() const {
    return zip_get_num_entries(za_, 0);
}

// A negative index becomes a huge unsigned number in the cast, which libzip rejects as out of
// range, so it throws like an index past the end. A name that is not valid in the chosen encoding
// throws too.
ZipReader::Entry ZipReader::Stat(int64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    // The raw flag hands back the name bytes as stored. Without it libzip would guess an encoding
    // and convert them, and Gb2312ToUtf8 would then work on text that is no longer GB2312.
    if (zip_stat_index(za_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) != 0)
        throw std::runtime_error(std::string(zip_strerror(za_)) + " (" + path_ + ")");
    Entry e;
    const std::string raw = st.name ? st.name : "";
    e.name = enc_ == ZipNameEncoding::Gb2312 ? Gb2312ToUtf8(raw) : raw;
    // The valid bits tell which fields libzip filled in; an unknown size is reported as 0, the
    // same as an empty entry.
    e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    e.isDir = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
    return e;
}

// An entry inflates to at most the size its archive declares for it (a bomb that declares less stops there),
// and never past the file inflate cap: the declared size is the archive's own word.
uint64_t ZipReader::EntryCap(int64_t index) const {
    const uint64_t most = CommonLib::zlib::ZlibUtil::FileInflateCap();
    zip_stat_t st;
    zip_stat_init(&st);
    // A failed stat is not reported from here: callers open the same index next and throw with
    // libzip's reason. An entry without a declared size gets the general cap.
    if (zip_stat_index(za_, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return most;
    return std::min<uint64_t>(st.size, most);
}

void ZipReader::ExtractTo(int64_t index, const fs::path& target, size_t bufferSize,
                          const fs::path& base) const {
    const uint64_t cap = EntryCap(index);
    std::unique_ptr<zip_file_t, FileCloser> zf(zip_fopen_index(za_, static_cast<zip_uint64_t>(index), 0));
    if (!zf) throw std::runtime_error(std::string(zip_strerror(za_)) + " (" + target.string() + ")");
    // A short temporary: an entry name may be as long as a folder entry can be.
    const std::string name = target.filename().string();
    Engine::SafeFile::AtomicFile out;
    std::string error;
    if (!out.Create(target, &error, base, Engine::SafeFile::ShortTempName(name, ".unpack")))
        throw std::runtime_error("cannot write " + target.string() + ": " + error);
    // At least one byte, because a zero-length read returns 0 and would be taken for the end of
    // the entry, leaving an empty file.
    std::vector<char> buf(bufferSize == 0 ? 1 : bufferSize);
    uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(zf.get(), buf.data(), buf.size());
        if (n < 0)
            throw std::runtime_error(std::string(zip_file_strerror(zf.get())) + " (" + target.string() + ")");
        if (n == 0) break;
        written += static_cast<uint64_t>(n);
        // Tested before the write, so bytes past the cap never reach the file. With a cap of 100
        // and reads of 64, the second full read brings the count to 128 and throws with 64 bytes
        // written.
        if (written > cap)
            throw std::runtime_error("entry inflates past its " + std::to_string(cap) + " bytes (" +
                                     target.string() + ")");
        if (!out.Write(std::string_view(buf.data(), static_cast<size_t>(n)), &error))
            throw std::runtime_error(error);
    }
    // Reached after a read returned 0, by which time libzip has compared the CRC. A damaged entry
    // has thrown by then, and the target name is left as it was.
    if (!out.Commit(&error)) throw std::runtime_error(error);
}

void ZipReader::MakeFolders(const fs::path& dir, const fs::path& base) {
    std::string error;
    if (!Engine::SafeFile::MakeFolders(dir, &error, base)) throw std::runtime_error(error);
}

std::string ZipReader::ReadAll(int64_t index) const {
    const uint64_t cap = EntryCap(index);
    std::unique_ptr<zip_file_t, FileCloser> zf(zip_fopen_index(za_, static_cast<zip_uint64_t>(index), 0));
    if (!zf) throw std::runtime_error(std::string(zip_strerror(za_)) + " (" + path_ + ")");
    std::string out;
    char buf[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(zf.get(), buf, sizeof buf);
        if (n < 0) throw std::runtime_error(std::string(zip_file_strerror(zf.get())) + " (" + path_ + ")");
        if (n == 0) break;
        // Compared before appending, so the string never grows beyond the cap.
        if (out.size() + static_cast<uint64_t>(n) > cap)
            throw std::runtime_error("entry inflates past its " + std::to_string(cap) + " bytes (" + path_ +
                                     ")");
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// A test on the text alone; the disk is not consulted. ExtractTo does not call it, so whoever
// builds a target path from an entry name has to ask first.
bool ZipReader::SafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    // Refuses a colon as the second character, which covers "C:\x" and "C:x" but also a plain name
    // such as "a:b".
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // Walks the parts between separators of either kind. "a/../b" yields "a" and then "..", and
    // fails; "a..b" is one part and passes. The <= admits the empty part after a trailing
    // separator: for "dir/" start goes 0, 4, 5 and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// The archive's output: libzip writes the new archive through this source into a temporary of the safe
// writer (no link followed at the name or on the way), renamed over the name when libzip commits.
struct ZipWriter::Output {
    std::string path;
    Engine::SafeFile::AtomicFile file;
    zip_error_t error{};

    // Records the reason and returns the -1 that libzip expects from a failed command. libzip then
    // fetches the reason with ZIP_SOURCE_ERROR, so a failure returned without setting it would
    // surface with a stale or empty text.
    zip_int64_t Fail(int zipCode, int sysCode) {
        zip_error_set(&error, zipCode, sysCode);
        return -1;
    }

    // libzip takes a plain C function, so the Output pointer given at creation comes back as self.
    static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        return static_cast<Output*>(self)->Handle(data, len, cmd);
    }

    zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        std::string why;
        switch (cmd) {
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
                    ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                    ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                    ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_REMOVE, -1);
            case ZIP_SOURCE_STAT:
                // libzip reads this pair of codes as "the file does not exist", which together
                // with ZIP_CREATE starts an empty archive. Another code would make the open fail.
                return Fail(ZIP_ER_READ, ENOENT);  // always a new archive: nothing is read back
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error, data, len);
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_BEGIN_WRITE:
                // Sent while zip_close runs, so nothing is created on disk before Close. A refusal
                // may leave errno at 0; EACCES then stands in so that the error still carries a
                // system code.
                if (!file.Create(path, &why)) return Fail(ZIP_ER_OPEN, errno ? errno : EACCES);
                return 0;
            case ZIP_SOURCE_WRITE:
                if (!file.Write(std::string_view(static_cast<const char*>(data), len), &why))
                    return Fail(ZIP_ER_WRITE, errno);
                return static_cast<zip_int64_t>(len);
            case ZIP_SOURCE_SEEK_WRITE: {
                auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &error);
                // libzip returns to an entry's header to fill in sizes and CRC once its data is
                // out. The seek moves the descriptor's own offset, and the next write has to land
                // there.
                if (!args || ::lseek(file.fd(), args->offset, args->whence) < 0)
                    return Fail(ZIP_ER_SEEK, errno);
                return 0;
            }
            case ZIP_SOURCE_TELL_WRITE: {
                const off_t at = ::lseek(file.fd(), 0, SEEK_CUR);
                return at < 0 ? Fail(ZIP_ER_TELL, errno) : static_cast<zip_int64_t>(at);
            }
            case ZIP_SOURCE_COMMIT_WRITE:
                if (!file.Commit(&why)) return Fail(ZIP_ER_WRITE, errno ? errno : EIO);
                return 0;
            case ZIP_SOURCE_ROLLBACK_WRITE:
                file.Abort();
                return 0;
            case ZIP_SOURCE_REMOVE:
                return 0;  // an archive without entries is not written
            default:
                return Fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }
};

ZipWriter::ZipWriter(const fs::path& archive, int level, ZipNameEncoding enc)
    : out_(std::make_unique<Output>()), level_(level), enc_(enc), path_(archive.string()) {
    out_->path = path_;
    zip_error_init(&out_->error);
    zip_error_t err;
    zip_error_init(&err);
    // libzip keeps this Output pointer for the life of the source. Output therefore lives on the
    // heap, at an address that stays put, and must be destroyed after the archive handle.
    zip_source_t* src = zip_source_function_create(&Output::Callback, out_.get(), &err);
    if (src) {
        za_ = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &err);
        // zip_open_from_source takes the source over when it succeeds; after a failure it is still
        // ours to free.
        if (!za_) zip_source_free(src);
    }
    if (!za_) {
        const std::string text = zip_error_strerror(&err);
        zip_error_fini(&err);
        throw std::runtime_error(text + " (" + path_ + ")");
    }
    zip_error_fini(&err);
}

ZipWriter::~ZipWriter() {
    // Must come before out_ goes away, since discarding can still call into Output. After Close,
    // whether it worked or threw, za_ is null and this is skipped.
    if (za_) zip_discard(za_);
    if (out_) zip_error_fini(&out_->error);
}

std::string ZipWriter::EncodeName(std::string_view name) const {
    return enc_ == ZipNameEncoding::Gb2312 ? Utf8ToGb2312(name) : std::string(name);
}

// Takes the raw result of zip_file_add, so callers can free a rejected source first and leave the
// throw to this method.
void ZipWriter::Added(int64_t index, std::string_view name) {
    if (index < 0) throw std::runtime_error(std::string(zip_strerror(za_)) + " (" + std::string(name) + ")");
    const auto i = static_cast<zip_uint64_t>(index);
    // A negative level is passed as 0, libzip's value for the default level. The time is set
    // explicitly because a source made from a file would otherwise bring that file's own
    // modification time.
    if (zip_set_file_compression(za_, i, ZIP_CM_DEFLATE,
                                 level_ < 0 ? 0 : static_cast<zip_uint32_t>(level_)) != 0 ||
        zip_file_set_mtime(za_, i, std::time(nullptr), 0) != 0)
        throw std::runtime_error(std::string(zip_strerror(za_)) + " (" + std::string(name) + ")");
}

// GB2312 names are stored as the bytes given, without the UTF-8 flag; UTF-8 names get the flag when they
// are not plain ASCII.
static zip_flags_t NameFlags(ZipNameEncoding enc) {
    return enc == ZipNameEncoding::Gb2312 ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_UTF_8;
}

void ZipWriter::AddBytes(std::string_view entryName, std::span<const char> bytes) {
    // Encoded before the source exists, so a name that cannot be converted throws with nothing to
    // free.
    const std::string name = EncodeName(entryName);
    // An empty span may have a null data pointer, so a literal takes its place. The 0 tells libzip
    // not to free the buffer, which remains the caller's.
    zip_source_t* src = zip_source_buffer(za_, bytes.empty() ? "" : bytes.data(), bytes.size(), 0);
    if (!src) throw std::runtime_error(std::string(zip_strerror(za_)));
    // The overwrite flag makes a second entry of the same name replace the first instead of
    // failing. The source passes to libzip on success; on failure it must be freed here.
    const zip_int64_t idx = zip_file_add(za_, name.c_str(), src, ZIP_FL_OVERWRITE | NameFlags(enc_));
    if (idx < 0) zip_source_free(src);
    Added(idx, entryName);
}

void ZipWriter::AddFile(std::string_view entryName, const fs::path& source) {
    const std::string name = EncodeName(entryName);
    // Start 0 and length -1 mean the whole file. Its content is read during Close, so the file has
    // to stay in place and unchanged until then.
    zip_source_t* src = zip_source_file(za_, source.c_str(), 0, -1);
    if (!src) throw std::runtime_error(std::string(zip_strerror(za_)) + " (" + source.string() + ")");
    const zip_int64_t idx = zip_file_add(za_, name.c_str(), src, ZIP_FL_OVERWRITE | NameFlags(enc_));
    if (idx < 0) zip_source_free(src);
    Added(idx, entryName);
}

void ZipWriter::AddDirectory(std::string_view entryName) {
    // zip_dir_add appends the slash itself, so those given are stripped: "a/b//" becomes "a/b" and
    // is stored as "a/b/".
    std::string name = EncodeName(entryName);
    while (!name.empty() && name.back() == '/') name.pop_back();
    // No overwrite flag here, so adding the same folder twice throws.
    const zip_int64_t idx = zip_dir_add(za_, name.c_str(), NameFlags(enc_));
    if (idx < 0)
        throw std::runtime_error(std::string(zip_strerror(za_)) + " (" + std::string(entryName) + ")");
}

void ZipWriter::Close() {
    if (zip_close(za_) != 0) {
        // The text is copied first because discarding frees the handle that holds it. A failed
        // zip_close leaves the archive open, hence the discard, and the null keeps the destructor
        // from discarding it again.
        const std::string text = zip_strerror(za_);
        zip_discard(za_);
        za_ = nullptr;
        throw std::runtime_error(text + " (" + path_ + ")");
    }
    // zip_close has freed the handle. No entry may be added from here on, nor Close called again.
    za_ = nullptr;
}

}  // namespace Zentho::util
