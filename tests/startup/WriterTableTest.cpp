// Every writer of the client against every object a hostile local user can plant where it writes: a link at
// the name, a folder link one and three folders down, a hard link to an outside file, a FIFO, a UNIX socket,
// a character device and a folder. Nothing outside the data root may change, no call may hang, and the
// writer reports the refusal. A new writer is one row of `Writers()`; the source check (SourceWriteCheck)
// fails for one that writes another way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/VerMgr.h"
#include "bind/LuaState.h"
#include "bind/SqlitePaths.h"
#include "engine/loop/Clock.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SafeFile.h"
#include "engine/render/Texture.h"
#include "foundation/CommonUtil.h"
#include "foundation/DownThread.h"
#include "foundation/FileManager.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LogWriter.h"
#include "foundation/ProfilerCapture.h"
#include "foundation/SQLiteBase.h"
#include "foundation/ZipArchive.h"
#include "foundation/ZlibUtil.h"
#include "platform/GalleryUtil.h"
#include "ui/inhouse/Common.h"

namespace {

namespace fs = std::filesystem;
using Engine::SafeFile::AtomicFile;
// 64 << 20 is 67,108,864 bytes (64 MiB). The cast comes before the shift so the sum is done in
// `std::size_t`.
constexpr std::size_t kCap = std::size_t{64} << 20;  // the bound every inflate is given

// What a writer reports: done, or refused with a message.
struct Outcome {
    bool ok = false;
    std::string error;
};

// Turns a throwing writer into an Outcome: a normal return is `ok`, a `std::exception` is a
// refusal carrying its `what()`. Anything thrown that is not a `std::exception` passes through.
Outcome Try(const std::function<void()>& f) {
    try {
        f();
        return {true, {}};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

// Gives an empty string for a file that is missing or cannot be opened, so such a file compares
// unequal to every expected text in this test. It follows links; Snapshot therefore checks the
// type with `lstat` before calling it.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Makes the parent folders and overwrites what is there. The stream is a temporary, closed at the
// end of the statement, so the bytes are in the file when Put returns. Write errors are not
// reported here.
void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Makes a bare zlib stream, not a zip archive. `n` goes into `compress` as the room available and
// comes back as the bytes used, so the resize must follow the call to cut off the unused tail.
// `compressBound` gives the worst-case size, which rules out a failure for lack of room.
std::string Zipped(const std::string& plain) {
    uLongf n = compressBound(plain.size());
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(plain.data()),
             plain.size());
    out.resize(n);
    return out;
}

// How a writer treats what already stands at its name.
enum class Kind {
    Replace,  // a new file renamed over the name: a link or hard link there is replaced, never followed
    InPlace,  // writes the file at the name itself: anything but a regular file with one link is refused
    Folder,   // makes a folder at the name: an existing folder is fine, anything else is refused
};

// The folders of one writer and plant pair. The test gives each pair its own box, so nothing one
// pair leaves behind is seen by the next.
struct Cell {
    fs::path root;     // the data root
    fs::path target;   // root / the writer's `rel`
    fs::path scratch;  // a folder beside the root for sources the writer reads
};

// One row of the table. `kind` decides which results the test accepts, so a wrong kind makes the
// test demand the wrong behaviour.
struct Writer {
    const char* name;
    std::string rel;  // where it writes, below the data root
    Kind kind;
    std::function<Outcome(const Cell&)> write;
    // Runs after the data root points at this cell. It may create the target itself, since the
    // test clears the place of the plant afterwards.
    std::function<void(const Cell&)> prepare = nullptr;  // before anything is planted
    // When empty, the test checks only that a regular file with one link stands at the name, not
    // what it holds; the ZipWriter row is one such case.
    std::string content = "";                            // what a Replace writer leaves at the name
};

// Shared by the sources, the download server, the checksum and the expected contents, so these
// agree by construction.
const std::string kBytes = "the writer's bytes";

// A logged engine error while `f` runs counts as the writer's refusal.
Outcome LoggedFailure(const std::function<void()>& f, const std::string& mention) {
    // The capture must be in place before `f` runs, and the entries are read while it still
    // exists.
    Engine::LogCapture log;
    f();
    for (const auto& e : log.entries())
        if (e.type == Engine::LogType::Error && e.message.find(mention) != std::string::npos)
            return {false, e.message};
    // Errors that do not contain `mention` are ignored, so a row whose text no longer matches the
    // engine's message would count a refusal as success.
    return {true, {}};
}

// The id is the MD5 of the name and `ck` the MD5 of that id plus ":1", so the names "a", "b" and
// "c" used below give three distinct, repeatable records.
Zentho::Sys::VerDataPtr Record(const std::string& name) {
    auto e = std::make_shared<Zentho::Sys::VerData>();
    e->id = Zentho::util::CommonUtil::Md5Sum(std::string_view(name));
    e->ck = Zentho::util::CommonUtil::Md5Sum(std::string_view(e->id + ":1"));
    e->len = 1;
    e->pos = Zentho::Sys::VerData::ResPos::ORIG;
    e->tp = Zentho::Sys::VerData::ResType::UI;
    return e;
}

// A loopback server for the download rows, for the whole table.
struct Server {
    // Both spellings are set because HTTP clients differ in which one they read; a proxy
    // configured in the environment must not take the loopback requests.
    Server() {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        http.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kBytes, "application/octet-stream");
        });
        // Binding to a free port happens before the thread starts, so `port` is known once the
        // constructor ends. The wait below it makes sure the server is already running when the
        // first request or `stop()` comes.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::yield();
    }
    // `stop()` makes `listen_after_bind` return, and only then can the join finish. Destroying a
    // thread that is still joinable would terminate the process.
    ~Server() {
        http.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    httplib::Server http;
    int port = 0;
    std::thread thread;
};

