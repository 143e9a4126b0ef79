#pragma once
// The Android channel controllers over the SDK inside the host activity: `AnZhuoHomeController` makes the
// common calls (init, login, pay, exit); `TVHomeController` adds the maker's tracking ("sdk_platform"
// "tavok"); `QZHomeController` the publisher's aggregation SDK ("qz": game ids, tracking, extension calls,
// exception reports). Replies are JSON texts read whole before anything changes. Main thread only.

#include <string>

#include "platform/BaseHomeController.h"

namespace Zentho::Sys {

class AnZhuoHomeController : public BaseHomeController {
  public:
    void InitSDK(const std::string& gameObjectName, const std::string& initCallBack,
                 const std::string& loginCallBack, const std::string& zfCallBack) override;
    void InitSDKCallBack(const std::string& result) override;
    void Login(const std::string& customParams) override;
    void Logout(const std::string& customParams) override;
    void OnLoginCallBack(const std::string& result) override;
    void ExitGame(const std::string& gameObjectName) override;
    void ExitCallback(const std::string& result) override;
    // The first value is the amount (truncated to int32; NaN or out of range refuses the call), then
    // four texts.
    void ZF(const ObjectArray& args) override;
    void OnZFCallBack(const std::string& result) override;
    void ReleaseRes() override;

  protected:
    // The publisher's controller also fills the game ids.
    void HandleInitReply(const std::string& result, bool publisher);
    void HandleLoginReply(const std::string& result, bool publisher);
    // {"ACTION": first argument, then the pairs}; "nil" is the empty text, an empty "PARTY_NAME" is
    // "无帮派", a repeated key or a key without value throws.
    static nlohmann::ordered_json TrackingRecord(const ObjectArray& args);
};

class TVHomeController : public AnZhuoHomeController {
  public:
    void ExtDataTV(const ObjectArray& args) override;
    void SendBI(const std::string& gameObjectName, const ObjectArray& args) override;
};

class QZHomeController : public AnZhuoHomeController {
  public:
    void InitSDKCallBack(const std::string& result) override;
    void OnLoginCallBack(const std::string& result) override;
    void ExitGame(const std::string& gameObjectName) override;
    void ExitCallback(const std::string& result) override;
    void ExtDataTV(const ObjectArray& args) override;
    void ExtDataQZ(const ObjectArray& args) override;
    void CallExtMethod(const ObjectArray& args) override;
    void OnCallExtMethodCallBack(const std::string& result) override;
    void ReportException(const std::string& exceptionName, const std::string& exceptionMsg,
                         const std::string& stackTrace) override;

    // "76" without the SDK, else the host's answer.
    std::string GetQZGameId();
    std::string GetQZSubGameId();
};

}  // namespace Zentho::Sys
