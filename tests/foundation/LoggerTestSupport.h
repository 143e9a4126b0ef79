#pragma once
// Shared set-up of the logger tests: release mode off, all levels on, and helpers that read the day file.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/LocalConfig.h"
#include "foundation/LogWriter.h"
#include "foundation/LoggerHelper.h"

namespace zentho_logger_test {

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The logger's day file after every handed-over line has been written.
inline std::string DayFile() {
    auto* w = Zentho::util::LoggerHelper::logWriter();
    if (!w) return {};
    w->Flush();
    return ReadAll(w->dayLogFile());
}

inline void ResetLogger() {
    using Zentho::util::LoggerHelper;
    Zentho::Sys::LocalConfig::noDebug = false;
    LoggerHelper::CurrentLogLevels = static_cast<Zentho::util::LogLevel>(63);
    LoggerHelper::DebugFilterStr.clear();
    LoggerHelper::OnLog = nullptr;
    LoggerHelper::testDebugLog = nullptr;
    LoggerHelper::ForgetMainThreadForTests();
    // A fresh writer: a test that released it must not silence the next one, and one left open on a
    // temporary data root another test has removed since would write into a deleted file.
    LoggerHelper::Release();
    LoggerHelper::Reopen();
}

}  // namespace zentho_logger_test
