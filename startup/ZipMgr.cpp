/*
 * Unpacks zip archives with progress and result events, counts their entries and builds new ones,
 * all over ZipReader and ZipWriter. The two unpackers walk the entries by index, skip folder
 * entries, count refused names and carry on past them. They report how they ended through
 * "unzip.result" and turn a std::exception into a false result, while the counter and the writers
 * throw to their caller. For writing, ZipData lists a folder tree on disk and EntryName turns each
 * disk path into an archive name by cutting the mark out. No state is kept between calls.
 */
#include "startup/ZipMgr.h"

#include <algorithm>
#include <filesystem>

#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "runtime/CSEventTool.h"

namespace fs = std::filesystem;
using Zentho::util::LoggerHelper;
using Zentho::util::ZipNameEncoding;
using Zentho::util::ZipReader;
using Zentho::util::ZipWriter;

namespace ZipMgr {
namespace {

// A lone "/" is kept, so the root does not turn into an empty path; "a/b//" becomes "a/b".
std::string StripSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Both separators count, whatever the platform. A folder entry such as "a/b/" gives an empty
// string, which both unpackers use as the sign to skip it.
std::string FileNamePart(const std::string& entry) {
    const size_t cut = entry.find_last_of("/\\");
    return cut == std::string::npos ? entry : entry.substr(cut + 1);
}

// Directory iteration has no fixed order, so sorting by path keeps the order of archive entries
// repeatable. An error ends the listing instead of throwing, so a folder that cannot be opened
// comes back with no children.
std::vector<fs::directory_entry> SortedChildren(const fs::path& dir) {
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) out.push_back(*it);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    return out;
}

void Walk(const std::string& dir, std::vector<std::string>& files, std::vector<std::string>& empty) {
    const auto children = SortedChildren(dir);
    // Only a folder without any children is listed as empty. One that holds nothing but
    // ".manifest" files ends up in neither list and so gets no entry of its own.
    if (children.empty()) {
        empty.push_back(dir);
        return;
    }
    for (const auto& c : children)
        if (c.is_directory()) Walk(dir + "/" + c.path().filename().string(), files, empty);
    // The extension is compared exactly, so "x.Manifest" is still listed.
    for (const auto& c : children)
        if (!c.is_directory() && c.path().extension() != ".manifest")
            files.push_back(dir + "/" + c.path().filename().string());
}

}  // namespace

// For "/data/ui/" the mark is "/data", and the file "/data/ui/a.txt" is later named "/ui/a.txt". A
// path without any "/" is its own mark: "ui/a.txt" becomes "/a.txt". A path that is missing or not
// a folder leaves both lists empty without throwing.
ZipData::ZipData(std::string p) : path(std::move(p)) {
    const std::string bare = StripSlash(path);
    const size_t cut = bare.rfind('/');
    pathMark = cut == std::string::npos ? bare : bare.substr(0, cut);
    std::error_code ec;
    if (fs::is_directory(bare, ec)) Walk(bare, files, paths);
}

std::string ZipData::EntryName(const std::string& file, const std::string& mark) {
    // An empty mark would be found at every position without moving `at` forward, and the loop
    // below would never end.
    if (mark.empty()) return file;
    std::string out;
    for (size_t at = 0;;) {
        const size_t hit = file.find(mark, at);
        if (hit == std::string::npos) return out + file.substr(at);
        out += file.substr(at, hit - at);
        // The search resumes behind the removed mark, so text joined by a removal is not matched
        // again. With the mark "/a", "/a/x/a/b" becomes "/x/b".
        at = hit + mark.size();
    }
}

