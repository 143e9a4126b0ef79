#pragma once
// The QQ game hall edition's channel controller. The hall passes the player's identity on the command line
// ("id=", "key=", "pfkey=", "port=") and runs a local WebSocket that sends the boss key and whose end quits
// the game; the account services (init, login, orders, role and progress reports, word filter) are signed
// form POSTs to the publisher's aggregation server; payment opens the hall's web dialog by URL scheme.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "engine/host/HallWebSocket.h"
#include "platform/hall/HallHomeController.h"
#include "platform/hall/HallPost.h"

namespace Zentho::Sys {

class QQHallHomeController : public HallHomeController {
  public:
    // The hall's payment page: a full URL ending in the query prefix ("…/midaspay/?param="); a setting.
    static inline std::string payPageURL;

    QQHallHomeController();
    ~QQHallHomeController() override;

    void InitSDK(const std::string& gameObjectName, const std::string& initCallBack,
                 const std::string& loginCallBack, const std::string& zfCallBack) override;
    void Login(const std::string& customParams) override;
    void ExitGame(const std::string&) override {}
    void ExitCallback(const std::string&) override {}
    void ZF(const ObjectArray& args) override;
    void OnZFCallBack(const std::string& result) override;
    void ExtDataTV(const ObjectArray&) override {}
    void ExtDataQZ(const ObjectArray& args) override;

    // Reads the identity from the command line; true when all four values are present.
    bool ReadCommandArgs();
    void ConnectToQQHall();
    void CheckFilterWord(const ObjectArray& args);
    void OnFilterWordResult(const std::string& result);
    void SendQQBI(const ObjectArray& args);
    void OnAppQuit();

    std::optional<std::string> openId, openKey, pfKey, Port;
    std::string url = "ws://localhost:{0}/websocket/{1}";
    std::string address;
    std::unique_ptr<Engine::HallWebSocket> socket;
    double filterWordListenId = -1, qqbiListenId = -1, qqExitListenId = -1;

    const ParamMap& commonParamDict();

  private:
    // A hall message's line is detail: the first few of a pass (a frame's messages) are logged, the rest
    // counted into one line when the pass ends (at the next pass's first message, or the socket's end).
    static constexpr std::size_t kDetailLinesPerPass = 5;
    bool NoteDetail();
    void EndDetailPass();
    std::int64_t detailFrame_ = -1;
    std::size_t detailSeen_ = 0;

    void OnOtherResult(const std::string& key, const std::string& text) override;
    void SendToSDK(const std::string& method, const ParamMap* args);
    std::optional<ParamMap> _commonParamDict;
};

}  // namespace Zentho::Sys