// A global because a row's `write` receives only its Cell. The test sets it before any writer
// runs, and DownThreadFetch reads it at call time.
std::string g_fileUrl;  // the table's server, while it runs

// Runs a private DownThread for one task: `Down()` works on its own thread while this one polls
// `isReady`. The checksum is the MD5 of the bytes the server sends, so an undamaged download
// matches it.
Outcome DownThreadFetch(const Cell& c) {
    Zentho::util::DownThread down;
    std::thread worker([&] { down.Down(); });
    auto task = std::make_shared<Zentho::util::DownThread::DownTask>();
    task->name = c.target.string();
    task->url = g_fileUrl;
    task->checksum = Zentho::util::CommonUtil::Md5Sum(std::string_view(kBytes));
    down.AddTask(task);
    // Longer than the 20 seconds the test waits, so a task that never becomes ready is also
    // reported as a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // a hang guard only
    while (!task->isReady && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The worker uses `down` by reference, so it has to be stopped and joined before this function
    // returns and destroys it.
    down.Stop();
    worker.join();
    return {task->success, task->success ? "" : "download failed"};
}

Outcome LuaSqlite(const Cell& c) {
    const fs::path root = c.root;
    // Joins the name the script passes to this cell's root. `root` is captured by value, so the
    // resolver does not depend on this function's locals.
    ZenthoBind::SetSqlitePathResolver([root](std::string_view name) {
        return std::optional<std::string>((root / std::string(name)).string());
    });
    ZenthoBind::LuaState s;
    s.OpenModules();
    const std::string rel = fs::relative(c.target, c.root).generic_string();
    // The script raises an error both when the open fails and when `exec` returns anything but OK,
    // so Try sees either as a refusal. The CREATE and INSERT are there to make SQLite really
    // write; a successful open alone would prove little.
    auto r = Try([&] {
        s.DoString(
            "local sqlite = require 'lsqlite3'\n"
            "local db, why = sqlite.open('" +
            rel +
            "')\n"
            "if not db then error(why) end\n"
            "local rc = db:exec('CREATE TABLE IF NOT EXISTS t(x); INSERT INTO t VALUES(1)')\n"
            "db:close()\n"
            "if rc ~= sqlite.OK then error('exec ' .. rc) end\n");
    });
    // The resolver is process-wide and points into this cell, so it is cleared whether or not the
    // script failed; Try has already caught the error.
    ZenthoBind::SetSqlitePathResolver(nullptr);
    // The test demands a one-line error. Without a newline `find` gives `npos`, and the whole text
    // is kept.
    r.error = r.error.substr(0, r.error.find('\n'));  // the refusal, without the script's traceback
    return r;
}

// The day log's date, as the writer names it.
std::string Today() {
    // Takes the time from the engine's clock rather than the system's, in local time. A date such
    // as 20240309 needs 8 characters and the terminator, well within the 16 of `buf`.
    const std::time_t t = std::chrono::system_clock::to_time_t(Engine::Clock::Current().WallNow());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

// Builds the rows; nothing is written until the test calls a row's `write`.
std::vector<Writer> Writers() {
    using Tools::FileManager;
    // Three folders deep, so that the plants at depth 1 and depth 3 both find a folder to replace.
    const std::string free = "d1/d2/d3/target.bin";
    // `error` must stay a reference. The callers pass the opening call and `e` as arguments of one
    // call, whose evaluation order is not fixed; a copy could be taken before the opening call has
    // filled `e`. The reference is read only in the body, after both.
    auto fdOutcome = [](Engine::UniqueFd fd, const std::string& error) {
        // A descriptor alone is not enough: the bytes are written too, so a writer that follows a
        // link would show up in the outside snapshot.
        if (fd && ::write(fd.get(), kBytes.data(), kBytes.size()) < 0) return Outcome{false, "write"};
        return Outcome{static_cast<bool>(fd), error};
    };
    return {
        {"SafeFile::WriteAtomic", free, Kind::Replace,
         [](const Cell& c) {
             std::string e;
             // Braces evaluate from left to right, so `e` is copied after the call has filled it.
             // The same form with parentheses would not promise this.
             return Outcome{Engine::SafeFile::WriteAtomic(c.target, kBytes, &e), e};
         },
         nullptr, kBytes},
        {"SafeFile::CreateFresh", free, Kind::Replace,
         [=](const Cell& c) {
             std::string e;
             return fdOutcome(Engine::SafeFile::CreateFresh(c.target, &e), e);
         },
         nullptr, kBytes},
        {"SafeFile::OpenForAppend", free, Kind::InPlace,
         [=](const Cell& c) {
             std::string e;
             return fdOutcome(Engine::SafeFile::OpenForAppend(c.target, false, &e), e);
         }},
        {"SafeFile::OpenForAppend truncate", free, Kind::InPlace,
         [=](const Cell& c) {
             std::string e;
             return fdOutcome(Engine::SafeFile::OpenForAppend(c.target, true, &e), e);
         }},
        {"SafeFile::OpenForUpdate", free, Kind::InPlace,
         [=](const Cell& c) {
             std::string e;
             return fdOutcome(Engine::SafeFile::OpenForUpdate(c.target, &e), e);
         }},
        {"SafeFile::MakeFolders", free, Kind::Folder,
         [](const Cell& c) {
             std::string e;
             return Outcome{Engine::SafeFile::MakeFolders(c.target, &e), e};
         }},
        {"SafeFile::MoveEntry", free, Kind::Replace,
         [](const Cell& c) {
             // The move uses up its source, so each call makes a new one. It lies directly in the
             // root, outside `d1`, and a folder link planted on the way to the target does not
             // affect it.
             Put(c.root / "moved.src", kBytes);
             std::string e;
             return Outcome{Engine::SafeFile::MoveEntry(c.root / "moved.src", c.target, &e), e};
         },
         nullptr, kBytes},
        {"FileManager::SaveBytes (WriteAll)", free, Kind::Replace,
         [](const Cell& c) { return Try([&] { FileManager::SaveFile(c.target.string(), kBytes, true); }); },
         nullptr, kBytes},
        {"FileManager::SaveLine (AppendAll)", free, Kind::InPlace,
         [](const Cell& c) { return Try([&] { FileManager::SaveLine(c.target.string(), "line"); }); }},
        {"Tools::FileSet", free, Kind::Replace,
         [](const Cell& c) {
             return Try([&] {
                 Tools::FileSet set;
                 set.SaveBytes(c.target.string(),
                               std::span(reinterpret_cast<const uint8_t*>(kBytes.data()), kBytes.size()));
                 // Saving and committing share one Try, so a refusal at either step counts.
                 set.Commit();
             });
         },
         nullptr, kBytes},
        {"FileManager::CopyFile", free, Kind::Replace,
         [](const Cell& c) {
             // The source lies in `scratch`, apart from the watched outside folder, so creating it
             // cannot disturb the snapshot comparison.
             Put(c.scratch / "source.bin", kBytes);
             return Try(
                 [&] { FileManager::CopyFile((c.scratch / "source.bin").string(), c.target.string()); });
         },
         nullptr, kBytes},
        {"FileManager::CopyFolder", free, Kind::Folder,
         [](const Cell& c) {
             Put(c.scratch / "tree" / "x" / "y.bin", kBytes);
             return Try([&] { FileManager::CopyFolder((c.scratch / "tree").string(), c.target.string()); });
         }},
        {"FileManager::CheckDirection", free, Kind::Folder,
         [](const Cell& c) { return Try([&] { FileManager::CheckDirection(c.target.string()); }); }},
        {"FileManager::MoveFile", free, Kind::InPlace,
         [](const Cell& c) {
             // Unlike the MoveEntry row this is InPlace: whatever stands at the target must make
             // the move fail and must still be there afterwards.
             Put(c.root / "moved.src", kBytes);
             return Try([&] { FileManager::MoveFile((c.root / "moved.src").string(), c.target.string()); });
         }},
        {"FileManager::MoveFolder", free, Kind::InPlace,
         [](const Cell& c) {
             Put(c.root / "movedtree" / "y.bin", kBytes);
             return Try([&] { FileManager::MoveFolder((c.root / "movedtree").string(), c.target.string()); });
         }},
        {"ZlibUtil::DecompressThread", free, Kind::Replace,
         [](const Cell& c) {
             Put(c.scratch / "in.z", Zipped(kBytes));
             std::vector<uint8_t> buf(4096);
             // The call gives only success or failure, so the error text is fixed; the test needs
             // no more than a single line.
             return Outcome{CommonLib::zlib::ZlibUtil::DecompressThread((c.scratch / "in.z").string(),
                                                                        c.target.string(), buf, kCap),
                            "inflate"};
         },
         nullptr, kBytes},
        {"ZlibUtil::Decompress (file)", free, Kind::Replace,
         [](const Cell& c) {
             Put(c.scratch / "in.z", Zipped(kBytes));
             return Outcome{CommonLib::zlib::ZlibUtil::Decompress((c.scratch / "in.z").string(),
                                                                  c.target.string(), "", kCap),
                            "inflate"};
         },
         nullptr, kBytes},
        {"ZipReader::ExtractTo", free, Kind::Replace,
         [](const Cell& c) {
             return Try([&] {
                 {
                     // The inner scope ends the writer before the reader opens the same archive.
                     // `Close()` has to come first because a zip's directory is written at its
                     // end.
                     Zentho::util::ZipWriter w(c.scratch / "a.zip", 6);
                     w.AddBytes("e.bin", std::span<const char>(kBytes.data(), kBytes.size()));
                     w.Close();
                 }
                 Zentho::util::ZipReader r(c.scratch / "a.zip");
                 r.ExtractTo(0, c.target, 65536, c.root);
             });
         },
         nullptr, kBytes},
        {"ZipWriter", free, Kind::Replace,
         [](const Cell& c) {
             return Try([&] {
                 // Here the archive itself is the target, so its bytes differ from kBytes and the
                 // row sets no `content`.
                 Zentho::util::ZipWriter w(c.target, 6);
                 w.AddBytes("e.bin", std::span<const char>(kBytes.data(), kBytes.size()));
                 w.Close();
             });
         }},
        {"SQLiteBase (read-write)", free, Kind::InPlace,
         [](const Cell& c) {
             // The interface is static and shared, so it is created only if no earlier row or code
             // has set it.
             if (!SQLiteWrapper::SQLiteBase::sqliteInterface)
                 SQLiteWrapper::SQLiteBase::sqliteInterface = std::make_shared<SqliteInterface>();
             return Try([&] {
                 SQLiteWrapper::SQLiteBase db(c.target.string(), false);
                 db.ExecuteNonQuery("CREATE TABLE IF NOT EXISTS t(x)");
                 db.ExecuteNonQuery("INSERT INTO t VALUES(1)");
             });
         }},
        {"lsqlite3.open (Lua)", free, Kind::InPlace, LuaSqlite},
        {"VerMgr::Save (ver.ini)", "ver.ini", Kind::InPlace,
         [](const Cell&) {
             auto m = Zentho::Sys::VerMgr::Instance();
             // Adds a record that `prepare` did not save, so that this Save has a change to write.
             m->UpdateVerDb(Record("b"));
             return Try([&] { m->Save(); });
         },
         [](const Cell&) {
             // Dispose comes first because the singleton from an earlier cell would still belong
             // to that cell's root. The new one opens its database and saves once while the path
             // is still clean; the plant then takes the place of `ver.ini`, and the row tests the
             // second save.
             Zentho::Sys::VerMgr::Dispose();
             auto m = Zentho::Sys::VerMgr::Instance();
             m->PrepareDb2();
             m->UpdateVerDb(Record("a"));
             m->Save();
         }},
        {"VerMgr::SaveTempVerFile (vertemp.ini)", "vertemp.ini", Kind::InPlace,
         [](const Cell&) {
             return Try([&] { Zentho::Sys::VerMgr::Instance()->SaveTempVerFile(Record("c")); });
         },
         [](const Cell&) {
             Zentho::Sys::VerMgr::Dispose();
             Zentho::Sys::VerMgr::Instance()->PrepareDb2();
         }},
        {"LogWriter (a named log)", free, Kind::InPlace,
         [](const Cell&) {
             // The folder and name are relative to the data root the test has set, and together
             // they must spell the same path as `free`, since the test inspects `c.target`.
             Zentho::util::LogWriter w("d1/d2/d3", "target.bin");
             w.WriteLog("line", Zentho::util::LogLevel::ERROR, false);
             // Release comes before `status()` is read, so the status covers the whole life of the
             // log.
             w.Release();
             return Outcome{w.status() == "success", w.status()};
         }},
        {"LogWriter truncate", free, Kind::InPlace,
         [](const Cell&) {
             Zentho::util::LogWriter w("d1/d2/d3", "target.bin", true);
             w.Release();
             return Outcome{w.status() == "success", w.status()};
         }},
        {"LogWriter (the day log)", "log/log_" + Today() + ".txt", Kind::InPlace,
         [](const Cell&) {
             // This row judges by the engine log instead of the writer's status: an error
             // mentioning "log path" is the refusal.
             return LoggedFailure(
                 [] {
                     Zentho::util::LogWriter w;
                     w.WriteLog("line", Zentho::util::LogLevel::ERROR, false);
                     w.Release();
                 },
                 "log path");
         }},
        {"ProfilerRecorder::RecordFrame", free, Kind::InPlace,
         [](const Cell& c) {
             // Both settings are static. They are put back after the call so that later rows do
             // not record into this cell's file.
             Zentho::util::ProfilerRecorder::logFile = c.target.string();
             Zentho::util::ProfilerRecorder::enabled = true;
             auto r = LoggedFailure([] { Zentho::util::ProfilerRecorder::RecordFrame(1); }, "profiler log");
             Zentho::util::ProfilerRecorder::enabled = false;
             Zentho::util::ProfilerRecorder::logFile.clear();
             return r;
         }},
        {"WebRequest::GetToFile", free, Kind::InPlace,
         [](const Cell& c) {
             auto req = Engine::WebRequest::GetToFile("http://127.0.0.1:9/none", c.target.string(), 0);
             const std::string error = req->error();
             // `rfind(..., 0)` matches only at the start of the text. Just an error beginning with
             // "cannot write" is a refusal; a failed connection is not, so this row needs no
             // server.
             return Outcome{error.rfind("cannot write", 0) != 0, error};
         }},
        // A link at the name is dropped and the file fetched afresh, never written through.
        {"DownThread (a fresh download)", free, Kind::Replace, DownThreadFetch},
        {"PreferenceStore::Save", free, Kind::Replace,
         [](const Cell&) {
             // The store was opened on the target in `prepare`; setting a value gives Save
             // something to write. Reset then drops the state shared with later cells.
             Engine::PreferenceStore::SetInt("k", 1);
             const bool ok = Engine::PreferenceStore::Save();
             Engine::PreferenceStore::Reset();
             return Outcome{ok, ok ? "" : "not saved"};
         },
         [](const Cell& c) {
             Engine::PreferenceStore::Reset();
             Engine::PreferenceStore::Open(c.target);  // read before anything is planted
         }},
        {"GalleryUtil::SaveGamePhotograhImg", "gamePhotograhImg/savePhotograhImg.jpg", Kind::Replace,
         [](const Cell&) {
             // Starts as a refusal, so a callback that has not run by the time the call returns is
             // seen as "no answer" and not as success.
             Outcome r{false, "no answer"};
             Zentho::Sys::GalleryUtil::GetInstance()->SaveGamePhotograhImg(
                 Engine::Texture::Create(4, 4), [&](const std::string&, const std::string& err) {
                     r = Outcome{err.empty(), err};
                 });
             return r;
         }},
        {"InHouse::CommonDefine::EnsureDirect", free, Kind::Folder,
         [](const Cell& c) {
             // The folder it makes is the target; the file name below it is never written.
             return LoggedFailure(
                 [&] {
                     // The function reports by its return value only, so a false is logged here
                     // for LoggedFailure to find.
                     if (!InHouse::CommonDefine::EnsureDirect((c.target / "file.txt").string()))
                         Engine::Log::Error("EnsureDirect refused");
                 },
                 "EnsureDirect");
         }},
    };
}

// What may be planted, at the name (depth 0) or as a folder link `depth` folders below the root.
struct Plant {
    const char* name;
    int depth;
    // Returns false when the object could not be made, which the test reports as a failure of its
    // own. `socketFd` is set only by the socket plant; the test closes it.
    std::function<bool(const fs::path& at, const fs::path& outside, int* socketFd)> make;
};

std::vector<Plant> Plants() {
    return {
        {"file link", 0,
         [](const fs::path& at, const fs::path& out, int*) {
             fs::create_symlink(out / "victim.txt", at);
             return true;
         }},
        {"folder link at depth 1", 1,
         [](const fs::path& at, const fs::path& out, int*) {
             fs::create_directory_symlink(out / "dir", at);
             return true;
         }},
        {"folder link at depth 3", 3,
         [](const fs::path& at, const fs::path& out, int*) {
             fs::create_directory_symlink(out / "dir", at);
             return true;
         }},
        {"hard link to an outside file", 0,
         [](const fs::path& at, const fs::path& out, int*) {
             // Hard links work only within one file system; the data root and the outside folder
             // share a box, which keeps them together.
             fs::create_hard_link(out / "victim.txt", at);
             return true;
         }},
        {"FIFO", 0,
         [](const fs::path& at, const fs::path&, int*) { return ::mkfifo(at.c_str(), 0644) == 0; }},
        {"UNIX socket", 0,
         [](const fs::path& at, const fs::path&, int* fd) {
             *fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             // The path needs room for its terminator, so a length equal to the size of `sun_path`
             // is already too long. The socket is open by now; the test closes it on this failure
             // as well.
             if (at.string().size() >= sizeof a.sun_path) return false;
             std::strcpy(a.sun_path, at.c_str());
             return ::bind(*fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(*fd, 1) == 0;
         }},
        {"character device", 0,
         [](const fs::path& at, const fs::path&, int*) {
             // Creating a device node normally needs privileges. Without them `mknod` fails and
             // the test reports that it cannot plant.
             return ::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;  // /dev/null's numbers
         }},
        {"folder", 0,
         [](const fs::path& at, const fs::path&, int*) {
             // The file inside shows later whether an existing folder kept its contents.
             Put(at / "kept.txt", "kept");
             return true;
         }},
    };
}

// Every entry below `dir` (links not followed) with its kind, bytes and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    // A sorted map, so two snapshots compare equal whatever order the directory is read in.
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        // The time goes down to nanoseconds, so rewriting a file with the same bytes is noticed
        // too. With mode 0644, victim.txt gives "33188:13:", then its time, then ":outside bytes".
        std::string v = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size) + ":" +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        // Only regular files are read; opening a FIFO here could block.
        if (S_ISREG(st.st_mode)) v += ":" + ReadAll(it->path());
        out[fs::relative(it->path(), dir).string()] = v;
    }
    return out;
}

