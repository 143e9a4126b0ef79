/*
 * Pins the text and numbers of event constants against literals written out here, so a changed
 * value fails a test. Two tables pair constants with their own names as text; the first test walks
 * both, checks their lengths and, for the larger one, that no value occurs twice. The second test
 * covers constants whose values follow other patterns, such as dotted lower-case text, and a few
 * numbers. The tables are constant and the tests share nothing else, so their order doesn't
 * matter. A constant that isn't listed here isn't checked.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/CSEventType.h"
#include "runtime/GameEventTypes.h"

namespace {

// Every name of the two framework vocabularies, as the Lua scripts spell them.
const std::pair<std::string_view, std::string_view> kCsEventNames[] = {
    {CSEventType::START_SDK_INIT, "START_SDK_INIT"},
    {CSEventType::SDK_INIT_COMPLETE, "SDK_INIT_COMPLETE"},
    {CSEventType::LOGIN_SDK, "LOGIN_SDK"},
    {CSEventType::LOGOUT_SDK, "LOGOUT_SDK"},
    {CSEventType::EXIT_GAME_SDK, "EXIT_GAME_SDK"},
    {CSEventType::PAY_SDK, "PAY_SDK"},
    {CSEventType::EXTDATA_QZ, "EXTDATA_QZ"},
    {CSEventType::EXTDATA_TV, "EXTDATA_TV"},
    {CSEventType::SEND_BI, "SEND_BI"},
    {CSEventType::CALL_EXTMOTHED, "CALL_EXTMOTHED"},
    {CSEventType::EXTMOTHED_CALLBACK, "EXTMOTHED_CALLBACK"},
    {CSEventType::CALL_PROJECT_MOTHED, "CALL_PROJECT_MOTHED"},
    {CSEventType::PROJECT_MOTHED_CALLBACK, "PROJECT_MOTHED_CALLBACK"},
    {CSEventType::SEND_LOGIN_INFO, "SEND_LOGIN_INFO"},
    {CSEventType::RETURN_TO_LOGIN, "RETURN_TO_LOGIN"},
    {CSEventType::REQUEST_SCAN_PARAM, "REQUEST_SCAN_PARAM"},
    {CSEventType::RETURN_QR_TEX, "RETURN_QR_TEX"},
    {CSEventType::OPEN_SCAN_QR, "OPEN_SCAN_QR"},
    {CSEventType::REPAIR_CLIENT, "REPAIR_CLIENT"},
    {CSEventType::GET_ALL_URL_COMPLETE, "GET_ALL_URL_COMPLETE"},
    {CSEventType::REQUIRE_RESUPDATE, "REQUIRE_RESUPDATE"},
    {CSEventType::RESUPDATE_RESULT, "RESUPDATE_RESULT"},
    {CSEventType::SHOW_VERSION_CHECK, "SHOW_VERSION_CHECK"},
    {CSEventType::CHECK_HOT_LOGIN, "CHECK_HOT_LOGIN"},
    {CSEventType::CHECK_HOT_RESTART_GAME, "CHECK_HOT_RESTART_GAME"},
    {CSEventType::RESTART_GAME_ALL, "RESTART_GAME_ALL"},
    {CSEventType::ON_APP_PAUSE_RETURN, "ON_APP_PAUSE_RETURN"},
    {CSEventType::SHOW_FPS, "SHOW_FPS"},
    {CSEventType::WWW_CALL_BACK, "WWW_CALL_BACK"},
    {CSEventType::FOCUS_APP, "FOCUS_APP"},
    {CSEventType::CS_UPDATE_FAIL, "CS_UPDATE_FAIL"},
    {CSEventType::CHECK_SILENT_DOWNLOAD, "CHECK_SILENT_DOWNLOAD"},
    {CSEventType::ADD_TO_SILENTDOWNLOAD, "ADD_TO_SILENTDOWNLOAD"},
    {CSEventType::DOWNLOAD_COMPLETE, "DOWNLOAD_COMPLETE"},
    {CSEventType::DOWNLOAD_UI_COMPLETE, "DOWNLOAD_UI_COMPLETE"},
    {CSEventType::SET_CAN_DOWNLOAD_FIRST, "SET_CAN_DOWNLOAD_FIRST"},
    {CSEventType::SET_CAN_DOWNLOAD_ALL, "SET_CAN_DOWNLOAD_ALL"},
    {CSEventType::LOAD_UI_COMPLETE, "LOAD_UI_COMPLETE"},
    {CSEventType::UNZIP_PCRES_COMPLETE, "UNZIP_PCRES_COMPLETE"},
    {CSEventType::UNZIP_PCRES_PROGRESS, "UNZIP_PCRES_PROGRESS"},
    {CSEventType::START_LOGIN, "START_LOGIN"},
    {CSEventType::START_LOGIN_GATEWAY, "START_LOGIN_GATEWAY"},
    {CSEventType::CLOSE_LOGIN_SOCKET, "CLOSE_LOGIN_SOCKET"},
    {CSEventType::CLOSE_GATEWAY_SOCKET, "CLOSE_GATEWAY_SOCKET"},
    {CSEventType::CLOSE_ALL_SOCKET, "CLOSE_ALL_SOCKET"},
    {CSEventType::ON_LOGIN_SOCKET_CONNECT, "ON_LOGIN_SOCKET_CONNECT"},
    {CSEventType::ON_GATEWAY_SOCKET_CONNECT, "ON_GATEWAY_SOCKET_CONNECT"},
    {CSEventType::ON_LOGIN_SOCKET_CLOSE, "ON_LOGIN_SOCKET_CLOSE"},
    {CSEventType::ON_GATEWAY_SOCKET_COLSE, "ON_GATEWAY_SOCKET_COLSE"},
    {CSEventType::LOGIN_SUCCESS, "LOGIN_SUCCESS"},
    {CSEventType::LOGIN_TIMEOUT, "LOGIN_TIMEOUT"},
    {CSEventType::SEND_CMD, "SEND_CMD"},
    {CSEventType::CLICK_SCREEN, "CLICK_SCREEN"},
    {CSEventType::CLICK_ON_UI, "CLICK_ON_UI"},
    {CSEventType::CLICK_UGUI_JUST, "CLICK_UGUI_JUST"},
    {CSEventType::CLICK_UGUI_CHECK, "CLICK_UGUI_CHECK"},
    {CSEventType::TOUCH_DOWM, "TOUCH_DOWM"},
    {CSEventType::TOUCH_DOWN_ON_UI, "TOUCH_DOWN_ON_UI"},
    {CSEventType::ON_SWIPE_START, "ON_SWIPE_START"},
    {CSEventType::ON_SWIPE, "ON_SWIPE"},
    {CSEventType::ON_SWIPE_END, "ON_SWIPE_END"},
    {CSEventType::ON_UI_SWIPE_START, "ON_UI_SWIPE_START"},
    {CSEventType::ON_UI_SWIPE, "ON_UI_SWIPE"},
    {CSEventType::ON_UI_SWIPE_END, "ON_UI_SWIPE_END"},
    {CSEventType::ON_PHONE_KEY_PRESS, "ON_PHONE_KEY_PRESS"},
    {CSEventType::ON_PINCH_IN, "ON_PINCH_IN"},
    {CSEventType::ON_PINCH_OUT, "ON_PINCH_OUT"},
    {CSEventType::ON_UI_PINCH_IN, "ON_UI_PINCH_IN"},
    {CSEventType::ON_UI_PINCH_OUT, "ON_UI_PINCH_OUT"},
    {CSEventType::ON_AUDIO_CHANGE, "ON_AUDIO_CHANGE"},
    {CSEventType::DESTROY_UI_ROOT, "DESTROY_UI_ROOT"},
    {CSEventType::PLAY_BTN_CLICK_AUDIO, "PLAY_BTN_CLICK_AUDIO"},
    {CSEventType::SHOW_UI, "SHOW_UI"},
    {CSEventType::UPLOAD_FACE_COMPLETE, "UPLOAD_FACE_COMPLETE"},
    {CSEventType::SHOW_VOLOUME_UI, "SHOW_VOLOUME_UI"},
    {CSEventType::ON_VIDEO_SUBTITLE_CHANGE, "ON_VIDEO_SUBTITLE_CHANGE"},
    {CSEventType::ON_VIDEO_COMPLETE, "ON_VIDEO_COMPLETE"},
    {CSEventType::ON_VIDEO_FIRSTFRAME_READY, "ON_VIDEO_FIRSTFRAME_READY"},
    {CSEventType::SCREEN_SHOT_RESULT, "SCREEN_SHOT_RESULT"},
    {CSEventType::IOS_SAVE_IMG_CALL_BACK, "IOS_SAVE_IMG_CALL_BACK"},
    {CSEventType::QQHALL_WWWRESULT, "QQHALL_WWWRESULT"},
    {CSEventType::CHECK_QQ_FILTER_WORD, "CHECK_QQ_FILTER_WORD"},
    {CSEventType::ON_CHECK_QQ_FILTER_WORD_RESULT, "ON_CHECK_QQ_FILTER_WORD_RESULT"},
    {CSEventType::QQ_HALL_BI, "QQ_HALL_BI"},
    {CSEventType::QQ_RETURN_ERROR, "QQ_RETURN_ERROR"},
    {CSEventType::QQ_QUIT_TIP, "QQ_QUIT_TIP"},
    {CSEventType::QQ_QUIT_BACK, "QQ_QUIT_BACK"},
    {CSEventType::CHECK_MAX_WINDOW, "CHECK_MAX_WINDOW"},
    {CSEventType::FORCE_MAX_WINDOW, "FORCE_MAX_WINDOW"},
    {CSEventType::FORCE_MIN_WINDOW, "FORCE_MIN_WINDOW"},
    {CSEventType::LUA_LISTENER_COLLECTOR_UPDATE, "LUA_LISTENER_COLLECTOR_UPDATE"},
    {CSEventType::LUA_LISTENER_REMOVE_ALL_TIMER, "LUA_LISTENER_REMOVE_ALL_TIMER"},
};
// This table is checked for its length and for value against name, but not for repeated values.
// Holding both columns as string_view makes the comparison go by characters and not by address.
const std::pair<std::string_view, std::string_view> kGlobalEventNames[] = {
    {GlobalEventType::ADD_AREA, "ADD_AREA"},
    {GlobalEventType::DEL_AREA, "DEL_AREA"},
    {GlobalEventType::EDIT_AREA, "EDIT_AREA"},
    {GlobalEventType::CHANGE_CDN_PATH, "CHANGE_CDN_PATH"},
    {GlobalEventType::REFRESH_AREA_VIEW, "REFRESH_AREA_VIEW"},
    {GlobalEventType::SHOW_TIPS, "SHOW_TIPS"},
    {GlobalEventType::UPDATE_PROGRESS, "UPDATE_PROGRESS"},
};

// Renaming a constant stops the build at its table row, while changing only its value compiles and
// fails here. Either way the text that scripts match on can't change without an edit to this
// table.
TEST(EventVocabulary, EveryFrameworkValueEqualsItsName) {
    // The lengths guard the tables, not the headers: deleting a row fails here, while a constant
    // added to CSEventType without a row goes unnoticed. Whoever adds a row must raise this number
    // and the one in the last check of the test, for example both from 92 to 93.
    EXPECT_EQ(std::size(kCsEventNames), 92u);
    EXPECT_EQ(std::size(kGlobalEventNames), 7u);
    // The set orders views by their characters, so two constants with the same text collapse into
    // one element even if they are stored at different addresses.
    std::set<std::string_view> distinct;
    for (auto [value, name] : kCsEventNames) {
        // EXPECT_EQ carries on after a mismatch, so one run reports all the wrong rows together.
        EXPECT_EQ(value, name);
        distinct.insert(value);
    }
    // These values aren't added to the set, which is why the check below expects 92 and not 92 + 7
    // = 99.
    for (auto [value, name] : kGlobalEventNames) EXPECT_EQ(value, name);
    // A constant given the text of another would leave 91 elements. So would a row pasted over a
    // different one, which the length check can't notice because the number of rows stays at 92.
    EXPECT_EQ(distinct.size(), 92u);
}

// Name and value follow no common rule here: RESTART_GAME holds a dotted text, LUA_UPDATE a
// mixed-case one, and PLAY_Environment its own name. The expected text can't be derived from the
// constant and has to be spelled out for each.
TEST(EventVocabulary, FeatureValuesTheFrameworkQuotes) {
    using namespace Zentho::game::evt;
    // CS_UPDATE_FAIL exists in UIEventType and in CSEventType with the same text, so the two are
    // one event to whatever compares by text. Changing one of them alone would separate them.
    const std::pair<std::string_view, std::string_view> quoted[] = {
        {UIEventType::LUA_UPDATE, "lua_Update"},
        {UIEventType::LUA_FIXEDUPDATE, "lua_FixedUpdate"},
        {UIEventType::LUA_LATEUPDATE, "lua_LateUpdate"},
        {UIEventType::RESTART_GAME, "restart.game"},
        {UIEventType::UNZIP_RESULT, "unzip.result"},
        {UIEventType::CS_UPDATE_FAIL, "CS_UPDATE_FAIL"},
        {SDKEventType::SDK_EVENT_QZ_CALL_EXT_METHOD, "s.call.qz.ext.method"},
        {MapEventType::ENTER_MAP_BEGIN, "map.enter.begin"},
        {AudioEventType::PLAY_SOUND, "audio.play.sound"},
        {AudioEventType::PLAY_Environment, "PLAY_Environment"},
        {AudioEventType::STOP_RECORD, "audio.stop.record"},
        {AchievementEventType::ACHIEVEMENT_STATUS_CHANGE, "achievement.status.change"},
        {CangBaoTuEventType::IF_CANGBAOTU_OPEN, "if_cangbaotu_open"},
        {FurnaceEventType::TP_FUR_TAB, "TP_FUR_TAB"},
    };
    for (auto [value, expected] : quoted) EXPECT_EQ(value, expected);
    // Compared outside the table, so the equality operator of the constant's own type decides and
    // no conversion to string_view takes place.
    EXPECT_EQ(ArenaEventType::ROOM_STATE, "ROOM_STATE");
    // Only single points of this numbering are pinned, 3 and 6. A shift of either shows here,
    // while the values between them aren't checked.
    EXPECT_EQ(GameLifeType::CHECKHOT, 3);
    EXPECT_EQ(GameLifeType::QUIT_GAME, 6);
    // The cast gives a plain number to compare with 120; a scoped enumeration wouldn't convert to
    // int by itself.
    EXPECT_EQ(static_cast<int>(ActivityValueEnum::LevelFour), 120);
    EXPECT_EQ(ShowModelPartType::MONSTER, 5);
}

}  // namespace
