// The signing and HTTP-DNS settings, read once, each set in a fresh process and seen in the value the
// signed requests then use (never printed: they are secrets).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/CSWWWMgr.h"
#include "tests/SettingChild.h"

namespace {

std::string Same(const std::string& got, const std::string& want) {
    return got == want ? std::string() : "another value in use (" + std::to_string(got.size()) + " bytes)";
}

std::vector<settingtest::Row> Rows() {
    using Zentho::net::CSWWWMgr;
    using Zentho::net::EncryptUtil;
    return {
        {"ZENTHO_HTTP_SIGN_KEY", "s1gn", [] { return Same(CSWWWMgr::md5Key(), "s1gn"); }},
        {"ZENTHO_HTTP_DNS_KEY", "dn5", [] { return Same(EncryptUtil::HTTP_DNS_KEY(), "dn5"); }},
        {"ZENTHO_HTTP_DNS_ID", "77",
         [] { return EncryptUtil::HTTP_DNS_ID() == 77 ? std::string() : "another id in use"; }},
    };
}

}  // namespace

ZENTHO_TEST_CHILD(NetSettingChild) {
    return settingtest::RunRow(Rows());
}

TEST(SettingsReadOnce, EachNetSettingTakesEffect) {
    settingtest::ExpectEachTakesEffect("NetSettingChild", Rows());
}
