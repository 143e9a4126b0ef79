#pragma once
// The iOS channel controller: reads the Android controllers' JSON replies with the same result codes,
// answers the init at once, and forms the order, tracking and extension JSON texts it hands to the iOS
// host seam (Engine::IosHost). `HomeControllerMgr` is an empty component kept for scenes that carry it.
// Main thread only.

#include <string>

#include "engine/core/Component.h"
#include "platform/BaseHomeController.h"

namespace Zentho::Sys {

class PingGuoHomeController : public BaseHomeController {
  public:
    void InitSDK(const std::string& gameObjectName, const std::string& initCallBack,
                 const std::string& loginCallBack, const std::string& zfCallBack) override;
    void InitSDKCallBack(const std::string& result) override;
    void Login(const std::string&) override {}
    void Logout(const std::string&) override {}
    void OnLoginCallBack(const std::string& result) override;
    void ExitGame(const std::string&) override {}
    void ExitCallback(const std::string& result) override;
    void ZF(const ObjectArray& args) override;
    void OnZFCallBack(const std::string& result) override;
    void ExtDataTV(const ObjectArray& args) override;
    void ExtDataQZ(const ObjectArray& args) override;
    void CallExtMethod(const ObjectArray& args) override;
    void OnCallExtMethodCallBack(const std::string& result) override;

    // The last tracking record gathered by ExtDataTV (nothing is sent on iOS).
    const nlohmann::ordered_json& lastTrackingRecord() const { return lastTracking_; }

  private:
    nlohmann::ordered_json lastTracking_;
};

class HomeControllerMgr : public Engine::Component {
  public:
    void Start() override {}
    void Update() override {}
};

}  // namespace Zentho::Sys