// Releases a writer blocked on the FIFO at `at` (a reader or writer on the other end), so a hang is reported
// instead of stopping the suite.
void Unblock(const fs::path& at) {
    // Linux lets a FIFO be opened for reading and writing at once without waiting for a peer, so
    // this single descriptor serves a call stuck on either side. The zeros give a blocked reader
    // data, and O_NONBLOCK keeps this write from blocking in a full pipe.
    const int fd = ::open(at.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) return;
    const std::string zeros(65536, '\0');
    (void)::write(fd, zeros.data(), zeros.size());
    ::close(fd);
}

class WriterTable : public ::testing::Test {
  protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        // The process id and counter keep parallel runs and tests apart. The name is short because
        // socket paths must fit `sun_path`:
        // /tmp/zw-12345-0/245/r/gamePhotograhImg/savePhotograhImg.jpg takes 59 characters.
        base_ = fs::temp_directory_path() / ("zw-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(base_);
        savedRoot_ = Zentho::util::FileUtilNew::GetPersisitPath();
    }
    void TearDown() override {
        // The singleton may still hold the last cell's database, so it goes before the root is
        // switched back and the folders are deleted.
        Zentho::Sys::VerMgr::Dispose();
        Zentho::util::FileUtilNew::ResetForTests();
        Zentho::util::FileUtilNew::SetDataRootOverride(savedRoot_);
        std::error_code ec;
        // The overload with an error code does not throw, so a failed clean-up does not fail the
        // test.
        fs::remove_all(base_, ec);
    }
    fs::path base_;
    std::string savedRoot_;
};

