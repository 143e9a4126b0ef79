/*
 * Checks unpacking and packing against real archives in a temporary folder. For unpacking, MakeZip
 * writes the input, an EventLog subscribes, a ZipHelper call runs, and Pump then delivers the
 * queued events, which Progress and Results turn into plain values to compare. The log has to
 * exist before Pump runs, because it records only what is delivered while it is subscribed. For
 * packing, the direction is reversed: the writers make the archive and a python script reads it
 * back, so the result is judged by a second zip implementation.
 */
#include "startup/ZipMgr.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ZipTestSupport.h"

using namespace zip_test;
using ZipMgr::ZipData;
using ZipMgr::ZipHelper;
namespace fs = std::filesystem;

namespace {

// Keeps the first argument of the progress events in delivery order. The any_cast also pins the
// payload type: an argument that is not exactly int32_t throws std::bad_any_cast.
std::vector<int32_t> Progress(const EventLog& log) {
    std::vector<int32_t> out;
    for (const auto& e : log.events)
        if (e.type == "UNZIP_PCRES_PROGRESS") out.push_back(std::any_cast<int32_t>(e.args.at(0)));
    return out;
}

// The "unzip.result" events as "true" or "false:reason".
std::vector<std::string> Results(const EventLog& log) {
    std::vector<std::string> out;
    for (const auto& e : log.events) {
        if (e.type != "unzip.result") continue;
        std::string r = std::any_cast<bool>(e.args.at(0)) ? "true" : "false";
        // The reason is optional, so a one-argument event gives a bare "true" or "false", while a
        // failure with a text gives, for example, "false:压缩文件不存在".
        if (e.args.size() > 1) r += ":" + std::any_cast<std::string>(e.args.at(1));
        out.push_back(r);
    }
    return out;
}

}  // namespace

TEST(ZipHelperUnZip, AnEmptyEntryIsWrittenAndTheLaterEntriesFollow) {
    LogCapture logs;
    TempDir tmp;
    MakeZip(tmp.path().string(), tmp / "a.zip",
            {"one.txt=1", "sub/", "sub/two.txt=22", "empty.txt=", "after/three.txt=333"});
    EventLog log({"UNZIP_PCRES_PROGRESS", "unzip.result"});
    const auto written = ZipHelper::UnZip(tmp / "a.zip", tmp / "out");
    log.Pump();
    // Progress counts entries, not files: the folder "sub/" takes a step too, so five entries give
    // 1 to 5.
    EXPECT_EQ(Progress(log), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Results(log), std::vector<std::string>{"true"});
    // One less than the five entries, because the folder is created but is not among the returned
    // paths.
    EXPECT_EQ(written.size(), 4u);
    EXPECT_EQ(ReadFile(tmp / "out/sub/two.txt"), "22");
    EXPECT_TRUE(fs::is_regular_file(tmp / "out/empty.txt"));
    EXPECT_EQ(fs::file_size(tmp / "out/empty.txt"), 0u);
    EXPECT_EQ(ReadFile(tmp / "out/after/three.txt"), "333");
}

// The returned paths are compared as text, so the join is pinned exactly: "plain" gets a
// separator, "slash/" gets one as well and ends up with two, and "drive:/" gets none because it
// already ends in ":/". Reading the file through the doubled slash still works, since the file
// system takes "//" as one separator.
TEST(ZipHelperUnZip, TargetSeparatorRule) {
    LogCapture logs;
    TempDir tmp;
    MakeZip(tmp.path().string(), tmp / "a.zip", {"f.txt=x"});
    struct Case {
        std::string target;
        std::string expected;
    } cases[] = {
        {tmp / "plain", tmp / "plain/f.txt"},
        {tmp / "slash/", tmp / "slash//f.txt"},
        {tmp / "drive:/", tmp / "drive:/f.txt"},
    };
    for (const auto& c : cases) {
        EventLog log({"unzip.result"});
        EXPECT_EQ(ZipHelper::UnZip(tmp / "a.zip", c.target), std::vector<std::string>{c.expected})
            << c.target;
        EXPECT_EQ(ReadFile(c.expected), "x");
        // Empties the queue while this case's log is still subscribed, so that no event is left
        // over for the next one.
        log.Pump();
    }
}

