#pragma once
// The Android host activity as the client sees it: methods called by name with boxed arguments, answering
// a boxed value; static calls on host helper classes (the notch helper); replies sent later as messages to
// named scene objects ("BaseSDKRoot", "GalleryUtil"). Linux has no Android host: FakeHostActivity answers
// from a table (the desktop answers by default) and records every call, so tests can script Android.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

// android.graphics.Rect as the host hands it over.
struct HostRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const HostRect&, const HostRect&) = default;
};

// One boxed value: an argument or an answer. monostate is "nothing" (a null answer or a void method).
using HostValue =
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, std::string,
                 std::vector<std::uint8_t>, std::vector<std::int32_t>, HostRect, std::vector<HostRect>>;
using HostArgs = std::vector<HostValue>;

// What the host raises (a Java exception crossing the bridge, or a missing method).
class HostException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class HostActivity {
  public:
    virtual ~HostActivity() = default;
    // Calls `method` on the activity; throws HostException when the host fails.
    virtual HostValue Call(std::string_view method, const HostArgs& args) = 0;
    // Calls a static method of a host class (created once with no constructor arguments).
    virtual HostValue CallStatic(std::string_view className, std::string_view method,
                                 const HostArgs& args) = 0;

    // The engine's current activity (the Android player class's static field). Never null: the fake is
    // installed on first use.
    static HostActivity& Current();
    // The current activity held for the length of a call: a SetCurrent meanwhile cannot free it.
    static std::shared_ptr<HostActivity> CurrentShared();
    static void SetCurrent(std::shared_ptr<HostActivity> activity);
};

class FakeHostActivity : public HostActivity {
  public:
    using Answer = std::function<HostValue(const HostArgs&)>;
    struct CallRecord {
        std::string className;  // empty for activity methods
        std::string method;
        HostArgs args;
    };

    // Starts with the desktop answers: void host methods answer nothing, "getFromAssetss" reads the
    // package folder (Application::streamingAssetsPath), "getFileDir" the persistent-data path,
    // "GetMetaDataValue" nothing (no meta-data), "GetCpuInfo", "GetQZGameId" and "GetQZSubGameId" the
    // empty text, "GetPermission" true (the desktop grants everything), "GetVersionName" the application
    // version. Any other method throws
    // HostException as a missing method would.
    FakeHostActivity();

    void SetAnswer(std::string method, HostValue value);
    void SetAnswer(std::string method, Answer answer);
    void SetStaticAnswer(std::string className, std::string method, Answer answer);
    void SetStaticAnswer(std::string className, std::string method, HostValue value);
    // Meta-data of the package, read by "GetMetaDataValue"(key).
    void SetMetaData(std::string key, std::string value);
    void ClearMetaData(std::string_view key);
    void RemoveAnswer(std::string_view method);

    HostValue Call(std::string_view method, const HostArgs& args) override;
    HostValue CallStatic(std::string_view className, std::string_view method, const HostArgs& args) override;

    std::vector<CallRecord> calls() const;
    int CallCount(std::string_view method) const;
    void ClearCalls();

    // Sends `text` to the scene object named `objectName` as message `method`, on the main thread,
    // after `frames` frames (through Player::Post).
    void ScheduleReply(std::string objectName, std::string method, std::string text, int frames = 0);

  private:
    mutable std::mutex mutex_;  // answers and the call log; answers run outside it
    std::mutex metaMutex_;
    std::map<std::string, Answer, std::less<>> answers_;
    std::map<std::string, Answer, std::less<>> staticAnswers_;  // "class|method"
    std::map<std::string, std::string, std::less<>> metaData_;
    std::vector<CallRecord> calls_;
};

// Installs a fresh FakeHostActivity as the current activity and returns it (tests).
std::shared_ptr<FakeHostActivity> InstallFakeHost();

}  // namespace Engine