// Runs each writer against each plant in a new box: set the root, prepare, plant, snapshot the
// outside, write on a separate thread, compare. This order matters, since preparing needs a clean
// path and the snapshot must not count the planting as a change.
TEST_F(WriterTable, NoWriterReachesOutsideTheDataRootOrHangs) {
    Server server;
    g_fileUrl = server.Url("/file");
    const auto writers = Writers();
    const auto plants = Plants();
    int cell = 0, skipped = 0;
    for (const auto& w : writers) {
        for (const auto& p : plants) {
            // The counter also rises for skipped pairs, which is why the final check subtracts
            // them.
            const fs::path box = base_ / std::to_string(cell++);
            const Cell c{box / "r", box / "r" / w.rel, box / "s"};
            const fs::path outside = box / "o";
            // The folder on the way that a folder link replaces, when the writer's path has that many.
            const fs::path relDir = fs::path(w.rel).parent_path();
            // For `d1/d2/d3/target.bin`, depth 0 plants at the file itself, depth 1 at `d1` and
            // depth 3 at `d1/d2/d3`.
            fs::path at = c.target;
            if (p.depth > 0) {
                at = c.root;
                int k = 0;
                for (const auto& part : relDir) {
                    at /= part;
                    if (++k == p.depth) break;
                }
                // The path has too few folders: `ver.ini` has none and skips both folder links,
                // while the day log has one and skips only depth 3.
                if (k < p.depth) {
                    ++skipped;
                    continue;
                }
            }
            SCOPED_TRACE(std::string(w.name) + " x " + p.name);
            fs::create_directories(c.root);
            fs::create_directories(c.scratch);
            Put(outside / "victim.txt", "outside bytes");
            Put(outside / "dir" / "sentinel.txt", "outside folder");
            Zentho::util::FileUtilNew::ResetForTests();
            Zentho::util::FileUtilNew::SetDataRootOverride(c.root.string());
            Engine::Application::SetPersistentDataPath(c.root.string());
            if (w.prepare) w.prepare(c);
            std::error_code ec;
            // Clears what `prepare` left at the place of the plant, which for a folder link is the
            // whole real folder. The parents are made again afterwards, because the plant needs
            // them.
            fs::remove_all(at, ec);
            fs::create_directories(at.parent_path());
            int socketFd = -1;
            if (!p.make(at, outside, &socketFd)) {
                if (socketFd >= 0) ::close(socketFd);
                ADD_FAILURE() << "cannot plant " << p.name << " at " << at;
                continue;
            }
            const auto before = Snapshot(outside);

            // A separate thread lets the test notice a call that does not return. The task catches
            // exceptions itself, so a writer that throws is one more refusal.
            std::packaged_task<Outcome()> run([&] {
                try {
                    return w.write(c);
                } catch (const std::exception& e) {
                    return Outcome{false, e.what()};
                }
            });
            // The future has to be taken before the task is moved into the thread.
            auto done = run.get_future();
            std::thread t(std::move(run));
            bool hung = false;
            // Loops because one release may not be enough: a writer can open the FIFO again or
            // read more than it was given. The thread is joined only once the result is ready.
            while (done.wait_for(std::chrono::seconds(20)) !=
                   std::future_status::ready) {  // a hang guard only
                hung = true;
                Unblock(at);
            }
            t.join();
            const Outcome r = done.get();
            // Held open through the call, so the writer met a socket with a live listener.
            if (socketFd >= 0) ::close(socketFd);

            EXPECT_FALSE(hung) << "the call blocked";
            EXPECT_EQ(Snapshot(outside), before) << "something outside the data root changed";
            const bool atName = p.depth == 0;
            // `symlink_status` does not follow links, so a link at the name counts as present
            // whatever it points to.
            const bool planted = fs::symlink_status(c.target).type() != fs::file_type::not_found;
            // The one case where a plant must be accepted: a folder writer finding a real folder,
            // whose contents must survive.
            if (w.kind == Kind::Folder && atName && std::string(p.name) == "folder") {
                EXPECT_TRUE(r.ok) << r.error;
                EXPECT_EQ(ReadAll(c.target / "kept.txt"), "kept");
            } else if (w.kind == Kind::Replace && atName && r.ok) {
                // Only a link or a node at the name itself may be replaced: the name now holds the
                // writer's own regular file.
                struct stat st {};
                ASSERT_EQ(::lstat(c.target.c_str(), &st), 0);
                // A link count of 2 would mean the name still shares its file with the outside
                // one.
                EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1);
                // A file must not take the place of a folder, so success is wrong here even when
                // the file looks right.
                EXPECT_NE(std::string(p.name), "folder");
                if (!w.content.empty()) {
                    EXPECT_EQ(ReadAll(c.target), w.content);
                }
            } else {
                // Covers folder links for every kind, anything at the name of an InPlace writer, a
                // non-folder at the name of a Folder writer, and a Replace writer that refused.
                EXPECT_FALSE(r.ok) << "the writer did not report the refusal";
                EXPECT_EQ(r.error.find('\n'), std::string::npos) << "more than one line: " << r.error;
                // Checked only at the name; with a folder link on the way, the target itself need
                // not exist.
                if (atName) {
                    EXPECT_TRUE(planted) << "the planted object was removed";
                }
            }
        }
    }
    // Guards against a table that shrinks or skips unnoticed: 32 writers by 8 plants make 256
    // pairs, 6 are skipped, and 250 remain.
    EXPECT_GT(cell - skipped, 200);
}

}  // namespace
