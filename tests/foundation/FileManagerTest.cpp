/*
 * Exercises file writing, listing, copying, deletion, file sets, path parsing and natural name
 * order, the file parts against real files in temporary folders. Failing writes are provoked in a
 * child process with a file size limit, and the parent then inspects what is left on disk. The
 * link tests set a data path that belongs to the whole process and reset it when done. Path
 * parsing is checked against fixed tables and, for short inputs, against a slow reference that
 * tries every start.
 */
#include "foundation/FileManager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "UtilsTestSupport.h"
#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"

using Tools::FileManager;
using Tools::FilePathHelper;
using Opt = std::optional<std::string>;

namespace {
// Listings come in an order that depends on the file system, so they are compared sorted. The list
// is taken by value and the caller's copy stays as it was.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}
}  // namespace

TEST(FileManagerTest, WritersCreateTheFolderFirst) {
    utils_test::TempDir dir;
    FileManager::SaveFile(dir / "a/b/c.txt", "text", true);
    EXPECT_EQ(utils_test::ReadFile(dir / "a/b/c.txt"), "text");
    FileManager::SaveLine(dir / "log/l.txt", "one");
    FileManager::SaveLine(dir / "log/l.txt", "two");
    // SaveLine appends and ends each line with a newline. The first call also had to make the log
    // folder.
    EXPECT_EQ(utils_test::ReadFile(dir / "log/l.txt"), "one\ntwo\n");
    FileManager::SaveAllLines(dir / "lines.txt", {"x", "y"});
    EXPECT_EQ(FileManager::ReadAllLines(dir / "lines.txt"), (std::vector<std::string>{"x", "y"}));
    FileManager::SaveBytes(dir / "bin/b.bin", {0, 1, 2});
    EXPECT_EQ(FileManager::ReadFileBytes(dir / "bin/b.bin"), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(FileManager::GetFileSize(dir / "bin/b.bin"), 3);
    FileManager::SaveFileByCode(dir / "u16.txt", "\xE4\xB8\xAD", Tools::Encoding::Unicode);
    // The three UTF-8 bytes are one character, U+4E2D. The file starts with the byte order mark FF
    // FE, followed by 2D 4E, the low byte first.
    EXPECT_EQ(utils_test::ReadFile(dir / "u16.txt"), std::string("\xFF\xFE\x2D\x4E", 4));
    // UTF8 is asked for, but the byte order mark in the file decides, so the UTF-16 content comes
    // back as the original text.
    EXPECT_EQ(FileManager::ReadFileTextByEncode(dir / "u16.txt", Tools::Encoding::UTF8), "\xE4\xB8\xAD");

    // A bare file name needs no folder.
    const auto cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process, so the old one is put back right after
    // the one call that needs this.
    std::filesystem::current_path(dir.path());
    FileManager::SaveFile("bare.txt", "b", false);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(utils_test::ReadFile(dir / "bare.txt"), "b");
}

// Missing things are answered in different ways, and callers depend on which: an empty text, a
// size of 0, an empty list or nullopt. An empty text or a size of 0 cannot be told from an empty
// file. Deleting or copying a missing file does nothing, while DelDir throws.
TEST(FileManagerTest, MissingFilesAnswerQuietly) {
    utils_test::TempDir dir;
    EXPECT_EQ(FileManager::ReadFileText(dir / "none.txt", true), "");
    EXPECT_EQ(FileManager::ReadFileBytes(dir / "none.txt"), std::nullopt);
    EXPECT_EQ(FileManager::ReadAllLines(dir / "none.txt"), std::nullopt);
    EXPECT_EQ(FileManager::GetFileSize(dir / "none.txt"), 0);
    EXPECT_FALSE(FileManager::IsFileExists(dir / "none.txt"));
    EXPECT_EQ(FileManager::GetAllFiles(dir / "nodir", ""), std::nullopt);
    // Unlike GetAllFiles and GetSubFolders, this one gives an empty list for a missing folder, not
    // nullopt.
    EXPECT_TRUE(FileManager::GetSubFiles(dir / "nodir", "").empty());
    EXPECT_EQ(FileManager::GetSubFolders(dir / "nodir"), std::nullopt);
    FileManager::DelFile(dir / "none.txt");
    FileManager::DelFolder(dir / "nodir");
    FileManager::CopyFile(dir / "none.txt", dir / "t.txt");
    EXPECT_FALSE(FileManager::IsFileExists(dir / "t.txt"));
    EXPECT_THROW(FileManager::DelDir(dir / "nodir"), std::runtime_error);
}

// Many files into one buffer: each lands at its offset, the bytes before stay, the buffer only grows.
TEST(FileManagerTest, ReadFileBytesAtFillsOneBuffer) {
    utils_test::TempDir dir;
    FileManager::SaveBytes(dir / "a.bin", {1, 2, 3});
    std::vector<uint8_t> big(10000);
    // The byte pattern repeats only every 256 bytes, since 7 and 256 share no factor, so data
    // landing a few bytes off would not compare equal.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    FileManager::SaveBytes(dir / "b.bin", big);
    FileManager::SaveBytes(dir / "empty.bin", {});
    std::vector<uint8_t> buf(2, 9);
    // Three bytes at offset 1 need a buffer of four. The second 9 is overwritten and the first
    // stays, giving 9 1 2 3.
    EXPECT_EQ(FileManager::ReadFileBytesAt(dir / "a.bin", buf, 1), 3u);
    ASSERT_GE(buf.size(), 4u);
    EXPECT_EQ((std::vector<uint8_t>(buf.begin(), buf.begin() + 4)), (std::vector<uint8_t>{9, 1, 2, 3}));
    EXPECT_EQ(FileManager::ReadFileBytesAt(dir / "b.bin", buf, 4), big.size());
    // At least, not exactly: the buffer may be larger than the data needs. The returned count, not
    // the buffer's size, tells how many bytes were read.
    ASSERT_GE(buf.size(), 4 + big.size());
    EXPECT_EQ((std::vector<uint8_t>(buf.begin(), buf.begin() + 4)), (std::vector<uint8_t>{9, 1, 2, 3}));
    EXPECT_TRUE(std::equal(big.begin(), big.end(), buf.begin() + 4));
    const std::size_t grown = buf.size();
    EXPECT_EQ(FileManager::ReadFileBytesAt(dir / "a.bin", buf, 0), 3u);
    // An empty file is 0 bytes read, which differs from the nullopt of a missing one. It writes
    // nothing, so byte 0 is still the 1 from the read before.
    EXPECT_EQ(FileManager::ReadFileBytesAt(dir / "empty.bin", buf, 0), 0u);
    EXPECT_EQ(buf.size(), grown);
    EXPECT_EQ(buf[0], 1);
    // No such file, or a folder: none, the buffer untouched.
    EXPECT_EQ(FileManager::ReadFileBytesAt(dir / "none.bin", buf, 0), std::nullopt);
    std::filesystem::create_directories(dir.path() / "sub");
    EXPECT_EQ(FileManager::ReadFileBytesAt(dir / "sub", buf, 0), std::nullopt);
    EXPECT_EQ(buf.size(), grown);
    EXPECT_EQ(buf[0], 1);
}

TEST(FileManagerTest, ListingsFilterByExtension) {
    utils_test::TempDir dir;
    for (const char* f : {"a.txt", "b.TxT", "c.png", "sub/d.txt", "sub/deeper/e.bin", "noext"})
        utils_test::WriteFile(dir / f, "x");
    const std::string root = dir.path().string();
    // GetAllFiles goes into subfolders and ignores case: TXT finds a.txt, b.TxT and sub/d.txt.
    EXPECT_EQ(Sorted(*FileManager::GetAllFiles(root, "TXT")),
              Sorted({root + "/a.txt", root + "/b.TxT", root + "/sub/d.txt"}));
    // GetSubFiles stays in the folder itself and compares the case exactly, so b.TxT is not found
    // by txt.
    EXPECT_EQ(FileManager::GetSubFiles(root, "txt"), std::vector<std::string>{root + "/a.txt"});
    // An empty extension means no filter; noext is counted too.
    EXPECT_EQ(FileManager::GetAllFiles(root, "")->size(), 6u);
    // The folder's own files come before the subfolders' files.
    const auto all = *FileManager::GetAllFiles(root, "");
    EXPECT_EQ(all.back(), root + "/sub/deeper/e.bin");
    // The exclusion compares the case exactly: txt drops a.txt and sub/d.txt but keeps b.TxT.
    EXPECT_EQ(Sorted(*FileManager::GetAllFilesExcept(root, "txt")),
              Sorted({root + "/b.TxT", root + "/c.png", root + "/noext", root + "/sub/deeper/e.bin"}));
    std::vector<std::string> include = {"PNG", "Bin"};
    EXPECT_EQ(Sorted(*FileManager::GetAllFilesIncludeList(root, include)),
              Sorted({root + "/c.png", root + "/sub/deeper/e.bin"}));
    EXPECT_EQ(include, (std::vector<std::string>{"png", "bin"}));  // lower-cased in place
    std::vector<std::string> except = {"TXT"};
    // The list form ignores case, so TXT drops a.txt, b.TxT and sub/d.txt, which leaves three of
    // the six.
    EXPECT_EQ(FileManager::GetAllFilesExceptList(root, except)->size(), 3u);
    EXPECT_EQ(Sorted(FileManager::GetSubFilesExcept(root, "png")),
              Sorted({root + "/a.txt", root + "/b.TxT", root + "/noext"}));
    // Two, not three: a.txt and b.TxT do not both match TxT, as they would if case were ignored.
    EXPECT_EQ(FileManager::GetSubFilesIncude(root, {"png", "TxT"}).size(), 2u);
    // Only direct subfolders are listed; sub/deeper is not.
    EXPECT_EQ(FileManager::GetSubFolders(root), std::vector<std::string>{root + "/sub"});
}

TEST(FileManagerTest, CopyMoveAndDelete) {
    utils_test::TempDir dir;
    utils_test::WriteFile(dir / "a/b/d/e.txt", "e");
    utils_test::WriteFile(dir / "a/b/f.png", "f");
    FileManager::CopyFolder(dir / "a/b", dir / "c");
    // The content of the source goes straight into the target: c/d/e.txt, not c/b/d/e.txt.
    EXPECT_EQ(utils_test::ReadFile(dir / "c/d/e.txt"), "e");
    EXPECT_EQ(utils_test::ReadFile(dir / "c/f.png"), "f");
    FileManager::CopyFolderByExName(dir / "a/b", dir / "onlypng", "png");
    EXPECT_TRUE(FileManager::IsFileExists(dir / "onlypng/f.png"));
    EXPECT_FALSE(FileManager::IsFileExists(dir / "onlypng/d/e.txt"));
    FileManager::CopyFolderByExceptExName(dir / "a/b", dir / "nopng", "png");
    EXPECT_FALSE(FileManager::IsFileExists(dir / "nopng/f.png"));
    EXPECT_TRUE(FileManager::IsFileExists(dir / "nopng/d/e.txt"));

    utils_test::WriteFile(dir / "m1.txt", "1");
    utils_test::WriteFile(dir / "m2.txt", "2");
    // An existing target is refused and the source stays where it is; the next move still needs
    // it.
    EXPECT_THROW(FileManager::MoveFile(dir / "m1.txt", dir / "m2.txt"), std::runtime_error);
    FileManager::MoveFile(dir / "m1.txt", dir / "m3.txt");
    EXPECT_EQ(utils_test::ReadFile(dir / "m3.txt"), "1");
    // The parent folder does not exist yet, so the move has to create it.
    FileManager::MoveFolder(dir / "c", dir / "moved/here");
    EXPECT_TRUE(FileManager::IsFileExists(dir / "moved/here/d/e.txt"));
    EXPECT_FALSE(FileManager::IsDirectoryExists(dir / "c"));

    utils_test::WriteFile(dir / "ro/x/y.txt", "y");
    // A read-only file inside must not stop DelDir.
    std::filesystem::permissions(dir / "ro/x/y.txt", std::filesystem::perms::owner_read);
    FileManager::DelDir(dir / "ro");
    EXPECT_FALSE(FileManager::IsDirectoryExists(dir / "ro"));
}

TEST(FileManagerTest, AFailedWriteReportsAndLeavesTheOldFile) {
    // Each case stops a different writer at a different point: at 0 nothing can be written, at 4
    // the six bytes are cut after the fourth, and the copy ends at 5000 of 20000.
    struct Case {
        const char* what;
        rlim_t limit;  // bytes a file may reach before writes fail as on a full disk
        std::function<void(const std::string&)> save;
    };
    const std::string big(5000, 'n');
    // The copy's source lives in a folder of its own, so the count of entries in the target folder
    // stays exact.
    utils_test::TempDir from;
    utils_test::WriteFile(from / "source.bin", std::string(20000, 's'));
    const std::vector<Case> cases = {
        {"text at byte 0", 0, [&](const std::string& p) { FileManager::SaveFile(p, big, false); }},
        {"bytes at byte 4", 4,
         [](const std::string& p) {
             FileManager::SaveBytes(p, {1, 2, 3, 4, 5, 6});
         }},
        {"lines at byte 4096", 4096, [&](const std::string& p) { FileManager::SaveAllLines(p, {big}); }},
        {"encoded at byte 9", 9,
         [&](const std::string& p) { FileManager::SaveFileByCode(p, big, Tools::Encoding::Unicode); }},
        {"copy at byte 5000", 5000,
         [&](const std::string& p) { FileManager::CopyFile(from / "source.bin", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        utils_test::TempDir dir;
        const std::string file = dir / "keep.bin";
        utils_test::WriteFile(file, "the last good copy");
        // The limit applies in the child only, so the parent can go on writing files. The exit
        // code carries the answer back: 1 when the save threw, 0 when it returned as if all were
        // well.
        const int code = utils_test::InChildWithFileLimit(c.limit, [&] {
            try {
                c.save(file);
            } catch (const std::runtime_error&) {
                return 1;
            }
            return 0;
        });
        EXPECT_EQ(code, 1) << "the failed write was not reported";
        EXPECT_EQ(utils_test::ReadFile(file), "the last good copy");
        // Only keep.bin is left, so the failed write has also removed any temporary it made.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

TEST(FileManagerTest, AFileSetFailingOnItsLastFileLeavesEveryFileAsItWas) {
    utils_test::TempDir dir;
    utils_test::WriteFile(dir / "a.bytes", "old a");
    utils_test::WriteFile(dir / "b.txt", "old b");
    // The first file fits under the child's limit, the second does not.
    const int code = utils_test::InChildWithFileLimit(100, [&] {
        Tools::FileSet set(dir / "ab.set");
        try {
            // With a limit of 100 the 50 bytes fit and the 500 after them do not. The failure thus
            // comes when the first file is already prepared, and that file must not have replaced
            // the old one.
            set.SaveBytes(dir / "a.bytes", std::vector<uint8_t>(50, 'a'));
            set.SaveBytes(dir / "b.txt", std::vector<uint8_t>(500, 'b'));
            set.Commit();
        } catch (const std::runtime_error&) {
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(utils_test::ReadFile(dir / "a.bytes"), "old a");
    EXPECT_EQ(utils_test::ReadFile(dir / "b.txt"), "old b");
    // Just the two old files: neither temporaries nor a manifest remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

    Tools::FileSet set(dir / "ab.set");
    set.SaveBytes(dir / "a.bytes", std::vector<uint8_t>{'n', 'e', 'w'});
    // Saving the same path again replaces the earlier entry, so the set holds one file and the
    // last bytes win.
    set.SaveBytes(dir / "a.bytes", std::vector<uint8_t>{'l', 'a', 's', 't'});
    EXPECT_EQ(set.size(), 1u);
    set.Commit();
    EXPECT_EQ(utils_test::ReadFile(dir / "a.bytes"), "last");
    // The two files and the set's manifest.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

// Three links lead out of the data root: a folder on the way, a temporary's name and the target's
// own name. Each one would let a write that follows it reach the outside folder.
TEST(FileManagerTest, WritesFollowNoLinkUnderTheDataPath) {
    utils_test::TempDir dir;
    utils_test::WriteFile(dir / "outside/victim.txt", "untouched");
    std::filesystem::create_directories(dir / "data/maps");
    std::filesystem::create_directory_symlink(dir / "outside", dir / "data/maps/linked");
    std::filesystem::create_symlink(dir / "outside/victim.txt", dir / "data/maps/a.txt.tmp");
    std::filesystem::create_symlink(dir / "outside/victim.txt", dir / "data/maps/log.txt");
    // Set before the first write, since the links are refused relative to this root. It holds for
    // the whole process and therefore has to be reset afterwards.
    Engine::Application::SetDataPath(dir / "data");
    EXPECT_THROW(FileManager::SaveFile(dir / "data/maps/linked/x.txt", "x", true), std::runtime_error);
    EXPECT_THROW(FileManager::SaveLine(dir / "data/maps/log.txt", "x"), std::runtime_error);
    FileManager::SaveFile(dir / "data/maps/a.txt", "inside", true);  // the planted temporary is replaced
    Engine::Application::Reset();
    EXPECT_EQ(utils_test::ReadFile(dir / "data/maps/a.txt"), "inside");
    EXPECT_EQ(utils_test::ReadFile(dir / "outside/victim.txt"), "untouched");
    // Still only victim.txt; a write through the linked folder would have added x.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "outside"), {}), 1);
}

TEST(FileManagerTest, DelDirRemovesLinksWithoutFollowingThem) {
    utils_test::TempDir dir;
    utils_test::WriteFile(dir / "outside/keep.txt", "k");
    utils_test::WriteFile(dir / "gone/a/b.txt", "b");
    // A deletion that follows this link would remove keep.txt. The loop link below points back to
    // the folder being deleted, so a walk that follows it would go round in circles.
    std::filesystem::create_directory_symlink(dir / "outside", dir / "gone/a/toOutside");
    std::filesystem::create_directory_symlink(dir / "gone", dir / "gone/a/loop");
    FileManager::DelDir(dir / "gone");
    EXPECT_FALSE(FileManager::IsDirectoryExists(dir / "gone"));
    EXPECT_EQ(utils_test::ReadFile(dir / "outside/keep.txt"), "k");
}

// Every deletion under the data root, against links planted on the way, at the name and inside a folder being
// removed: nothing outside changes; the call fails or removes only the link.
TEST(FileManagerTest, DeletionsFollowNoLinkUnderTheDataPath) {
    namespace fs = std::filesystem;
    struct Entry {
        const char* name;
        bool folders;  // removes folders (else files)
        std::function<bool(const std::string&)> del;
    };
    // Brings the throwing functions to the same bool form as RemoveEntry. True means only that
    // nothing was thrown; whether the entry is really gone is checked on disk below.
    auto throws = [](void (*f)(const std::string&)) {
        return [f](const std::string& p) {
            try {
                f(p);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
    };
    auto safe = [](bool recursive) {
        return [recursive](const std::string& p) {
            std::string error;
            return Engine::SafeFile::RemoveEntry(p, recursive, &error);
        };
    };
    const std::vector<Entry> entries = {
        {"DelFile", false, throws(&FileManager::DelFile)},
        {"DelFolder", true, throws(&FileManager::DelFolder)},
        {"DelDir", true, throws(&FileManager::DelDir)},
        {"RemoveEntry", false, safe(false)},
        {"RemoveEntry recursive", true, safe(true)},
    };
    // Says where the link sits relative to the target: a parent one or two levels down, the target
    // itself, somewhere within it, or nowhere.
    enum class Plant { Depth1, Depth2, AtName, Inside, Plain };
    struct Case {
        const char* what;
        Plant plant;
        const char* target;  // below the data root; "b" stands for the entry's own kind of object
        bool removed;        // else refused
    };
    // Through a planted parent the target leads to something that exists. With data/x/a linked to
    // outside, x/a/b resolves to outside/b, so a deletion that follows the link would do visible
    // damage rather than fail for want of a target.
    const std::vector<Case> cases = {
        {"folder link at depth 1", Plant::Depth1, "a/b", false},
        {"folder link at depth 2", Plant::Depth2, "x/a/b", false},
        {"link at the name", Plant::AtName, "n", true},
        {"links inside the folder", Plant::Inside, "t", true},
        {"plain", Plant::Plain, "p/b", true},
    };
    utils_test::TempDir dir;
    const fs::path data = dir.path() / "data", outside = dir.path() / "outside";
    // Records each path and, for regular files, the content too, so a file emptied or rewritten in
    // place shows up as well as a removed one.
    auto snapshot = [&] {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(outside))
            all.push_back(e.path().string() +
                          (e.is_regular_file() ? "=" + utils_test::ReadFile(e.path()) : ""));
        return Sorted(all);
    };
    Engine::Application::SetDataPath(data.string());
    for (const auto& e : entries)
        for (const auto& c : cases) {
            // Links inside a folder make no sense for the entries that remove single files.
            if (c.plant == Plant::Inside && !e.folders) continue;
            SCOPED_TRACE(std::string(e.name) + ": " + c.what);
            // Both trees are built again for every pair, because the pair before may have removed
            // part of them.
            fs::remove_all(data);
            fs::remove_all(outside);
            utils_test::WriteFile((outside / "b/keep.txt").string(), "k");
            utils_test::WriteFile((outside / "b.txt").string(), "v");
            const auto before = snapshot();
            std::string target = c.target;
            // The entries for files aim at b.txt instead of the folder b, so a/b becomes a/b.txt.
            // The target n has no such ending and stays.
            if (!e.folders && target.back() == 'b') target += ".txt";
            fs::path link;
            switch (c.plant) {
                case Plant::Depth1:
                    link = data / "a";
                    break;
                case Plant::Depth2:
                    link = data / "x/a";
                    break;
                case Plant::AtName:
                    link = data / "n";
                    break;
                case Plant::Inside:
                    // The links are planted right here at two depths, one to a folder and one to a
                    // file. The variable link stays empty, so the block after the switch is
                    // skipped.
                    utils_test::WriteFile((data / "t/sub/f.txt").string(), "f");
                    fs::create_directory_symlink(outside, data / "t/sub/in");
                    fs::create_symlink(outside / "b.txt", data / "t/f");
                    break;
                case Plant::Plain:
                    if (e.folders)
                        utils_test::WriteFile((data / "p/b/f.txt").string(), "f");
                    else
                        utils_test::WriteFile((data / "p/b.txt").string(), "f");
                    break;
            }
            if (!link.empty()) {
                fs::create_directories(link.parent_path());
                // A link on the way points to the outside folder itself, so that b is found below
                // it. A link at the name points to an object of the kind the entry removes, which
                // a followed link would delete.
                if (c.plant != Plant::AtName)
                    fs::create_directory_symlink(outside, link);
                else if (e.folders)
                    fs::create_directory_symlink(outside / "b", link);
                else
                    fs::create_symlink(outside / "b.txt", link);
            }
            const fs::path at = data / target;
            EXPECT_EQ(e.del(at.string()), c.removed);
            EXPECT_EQ(snapshot(), before);
            std::error_code ec;
            if (c.removed) {
                // The status of the link itself is asked for. A plain exists follows links and
                // would report a dangling one as gone.
                EXPECT_FALSE(fs::exists(fs::symlink_status(at, ec)));
            } else if (!link.empty()) {
                // A refusal leaves the planted link in place as well.
                EXPECT_TRUE(fs::is_symlink(link));
            }
        }
    Engine::Application::Reset();
}

// A script may pass any text: a long one without a separator is one walk (it was a walk per start).
TEST(FilePathHelperTest, ALongTextIsAnsweredInOnePass) {
    const std::string run(1 << 20, 'x');
    EXPECT_EQ(FilePathHelper::GetExName(run), std::nullopt);
    // The result starts at the third character after the separator at the earliest, so the first
    // two x are missing from it.
    EXPECT_EQ(FilePathHelper::GetExName("/" + run), Opt(run.substr(2)));
    EXPECT_EQ(FilePathHelper::GetExName("a/b/" + run + ".png"), Opt("png"));
    // After the separator come only two characters, so nothing is left for the result. With abc in
    // the next line, c is.
    EXPECT_EQ(FilePathHelper::GetExName(run + "/ab"), std::nullopt);
    EXPECT_EQ(FilePathHelper::GetExName(run + "/abc"), Opt("c"));
}

// The look-behind expression GetExName stands for, tried at every start: the reference for short paths.
static Opt ExNameByEveryStart(std::string_view str) {
    if (str.empty()) return std::nullopt;
    std::string_view body = str;
    // One newline at the very end is not part of the path, just as the end anchor of an expression
    // matches before it.
    if (body.back() == '\n') body.remove_suffix(1);
    const size_t n = body.size();
    // Tells whether the answer may start at p. The rest must hold no separator, dot or newline,
    // the character before p may be anything but a newline, and before that at least one character
    // must follow the nearest separator. For /readme the separator is at 0, so p is 3 at the
    // earliest and the answer is adme.
    auto fits = [&](size_t p, char sep) {
        if (p < 2 || p >= n) return false;
        if (body.substr(p).find_first_of(std::string{sep, '.', '\n'}) != std::string_view::npos) return false;
        if (body[p - 1] == '\n') return false;
        const size_t k = body.substr(0, p - 1).rfind(sep);
        return k != std::string_view::npos && k + 1 < p - 1;
    };
    // Starts are tried from the left, so the first fit is the longest answer. Both separators are
    // tried at each start.
    for (size_t p = 0; p < n; ++p)
        if (fits(p, '\\') || fits(p, '/')) return std::string(body.substr(p));
    return std::nullopt;
}

TEST(FilePathHelperTest, ExNameMatchesTheExpressionOnEveryShortPath) {
    // One ordinary character plus each one the expression treats specially. Five characters in
    // lengths 0 to 6 give 19531 strings, few enough to try them all.
    const std::string alphabet = "a/\\.\n";
    for (size_t len = 0; len <= 6; ++len) {
        // The digits form a number in base 5 with the lowest digit first, and each number spells
        // one string.
        std::vector<size_t> digits(len, 0);
        for (;;) {
            std::string s;
            for (size_t d : digits) s += alphabet[d];
            ASSERT_EQ(FilePathHelper::GetExName(s), ExNameByEveryStart(s)) << testing::PrintToString(s);
            size_t i = 0;
            while (i < len && ++digits[i] == alphabet.size()) digits[i++] = 0;
            // The step above adds one with carry: 4,0 becomes 0,1. A carry past the last digit
            // means every string of this length was seen. For length 0 that happens right after
            // the single empty string.
            if (i == len) break;
        }
    }
}

// Paths of a megabyte from a script or a listing: each answer costs a walk, not a walk per character
// (these were quadratic, minutes each).
TEST(FilePathHelperTest, ExNameOfAMegabytePath) {
    const std::string run(1 << 20, 'x');
    // In the last case the second slash is itself the character before the answer and the first
    // slash serves as the separator. That is why the whole run comes back and not the run less two
    // characters.
    const std::vector<std::pair<std::string, Opt>> cases = {
        {run, std::nullopt},
        {"/a" + run, run.substr(1)},
        {"\\a" + run, run.substr(1)},
        {"/" + run + ".txt", "txt"},
        {"/" + run + "/" + run, run},
    };
    // Only the first eight characters go into the message, to keep a megabyte out of the output.
    for (const auto& [in, want] : cases) EXPECT_EQ(FilePathHelper::GetExName(in), want) << in.substr(0, 8);
}

TEST(FilePathHelperTest, FixedExpressions) {
    struct Case {
        const char* in;
        Opt exName;
        Opt fileName;
    };
    // The answers follow the expression, not the everyday idea of an extension. The name dir/name
    // has no dot and still gives me, while /x/y/a. gives nothing because no character follows the
    // dot. Without a separator there is neither an extension nor a file name.
    const std::vector<Case> cases = {
        {"/data/a.b.txt", "txt", "a.b.txt"},  {"/data/readme", "readme", "readme"},
        {"/x/y/a.", std::nullopt, "a."},      {"/readme", "adme", "readme"},
        {"dir/name", "me", "name"},           {"C:\\x\\y.txt", "txt", "y.txt"},
        {"bare", std::nullopt, std::nullopt}, {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilePathHelper::GetExName(c.in), c.exName) << c.in;
        EXPECT_EQ(FilePathHelper::GetFileName(c.in), c.fileName) << c.in;
    }
    // The cut is at the first dot, not the last, and a name without a dot comes back whole.
    EXPECT_EQ(FilePathHelper::RemoveExName("a.b.txt"), Opt("a"));
    EXPECT_EQ(FilePathHelper::RemoveExName("nodot"), Opt("nodot"));
    // Plain names take a short cut; every answer must be the two searches' (the file name, then its stem).
    const std::vector<std::pair<const char*, Opt>> stems = {
        {"/x/y.tar.gz", "y"},
        {"map/m_12099.bytes", "m_12099"},
        {"/a-b/C_d-9.png", "C_d-9"},
        {"dir/.hidden", ".hidden"},
        {"dir/a.", "a"},
        {"dir/a b.txt", "a b"},
        {"a.txt", std::nullopt},
        {"C:\\x\\y.txt", "y"},
        {"d/x.txt\n", "x"},
        {"d\\e/f.txt", "e/f"},
        {"d/", std::nullopt},
    };
    for (const auto& [in, stem] : stems) {
        EXPECT_EQ(FilePathHelper::GetFileNameRemoveEx(in), stem) << in;
        auto name = FilePathHelper::GetFileName(in);
        // Compares with the two separate calls as well as with the table. Where there is no file
        // name, there must be no stem either.
        EXPECT_EQ(FilePathHelper::GetFileNameRemoveEx(in),
                  name ? FilePathHelper::RemoveExName(std::string_view(*name)) : std::nullopt)
            << in;
    }
    EXPECT_EQ(FilePathHelper::GetPackName("C:\\res\\pack"), Opt("pack"));
    // A last part with a dot is no pack name.
    EXPECT_EQ(FilePathHelper::GetPackName("C:\\res\\pack.x"), std::nullopt);
    EXPECT_EQ(FilePathHelper::GetTableName("C:\\tables\\item.xlsx"), Opt("item"));
}

TEST(FilesNameComparerTest, NaturalOrder) {
    FilesNameComparerClass cmp;
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Runs of digits compare as numbers, so file2 comes before file10. When the values are equal,
    // the one with the leading zero comes first: file010 before file10, x09 before x9. A name that
    // is the start of another comes first, and upper case sorts before lower case.
    const std::vector<Case> cases = {{"file2", "file10", -1}, {"file010", "file10", -1}, {"b", "bb", -1},
                                     {"a10b", "a10b", 0},     {"x9", "x09", 1},          {"B", "a", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(cmp.Compare(c.a, c.b), c.sign) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign; a sort relies on that.
        EXPECT_EQ(cmp.Compare(c.b, c.a), -c.sign) << c.b << " vs " << c.a;
    }
    EXPECT_THROW(cmp.Compare(std::nullopt, "a"), std::invalid_argument);
    // 99999999999 is beyond the 32-bit limit of 2147483647; it is refused, not wrapped round to a
    // wrong order.
    EXPECT_THROW(cmp.Compare("f99999999999", "f1"), std::invalid_argument);
}

// A set's reader refuses it by name when a file differs from the manifest or a commit's journal names a
// temporary that is gone; several files with no manifest are refused before anything is renamed.
TEST(FileManagerTest, AFileSetReaderRefusesAMixedOrUnfinishedSetByName) {
    utils_test::TempDir dir;
    const std::string manifest = dir / "s.set";
    // The span leaves out the closing zero. It points into string literals, which live as long as
    // the program, so it stays valid inside a set.
    auto bytes = [](const char* s) { return std::span(reinterpret_cast<const uint8_t*>(s), std::strlen(s)); };
    {
        Tools::FileSet set(manifest);
        set.SaveBytes(dir / "a", bytes("one"));
        set.SaveBytes(dir / "sub/b", bytes("two"));
        set.Commit();
    }
    EXPECT_EQ(Tools::FileSet::Check(manifest, "s", false), std::nullopt);
    // The same length as before, so comparing sizes would not notice; the content has to be
    // checked.
    utils_test::WriteFile(dir / "sub/b", "TWO");
    auto mixed = Tools::FileSet::Check(manifest, "s", true);
    ASSERT_TRUE(mixed);
    EXPECT_NE(mixed->find("set s is mixed"), std::string::npos) << *mixed;
    EXPECT_NE(mixed->find("sub/b"), std::string::npos) << *mixed;

    // With the old bytes back the files match the manifest again, so the next refusal can come
    // only from the journal.
    utils_test::WriteFile(dir / "sub/b", "two");
    // The journal names a.tmp.1-1 as the temporary for a. No such file exists here, so the commit
    // can no longer be completed.
    utils_test::WriteFile(dir / "s.set.pending",
                          "zentho-set-pending 1\nM\ts.set\nF\t0\t3\t0\ta.tmp.1-1\ta\n");
    auto unfinished = Tools::FileSet::Check(manifest, "s", true);
    ASSERT_TRUE(unfinished);
    EXPECT_NE(unfinished->find("set s is unfinished"), std::string::npos) << *unfinished;
    std::filesystem::remove(dir / "s.set.pending");

    // A set without a manifest path. With two files in it Commit throws, and a keeps its old
    // content.
    Tools::FileSet loose;
    loose.SaveBytes(dir / "a", bytes("new"));
    loose.SaveBytes(dir / "c", bytes("new"));
    EXPECT_THROW(loose.Commit(), std::logic_error);
    EXPECT_EQ(utils_test::ReadFile(dir / "a"), "one");
}

// Temporaries of the safe writer's naming are swept when their writer is gone; a live writer's stay.
TEST(FileManagerTest, TemporariesOfDeadWritersAreSweptAndALiveWritersKept) {
    utils_test::TempDir dir;
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    // The wait matters: until it is collected, an ended child still holds its process id and could
    // pass for a live writer.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    char dead[64], live[64];
    // The writer's process id stands in the name in hexadecimal, followed by a dash and a number:
    // id 4660 gives a.tmp.1234-3.
    std::snprintf(dead, sizeof dead, "a.tmp.%lx-3", static_cast<unsigned long>(child));
    std::snprintf(live, sizeof live, "a.tmp.%lx-4", static_cast<unsigned long>(::getpid()));
    // The last two names lack the full form, one having no process id and the other no .tmp part,
    // so the sweep must leave them alone.
    for (const char* name : std::initializer_list<const char*>{dead, live, "a.tmp", "notes.1-2x"})
        utils_test::WriteFile(dir / name, "x");
    EXPECT_EQ(Engine::SafeFile::SweepDeadTemporaries(dir.path()), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / dead));
    for (const char* name : std::initializer_list<const char*>{live, "a.tmp", "notes.1-2x"})
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}
