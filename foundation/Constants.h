// Legacy table of game constants. Only the chat voice marker `LINK_EVENT_VOICE_NEW` is read (by the word
// filter); the rest is kept for the scripts' older data. Not bound to Lua.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"

namespace Zentho::util::Constants {

// Holds compile-time values only: numbers, string views over literals and fixed-size tables, with
// no functions and no state that changes. Being inline constexpr, each constant has one definition
// shared by every source that includes the header, and needs no source file of its own. The tables
// are read by position, and several run in parallel, so their entries must keep the same order.
inline constexpr int32_t rideDistense = 25;
inline constexpr int32_t MapBlockPixel = 512;
inline constexpr float MapBlockSize = 0.0f;  // never assigned
inline constexpr float ZScale = 1.0f;
inline constexpr float ZScale2 = 1.0f;
inline constexpr float XRotation = 45.0f;
inline constexpr int32_t MapGridWidth = 25;
inline constexpr int32_t MapGridHeight = 25;
inline constexpr float GRID_SIZE = 0.5f;
inline constexpr float UnitPixel = 50.0f;
inline constexpr int32_t RQGameObject = 3000;
inline constexpr int32_t RQMap = 1;
inline constexpr int32_t RQBack = 0;
inline constexpr float LAYER_GAP = 0.001f;
inline constexpr bool SHOW_DEBUG_INFO = true;
inline constexpr int32_t SLASH_MAX_TIME = 1800000;

// The event texts need an exact, case-sensitive match: "toMapPos" has capitals while its
// neighbours are lower case. Constant and text can differ, as LINK_EVENT_PETSS holds "pets".
inline constexpr std::string_view LINK_EVENT_PLAYS = "plays";
inline constexpr std::string_view LINK_EVENT_PETSS = "pets";
inline constexpr std::string_view LINK_EVENT_HORSE = "horse";
inline constexpr std::string_view LINK_EVENT_ITEMS = "items";
inline constexpr std::string_view LINK_EVENT_FABAO = "fabao";
inline constexpr std::string_view LINK_EVENT_STALL = "stall";
inline constexpr std::string_view LINK_EVENT_DUPNPC = "dupnpc";
inline constexpr std::string_view LINK_EVENT_OPENWIN = "openwin";
inline constexpr std::string_view LINK_EVENT_TOMAPPOS = "toMapPos";
inline constexpr std::string_view LINK_EVENT_JUMP = "jump";
inline constexpr std::string_view LINK_EVENT_JOIN_TEAM = "jointeam";
inline constexpr std::string_view LINK_EVENT_INVITE_TEAM = "inviteteam";
inline constexpr std::string_view LINK_EVENT_WALK_TO = "walkto";
inline constexpr std::string_view LINK_EVENT_FAMILY_WELCOME = "welcome";
inline constexpr std::string_view LINK_EVENT_SELECT_PLAYER = "selectplayer";
inline constexpr std::string_view LINK_EVENT_HUNYU = "hunyu";
// Shares no full match with LINK_EVENT_VOICE_NEW, so a search for one marker does not find the
// other.
inline constexpr std::string_view LINK_EVENT_VOICE = "datas_bytes_kfp";
// The voice marker the word filter looks for in chat texts.
inline constexpr std::string_view LINK_EVENT_VOICE_NEW = "VOICE_KFP";
inline constexpr std::string_view LINK_EVENT_SELECT_WING = "wing";

// Runs parallel to QualityName and Color: index 2 gives "00beff", "蓝" and 0x00beff. A new level
// needs an entry at the same index in each, and a larger array size.
inline constexpr std::array<std::string_view, 6> QualityColor = {"ffffff", "00ff00", "00beff",
                                                                 "ff00ff", "f0ee49", "FF0000"};
inline constexpr std::array<std::string_view, 6> QualityName = {"白", "绿", "蓝", "紫", "金", "红"};
inline constexpr std::array<std::string_view, 12> CuilianQualityName = {
    "凡铁", "黑铁", "白银", "黄金", "暗金", "红玉", "灵器", "宝器", "仙器", "神器", "远古", "洪荒"};
// The QualityColor values as 0xRRGGBB numbers. The top byte stays zero, so each fits a signed
// 32-bit integer.
inline constexpr std::array<int32_t, 6> Color = {0xffffff, 0x00ff00, 0x00beff, 0xff00ff, 0xf0ee49, 0xFF0000};
// Not QualityColor with brackets added: only index 0 has the same colour, while index 1 is 59fd43
// here and 00ff00 there.
inline constexpr std::array<std::string_view, 6> itemColor = {"[ffffff]", "[59fd43]", "[56b0fc]",
                                                              "[c583fd]", "[ffca34]", "[f1502b]"};

inline constexpr int32_t CHAT_CD = 3500;
inline constexpr int32_t USER_MSG_NORMAL = 1;
// The values rise from normal 1 through warning 2 to error 3, although error is declared before
// warning.
inline constexpr int32_t USER_MSG_ERROR = 3;
inline constexpr int32_t USER_MSG_WARNING = 2;
inline constexpr std::string_view ERROR_SOCKET_CLOSED =
    "亲爱的仙友，因为网络原因，您暂时与服务器失去连接。我们已为您保存数据，请点击重新登录。";
inline constexpr std::string_view ERROR_SERVER_MAINTAIN =
    "亲爱的仙友，因为服务器维护，您暂时与服务器失去连接。请等待维护完成后再点击重新登录。";
inline constexpr std::string_view SRC_QQGAME = "qqgame";
inline constexpr std::string_view SRC_QZONE = "qzone";
inline constexpr std::string_view SRC_3366 = "3366";
inline constexpr std::string_view SRC_IWAN = "union";
inline constexpr std::string_view SRC_WEBSITE = "website";
// Shares its index with PETZHENYING_NAME: 0 pairs "仙界" with "灵宠", 1 pairs "魔界" with "魔宠".
inline constexpr std::array<std::string_view, 2> ZHENYING_NAME = {"仙界", "魔界"};
inline constexpr std::array<std::string_view, 2> PETZHENYING_NAME = {"灵宠", "魔宠"};
// Starts at Sunday, so it fits a weekday number that counts from Sunday as 0: 3 gives "三",
// Wednesday.
inline constexpr std::array<std::string_view, 7> DayAry = {"日", "一", "二", "三", "四", "五", "六"};
inline constexpr std::array<int32_t, 4> SHENGJIAN_ID_ARR = {19017001, 19017002, 19017003, 19017004};
inline constexpr Engine::Color HurtColor{0.8f, 0.6f, 0.6f, 0.0f};
inline constexpr Engine::Color NormalColor{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr std::string_view CHAT_PRE_LABEL = "Chat_AutoPlayVoice_";

}  // namespace Zentho::util::Constants
