#pragma once
// What the engine knows about the device: model, name, type, unique id, OS text, memory, processor and
// graphics-device fields, network reachability and the clipboard. On Linux the defaults come from uname
// and /proc (the unique id from /etc/machine-id, empty when missing); tests set every field.

#include <cstdint>
#include <string>

namespace Engine {

enum class DeviceType { Unknown, Handheld, Console, Desktop };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct DeviceInfoData {
    std::string deviceModel;
    std::string deviceName;
    DeviceType deviceType = DeviceType::Desktop;
    std::string deviceUniqueIdentifier;
    std::string operatingSystem;
    std::int32_t systemMemorySize = 0;  // MB
    std::string processorType;
    std::int32_t graphicsDeviceID = 0;
    std::string graphicsDeviceName = "Headless";
    std::string graphicsDeviceType = "Null";
    std::string graphicsDeviceVendor;
    std::int32_t graphicsDeviceVendorID = 0;
    std::string graphicsDeviceVersion = "Null";
    std::int32_t graphicsMemorySize = 0;  // MB
    bool graphicsMultiThreaded = false;
    std::int32_t supportedRenderTargetCount = 1;
    NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
};

class DeviceInfo {
  public:
    // The current values (read from the system on first use).
    static DeviceInfoData& Get();
    // Back to the values read from the system (tests).
    static void Reset();
    static const char* DeviceTypeName(DeviceType t);

    static std::string clipboard();
    static void SetClipboard(std::string text);
};

}  // namespace Engine
