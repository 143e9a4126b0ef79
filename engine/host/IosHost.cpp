/*
 * Keeps the current iOS host in one shared slot, created as a recording fake on first use and
 * replaceable at any time; the slot has no lock.
 */
#include "engine/host/IosHost.h"

namespace Engine {
namespace {
std::shared_ptr<IosHost>& Slot() {
    static std::shared_ptr<IosHost> current;
    return current;
}
}  // namespace

IosHost& IosHost::Current() {
    auto& slot = Slot();
    if (!slot) slot = std::make_shared<FakeIosHost>();
    return *slot;
}

void IosHost::SetCurrent(std::shared_ptr<IosHost> host) {
    Slot() = std::move(host);
}

std::shared_ptr<FakeIosHost> InstallFakeIosHost() {
    auto fake = std::make_shared<FakeIosHost>();
    IosHost::SetCurrent(fake);
    return fake;
}

}  // namespace Engine
