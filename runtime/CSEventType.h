/*
 * Supplies the compile-time keys that callers hand to `CSEventTool` when they add a listener or
 * send an event. The two structs hold no data and need no instance: they only scope the constants,
 * and the bus receives the bare text, not the struct it came from. Each view points at a string
 * literal, which lives as long as the program, so a name may be stored, queued through `SendMain`
 * or read on a worker thread without a copy. An alias at the end passes on the game-life type from
 * the configuration header.
 */
#pragma once
// The event names of the bus. Names are exact and case-sensitive; each value of `CSEventType` and
// `GlobalEventType` is its own name. The spellings are a contract with the Lua scripts and stay as they are.

#include <cstdint>
#include <string_view>

#include "foundation/LocalConfig.h"

// The member and its literal are written separately, so the compiler catches a wrong member name
// in C++ but not a literal that differs from it. When adding an entry, keep both the same and
// check that the text is not already used: two members with equal text would be one event to the
// bus. Being `static constexpr`, the members are implicitly inline, so many source files can
// include them without a definition elsewhere, and they are ready before any dynamic
// initialisation runs.
struct CSEventType {
    static constexpr std::string_view START_SDK_INIT = "START_SDK_INIT";
    static constexpr std::string_view SDK_INIT_COMPLETE = "SDK_INIT_COMPLETE";
    static constexpr std::string_view LOGIN_SDK = "LOGIN_SDK";
    static constexpr std::string_view LOGOUT_SDK = "LOGOUT_SDK";
    static constexpr std::string_view EXIT_GAME_SDK = "EXIT_GAME_SDK";
    static constexpr std::string_view PAY_SDK = "PAY_SDK";
    static constexpr std::string_view EXTDATA_QZ = "EXTDATA_QZ";
    static constexpr std::string_view EXTDATA_TV = "EXTDATA_TV";
    static constexpr std::string_view SEND_BI = "SEND_BI";
    // This and the next three names share the spelling MOTHED; a listener added under METHOD would
    // wait on a different event.
    static constexpr std::string_view CALL_EXTMOTHED = "CALL_EXTMOTHED";
    static constexpr std::string_view EXTMOTHED_CALLBACK = "EXTMOTHED_CALLBACK";
    static constexpr std::string_view CALL_PROJECT_MOTHED = "CALL_PROJECT_MOTHED";
    static constexpr std::string_view PROJECT_MOTHED_CALLBACK = "PROJECT_MOTHED_CALLBACK";
    static constexpr std::string_view SEND_LOGIN_INFO = "SEND_LOGIN_INFO";
    static constexpr std::string_view RETURN_TO_LOGIN = "RETURN_TO_LOGIN";
    static constexpr std::string_view REQUEST_SCAN_PARAM = "REQUEST_SCAN_PARAM";
    static constexpr std::string_view RETURN_QR_TEX = "RETURN_QR_TEX";
    static constexpr std::string_view OPEN_SCAN_QR = "OPEN_SCAN_QR";
    static constexpr std::string_view REPAIR_CLIENT = "REPAIR_CLIENT";
    static constexpr std::string_view GET_ALL_URL_COMPLETE = "GET_ALL_URL_COMPLETE";
    static constexpr std::string_view REQUIRE_RESUPDATE = "REQUIRE_RESUPDATE";
    static constexpr std::string_view RESUPDATE_RESULT = "RESUPDATE_RESULT";
    static constexpr std::string_view SHOW_VERSION_CHECK = "SHOW_VERSION_CHECK";
    static constexpr std::string_view CHECK_HOT_LOGIN = "CHECK_HOT_LOGIN";
    static constexpr std::string_view CHECK_HOT_RESTART_GAME = "CHECK_HOT_RESTART_GAME";
    static constexpr std::string_view RESTART_GAME_ALL = "RESTART_GAME_ALL";
    static constexpr std::string_view ON_APP_PAUSE_RETURN = "ON_APP_PAUSE_RETURN";
    static constexpr std::string_view SHOW_FPS = "SHOW_FPS";
    // CALL_BACK is two words here and in `IOS_SAVE_IMG_CALL_BACK`, but one word in
    // `EXTMOTHED_CALLBACK` and `PROJECT_MOTHED_CALLBACK`, so copy the name rather than derive it
    // from a neighbour.
    static constexpr std::string_view WWW_CALL_BACK = "WWW_CALL_BACK";
    static constexpr std::string_view FOCUS_APP = "FOCUS_APP";
    static constexpr std::string_view CS_UPDATE_FAIL = "CS_UPDATE_FAIL";
    static constexpr std::string_view CHECK_SILENT_DOWNLOAD = "CHECK_SILENT_DOWNLOAD";
    // SILENTDOWNLOAD has no underscore, unlike `CHECK_SILENT_DOWNLOAD` just above.
    static constexpr std::string_view ADD_TO_SILENTDOWNLOAD = "ADD_TO_SILENTDOWNLOAD";
    static constexpr std::string_view DOWNLOAD_COMPLETE = "DOWNLOAD_COMPLETE";
    static constexpr std::string_view DOWNLOAD_UI_COMPLETE = "DOWNLOAD_UI_COMPLETE";
    static constexpr std::string_view SET_CAN_DOWNLOAD_FIRST = "SET_CAN_DOWNLOAD_FIRST";
    static constexpr std::string_view SET_CAN_DOWNLOAD_ALL = "SET_CAN_DOWNLOAD_ALL";
    static constexpr std::string_view LOAD_UI_COMPLETE = "LOAD_UI_COMPLETE";
    static constexpr std::string_view UNZIP_PCRES_COMPLETE = "UNZIP_PCRES_COMPLETE";
    static constexpr std::string_view UNZIP_PCRES_PROGRESS = "UNZIP_PCRES_PROGRESS";
    static constexpr std::string_view START_LOGIN = "START_LOGIN";
    static constexpr std::string_view START_LOGIN_GATEWAY = "START_LOGIN_GATEWAY";
    static constexpr std::string_view CLOSE_LOGIN_SOCKET = "CLOSE_LOGIN_SOCKET";
    static constexpr std::string_view CLOSE_GATEWAY_SOCKET = "CLOSE_GATEWAY_SOCKET";
    static constexpr std::string_view CLOSE_ALL_SOCKET = "CLOSE_ALL_SOCKET";
    static constexpr std::string_view ON_LOGIN_SOCKET_CONNECT = "ON_LOGIN_SOCKET_CONNECT";
    static constexpr std::string_view ON_GATEWAY_SOCKET_CONNECT = "ON_GATEWAY_SOCKET_CONNECT";
    static constexpr std::string_view ON_LOGIN_SOCKET_CLOSE = "ON_LOGIN_SOCKET_CLOSE";
    // Ends in COLSE, while the login counterpart ends in CLOSE. Code that builds the name from a
    // prefix and a common suffix would match only one of the two.
    static constexpr std::string_view ON_GATEWAY_SOCKET_COLSE = "ON_GATEWAY_SOCKET_COLSE";
    static constexpr std::string_view LOGIN_SUCCESS = "LOGIN_SUCCESS";
    static constexpr std::string_view LOGIN_TIMEOUT = "LOGIN_TIMEOUT";
    static constexpr std::string_view SEND_CMD = "SEND_CMD";
    static constexpr std::string_view CLICK_SCREEN = "CLICK_SCREEN";
    static constexpr std::string_view CLICK_ON_UI = "CLICK_ON_UI";
    static constexpr std::string_view CLICK_UGUI_JUST = "CLICK_UGUI_JUST";
    static constexpr std::string_view CLICK_UGUI_CHECK = "CLICK_UGUI_CHECK";
    // Ends in DOWM, whereas the UI variant below has DOWN, so neither name can be formed from the
    // other by adding or cutting `_ON_UI`.
    static constexpr std::string_view TOUCH_DOWM = "TOUCH_DOWM";
    static constexpr std::string_view TOUCH_DOWN_ON_UI = "TOUCH_DOWN_ON_UI";
    static constexpr std::string_view ON_SWIPE_START = "ON_SWIPE_START";
    // A prefix of the names on either side, yet a separate event: `Send` compares lengths first, 8
    // here against 14 for `ON_SWIPE_START`, so a listener here hears neither the start nor the
    // end.
    static constexpr std::string_view ON_SWIPE = "ON_SWIPE";
    static constexpr std::string_view ON_SWIPE_END = "ON_SWIPE_END";
    static constexpr std::string_view ON_UI_SWIPE_START = "ON_UI_SWIPE_START";
    static constexpr std::string_view ON_UI_SWIPE = "ON_UI_SWIPE";
    static constexpr std::string_view ON_UI_SWIPE_END = "ON_UI_SWIPE_END";
    static constexpr std::string_view ON_PHONE_KEY_PRESS = "ON_PHONE_KEY_PRESS";
    static constexpr std::string_view ON_PINCH_IN = "ON_PINCH_IN";
    static constexpr std::string_view ON_PINCH_OUT = "ON_PINCH_OUT";
    static constexpr std::string_view ON_UI_PINCH_IN = "ON_UI_PINCH_IN";
    static constexpr std::string_view ON_UI_PINCH_OUT = "ON_UI_PINCH_OUT";
    static constexpr std::string_view ON_AUDIO_CHANGE = "ON_AUDIO_CHANGE";
    static constexpr std::string_view DESTROY_UI_ROOT = "DESTROY_UI_ROOT";
    static constexpr std::string_view PLAY_BTN_CLICK_AUDIO = "PLAY_BTN_CLICK_AUDIO";
    static constexpr std::string_view SHOW_UI = "SHOW_UI";
    static constexpr std::string_view UPLOAD_FACE_COMPLETE = "UPLOAD_FACE_COMPLETE";
    // The spelling VOLOUME is part of the key.
    static constexpr std::string_view SHOW_VOLOUME_UI = "SHOW_VOLOUME_UI";
    static constexpr std::string_view ON_VIDEO_SUBTITLE_CHANGE = "ON_VIDEO_SUBTITLE_CHANGE";
    static constexpr std::string_view ON_VIDEO_COMPLETE = "ON_VIDEO_COMPLETE";
    static constexpr std::string_view ON_VIDEO_FIRSTFRAME_READY = "ON_VIDEO_FIRSTFRAME_READY";
    static constexpr std::string_view SCREEN_SHOT_RESULT = "SCREEN_SHOT_RESULT";
    static constexpr std::string_view IOS_SAVE_IMG_CALL_BACK = "IOS_SAVE_IMG_CALL_BACK";
    // QQHALL is one word here but split in `QQ_HALL_BI`.
    static constexpr std::string_view QQHALL_WWWRESULT = "QQHALL_WWWRESULT";
    static constexpr std::string_view CHECK_QQ_FILTER_WORD = "CHECK_QQ_FILTER_WORD";
    static constexpr std::string_view ON_CHECK_QQ_FILTER_WORD_RESULT = "ON_CHECK_QQ_FILTER_WORD_RESULT";
    static constexpr std::string_view QQ_HALL_BI = "QQ_HALL_BI";
    static constexpr std::string_view QQ_RETURN_ERROR = "QQ_RETURN_ERROR";
    static constexpr std::string_view QQ_QUIT_TIP = "QQ_QUIT_TIP";
    static constexpr std::string_view QQ_QUIT_BACK = "QQ_QUIT_BACK";
    static constexpr std::string_view CHECK_MAX_WINDOW = "CHECK_MAX_WINDOW";
    // As long as `FORCE_MIN_WINDOW`, 16 letters, so the length test in `Send` cannot separate them
    // and the letter comparison decides.
    static constexpr std::string_view FORCE_MAX_WINDOW = "FORCE_MAX_WINDOW";
    static constexpr std::string_view FORCE_MIN_WINDOW = "FORCE_MIN_WINDOW";
    static constexpr std::string_view LUA_LISTENER_COLLECTOR_UPDATE = "LUA_LISTENER_COLLECTOR_UPDATE";
    static constexpr std::string_view LUA_LISTENER_REMOVE_ALL_TIMER = "LUA_LISTENER_REMOVE_ALL_TIMER";
};

// A separate scope but not a separate channel: `Send` takes only the text, so a name added here
// that also stands in `CSEventType` would reach the same listeners. At present the two sets do not
// overlap.
struct GlobalEventType {
    static constexpr std::string_view ADD_AREA = "ADD_AREA";
    static constexpr std::string_view DEL_AREA = "DEL_AREA";
    static constexpr std::string_view EDIT_AREA = "EDIT_AREA";
    static constexpr std::string_view CHANGE_CDN_PATH = "CHANGE_CDN_PATH";
    static constexpr std::string_view REFRESH_AREA_VIEW = "REFRESH_AREA_VIEW";
    static constexpr std::string_view SHOW_TIPS = "SHOW_TIPS";
    static constexpr std::string_view UPDATE_PROGRESS = "UPDATE_PROGRESS";
};

// The values of `LocalConfig.gameLife`; the configuration record holds the one definition.
using GameLifeType = Zentho::Sys::GameLifeType;
