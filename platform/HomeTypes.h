#pragma once
// Shared records of the channel layer: the login result `SDKInfo` every controller fills, the result
// codes of the hosts' JSON replies and the step numbers of the game-hall progress report.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace Zentho::Sys {

struct SDKInfo {
    std::string channel;
    std::string channelId;
    std::string channelUid;
    std::string uid;
    std::string sessionId;
    std::string productId;
    std::string gameId;
    std::string subGameId;
    std::string userName;
    std::string phpUid;
    // The reply's extension object as received; null until a login. Never sent to Lua.
    nlohmann::ordered_json extendInfo;
};

struct HomeResultType {
    static constexpr std::int32_t Type_Init_Fail = 1;
    static constexpr std::int32_t Type_Init_Success = 2;
    static constexpr std::int32_t Type_Login_Fail = 3;
    static constexpr std::int32_t Type_Login_Success = 4;
    static constexpr std::int32_t Type_Logout = 5;
    static constexpr std::int32_t Type_MMZF_Fail = 6;
    static constexpr std::int32_t Type_MMZF_Success = 7;
    static constexpr std::int32_t Type_Exit_Channel = 8;
    static constexpr std::int32_t Type_Exit_Game = 9;
    static constexpr std::int32_t Type_GetServers_Success = 10;
    static constexpr std::int32_t Type_GetServers_Fail = 11;
    static constexpr std::int32_t Type_SelectServer_Success = 12;
    static constexpr std::int32_t Type_SelectServer_Fail = 13;
    static constexpr std::int32_t Type_SendBI_Result = 14;
    static constexpr std::int32_t Type_Maintenace = 15;
    static constexpr std::int32_t Type_sharefb_success = 16;
    static constexpr std::int32_t Type_sharefb_fail = 17;
};

struct QQBIType {
    static constexpr double OpenGame = 1001;
    static constexpr double GameInit = 3001;
    static constexpr double GameInitResult = 3002;
    static constexpr double LoadingGame = 3003;
    static constexpr double GetZoneList = 3006;
    static constexpr double ClickSelectZone = 6;
    static constexpr double EnterGame = 1;
    static constexpr double StartCheckHot = 3004;
    static constexpr double CheckHotResult = 3005;
    static constexpr double CGPlay = 4001;
    static constexpr double CGEnd = 4002;
    static constexpr double CreateRole = 3;
    static constexpr double SelectStartPlace = 4005;
    static constexpr double EnterSceneAnim = 4003;
    static constexpr double EnterScene = 4004;
    static constexpr double PlayGuide = 5001;
    static constexpr double LevelUp = 7;
    static constexpr double CloseGame = 8;
};

}  // namespace Zentho::Sys
