/*
 * Isolates asset tests from each other by pointing the static path, version and logging settings
 * at a temporary folder. SetUp prepares the folders and redirects the settings before it disposes
 * VerMgr, so an instance created later starts from the new paths. TearDown disposes VerMgr again
 * before the folder is deleted. Log lines arrive through a static callback and share one mutex
 * with the helpers that search them.
 */
#pragma once
// Fixture of the asset tests: a fresh data root and package folder per test, the version database and the
// weak cache forgotten around each test, and logged lines collected for assertions.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "assets/VerMgr.h"
#include "engine/platform/Application.h"
#include "foundation/CommonUtil.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"

namespace assets_test {

class AssetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The counter separates tests within a process and the pid separates processes running in
        // parallel: the first test of process 42 uses "zentho-assets-42-0".
        static std::atomic<int> n{0};
        base_ = std::filesystem::temp_directory_path() /
                ("zentho-assets-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // Pids are reused, so a folder left by an aborted run could otherwise leak its files into
        // this test.
        std::filesystem::remove_all(base_);
        root_ = base_ / "data";
        package_ = base_ / "package";
        std::filesystem::create_directories(root_);
        std::filesystem::create_directories(package_);
        Zentho::util::FileUtilNew::ResetForTests();
        Zentho::util::FileUtilNew::SetDataRootOverride(root_.string());
        Engine::Application::SetStreamingAssetsPath(package_.string());
        Zentho::Sys::LocalConfig::isUnzipRes = false;
        Zentho::Sys::LocalConfig::cdnUrl = "http://cdn.test";
        Zentho::Sys::VerMgr::Dispose();
        // The callback captures this fixture, so TearDown must clear it before the fixture is
        // destroyed.
        Zentho::util::LoggerHelper::OnLog = [this](const std::string& line, Zentho::util::LogLevel) {
            std::lock_guard lock(logMutex_);
            logLines_.push_back(line);
        };
    }
    void TearDown() override {
        Zentho::Sys::VerMgr::Dispose();
        Zentho::util::LoggerHelper::OnLog = nullptr;
        Zentho::Sys::LocalConfig::cdnUrl.clear();
        // With an error code the removal does not throw, so a file that cannot be deleted does not
        // fail a test that has already finished.
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }

    bool Logged(const std::string& text) {
        std::lock_guard lock(logMutex_);
        for (const auto& l : logLines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Counts matching lines, not occurrences: a line that contains the text twice adds one.
    int CountLogged(const std::string& text) {
        std::lock_guard lock(logMutex_);
        int n = 0;
        for (const auto& l : logLines_)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
    void ClearLog() {
        std::lock_guard lock(logMutex_);
        logLines_.clear();
    }

    static std::string Md5(const std::string& s) {
        return Zentho::util::CommonUtil::Md5Sum(std::string_view(s));
    }
    // A file that cannot be opened gives an empty vector, the same result as an empty file.
    static std::vector<std::uint8_t> ReadFile(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Replaces existing content. The parent folder must exist, because the stream does not create
    // it and a failed open is not reported.
    static void WriteFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path base_, root_, package_;
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
};

// An entry whose checksum is derived from its id and length, so a record mixed from two writes shows.
inline Zentho::Sys::VerDataPtr Entry(const std::string& name, int len = 1,
                                     Zentho::Sys::VerData::ResPos pos = Zentho::Sys::VerData::ResPos::ORIG,
                                     Zentho::Sys::VerData::ResType tp = Zentho::Sys::VerData::ResType::UI) {
    auto e = std::make_shared<Zentho::Sys::VerData>();
    e->id = Zentho::util::CommonUtil::Md5Sum(std::string_view(name));
    // For length 7 the hashed text is the id followed by ":7", so the same name with another
    // length gets a different checksum.
    e->ck = Zentho::util::CommonUtil::Md5Sum(std::string_view(e->id + ":" + std::to_string(len)));
    e->len = len;
    e->pos = pos;
    e->tp = tp;
    return e;
}

}  // namespace assets_test
