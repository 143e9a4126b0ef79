/*
 * Collects handling times per key and turns them into CSV reports. Each sample goes through a
 * controller, which finds or creates the record for its key and lets the shared figures update
 * their extremes, count and sample list. Writing a report walks the records in the order they were
 * first seen, formats one line for each and stores the text under a time-stamped name. Writing
 * does not clear anything, so a later report still contains the earlier samples.
 */
#include "net/UsedTimeStats.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/loop/Clock.h"
#include "engine/platform/Application.h"
#include "engine/platform/SafeFile.h"

namespace Zentho::net {

// The two comparisons are independent on purpose: a first sample of 3 has to replace both starting
// values, which an else-if would prevent.
void UsedTimeFigures::AddUsed(double t) {
    if (!timeList) timeList.emplace();
    timeList->push_back(t);
    if (t > maxTime) maxTime = t;
    if (t < minTime) minTime = t;
    ++count;
}

double UsedTimeFigures::GetTotalTime() const {
    double total = 0;
    if (timeList)
        for (double t : *timeList) total += t;
    return total;
}

double UsedTimeFigures::GetTotalAverage() const {
    if (!timeList || timeList->empty()) return 0;
    return GetTotalTime() / static_cast<double>(timeList->size());
}

// Leaves out one largest and one smallest sample: 2, 4 and 9 total 15, less 9 and 2 leaves 4,
// divided by 1. With two samples or fewer the divisor would be zero or negative, so the plain
// average is returned.
double UsedTimeFigures::GetFinalAverage() const {
    if (!timeList || timeList->empty()) return 0;
    if (timeList->size() <= 2) return GetTotalAverage();
    return (GetTotalTime() - maxTime - minTime) / static_cast<double>(timeList->size() - 2);
}

// Fifteen digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. Very large or small values
// switch to exponent form, which still fits the buffer.
std::string UsedTimeNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string UsedTimeStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(Engine::Clock::Current().WallNow());
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections. 5 March 2024, 07:08:09
    // gives 20240305070809. The resolution is one second, so two reports of one store within the
    // same second share a name.
    std::snprintf(buf, sizeof buf, "%d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Failure is reported by exception, with the path and the reason filled in by the writer, so
// callers of WriteRecord must be ready for a throw.
void WriteUsedTimeReport(const std::string& folder, const std::string& name, const std::string& text) {
    const std::filesystem::path dir =
        std::filesystem::path(Engine::Application::persistentDataPath()) / folder;
    std::string error;
    if (!Engine::SafeFile::WriteAtomic(dir / name, text, &error))
        throw std::runtime_error("cannot write " + (dir / name).string() + ": " + error);
}

// The field order follows the column titles in WriteRecord; move a field here and its title has to
// move too.
std::string ProtoTimeData::GetSaveText() const {
    return std::to_string(cmdVal) + "," + std::to_string(paramVal) + "," + (isLua ? "True" : "False") + "," +
           UsedTimeNumber(GetTotalTime()) + "," + std::to_string(count) + "," + UsedTimeNumber(minTime) +
           "," + UsedTimeNumber(maxTime) + "," + UsedTimeNumber(GetTotalAverage()) + "," +
           UsedTimeNumber(GetFinalAverage());
}

ProtoTimeCtrl& ProtoTimeCtrl::Instance() {
    static ProtoTimeCtrl instance;
    return instance;
}

void ProtoTimeCtrl::AddProtoUsedTime(uint32_t cmdVal, uint32_t paramVal, bool isLua, double usedTime) {
    // Map and list are always created and cleared together, so testing one covers both.
    if (!protoDict) {
        protoDict = std::make_unique<std::map<std::string, ProtoTimeData*>>();
        protoList_ = std::make_unique<std::vector<std::unique_ptr<ProtoTimeData>>>();
    }
    // The separators keep keys apart: 1 and 23 give "1_23_0", 12 and 3 give "12_3_0". The last
    // part separates Lua handling from native handling of the same command.
    const std::string key =
        std::to_string(cmdVal) + "_" + std::to_string(paramVal) + "_" + (isLua ? "1" : "0");
    auto it = protoDict->find(key);
    if (it == protoDict->end()) {
        auto rec = std::make_unique<ProtoTimeData>(cmdVal, paramVal, isLua);
        rec->key = key;
        // The map only borrows the record and the list owns it. Growth of the list moves the
        // unique_ptrs but not the records, so the borrowed pointers stay good.
        it = protoDict->emplace(key, rec.get()).first;
        protoList_->push_back(std::move(rec));
    }
    it->second->AddUsed(usedTime);
}

void ProtoTimeCtrl::WriteRecord() {
    if (!protoList_ || protoList_->empty()) return;
    std::string text =
        "大协议号,小协议号,是否lua处理,总耗时,调用次数,最小时间,最大时间,平均时间,去除最大最小后的平均时间,"
        "协议所属系统,协议中文说明,协议结构的名称\n";
    for (const auto& rec : *protoList_) text += rec->GetSaveText() + "\n";
    WriteUsedTimeReport("protoUsedTime", "proto" + UsedTimeStamp() + ".csv", text);
}

namespace EventUsedTime {

std::string EventTimeData::GetSaveText() const {
    return key + "," + UsedTimeNumber(GetTotalTime()) + "," + (isMain ? "True" : "False") + "," +
           std::to_string(count) + "," + UsedTimeNumber(minTime) + "," + UsedTimeNumber(maxTime) + "," +
           UsedTimeNumber(GetTotalAverage()) + "," + UsedTimeNumber(GetFinalAverage());
}

EventTimeCtrl& EventTimeCtrl::Instance() {
    static EventTimeCtrl instance;
    return instance;
}

// isMain is taken from the first sample of a key; later calls add their time and leave the flag
// alone.
void EventTimeCtrl::SetData(const std::string& key, double t, bool isMain) {
    if (!eventDict) eventDict = std::make_unique<std::map<std::string, EventTimeData*>>();
    auto it = eventDict->find(key);
    if (it == eventDict->end()) {
        auto rec = std::make_unique<EventTimeData>();
        rec->key = key;
        rec->isMain = isMain;
        it = eventDict->emplace(key, rec.get()).first;
        order_.push_back(std::move(rec));
    }
    it->second->AddUsed(t);
}

// Walks order_ and not the map, so rows appear in first-seen order instead of sorted by name.
void EventTimeCtrl::WriteRecord() {
    if (!eventDict || eventDict->empty()) return;
    std::string text =
        "事件名称,总耗时,是否主线程,调用次数,最小时间,最大时间,平均时间,去除最大最小后的平均时间\n";
    for (const auto& rec : order_) text += rec->GetSaveText() + "\n";
    WriteUsedTimeReport("eventUsedTime", "event" + GetDateTimeStr() + ".csv", text);
}

// Pads a single digit to two places: 7 gives "07", 12 stays "12".
std::string EventTimeCtrl::GetNumStr(int32_t t) {
    return t > 9 ? std::to_string(t) : "0" + std::to_string(t);
}

}  // namespace EventUsedTime

}  // namespace Zentho::net
