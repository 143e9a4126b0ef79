// Helpers shared by the utility tests: a temporary folder and a capture of logged lines.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "foundation/FileUtilNew.h"
#include "foundation/LogWriter.h"
#include "foundation/LoggerHelper.h"

namespace utils_test {

class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("zentho-utils-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return (path_ / rel).string(); }

  private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects every line the logger composes while it lives; log files go to a temporary data root.
class LogCapture {
  public:
    LogCapture() {
        Zentho::util::FileUtilNew::SetDataRootOverride(root_.path().string());
        Zentho::util::LoggerHelper::OnLog = [this](const std::string& line, Zentho::util::LogLevel) {
            std::lock_guard g(lock_);
            lines_.push_back(line);
        };
    }
    ~LogCapture() {
        // Let the writer thread finish its lines now, so none is still in flight when the process exits.
        if (auto* w = Zentho::util::LoggerHelper::logWriter()) w->Flush();
        Zentho::util::LoggerHelper::OnLog = nullptr;
    }
    size_t Count(const std::string& part) {
        std::lock_guard g(lock_);
        size_t n = 0;
        for (const auto& l : lines_) n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> Lines() {
        std::lock_guard g(lock_);
        return lines_;
    }

  private:
    TempDir root_;
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// Runs `fn` in a child process whose files cannot grow past `limit` bytes: a write beyond fails as on a full
// disk. Answers the child's exit code (what `fn` returned), -1 when it did not exit.
inline int InChildWithFileLimit(rlim_t limit, const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        ::_exit(fn());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace utils_test