std::vector<std::string> ZipHelper::UnZip(const std::string& zipfilepath, const std::string& unzippath,
                                          ZipNameEncoding enc, std::string* error) {
    std::string failure;
    std::vector<std::string> written;
    std::string target = unzippath;
    // Entry names are appended to `target` as plain text, so it has to end in "/". A drive root
    // such as "C:/" already does and is left alone.
    if (!(target.size() >= 2 && target.compare(target.size() - 2, 2, ":/") == 0)) target += "/";
    try {
        ZipReader za(zipfilepath, enc);
        int32_t refused = 0;
        Zentho::util::RefusalLog refusedLog("zip entries that leave the target folder");
        const int64_t total = za.Count();
        for (int64_t i = 0; i < total; ++i) {
            // Sent before the entry is handled, and for folder and refused entries too, so the
            // number is a position in the archive that runs up to Count(), not a count of written
            // files.
            CSEventTool::SendMain("UNZIP_PCRES_PROGRESS", {static_cast<int32_t>(i + 1)});
            ZipReader::MakeFolders(target, {});
            const ZipReader::Entry e = za.Stat(i);
            // Folder entries are not created here, so a folder that is empty in the archive does
            // not appear on disk.
            if (FileNamePart(e.name).empty()) continue;
            if (!ZipReader::SafeEntryName(e.name)) {
                ++refused;
                // The log decides whether this refusal gets its own line; `refused` counts it
                // either way.
                if (refusedLog.Note())
                    LoggerHelper::Error("unzip: entry leaves the target folder, refused: " +
                                            Zentho::util::QuoteOutside(e.name),
                                        false);
                continue;
            }
            // An empty entry (compressed size 0) is written as an empty file like any other; it does not end
            // the archive.
            // Its folders are made on the way; a folder link inside the target is refused, not followed.
            const fs::path out = fs::path(target + e.name);
            za.ExtractTo(i, out, 2048, target);
            // Added only after ExtractTo has returned, so an entry that throws is not in the
            // returned list.
            written.push_back(target + e.name);
        }
        if (const std::string s = refusedLog.Summary(); !s.empty()) LoggerHelper::Error(s, false);
        // Refused entries do not stop the unpacking: the others are already on disk and in
        // `written`, but the result is still false.
        if (refused > 0) {
            failure = std::to_string(refused) + " entries refused: " + zipfilepath;
            if (error) *error = failure;
            CSEventTool::SendMain("unzip.result", {false, failure});
            return written;
        }
    } catch (const std::exception& ex) {
        // An exception ends the unpacking at that entry. Files written earlier stay on disk and
        // are returned.
        LoggerHelper::Error(std::string("unzip error: ") + ex.what(), false);
        if (error) *error = ex.what();
        CSEventTool::SendMain("unzip.result", {false, std::string(ex.what())});
        return written;
    }
    if (error) error->clear();
    CSEventTool::SendMain("unzip.result", {true});
    return written;
}

void ZipHelper::UnZipFile(const std::string& zipFilePath, std::string unZipDir) {
    if (zipFilePath.empty()) {
        CSEventTool::SendMain("unzip.result", {false, std::string("压缩文件不能为空！")});
        return;
    }
    std::error_code ec;
    if (!fs::is_regular_file(zipFilePath, ec)) {
        CSEventTool::SendMain("unzip.result", {false, std::string("压缩文件不存在")});
        return;
    }
    try {
        if (unZipDir.empty()) {
            const fs::path p(zipFilePath);
            // Without a target, "/d/pack.zip" unpacks into "/d/pack". A regular file has a name,
            // so the result is not empty and back() below is valid.
            unZipDir = (p.parent_path() / p.stem()).string();
        }
        if (unZipDir.back() != '/') unZipDir += "/";
        ZipReader::MakeFolders(unZipDir, {});
        ZipReader za(zipFilePath);
        int32_t refused = 0;
        Zentho::util::RefusalLog refusedLog("zip entries that leave the target folder");
        for (int64_t i = 0, n = za.Count(); i < n; ++i) {
            // The entry's own folders are dropped, so "a/icon.png" and "b/icon.png" share the path
            // "i/icon.png".
            const std::string name = FileNamePart(za.Stat(i).name);
            if (name.empty()) continue;
            // Cutting the folders off does not remove these: "a/.." still leaves "..", which names
            // a folder and not a file.
            if (name == "." || name == "..") {
                ++refused;
                if (refusedLog.Note())
                    LoggerHelper::Error("unzip: entry leaves the target folder, refused: " +
                                            Zentho::util::QuoteOutside(za.Stat(i).name),
                                        false);
                continue;
            }
            // The first letter is the first UTF-8 character; only ASCII letters have a lower case here.
            size_t len = 1;
            while (len < name.size() && (static_cast<unsigned char>(name[len]) & 0xC0) == 0x80) ++len;
            // Bytes of the form 10xxxxxx continue a UTF-8 character. "Apple.png" gives a length of
            // 1 and the folder "a"; a name starting with a two-byte letter keeps both bytes,
            // unchanged.
            std::string letter = name.substr(0, len);
            if (len == 1 && letter[0] >= 'A' && letter[0] <= 'Z')
                letter[0] = static_cast<char>(letter[0] + 32);
            const std::string folder = unZipDir + letter;
            za.ExtractTo(i, folder + "/" + name, 2048, unZipDir);
        }
        if (const std::string s = refusedLog.Summary(); !s.empty()) LoggerHelper::Error(s, false);
        if (refused > 0) {
            CSEventTool::SendMain("unzip.result",
                                  {false, std::to_string(refused) + " entries refused: " + zipFilePath});
            return;
        }
    } catch (const std::exception& ex) {
        LoggerHelper::Error(std::string("unzip error: ") + ex.what(), false);
        CSEventTool::SendMain("unzip.result", {false, std::string(ex.what())});
        return;
    }
    CSEventTool::SendMain("unzip.result", {true});
}

