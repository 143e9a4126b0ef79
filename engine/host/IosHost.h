#pragma once
// The iOS host as the channel layer sees it: the iOS controller forms the order, tracking and extension
// JSON texts and hands them over here; how the native side delivers them is the host's business. Linux has
// no iOS host: FakeIosHost records every hand-over so tests can read them. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class IosHost {
  public:
    virtual ~IosHost() = default;
    // `kind` names the hand-over: "pay", "extDataQZ" or "callExtMethod".
    virtual void Send(std::string_view kind, const std::string& json) = 0;

    // Never null: a recording fake is installed on first use.
    static IosHost& Current();
    static void SetCurrent(std::shared_ptr<IosHost> host);
};

class FakeIosHost : public IosHost {
  public:
    struct Record {
        std::string kind;
        std::string json;
    };
    void Send(std::string_view kind, const std::string& json) override {
        sent.push_back({std::string(kind), json});
    }
    std::vector<Record> sent;
};

// Installs a fresh FakeIosHost as the current iOS host and returns it (tests).
std::shared_ptr<FakeIosHost> InstallFakeIosHost();

}  // namespace Engine
