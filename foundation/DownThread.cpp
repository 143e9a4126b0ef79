#include "foundation/DownThread.h"

#include <stdio.h>
#include <algorithm>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/EnvSetting.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/SafeFile.h"
#include "foundation/CommonUtil.h"
#include "foundation/OutsideText.h"
#include "foundation/UtilLog.h"
#include "foundation/ZipArchive.h"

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
    Engine::SafeFile::RemoveEntry(tsk.name, false, nullptr);
    return false;
}

std::int64_t DownThread::UnannouncedMaxBytes() {
    static const std::int64_t setting =
        Engine::PositiveEnvSetting("ZENTHO_DOWN_MAX_BYTES", std::int64_t{1} << 30);
    return unannouncedMaxBytesForTests > 0 ? unannouncedMaxBytesForTests : setting;
}

void DownThread::doTask(DownTask& tsk) {
    try {
        std::error_code ec;
        std::string openError;
        // A link planted at the name is not the file in place: it is removed (never followed) and the
        // file fetched afresh.
        if (fs::is_symlink(fs::symlink_status(tsk.name, ec)))
            Engine::SafeFile::CreateFresh(tsk.name, &openError);
        int64_t have = fs::is_regular_file(fs::symlink_status(tsk.name, ec))
                           ? static_cast<int64_t>(fs::file_size(tsk.name, ec))
                           : 0;
        // No link is followed, at the name or on the way: a planted one fails the task with one line.
        if (!fs::exists(fs::symlink_status(tsk.name, ec)))
            Engine::SafeFile::OpenForAppend(tsk.name, false, &openError);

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
        if (head.contentLength >= 0) {
            // The announced length bounds the body, and the transfer's deadline grows with what is left.
            req.maxBodyBytes = std::max<int64_t>(head.contentLength, 1);
            req.totalTimeoutMs = Engine::HttpClientSettings::FileDeadlineMs(head.contentLength - have);
        } else {
            req.maxBodyBytes = UnannouncedMaxBytes();
            req.totalTimeoutMs = Engine::HttpClientSettings::FileDeadlineMs(req.maxBodyBytes);
        }
        std::atomic<bool>* stopFlag = &tsk.stop;
        req.abortFlag = stopFlag;

        std::FILE* out = nullptr;
        auto openFor = [&](long status) {
            // 206 continues the partial file; any other answer carries the whole file.
            const bool append = have > 0 && status == 206;
            openError.clear();
            Engine::UniqueFd fd = Engine::SafeFile::OpenForAppend(tsk.name, !append, &openError);
            out = fd ? ::fdopen(fd.get(), append ? "ab" : "wb") : nullptr;
            if (out) fd.release();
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
        if (!out && !openError.empty()) {
            detail::UtilLogError("download file :" + openError + ",url:" + tsk.url, true);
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
        ZipReader::MakeFolders(tsk.unpackDir, {});
        // This reader takes entry names as UTF-8, raw from the archive.
        ZipReader za(tsk.name);
        tsk.unpackDone = 0;
        const int64_t total = za.Count();
        tsk.unpackTotal = static_cast<int32_t>(total);
        const fs::path root = fs::path(tsk.unpackDir);
        Zentho::util::RefusalLog refused("unpack entries that leave the target folder");
        for (int64_t i = 0; i < total; ++i) {
            const ZipReader::Entry entry = za.Stat(i);
            const std::string& name = entry.name;
            if (!ZipReader::SafeEntryName(name)) {
                ++tsk.rejected;
                if (refused.Note())
                    detail::UtilLogError("unpack file error:entry leaves the target folder, skipped:" +
                                             Zentho::util::QuoteOutside(name),
                                         false);
                ++tsk.unpackDone;
                continue;
            }
            // No folder link inside the target is followed: a planted one fails the unpack.
            const fs::path target = root / fs::path(name);
            if (entry.isDir)
                ZipReader::MakeFolders(target, root);
            else
                za.ExtractTo(i, target, 65536, root);
            ++tsk.unpackDone;
        }
        if (const std::string s = refused.Summary(); !s.empty()) detail::UtilLogError(s, false);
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