// Folder entries are counted too, so the number matches the last progress value UnZip sends for a
// fully walked archive.
int32_t ZipHelper::GetUnzipCount(const std::string& zipFilePath) {
    if (zipFilePath.empty()) throw std::invalid_argument("压缩文件不能为空！");
    std::error_code ec;
    if (!fs::is_regular_file(zipFilePath, ec)) throw FileNotFoundError("压缩文件不存在！");
    ZipReader za(zipFilePath);
    return static_cast<int32_t>(za.Count());
}

void ZipHelper::ZipFile(const std::string& fileToZip, const std::string& zipedFile, int compressionLevel,
                        int blockSize) {
    std::error_code ec;
    if (!fs::is_regular_file(fileToZip, ec))
        throw FileNotFoundError("The specified file " + fileToZip + " could not be found. Zipping aborderd");
    // Both checks come before the writer is constructed, so a bad argument leaves the destination
    // alone.
    if (blockSize <= 0) throw std::invalid_argument("block size must be positive");
    // The writer streams the source in its own blocks; the size is only checked.
    ZipWriter zw(zipedFile, compressionLevel);
    zw.AddFile(fileToZip, fileToZip);
    zw.Close();
}

void ZipHelper::ZipFileFromDirectory(const std::vector<ZipData>& datas, const std::string& destinationPath,
                                     int compressLevel) {
    ZipWriter zw(destinationPath, compressLevel);
    for (const ZipData& d : datas) {
        for (const std::string& f : d.files) {
            // `files` is a public field that callers can fill themselves, so the filter in Walk is
            // not enough.
            if (fs::path(f).extension() == ".manifest") continue;
            zw.AddFile(ZipData::EntryName(f, d.pathMark), f);
        }
        // The trailing "/" is what marks a zip entry as a folder.
        for (const std::string& p : d.paths) zw.AddDirectory(ZipData::EntryName(p, d.pathMark) + "/");
    }
    zw.Close();
}

void ZipHelper::ZipFileFromList(const std::vector<std::string>& files, const std::string& destinationPath,
                                const std::string& pathMark, int compressLevel) {
    ZipWriter zw(destinationPath, compressLevel, ZipNameEncoding::Gb2312);
    try {
        for (const std::string& f : files) zw.AddFile(ZipData::EntryName(f, pathMark), f);
    } catch (...) {
        // What was added before the failure is still written out.
        zw.Close();
        // Passes the original exception on, so the caller learns that the archive is incomplete.
        // If Close throws first, that exception leaves instead.
        throw;
    }
    zw.Close();
}

}  // namespace ZipMgr
