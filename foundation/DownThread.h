// Single-slot background worker: downloads one file over HTTP (verified by MD5) or unpacks one zip archive
// into a folder, on the thread that calls `Down`. A newer task replaces a waiting one and asks the running
// one to stop. Progress and result fields are written by the worker and read by others without the lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Zentho::util {

class DownThread {
  public:
    struct DownTask {
        std::string name;  // local file path to write
        std::string url;
        std::string checksum;  // expected lower-case MD5 hex of the finished file
        std::atomic<int64_t> contentLen{1};
        std::atomic<int64_t> startPos{0};
        std::atomic<int64_t> downloaded{0};
        std::atomic<bool> isReady{false};
        std::atomic<bool> success{false};
        std::atomic<bool> stop{false};  // abandon the download at the next chunk
    };

    struct ExtractTask {
        std::string name;       // path of the zip archive
        std::string unpackDir;  // folder to unpack into
        std::atomic<bool> stop{false};
        std::atomic<int32_t> unpackTotal{1};
        std::atomic<int32_t> unpackDone{0};
        std::atomic<bool> isReady{false};
        std::atomic<bool> success{false};
        std::atomic<int32_t> rejected{0};  // entries refused because they would leave unpackDir
    };

    // Time-outs of the download steps, in milliseconds (settings with the original values).
    static inline long headTimeoutMs = 30000;
    static inline long connectTimeoutMs = 3000;
    static inline long readTimeoutMs = 5000;
    // A body whose length is not announced stops past this many bytes (ZENTHO_DOWN_MAX_BYTES), with the
    // deadline of a file that long: every transfer has a cap and a deadline.
    static std::int64_t UnannouncedMaxBytes();
    static inline std::int64_t unannouncedMaxBytesForTests = 0;  // 0: the setting

    void AddTask(std::shared_ptr<DownTask> tsk);
    void AddExtractTask(std::shared_ptr<ExtractTask> tsk);
    // The loop ends after the task in hand.
    void Stop();
    // The worker loop; runs on the caller's thread until stopped.
    void Down();

  private:
    bool Checksum(DownTask& tsk);
    void doTask(DownTask& tsk);
    void doExtract(ExtractTask& tsk);

    static std::mutex& lockobj();

    std::shared_ptr<DownTask> curTask;
    std::shared_ptr<DownTask> prevTask;
    std::shared_ptr<ExtractTask> extractTask;
    std::shared_ptr<ExtractTask> prevExtTask;
    std::atomic<bool> stop{false};
    std::condition_variable_any wake_;
};

}  // namespace Zentho::util
