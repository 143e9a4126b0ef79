#pragma once
// The hot-update manager: performs the update steps the version-check screen asks for with
// "REQUIRE_RESUPDATE" [step] and answers each with "RESUPDATE_RESULT" on the main-thread queue. It
// registers the package's version list after a new installation, reads the package, local and CDN version
// info, fetches the CDN list and marks changed files remote, adds up the download, runs the download (five
// workers and a commit thread) and stores the new version info.
//
// Crash consistency: version info, the list copy, markers and extracted files are written under a
// temporary name and renamed; a fetched file joins the journal only once it is in place, the pending-update
// marker "cdn/cdn.txt" is written before the CDN check marks anything remote, and the registration marker
// is written only after a registration that succeeded.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "assets/VerData.h"
#include "engine/routine/Routine.h"
#include "runtime/BaseClass.h"
#include "startup/DownResThread.h"
#include "startup/ResUpdateResultType.h"

namespace Zentho::Sys {

// The ids of a fetched CDN list, for the removal of dropped entries. Ids are checked 32-character names, kept
// flat (no allocation per record); their MD5 values are not kept because nothing reads them.
class HotIdSet {
  public:
    void reserve(std::size_t n) { ids_.reserve(n); }
    void insert(std::string_view id);
    bool count(std::string_view id) const;

  private:
    using Key = std::array<char, 32>;
    mutable std::vector<Key> ids_;
    mutable bool sorted_ = true;
};

// "md5,version" (the version info text) into its two trimmed parts; false without a comma.
bool SplitVerInfo(const std::string& text, std::string& md5, std::string& ver);

class ResUpdateMgr : public Zentho::BaseMonoClass {
  public:
    struct Settings {
        static inline double listTimeoutSeconds = 60;  // the CDN list may take this long
        static inline int checkAttempts = 3;
    };

    static ResUpdateMgr* Instance();
    static bool HasInstance() { return _instance != nullptr; }
    static void DisposeClass();

    void OnInit();
    void OnRequireResupdate(const ObjectArray& param);
    void LoadLocalVerAndCheckHot();
    void SendResult(std::int32_t resultType, bool isSuccess, const std::string& errorCode,
                    std::optional<std::any> param = std::nullopt);
    std::string HotUpdateSizeStr() const;

    static std::int32_t GetDownloadCDN();
    // False (logged) when the marker cannot be written.
    static bool SetDownloadCDN();
    static void ClearDownloadCDN();
    static void DelLastCDNFile(double tid);
    static std::string GetSaveCdnPath();

    // "jar://name": a package file (the delivery pack when isPAD); "/path": a file on disk; else empty.
    static std::string readString(const std::string& fn);
    static std::optional<std::vector<std::uint8_t>> readFile(const std::string& fn);
    // Bytes to a temporary name beside `path`, then renamed over it. False (logged) on failure.
    static bool WriteAtomic(const std::string& path, std::span<const std::uint8_t> bytes);
    static bool WriteAtomic(const std::string& path, const std::string& text);

    // Steps, public for tests.
    void OnCheckAppVer();
    void CheckVer();
    void CheckForceHot();
    void GetDownloadSize();
    void SaveVerInfo();
    // The package list registration; false on failure.
    bool ExtractOrig(const std::string& verName);
    // Marks every changed record of a fetched list as `remoteType`; false when the walk was not clean.
    bool UpdateChangeFile(std::span<const std::uint8_t> bytes, VerData::ResPos remoteType);
    // False (and `lastSaveError` set) when the removals could not be saved.
    bool CheckDelVer();
    void AbortThreads();
    void Dispose();
    // The run's slices: entry i to slice i mod n, as copies the workers may change.
    static std::vector<std::vector<VerDataPtr>> Deal(const std::vector<VerDataPtr>& list, int n);

    // Called with the path after each file the CDN check writes (tests stop a run there).
    static inline std::function<void(const std::string&)> afterSave;

    static inline std::string dbhash;  // set on first Instance: MD5 of "data/data.db"
    std::string insideVerDataPath, insideVerDataInfoPath, localVerDataInfoPath;
    std::string errorCode;
    double _HotUpdateSize = 0;
    std::string insiderDataVerStr, insiderDataVer, insiderDataMd5;
    std::string _localDataVer, localDataMd5;
    std::string remoteDataVer, remoteDataMd5;
    bool isCheckHotSuccess = false;
    bool needDownLoad = false;
    std::optional<HotIdSet> resHotVerDict, dataHotVerDict;
    bool lastWalkClean = true;
    int lastWalkRecords = 0;    // valid records of the last walked CDN list
    std::string lastSaveError;  // why the last walk's or removal's save failed; empty when it did not

    // The download run.
    bool isStop = false;
    int threadNum = 5;
    std::vector<std::shared_ptr<DownResThread>> downResThreads;
    std::vector<std::jthread> ths;
    int totalDownCount = 0;
    std::vector<VerDataPtr> loadedVerData;
    std::atomic<int> curVerId{0};
    std::jthread UpdateVerThread;
    std::atomic<bool> updateVerComplete{false};
    std::atomic<bool> downloadSuccess{false};
    std::string commitError;  // written by the commit thread before updateVerComplete
    double startT = 0;

  protected:
    void OnDestroy() override;

  private:
    void InitPath();
    void LoadLocalVerInfo();
    Engine::Routine RegisterRoutine();
    Engine::Routine CheckHot();
    Engine::Routine DownRemoteFile();
    void AddUpdateDB(const VerDataPtr& data);
    void UpdateVerDataAll();
    void Saved(const std::string& path);

    static inline ResUpdateMgr* _instance = nullptr;
};

}  // namespace Zentho::Sys
