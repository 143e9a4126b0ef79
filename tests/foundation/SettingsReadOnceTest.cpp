// The error-report settings, read at start-up, each set in a fresh process and seen in what the logger
// then uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/LoggerHelper.h"
#include "tests/SettingChild.h"

namespace {

std::vector<settingtest::Row> Rows() {
    using Zentho::util::LoggerHelper;
    return {
        {"ZENTHO_ERROR_REPORTS", "1",
         [] { return LoggerHelper::errorReportsOn ? std::string() : "error reports stay off"; }},
        {"ZENTHO_ERROR_REPORT_URL", "http://127.0.0.1:9/report",
         [] {
             return LoggerHelper::reportUrl == "http://127.0.0.1:9/report"
                        ? std::string()
                        : "reports go to " + LoggerHelper::reportUrl;
         }},
    };
}

}  // namespace

ZENTHO_TEST_CHILD(FoundationSettingChild) {
    return settingtest::RunRow(Rows());
}

TEST(SettingsReadOnce, EachFoundationSettingTakesEffect) {
    settingtest::ExpectEachTakesEffect("FoundationSettingChild", Rows());
}
