#pragma once
// The channel facade as far as the logger needs it today: the single component on the persistent scene
// object "BaseSDKRoot" that forwards exception reports, permission requests and crash-report data to the
// active channel controller. Without a controller (always, until channel controllers exist) it forwards
// nothing and grants every permission. Creating it installs it as the logger's error reporter.

#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace Zentho::Sys {

// What a channel controller offers the facade; the default does nothing.
class BaseHomeController {
  public:
    virtual ~BaseHomeController() = default;
    virtual void ReportException(const std::string& exceptionName, const std::string& exceptionMsg,
                                 const std::string& stackTrace) {
        (void)exceptionName, (void)exceptionMsg, (void)stackTrace;
    }
    virtual bool GetPermission(const std::string& permission, const std::string& desc) {
        (void)permission, (void)desc;
        return true;
    }
    virtual void SetBuglyData(const std::string& key, const std::string& value) { (void)key, (void)value; }
};

class HomeMgr : public Engine::Component {
  public:
    // Finds "BaseSDKRoot" or creates it (kept across scene loads), then finds or adds the facade on it.
    static HomeMgr* Instance();

    void ReportException(const std::string& exceptionName, const std::string& exceptionMsg,
                         const std::string& stackTrace);
    bool GetPermission(const std::string& permission, const std::string& desc);
    void SetBuglyData(const std::string& key, const std::string& value);

    std::shared_ptr<BaseHomeController> controller;

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace Zentho::Sys
