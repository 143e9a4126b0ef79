#pragma once
// The start-up event manager: turns bus events from the Lua scripts into the client's own actions during
// start-up and login (SDK start, the hot-update re-check at login, login and gateway connections, QR codes).
// One listener per event name; main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "runtime/CSEventTool.h"

namespace Zentho::Sys {

class CSEventMgr {
  public:
    static CSEventMgr& Instance();
    static bool HasInstance() { return static_cast<bool>(instance_); }
    static void DisposeClass();

    void Init() { AddListener(); }
    void AddListener();
    void AddToListenDict(const std::string& key, CSEventTool::EventBack func);
    void RemoveOneKey(const std::string& key);
    void RemoveListener();
    void Dispose() { RemoveListener(); }

    void SelectZoneCheckCDN();
    void StartLoginFun();
    void CheckHotRestart();

    const std::optional<std::map<std::string, double>>& listenIds() const { return listenIds_; }

  private:
    void OnCheckHotResult(const ObjectArray& args);

    std::optional<std::map<std::string, double>> listenIds_;
    static inline std::unique_ptr<CSEventMgr> instance_;
};

}  // namespace Zentho::Sys
