#pragma once
// Diagnostic stores of handling times with CSV reports: `ProtoTimeCtrl` per server command (main id, sub id,
// handled by Lua), `EventUsedTime::EventTimeCtrl` per bus event name. Both are dormant: nothing in the client
// reports to them. The time unit is the caller's; the stores only add, compare and divide.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zentho::net {

// The figures shared by both reports. maxTime starts at -1 and minTime at 99999, and both enter the mean
// without extremes as they stand.
struct UsedTimeFigures {
    double maxTime = -1;
    double minTime = 99999;
    int32_t count = 0;
    std::optional<std::vector<double>> timeList;

    void AddUsed(double t);
    double GetTotalTime() const;
    double GetTotalAverage() const;
    double GetFinalAverage() const;
};

// Doubles in the general decimal form with up to 15 significant digits.
std::string UsedTimeNumber(double v);
// Local date and time as year + MMddHHmmss (each two digits).
std::string UsedTimeStamp();
// Writes `text` as UTF-8 to <persistent data>/<folder>/<name>, creating the folder, replacing the file.
void WriteUsedTimeReport(const std::string& folder, const std::string& name, const std::string& text);

class ProtoTimeData : public UsedTimeFigures {
  public:
    ProtoTimeData(uint32_t cmd, uint32_t param, bool lua) : cmdVal(cmd), paramVal(param), isLua(lua) {}
    std::string key;
    uint32_t cmdVal;
    uint32_t paramVal;
    bool isLua;
    std::string GetSaveText() const;
};

class ProtoTimeCtrl {
  public:
    static ProtoTimeCtrl& Instance();
    void AddProtoUsedTime(uint32_t cmdVal, uint32_t paramVal, bool isLua, double usedTime);
    // Writes <persistent data>/protoUsedTime/proto<stamp>.csv; nothing before the first measurement.
    void WriteRecord();
    const std::vector<std::unique_ptr<ProtoTimeData>>* records() const { return protoList_.get(); }
    // Forgets every measurement (tests).
    void Clear() {
        protoDict.reset();
        protoList_.reset();
    }

  private:
    std::unique_ptr<std::map<std::string, ProtoTimeData*>> protoDict;
    std::unique_ptr<std::vector<std::unique_ptr<ProtoTimeData>>> protoList_;  // first-recorded order
};

namespace EventUsedTime {

class EventTimeData : public UsedTimeFigures {
  public:
    std::string key;
    bool isMain = false;
    std::string GetSaveText() const;
};

class EventTimeCtrl {
  public:
    static EventTimeCtrl& Instance();
    void SetData(const std::string& key, double t, bool isMain);
    // Writes <persistent data>/eventUsedTime/event<stamp>.csv; nothing before the first sample.
    void WriteRecord();
    static std::string GetDateTimeStr() { return UsedTimeStamp(); }
    static std::string GetNumStr(int32_t t);
    // Forgets every sample (tests).
    void Clear() {
        eventDict.reset();
        order_.clear();
    }

  private:
    std::unique_ptr<std::map<std::string, EventTimeData*>> eventDict;
    std::vector<std::unique_ptr<EventTimeData>> order_;
};

}  // namespace EventUsedTime

}  // namespace Zentho::net
