#pragma once
// The server URL-list request: one signed GET to the URL-list endpoint; the JSON reply fills the web API,
// CDN and audit values of LocalConfig and "GET_ALL_URL_COMPLETE" [ok] tells the outcome. A reply is checked
// whole before anything changes: a failed or malformed one changes nothing and answers false.

#include <memory>
#include <string>

#include "runtime/BaseClass.h"

namespace Zentho::Sys {

class CSPHPCtrl : public BaseClass {
  public:
    static CSPHPCtrl& Instance();
    static bool HasInstance() { return static_cast<bool>(instance_); }
    static void DisposeClass();

    CSPHPCtrl();
    void GetAllUrl();
    void OnGetAllUrlCallBack(const std::string& errorCode, const std::string& content);

    const std::string getAllUrlKey = "GetAllUrl";
    std::string apiUrl;
    std::string commonUrl;

  private:
    static inline std::unique_ptr<CSPHPCtrl> instance_;
};

}  // namespace Zentho::Sys
