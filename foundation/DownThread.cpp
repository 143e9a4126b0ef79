#include "foundation/DownThread.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/net/HttpClient.h"
#include "foundation/CommonUtil.h"
#include "foundation/UtilLog.h"

namespace fs = std::filesystem;

namespace Zentho::util {
namespace {

bool IsMd5Hex(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// An entry name from the archive may only name a place inside the target folder.
bool SafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Each entry is written under a temporary name beside its final one and renamed into place, so a kill or a
// full disk never leaves a torn file under the final name.
fs::path UnpackTempName(const fs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".unpack");
}

void WriteEntry(zip_file_t* zf, const fs::path& target, const std::string& name) {
    const fs::path tmp = UnpackTempName(target);
    // A planted link at the temporary name is not followed.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + target.string() + ": " + std::strerror(errno));
    std::string error;
    std::array<char, 65536> buf;
    while (error.empty()) {
        const zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
        if (n < 0) error = std::string(zip_file_strerror(zf)) + " (" + name + ")";
        if (n <= 0) break;
        for (zip_int64_t done = 0; done < n && error.empty();) {
            const ssize_t w = ::write(fd, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                error = "cannot write " + target.string() + ": " + std::strerror(w < 0 ? errno : ENOSPC);
            else
                done += w;
        }
    }
    if (::close(fd) != 0 && error.empty())
        error = "cannot write " + target.string() + ": " + std::strerror(errno);
    std::error_code ec;
    if (error.empty()) {
        fs::rename(tmp, target, ec);
        if (ec) error = "cannot write " + target.string() + ": " + ec.message();
    }
    if (!error.empty()) {
        fs::remove(tmp, ec);
        throw std::runtime_error(error);
    }
}

}  // namespace

std::mutex& DownThread::lockobj() {
    static std::mutex m;
    return m;
}

void DownThread::AddTask(std::shared_ptr<DownTask> tsk) {
    {
        std::lock_guard g(lockobj());
        if (prevTask) prevTask->stop = true;
        curTask = std::move(tsk);
    }
    wake_.notify_all();
}

void DownThread::AddExtractTask(std::shared_ptr<ExtractTask> tsk) {
    {
        std::lock_guard g(lockobj());
        if (prevExtTask) prevExtTask->stop = true;
        extractTask = std::move(tsk);
    }
    wake_.notify_all();
}

void DownThread::Stop() {
    stop = true;
    wake_.notify_all();
}

void DownThread::Down() {
    while (!stop) {
        for (;;) {
            std::shared_ptr<DownTask> down;
            std::shared_ptr<ExtractTask> extract;
            {
                std::lock_guard g(lockobj());
                if (curTask) {
                    prevTask = std::move(curTask);
                    curTask.reset();
                    down = prevTask;
                } else if (extractTask) {
                    prevExtTask = std::move(extractTask);
                    extractTask.reset();
                    extract = prevExtTask;
                }
            }
            if (!down && !extract) break;
            if (down) doTask(*down);
            if (extract) doExtract(*extract);
            {
                std::lock_guard g(lockobj());
                prevTask.reset();
            }
            if (stop) return;
        }
        std::unique_lock l(lockobj());
        // Sleeps 200 ms between polls; a new task or Stop wakes it early.
        wake_.wait_for(l, std::chrono::milliseconds(200), [this] { return stop || curTask || extractTask; });
    }
}

bool DownThread::Checksum(DownTask& tsk) {
    // Only a file whose MD5 matches a well-formed checksum counts as downloaded.
    if (!IsMd5Hex(tsk.checksum)) {
        detail::UtilLogError("download file has no valid checksum, refused:" + tsk.name + ",url:" + tsk.url,
                             false);
    } else if (CommonUtil::Md5File(tsk.name) == Lower(tsk.checksum)) {
        return true;
    }
    std::error_code ec;
    fs::remove(tsk.name, ec);
    return false;
}

void DownThread::doTask(DownTask& tsk) {
    try {
        std::error_code ec;
        int64_t have =
            fs::is_regular_file(tsk.name, ec) ? static_cast<int64_t>(fs::file_size(tsk.name, ec)) : 0;
        if (!fs::exists(tsk.name, ec)) {
            if (auto parent = fs::path(tsk.name).parent_path(); !parent.empty())
                fs::create_directories(parent, ec);
            std::ofstream(tsk.name, std::ios::binary | std::ios::app);
        }

        // The length request: a GET whose body is dropped as soon as the headers are in.
        Engine::HttpRequest probe;
        probe.url = tsk.url;
        probe.totalTimeoutMs = headTimeoutMs;
        probe.connectTimeoutMs = headTimeoutMs;
        probe.abortFlag = &tsk.stop;
        bool gotHeaders = false;
        long probeStatus = 0;
        int64_t probeLength = -1;
        Engine::HttpResult head = Engine::HttpClient::Perform(
            probe, [](const char*, size_t) { return false; },
            [&](long status, int64_t len) {
                gotHeaders = true;
                probeStatus = status;
                probeLength = len;
            });
        if (gotHeaders) {
            head.status = probeStatus;
            head.contentLength = probeLength;
        }
        if (tsk.stop) {
            tsk.isReady = true;
            return;
        }
        if (!gotHeaders || head.status >= 400) {
            detail::UtilLogError(
                "download file :" +
                    (head.error.empty() ? "HTTP " + std::to_string(head.status) : head.error) +
                    ",status:" + std::to_string(head.status) + ",url:" + tsk.url,
                true);
            tsk.isReady = true;
            return;
        }
        tsk.contentLen = head.contentLength;
        if (head.contentLength == have) {
            if (Checksum(tsk)) {
                tsk.success = true;
                tsk.isReady = true;
                return;
            }
            have = 0;  // the file is gone: start afresh
        }

        // Resume only by Range; a local copy longer than the server's starts again from nothing.
        if (have > head.contentLength && head.contentLength >= 0) have = 0;
        tsk.startPos = 0;
        tsk.downloaded = 0;
        Engine::HttpRequest req;
        req.url = tsk.url;
        req.rangeFrom = have > 0 ? have : -1;
        req.connectTimeoutMs = connectTimeoutMs;
        req.stallTimeoutMs = readTimeoutMs;
        std::atomic<bool>* stopFlag = &tsk.stop;
        req.abortFlag = stopFlag;

        std::FILE* out = nullptr;
        auto openFor = [&](long status) {
            // 206 continues the partial file; any other answer carries the whole file.
            const bool append = have > 0 && status == 206;
            out = std::fopen(tsk.name.c_str(), append ? "ab" : "wb");
            if (append) tsk.startPos = have;
        };
        const Engine::HttpResult res = Engine::HttpClient::Perform(
            req,
            [&](const char* data, size_t n) {
                if (!out) return false;
                if (std::fwrite(data, 1, n, out) != n) return false;
                tsk.downloaded += static_cast<int64_t>(n);
                return true;
            },
            [&](long status, int64_t) {
                if (status < 400) openFor(status);
            });
        if (!out && res.ok) openFor(res.status);  // an empty body calls no data callback
        if (out) std::fclose(out);

        if (tsk.stop) {
            tsk.isReady = true;
            return;
        }
        if (!res.ok) {
            detail::UtilLogError(
                "download file :" + res.error + ",status:" + std::to_string(res.status) + ",url:" + tsk.url,
                true);
            tsk.isReady = true;
            return;
        }
        tsk.success = Checksum(tsk);
    } catch (const std::exception&) {
        // Other failures end the task without success, as network errors do.
    }
    tsk.isReady = true;
}

void DownThread::doExtract(ExtractTask& tsk) {
    try {
        fs::create_directories(tsk.unpackDir);
        int err = 0;
        std::unique_ptr<zip_t, ZipCloser> za(zip_open(tsk.name.c_str(), ZIP_RDONLY, &err));
        if (!za) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            std::string text = zip_error_strerror(&ze);
            zip_error_fini(&ze);
            throw std::runtime_error(text + " (" + tsk.name + ")");
        }
        tsk.unpackDone = 0;
        const zip_int64_t total = zip_get_num_entries(za.get(), 0);
        tsk.unpackTotal = static_cast<int32_t>(total);
        const fs::path root = fs::path(tsk.unpackDir);
        for (zip_int64_t i = 0; i < total; ++i) {
            // This reader takes entry names as UTF-8, raw from the archive.
            const char* raw = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            const std::string name = raw ? raw : "";
            if (!SafeEntryName(name)) {
                ++tsk.rejected;
                detail::UtilLogError("unpack file error:entry leaves the target folder, skipped:" + name,
                                     false);
                ++tsk.unpackDone;
                continue;
            }
            const fs::path target = root / fs::path(name);
            const bool isDir = name.back() == '/' || name.back() == '\\';
            if (isDir)
                fs::create_directories(target);
            else if (target.has_parent_path())
                fs::create_directories(target.parent_path());
            if (!isDir) {
                std::unique_ptr<zip_file_t, ZipFileCloser> zf(
                    zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0));
                if (!zf) throw std::runtime_error(std::string(zip_strerror(za.get())) + " (" + name + ")");
                WriteEntry(zf.get(), target, name);
            }
            ++tsk.unpackDone;
        }
        // Refused entries count as failures of the unpack.
        tsk.success = tsk.rejected == 0;
        tsk.isReady = true;
    } catch (const std::exception& e) {
        detail::UtilLogError(std::string("unpack file error:") + e.what(), true);
        tsk.success = false;
        tsk.isReady = true;
    }
}

}  // namespace Zentho::util