// Three ways out of the target: a leading "..", an absolute path, and a path that goes down one
// folder and up two. With the target at "out", the first and last would land beside it in the
// temporary folder. The good entry is still unpacked, but the archive as a whole answers false.
TEST(ZipHelperUnZip, EscapingEntriesAreRefusedAndFailTheArchive) {
    LogCapture logs;
    TempDir tmp;
    MakeZip(tmp.path().string(), tmp / "a.zip",
            {"ok.txt=1", "../evil.txt=2", "/abs.txt=3", "a/../../up.txt=4"});
    EventLog log({"unzip.result"});
    const auto written = ZipHelper::UnZip(tmp / "a.zip", tmp / "out");
    log.Pump();
    EXPECT_EQ(written, std::vector<std::string>{tmp / "out/ok.txt"});
    EXPECT_FALSE(fs::exists(tmp / "evil.txt"));
    EXPECT_FALSE(fs::exists(tmp / "up.txt"));
    ASSERT_EQ(Results(log).size(), 1u);
    // rfind with position 0 matches only at the start of the string, so the count is pinned and
    // the text after it is left open.
    EXPECT_EQ(Results(log)[0].rfind("false:3 entries refused", 0), 0u) << Results(log)[0];
}

// Each case plants a link inside the target before unpacking, and an entry whose path leads
// through it. That entry must be refused with a reason containing "is a link", and the folder
// behind the link must stay empty.
TEST(ZipHelperUnZip, LongNamesUnpackAndFolderLinksInsideTheTargetAreNotFollowed) {
    struct Case {
        const char* what;
        std::string link;   // under the target, a link to a folder outside
        std::string entry;  // lands in the linked folder when links are followed
        bool byLetter;      // UnZipFile (first-letter folders) instead of UnZip
    };
    const std::vector<Case> cases = {
        {"pack folder", "symdir", "symdir/x.txt", false},
        {"deep pack folder", "a/symdir", "a/symdir/b/x.txt", false},
        {"letter folder", "x", "xray.txt", true},
    };
    // Common Linux file systems allow 255 bytes in a file name, so 250 leaves room for only five
    // more: unpacking under a temporary name with a longer suffix would fail here.
    const std::string longName(250, 'n');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        TempDir tmp, outside;
        MakeZip(tmp.path().string(), tmp / "a.zip", {longName + "=long", c.entry + "=planted"});
        // The link's parent has to exist before the link can be made: "a/symdir" needs "out/a",
        // while "symdir" needs only "out".
        fs::create_directories(fs::path(tmp / ("out/" + c.link)).parent_path());
        fs::create_directory_symlink(outside.path(), tmp / ("out/" + c.link));
        EventLog log({"unzip.result", "UNZIP_PCRES_PROGRESS"});
        if (c.byLetter)
            ZipHelper::UnZipFile(tmp / "a.zip", tmp / "out");
        else
            ZipHelper::UnZip(tmp / "a.zip", tmp / "out");
        log.Pump();
        ASSERT_EQ(Results(log).size(), 1u);
        EXPECT_EQ(Results(log)[0].rfind("false:", 0), 0u) << Results(log)[0];
        EXPECT_NE(Results(log)[0].find("is a link"), std::string::npos) << Results(log)[0];
        // UnZipFile files the long name under its first letter, hence the extra "n/" in that case.
        EXPECT_EQ(ReadFile(tmp / (c.byLetter ? "out/n/" + longName : "out/" + longName)), "long");
        EXPECT_TRUE(fs::is_empty(outside.path()));
    }
}

// Both failures are reported through exactly one result event and an empty list; no exception
// reaches the caller.
TEST(ZipHelperUnZip, AMissingOrCorruptArchiveAnswersFalse) {
    LogCapture logs;
    TempDir tmp;
    WriteFile(tmp / "bad.zip", "not a zip at all");
    for (const std::string& zip : std::vector<std::string>{tmp / "missing.zip", tmp / "bad.zip"}) {
        EventLog log({"unzip.result"});
        EXPECT_TRUE(ZipHelper::UnZip(zip, tmp / "out").empty());
        log.Pump();
        ASSERT_EQ(Results(log).size(), 1u) << zip;
        EXPECT_EQ(Results(log)[0].rfind("false:", 0), 0u);
    }
}

