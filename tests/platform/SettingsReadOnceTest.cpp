// The platform's settings, each set in a fresh process (the avatar bounds are read once, the edge and the
// hall URLs and keys when the gallery or a hall edition is made) and seen in the value the code then uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "platform/GalleryUtil.h"
#include "platform/hall/Hall360HomeController.h"
#include "platform/hall/HallPost.h"
#include "platform/hall/QQHallHomeController.h"
#include "tests/SettingChild.h"

namespace {

using namespace Zentho::Sys;

std::string Same(const std::string& got, const std::string& want) {
    return got == want ? std::string() : "in use: \"" + got + "\"";
}

// The avatar bounds are read at the first blocking post (or instance); the post itself may fail.
template <class T>
std::string AfterFirstPost(const T& field, T want) {
    try {
        GalleryUtil::HttpPost("http://127.0.0.1:9/", "a=1");
    } catch (const std::exception&) {
    }
    return field == want ? std::string() : "in use: " + std::to_string(field);
}

// A hall setting, as the edition's choice applies it.
settingtest::Row Hall(const char* name, std::string& field) {
    return {name, "https://hall.example/x", [&field] {
                ApplyHallSettingsFromEnvironment();
                return Same(field, "https://hall.example/x");
            }};
}

std::vector<settingtest::Row> Rows() {
    return {
        {"ZENTHO_AVATAR_MAX_BYTES", "1234",
         [] { return AfterFirstPost(GalleryUtil::maxImageBytes, std::int64_t{1234}); }},
        {"ZENTHO_AVATAR_TIMEOUT_MS", "4321",
         [] { return AfterFirstPost(GalleryUtil::downloadTimeoutMs, 4321L); }},
        {"ZENTHO_HTTP_POST_TIMEOUT_MS", "2345",
         [] { return AfterFirstPost(GalleryUtil::postTimeoutMs, 2345L); }},
        {"ZENTHO_AVATAR_MAX_EDGE", "64",
         [] {
             // Read at each GetInstance, like the edition's choice.
             Engine::FakeClock clock{0};
             Engine::Player player(clock);
             GalleryUtil::GetInstance();
             return GalleryUtil::maxImageEdge == 64 ? std::string()
                                                    : "in use: " + std::to_string(GalleryUtil::maxImageEdge);
         }},
        Hall("ZENTHO_QQ_SDK_URL", QQHallWWWPostController::sdkURL),
        Hall("ZENTHO_QQ_API_KEY", QQHallWWWPostController::apiKey),
        Hall("ZENTHO_QQ_FILTER_URL", QQHallWWWPostController::filterWordURL),
        Hall("ZENTHO_QQ_PAY_URL", QQHallHomeController::payPageURL),
        Hall("ZENTHO_360_SDK_URL", Hall360WWWPostController::sdkURL),
        Hall("ZENTHO_360_API_KEY", Hall360WWWPostController::apiKey),
        Hall("ZENTHO_360_GAME_KEY", Hall360HomeController::gKey),
        Hall("ZENTHO_360_ORDER_KEY", Hall360HomeController::orderKey),
    };
}

}  // namespace

ZENTHO_TEST_CHILD(PlatformSettingChild) {
    return settingtest::RunRow(Rows());
}

TEST(SettingsReadOnce, EachPlatformSettingTakesEffect) {
    settingtest::ExpectEachTakesEffect("PlatformSettingChild", Rows());
}
