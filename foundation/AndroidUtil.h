#pragma once
// The bridge from the client and the Lua scripts to the Android host activity and the device: each
// operation calls one host method by name and passes the answer on unchanged. Off Android (the desktop
// build answers as the editor) most operations give a fixed answer without touching the host; the ones
// marked "host everywhere" still call it. Host failures are not caught, except by the two asset readers.
// Main thread in practice; the caches are not locked (a concurrent first use only repeats a query).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class HostActivity;
}

namespace Zentho::util {

class AndroidUtil {
  public:
    using Bytes = std::vector<std::uint8_t>;

    static void ReportMsg(const std::string& msg);
    static float getScreenBrightness();
    static void setScreenBrightness(float val);
    static void PSMDelayTime(float tm);
    static float PSMGetDelayTime();
    static void PSMStart();
    static void PSMEnd();
    static std::int64_t getUnixTimeByCalendar();
    static float getElectricValue();
    static std::string getPackageName();
    static std::string GetDownLoadPath();
    static void CopyLabelText(const std::string& msg);
    static void ShowExit();
    static void ExitGame();    // host everywhere
    static void ScanQrCode();  // host everywhere
    static std::string GetMemInfo();
    static std::int32_t GetUSS();
    static void TestCrash();
    static std::string GetVersionName();
    static std::int32_t GetVersionCode();
    static void Restart();            // host everywhere
    static std::string getFileDir();  // host everywhere, once a non-empty answer is cached
    static std::string GetDCIMPath();
    static void RefreshFile(const std::string& filename);
    static std::int32_t batteryLevel();
    static std::int32_t isbatteryCharge();
    static std::int32_t isWifiNet();
    static std::int32_t wifiLevel();
    static std::int32_t netWorkType();
    static std::string getIP();
    static std::string GetCpuInfo();  // host everywhere
    static void HideSplashScreen();   // host everywhere
    static std::int32_t GetScreenBrightness();
    static void SetScreenBrightness(std::int32_t val);

    // The engine's device unique identifier; the host is not asked.
    static std::string imeiStr();
    static std::optional<Bytes> LoadByteByFile(const std::string& path);
    static std::optional<Bytes> GetStreamAssetByte(const std::string& path);
    // The packaged asset through "getFromAssetss"; a failure is logged and gives none.
    static std::optional<Bytes> ReadAssetFile(const std::string& filename);

    // Meta-data of the package, read from the host everywhere (see the .cpp for the caching rules).
    static std::int32_t GetChannelID();
    static std::string GetQQAid();
    static std::int32_t GetIsMainGame();
    static std::int32_t GetCountryCode4Kimvo() { return 1; }

    // True off Android: the fixed editor answers apply.
    static bool UsesEditorAnswers();
    // Forgets every cache (tests).
    static void ResetForTests();

  private:
    // Read afresh at every call: the host may be replaced or dropped at any time.
    static std::shared_ptr<Engine::HostActivity> getActivity();
    static inline std::optional<std::string> _fileDir;
    static inline std::int32_t _channelId = -1;
    static inline std::string _qqAid;
    static inline std::int32_t _isMainGameId = 1;
};

// Channel and tracking settings that the Lua scripts set and read.
class ChannelConstant {
  public:
    static inline std::string pf = "default";
    static inline std::string snid = "15";
    static inline std::optional<std::string> sourcePlatform;
    static inline std::int32_t subChannel = 0;
    static inline std::string extraChannel;
    static inline std::string productName;
    static inline std::string pfChannel = "-1";
    static inline std::int32_t pfptid = -1;
    static inline std::string versionCheckBG;

    // LocalConfig.testPTID while that is not 0, else the stored value.
    static std::int32_t appPtid();
    static void SetAppPtid(std::int32_t v) { _appPtid = v; }
    static std::string biPf() { return {}; }
    static std::string biUID() { return {}; }

  private:
    static inline std::int32_t _appPtid = 0;
};

// Power-saving facade whose operations do nothing (the working calls are AndroidUtil's).
class PowSavingMode {
  public:
    static inline bool enable = false;
    static void Start() {}
    static void End() {}
    static void setScreenBrightness(float) {}
    static void setDelayTime(float) {}
    static float getScreenBrightness() { return 0; }
    static float getDelayTime() { return 0; }
};

class IOSUtil {};

// The daily-reminder list of iOS: parsed here, scheduled nowhere in this client.
class iOSNotificationMessage {
  public:
    static iOSNotificationMessage& Instance();
    // Splits at ";" then ":" (hour, message; further parts dropped) and schedules each item in order.
    // Throws for an empty list, an item without ":", a non-numeric hour or an hour outside 0..23; the
    // text is stored first.
    void resetiOSNotificationMessages(const std::string& messages);
    // Today at hour:00:00, handed to the date form.
    void NotificationMessage(const std::string& message, int hour, bool isRepeatDay);
    // Does nothing in this client (the date form). `localTime` is seconds since the epoch, local.
    void NotificationMessage(const std::string& message, std::int64_t localTime, bool isRepeatDay);
    void OnApplicationPause(bool paused);
    void CleanNotification() {}
    const std::optional<std::string>& o_messages() const { return o_messages_; }

    // Observes the hour form (tests): (message, hour).
    using Observer = void (*)(const std::string& message, int hour);
    static inline Observer observer = nullptr;

  private:
    std::optional<std::string> o_messages_;
};

}  // namespace Zentho::util