// UnZipFile drops the folders stored in the archive and sorts by the lower-cased first letter of
// the file name: "deep/er/Image.png" ends up as "i/Image.png", with the name's own case kept.
TEST(ZipHelperUnZipFile, FilesGoIntoFirstLetterFolders) {
    LogCapture logs;
    TempDir tmp;
    MakeZip(tmp.path().string(), tmp / "pack.zip", {"deep/er/Image.png=img", "abc.txt=a", "dir/"});
    {
        EventLog log({"unzip.result"});
        ZipHelper::UnZipFile(tmp / "pack.zip", tmp / "out");
        log.Pump();
        EXPECT_EQ(Results(log), std::vector<std::string>{"true"});
        EXPECT_EQ(ReadFile(tmp / "out/i/Image.png"), "img");
        EXPECT_EQ(ReadFile(tmp / "out/a/abc.txt"), "a");
    }
    {
        // No target: a folder named after the archive, beside it.
        EventLog log({"unzip.result"});
        ZipHelper::UnZipFile(tmp / "pack.zip", "");
        log.Pump();
        EXPECT_EQ(ReadFile(tmp / "pack/i/Image.png"), "img");
    }
}

// An empty path and a path to nothing have separate texts, and both arrive as a single result
// event.
TEST(ZipHelperUnZipFile, BadPathsAnswerWithTheirTexts) {
    LogCapture logs;
    TempDir tmp;
    struct Case {
        std::string zip;
        std::string result;
    } cases[] = {{"", "false:压缩文件不能为空！"}, {tmp / "none.zip", "false:压缩文件不存在"}};
    for (const auto& c : cases) {
        EventLog log({"unzip.result"});
        ZipHelper::UnZipFile(c.zip, tmp / "out");
        log.Pump();
        EXPECT_EQ(Results(log), std::vector<std::string>{c.result});
    }
}

TEST(ZipHelperGetUnzipCount, CountsEntriesAndRefusesBadPaths) {
    LogCapture logs;
    TempDir tmp;
    MakeZip(tmp.path().string(), tmp / "a.zip", {"a=1", "d/", "d/b=2"});
    // Folder entries count too: "a", "d/" and "d/b" make three.
    EXPECT_EQ(ZipHelper::GetUnzipCount(tmp / "a.zip"), 3);
    EXPECT_THROW(ZipHelper::GetUnzipCount(""), std::invalid_argument);
    try {
        ZipHelper::GetUnzipCount(tmp / "none.zip");
        // Reached only when nothing was thrown. The try block is used instead of EXPECT_THROW so
        // that the message can be compared.
        FAIL();
    } catch (const ZipMgr::FileNotFoundError& e) {
        // This text ends in "！", unlike the one UnZipFile sends for a missing archive, so the two
        // cannot share a constant.
        EXPECT_STREQ(e.what(), "压缩文件不存在！");
    }
}

// pathMark is the part cut from the front of a path to make its entry name. For a folder it is the
// parent, with or without a trailing slash, so entry names start with "/src/". A name without a
// separator has no parent and is its own mark.
TEST(ZipDataTest, PathMarkFilesAndEmptyFolders) {
    LogCapture logs;
    TempDir tmp;
    WriteFile(tmp / "src/top.txt", "t");
    WriteFile(tmp / "src/sub/inner/deep.txt", "d");
    WriteFile(tmp / "src/sub/skip.manifest", "m");
    fs::create_directories(tmp / "src/hollow");
    const ZipData bare(tmp / "src");
    const ZipData slashed(tmp / "src/");
    EXPECT_EQ(bare.pathMark, tmp.path().string());
    EXPECT_EQ(slashed.pathMark, tmp.path().string());
    // Sub-folders first, depth first; then the folder's own files; manifests left out.
    EXPECT_EQ(bare.files, (std::vector<std::string>{tmp / "src/sub/inner/deep.txt", tmp / "src/top.txt"}));
    // Only "hollow" is listed: folders that hold something are implied by their files.
    EXPECT_EQ(bare.paths, std::vector<std::string>{tmp / "src/hollow"});
    EXPECT_EQ(ZipData::EntryName(slashed.files[0], slashed.pathMark), "/src/sub/inner/deep.txt");
    EXPECT_EQ(ZipData("nodir").pathMark, "nodir");
    EXPECT_TRUE(ZipData(tmp / "missing").files.empty());
}

