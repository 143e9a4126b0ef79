// Every reader that can refuse many records of one pass logs a few of them, then one line with the count:
// a list of a hundred bad records gives at most three record lines and one count line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ZipTestSupport.h"
#include "assets/VerData.h"
#include "assets/VerMgr.h"
#include "startup/DownResThread.h"
#include "startup/IOSUnZipUI.h"
#include "startup/ZipMgr.h"

namespace {

namespace fs = std::filesystem;
using Zentho::Sys::VerData;
using namespace zip_test;

constexpr int kBad = 100;

TEST(RefusalLines, EachReaderLogsAFewRefusalsThenOneCount) {
    struct Reader {
        const char* name;
        const char* recordLine;  // what each shown refusal's line holds
        std::function<void(const fs::path&)> run;
    };
    const std::vector<Reader> readers = {
        {"version list walk", "ver list record skipped",
         [](const fs::path&) {
             std::string text;
             for (int i = 0; i < kBad; ++i) text += "bad" + std::to_string(i) + "|";
             (void)VerData::WalkText(text, [](VerData&) {});
         }},
        {"ver.ini", " skipped: ",
         [](const fs::path&) {
             Zentho::Sys::VerMgr::Dispose();
             const std::string path = Zentho::Sys::VerMgr::VerIniPath();
             fs::create_directories(fs::path(path).parent_path());
             std::ofstream(path, std::ios::binary) << std::string(VerData::DATA_LEN * kBad, '\x01');
             Zentho::Sys::VerMgr::Instance()->PrepareDb2();
             Zentho::Sys::VerMgr::Dispose();
         }},
        {"zip list", "zip list: refused name",
         [](const fs::path&) {
             std::string text;
             for (int i = 0; i < kBad; ++i) text += "a/b" + std::to_string(i) + ",1\n";
             size_t lines = 0;
             (void)Zentho::Sys::IOSUnZipUI::ParseZipList(text, lines);
         }},
        {"unzip", "entry leaves the target folder",
         [](const fs::path& dir) {
             std::vector<std::string> entries;
             for (int i = 0; i < kBad; ++i) entries.push_back("../e" + std::to_string(i) + ".txt=1");
             MakeZip(dir.string(), (dir / "a.zip").string(), entries);
             (void)ZipMgr::ZipHelper::UnZip((dir / "a.zip").string(), (dir / "out").string());
         }},
        {"unzip into letter folders", "entry leaves the target folder",
         [](const fs::path& dir) {
             std::vector<std::string> entries;
             for (int i = 0; i < kBad; ++i) entries.push_back("d" + std::to_string(i) + "/..=1");
             MakeZip(dir.string(), (dir / "b.zip").string(), entries);
             ZipMgr::ZipHelper::UnZipFile((dir / "b.zip").string(), (dir / "out2").string() + "/");
         }},
        {"hot-update download", "down loaded failed filename",
         [](const fs::path& dir) {
             // Entries that can never be installed: each fails its attempts without a transfer.
             std::vector<Zentho::Sys::VerDataPtr> entries;
             for (int i = 0; i < kBad; ++i) {
                 auto e = std::make_shared<VerData>();
                 e->FromStr("res" + std::to_string(i) + ",nothex,3000,2");
                 e->pos = VerData::ResPos::REMOTE_DATA;
                 entries.push_back(e);
             }
             const int saved = Zentho::Sys::DownResThread::Settings::attempts;
             Zentho::Sys::DownResThread::Settings::attempts = 2;  // the checksum lines count 2 * kBad
             Zentho::Sys::DownResThread w(entries, dir.string(), "http://127.0.0.1:9");
             w.Down();
             Zentho::Sys::DownResThread::Settings::attempts = saved;
         }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        LogCapture logs;
        TempDir tmp;
        r.run(tmp.path());
        // An unzip answers on the main-thread queue: taken here, so no later test hears it.
        while (CSEventTool::QueuedCount() > 0) CSEventTool::OnUpdate();
        if (auto* w = Zentho::util::LoggerHelper::logWriter()) w->Flush();
        EXPECT_GE(logs.Count(r.recordLine), 1u);
        EXPECT_LE(logs.Count(r.recordLine), 3u);
        EXPECT_EQ(logs.Count(std::to_string(kBad) + " in all)"), 1u);
    }
}

}  // namespace