// python reads the archives back: names, bytes, CRCs (testzip) and the UTF-8 flag.
constexpr const char* kListZip =
    "import sys, zipfile\n"
    "enc = sys.argv[2] if len(sys.argv) > 2 else None\n"
    "with zipfile.ZipFile(sys.argv[1], metadata_encoding=enc) as z:\n"
    "    assert z.testzip() is None\n"
    "    for i in z.infolist():\n"
    "        print(i.filename, i.flag_bits & 0x800, i.compress_type, z.read(i).decode(), sep='|')\n";

TEST(ZipHelperWriters, DirectoryArchiveReadsBackWithCrcs) {
    LogCapture logs;
    TempDir tmp;
    WriteFile(tmp / "res/a.txt", std::string(5000, 'a'));
    WriteFile(tmp / "res/b/c.txt", "cc");
    WriteFile(tmp / "res/b/x.manifest", "m");
    fs::create_directories(tmp / "res/empty");
    WriteFile(tmp / "more/m.txt", "m");
    ZipHelper helper;
    helper.ZipFileFromDirectory({ZipData(tmp / "res"), ZipData(tmp / "more/")}, tmp / "out.zip", 9);
    // The columns are name, UTF-8 flag, compression method and content. Files are deflated (8);
    // the empty folder is stored (0) with a trailing slash. Within one ZipData the files come
    // before the empty folders, and the first ZipData is finished before the second begins.
    EXPECT_EQ(Python(tmp.path().string(), kListZip, {tmp / "out.zip"}),
              "/res/b/c.txt|0|8|cc\n/res/a.txt|0|8|" + std::string(5000, 'a') +
                  "\n/res/empty/|0|0|\n/more/m.txt|0|8|m\n");
}

TEST(ZipHelperWriters, ListArchiveWritesGb2312NamesForItsArchiveOnly) {
    LogCapture logs;
    TempDir tmp;
    const std::string name = "资源.txt";
    WriteFile(tmp / ("base/" + name), "zy");
    ZipHelper::ZipFileFromList({tmp / ("base/" + name)}, tmp / "gb.zip", tmp / "base", 6);
    // The names carry no UTF-8 flag, so python must be told the encoding; otherwise it would
    // decode them as cp437 and the comparison would fail.
    EXPECT_EQ(Python(tmp.path().string(), kListZip, {tmp / "gb.zip", "gb2312"}), "/" + name + "|0|8|zy\n");
    // A later archive of the directory writer keeps UTF-8 names (with the flag).
    ZipHelper helper;
    helper.ZipFileFromDirectory({ZipData(tmp / "base")}, tmp / "utf.zip", 6);
    EXPECT_EQ(Python(tmp.path().string(), kListZip, {tmp / "utf.zip"}), "/base/" + name + "|2048|8|zy\n");
}

TEST(ZipHelperWriters, SingleFileArchiveAndMissingSource) {
    LogCapture logs;
    TempDir tmp;
    WriteFile(tmp / "one.bin", "payload");
    ZipHelper::ZipFile(tmp / "one.bin", tmp / "one.zip", 5, 4096);
    // The entry is named by the whole source path as it was passed in, not by the file name alone.
    EXPECT_EQ(Python(tmp.path().string(), kListZip, {tmp / "one.zip"}),
              tmp / "one.bin" + std::string("|0|8|payload\n"));
    try {
        ZipHelper::ZipFile(tmp / "gone.bin", tmp / "x.zip", 5, 4096);
        FAIL();
    } catch (const ZipMgr::FileNotFoundError& e) {
        // The whole message is compared letter for letter, with the path between its two fixed
        // parts.
        EXPECT_EQ(std::string(e.what()),
                  "The specified file " + (tmp / "gone.bin") + " could not be found. Zipping aborderd");
    }
}
