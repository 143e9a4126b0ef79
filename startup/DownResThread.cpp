/*
 * Downloads a list of resource files one after another, checks each against its recorded MD5 and
 * puts it in place under the data root. Down drives the run and retries each entry; downFile picks
 * the road for one entry. Plain files go through Stage and a shared install batch, while
 * compressed ones are written to a temporary, verified, inflated and renamed by Install. Both
 * roads end in Journal, which notes the file as local, and during a run the entry then becomes
 * available through getLoaded. Failed entries collect in failed, which decides success_ once the
 * batch has been flushed.
 */
#include "startup/DownResThread.h"

#include <nettle/md5.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "assets/VerMgr.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/SafeFile.h"
#include "foundation/FileInstall.h"
#include "foundation/LoggerHelper.h"
#include "foundation/ZlibUtil.h"
#include "runtime/CSEventTool.h"

namespace Zentho::Sys {

namespace fs = std::filesystem;
using Zentho::util::LoggerHelper;

namespace {
// Folder creation is shared by every worker.
std::mutex g_dirLock;

// Writes the high half of each byte first: 0xAF gives digits 10 and 15, so "af". Lower case is
// required, as the result is compared directly with the recorded checksum.
std::string Hex(const std::uint8_t* d, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        s.push_back(digits[d[i] >> 4]);
        s.push_back(digits[d[i] & 15]);
    }
    return s;
}

// One resource file's transfer: the update's time-outs, and the record's length bounding the body (a record
// without one gets the text-reply cap) and with it the deadline.
Engine::HttpRequest FileRequest(const VerData& data, const std::string& url, const std::atomic<bool>& stop,
                                std::stop_token stopToken) {
    Engine::HttpRequest req;
    req.url = url;
    req.connectTimeoutMs = DownResThread::Settings::responseTimeoutMs;
    req.stallTimeoutMs = DownResThread::Settings::readTimeoutMs;
    req.maxBodyBytes = data.len > 0 ? data.len : Engine::HttpClientSettings::maxReplyBytes();
    req.totalTimeoutMs = Engine::HttpClientSettings::FileDeadlineMs(req.maxBodyBytes);
    // Two stop signals are passed on: the object's own flag and the thread's token. The flag is
    // held by address, so it has to outlive the request.
    req.abortFlag = &stop;
    req.stop = std::move(stopToken);
    return req;
}

}  // namespace

// Accepts exactly 32 lower-case hex digits, the form Hex produces for an MD5. An upper-case
// checksum would never equal a computed one, so it is refused before anything is downloaded.
bool IsWellFormedCk(const std::string& ck) {
    if (ck.size() != 32) return false;
    for (char c : ck)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

DownResThread::DownResThread(std::vector<VerDataPtr> d, std::string dataRoot, std::string baseUrl)
    : datas(std::move(d)), dataRoot_(std::move(dataRoot)), baseUrl_(std::move(baseUrl)) {}

// Hands over finished entries one per call, the newest first, and null when none is waiting. The
// lock is shared with Installed, so another thread can collect entries while the run continues.
VerDataPtr DownResThread::getLoaded() {
    std::lock_guard lock(loadedLock_);
    if (loaded_.empty()) return nullptr;
    VerDataPtr last = std::move(loaded_.back());
    loaded_.pop_back();
    return last;
}

// Works through the list in order and does not stop at a failed entry. A run that reaches the end
// sets success_; a stopped run returns earlier and leaves success_ untouched.
void DownResThread::Down(std::stop_token stopToken) {
    downloadedFileSize_ = 0;
    curFileSize_ = 0;
    buffer_.resize(kBufferSize);
    // Temporaries of roads killed earlier go first (a live road's stay).
    Zentho::util::SweepInstallTemporaries(dataRoot_);
    // Fetched files are put in place and journaled in batches, so many share one sync.
    Zentho::util::InstallBatch batch;
    // batch_ points at a local object, so finish has to clear it before this function returns.
    batch_ = &batch;
    auto finish = [&] {
        // Flushing comes first because entries still in the batch may yet fail and be logged or
        // added to failed.
        batch.Flush();
        batch_ = nullptr;
        LogRefusalCounts();
    };
    for (std::size_t i = 0; i < datas.size(); ++i) {
        curIdx_ = static_cast<int>(i);
        VerData& entry = *datas[i];
        for (int attempt = 1;; ++attempt) {
            bool ok = false;
            // downFile receives only a reference; this shared pointer lets Record and Stage pass
            // on ownership of the same entry. Being non-null also tells Record that a run is in
            // progress.
            staging_ = datas[i];
            try {
                ok = downFile(entry, stopToken);
            } catch (const std::exception& e) {
                // An exception counts as a failed attempt: ok stays false and the stop and retry
                // rules below apply.
                LoggerHelper::Error(std::string("down error:") + e.what(), false);
            }
            staging_ = nullptr;
            // For a plain file this may mean "verified and queued" instead of "installed"; if the
            // batch later fails to place it, its callback adds it to failed.
            if (ok) {
                curFileSize_ = 0;
                break;
            }
            // Tested ahead of the attempt count, so an entry cut short by a stop is neither
            // retried nor listed in failed.
            if (stop.load() || stopToken.stop_requested()) {
                finish();  // what was fetched is still put in place and journaled
                ready_ = true;
                return;
            }
            // Counting starts at 1: with a limit of 3, the third failure lists the entry and the
            // loop moves to the next one.
            if (attempt >= Settings::attempts) {
                failed.push_back(datas[i]);
                if (Few("entries not downloaded"))
                    LoggerHelper::Error("down loaded failed filename：" + entry.StoredName(), false);
                break;
            }
        }
    }
    finish();
    // Read after finish, since the flush can still add entries to failed.
    success_ = failed.empty();
    // Set last, when failed and success_ have their final values.
    ready_ = true;
}

void DownResThread::Installed(const VerDataPtr& entry) {
    // Journaled before the entry is published, so whoever takes it from getLoaded gets a file
    // whose journaling has already been tried. It also keeps the file work outside the lock.
    Journal(*entry);
    downloadedFileSize_ += entry->len;
    std::lock_guard lock(loadedLock_);
    loaded_.push_back(entry);
}

// Limits only the log; the event to the scripts goes out for each failed transfer.
void DownResThread::Report(const std::string& report) {
    if (Few("failed transfers")) LoggerHelper::Error(report, false);
    CSEventTool::SendMain("s.call.qz.ext.method", ObjectArray{std::string("onLoadingCDNResError"), report});
}

bool DownResThread::Few(const std::string& kind) {
    // try_emplace creates the counter on first use and otherwise returns the existing one, so
    // repeats of a kind add up. The answer says whether this one should still be logged in full.
    return refusals_.try_emplace(kind, kind).first->second.Note();
}

void DownResThread::LogRefusalCounts() {
    for (const auto& [kind, log] : refusals_)
        if (auto s = log.Summary(); !s.empty()) LoggerHelper::Error(s, false);
    // Counts belong to one run; the next one starts from zero.
    refusals_.clear();
}

// Makes one attempt at one entry. False sends it back to the retry loop; true means the file is
// installed, already there, or queued for the batch.
bool DownResThread::downFile(VerData& data, std::stop_token stopToken) {
    // An earlier attempt may have raised the sub number to get round a blocked name; each attempt
    // starts again from the first name.
    data.sub(0);
    if (data.pos != VerData::ResPos::REMOTE_DATA) {
        if (Few("entries without a download address"))
            LoggerHelper::Error("invalid pos:" + data.id + ",pos:" + std::string(VerData::PosName(data.pos)),
                                false);
        return false;
    }
    // Checked before any path or URL is built from the entry.
    if (!VerData::IsValidId(data.id)) {
        if (Few("invalid resource ids"))
            LoggerHelper::Error("invalid resource id refused: " + Zentho::util::QuoteOutside(data.id), false);
        return false;
    }
    // Nothing is installed unverified.
    if (!IsWellFormedCk(data.ck)) {
        if (Few("entries without a valid checksum"))
            LoggerHelper::Error("no valid checksum for " + data.id + " (ck " +
                                    Zentho::util::QuoteOutside(data.ck) + "); not installed",
                                false);
        return false;
    }
    const bool inflate = data.tp == VerData::ResType::DATA2_UPDATE;
    const std::string url = baseUrl_ + "/" + data.GetUrlName();
    const std::string finalPath = dataRoot_ + "/" + data.StoredName();
    const std::string tmpPath = finalPath + ".tmp";
    // A file already whole in place (installed by a run that ended before journaling it) is only
    // recorded, once its bytes are durable. `ck` of an inflated entry is the download's MD5, not the
    // installed bytes'.
    if (!inflate && IsWholeInPlace(data, finalPath)) {
        LoggerHelper::Debug("already in place: " + data.id);
        Engine::UniqueFd fd =
            Engine::SafeFile::OpenForRead(finalPath, static_cast<std::size_t>(data.len), nullptr, dataRoot_);
        // If the sync fails, the attempt fails too, so the journal does not name a file whose
        // bytes might be lost in a power cut.
        if (!fd || ::fdatasync(fd.get()) != 0) return false;
        Record(data);
        return true;
    }
    if (!inflate) return Stage(data, url, finalPath, stopToken);
    // A stale temporary (or a link planted at its name) is removed, never followed, and no folder link
    // below the data root is followed either.
    std::string createError;
    Engine::UniqueFd fresh;
    {
        // Held only while the file and its folders are created; the transfer runs without it, so
        // workers do not wait for each other's downloads.
        std::lock_guard lock(g_dirLock);
        fresh = Engine::SafeFile::CreateFresh(tmpPath, &createError, dataRoot_);
    }
    // If fdopen fails it does not take the descriptor, so fresh still owns and closes it.
    std::FILE* out = fresh ? ::fdopen(fresh.get(), "wb") : nullptr;
    if (!out) {
        Report("download file2 :cannot create " + tmpPath + ",url:" + url +
               (createError.empty() ? std::string() : " (" + createError + ")"));
        return false;
    }
    // From here the stream owns the descriptor; without the release it would be closed twice.
    fresh.release();
    curFileSize_ = 0;
    md5_ctx md5;
    md5_init(&md5);
    bool writeFailed = false;
    Engine::HttpRequest req = FileRequest(data, url, stop, stopToken);
    Engine::HttpResult r = Engine::HttpClient::Perform(req, [&](const char* p, std::size_t n) {
        // Bytes are hashed only after they were written in full. Returning false ends the
        // transfer, and writeFailed records that the disk was the cause, not the network.
        if (std::fwrite(p, 1, n, out) != n) {
            writeFailed = true;
            return false;
        }
        md5_update(&md5, n, reinterpret_cast<const std::uint8_t*>(p));
        curFileSize_ += static_cast<std::int64_t>(n);
        return true;
    });
    // fflush moves the stream's buffer to the system and fsync moves that to storage, so the order
    // matters: synced first, the buffered tail would be left out.
    bool closed = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    // fclose stands on the left so that it runs even when the flush or sync has failed.
    closed = std::fclose(out) == 0 && closed;
    if (stop.load() || stopToken.stop_requested()) return false;
    // Looked at before the transfer result, because a write error also aborts the transfer and
    // would otherwise be reported as a download error.
    if (writeFailed || !closed) {
        Engine::SafeFile::RemoveEntry(tmpPath, false, nullptr);
        Report("download file2 :cannot write " + tmpPath + ",url:" + url);
        return false;
    }
    // Has to come before the general failure test; there it would be sent to the scripts as a
    // failed transfer.
    if (r.overCap) {
        // Longer than its record says: the file is refused as a wrong checksum is.
        if (Few("files past their record's length"))
            LoggerHelper::Error("download file :" + r.error + " (the record's length),url:" + url, false);
        Engine::SafeFile::RemoveEntry(tmpPath, false, nullptr);
        return false;
    }
    if (!r.ok) {
        // A failed transfer leaves nothing to mistake for a download.
        Engine::SafeFile::RemoveEntry(tmpPath, false, nullptr);
        Report("download file :" + r.error + ",status:" + std::to_string(r.status) + ",url:" + url);
        return false;
    }
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&md5, MD5_DIGEST_SIZE, digest);
    const std::string got = Hex(digest, MD5_DIGEST_SIZE);
    // The checksum covers the bytes as downloaded, so it is compared before inflating.
    if (got != data.ck) {
        if (Few("checksum errors"))
            LoggerHelper::Error(
                "checksum error cur:" + got + ",expect:" + data.ck + ",begin to delete file:" + tmpPath,
                false);
        Engine::SafeFile::RemoveEntry(tmpPath, false, nullptr);
        return false;
    }
    std::string from = tmpPath;
    if (inflate) {
        const std::string dec = tmpPath + ".dec";
        bool ok = false;
        try {
            // Inflates into a second file, so that a half-written result never stands under the
            // final name. The output size is capped by FileInflateCap.
            ok = CommonLib::zlib::ZlibUtil::DecompressThread(tmpPath, dec, buffer_,
                                                             CommonLib::zlib::ZlibUtil::FileInflateCap());
        } catch (const std::exception& e) {
            LoggerHelper::Debug(std::string("other except:") + e.what());
        }
        Engine::SafeFile::RemoveEntry(tmpPath, false, nullptr);
        // Also reached after an exception, which leaves ok false; the partial output is deleted in
        // both cases.
        if (!ok) {
            Engine::SafeFile::RemoveEntry(dec, false, nullptr);
            return false;
        }
        from = dec;
    }
    return Install(data, from);
}

// Moves a finished file to its stored name. When the move fails, the next sub number gives a new
// name to try, up to maxRenames names in all.
bool DownResThread::Install(VerData& data, const std::string& from) {
    std::string target = dataRoot_ + "/" + data.StoredName();
    for (int tries = 0;; ++tries) {
        // Renamed by the safe writer: the folder is opened again without following a link.
        std::string why;
        // errno is read straight after the failed move, before another call can overwrite it.
        std::error_code ec = Engine::SafeFile::MoveEntry(from, target, &why, dataRoot_)
                                 ? std::error_code()
                                 : std::error_code(errno, std::generic_category());
        if (!ec) {
            // data now carries the sub number that worked, so the name recorded is the one on
            // disk.
            Record(data);
            return true;
        }
        LoggerHelper::Debug("except:" + ec.message());
        // With a limit of 3, sub numbers 0, 1 and 2 are tried; the third failure deletes the
        // source file and gives up.
        if (tries + 1 >= Settings::maxRenames) {
            LoggerHelper::Error("cannot install " + data.id + " after " + std::to_string(tries + 1) +
                                    " names; last error: " + ec.message(),
                                false);
            Engine::SafeFile::RemoveEntry(from, false, nullptr);
            return false;
        }
        data.sub(data.sub() + 1);
        target = dataRoot_ + "/" + data.StoredName();
        LoggerHelper::Debug("new file:" + target);
    }
}

bool DownResThread::IsWholeInPlace(const VerData& data, const std::string& path) {
    return Zentho::util::WholeInPlace(path, data.len, data.ck, buffer_);
}

void DownResThread::Record(const VerData& data) {
    // Outside a run (a single attempt) the file is recorded at once.
    if (!staging_) {
        Journal(data);
        return;
    }
    // Passes on the shared pointer instead of the reference, because the loaded list has to share
    // ownership of the entry.
    Installed(staging_);
}

// Fetches a plain file through a StagedFile and compares its MD5 before anything is committed. It
// returns on the first failure with the staged file uncommitted, and otherwise leaves placing it
// to the batch.
bool DownResThread::Stage(VerData& data, const std::string& url, const std::string& finalPath,
                          std::stop_token stopToken) {
    Zentho::util::StagedFile staged;
    std::string target = finalPath;
    for (int tries = 0;; ++tries) {
        std::string createError;
        bool created = false;
        {
            std::lock_guard lock(g_dirLock);
            created = staged.Create(target, dataRoot_, &createError);
        }
        if (created) break;
        // A name that cannot be replaced (a folder stands there) gets the next sub number, a bounded
        // number of times.
        std::error_code ec;
        // symlink_status looks at the link itself instead of its target.
        const auto kind = fs::symlink_status(target, ec).type();
        const bool busy = kind != fs::file_type::not_found && kind != fs::file_type::regular &&
                          kind != fs::file_type::symlink && kind != fs::file_type::none;
        // Creation failed although the name is free or holds a file or link, so another name would
        // not help; the attempt ends here instead of using up sub numbers.
        if (!busy) {
            Report("download file2 :cannot create " + target + ",url:" + url +
                   (createError.empty() ? std::string() : " (" + createError + ")"));
            return false;
        }
        if (tries + 1 >= Settings::maxRenames) {
            LoggerHelper::Error("cannot install " + data.id + " after " + std::to_string(tries + 1) +
                                    " names; last error: " + createError,
                                false);
            return false;
        }
        // The new number is stored in the entry itself, so the later journal record uses the name
        // chosen here.
        data.sub(data.sub() + 1);
        target = dataRoot_ + "/" + data.StoredName();
        LoggerHelper::Debug("new file:" + target);
    }
    curFileSize_ = 0;
    Engine::HttpRequest req = FileRequest(data, url, stop, stopToken);
    auto r = staged.Fetch(
        req, [&](std::size_t n) { curFileSize_ += static_cast<std::int64_t>(n); }, batch_);
    if (stop.load() || stopToken.stop_requested()) return false;
    // Disk errors are told apart first, then an overlong body, then other transfer errors, so each
    // failure gets its own report.
    if (r.writeFailed) {
        Report("download file2 :cannot write " + finalPath + ",url:" + url + " (" + r.writeError + ")");
        return false;
    }
    if (r.http.overCap) {
        // Longer than its record says: the file is refused as a wrong checksum is.
        if (Few("files past their record's length"))
            LoggerHelper::Error("download file :" + r.http.error + " (the record's length),url:" + url,
                                false);
        return false;
    }
    if (!r.http.ok) {
        Report("download file :" + r.http.error + ",status:" + std::to_string(r.http.status) + ",url:" + url);
        return false;
    }
    if (r.md5 != data.ck) {
        if (Few("checksum errors"))
            LoggerHelper::Error("checksum error cur:" + r.md5 + ",expect:" + data.ck +
                                    ",begin to delete file:" + finalPath + " (temporary)",
                                false);
        return false;
    }
    if (!batch_) {
        // A single attempt outside a run: put in place and recorded now.
        std::string error;
        if (!staged.file().Commit(&error)) {
            Report("download file2 :cannot install " + finalPath + " (" + error + ")");
            return false;
        }
        Journal(data);
        return true;
    }
    // Copied because Down sets staging_ back to null right after this attempt, while the callbacks
    // may run much later, when the batch is flushed.
    VerDataPtr entry = staging_;
    // Exactly what follows the commit is left to the two callbacks: one journals and publishes the
    // entry, the other lists it as failed. A file that fails at this stage is not downloaded again
    // in this run, as its attempt has already counted as done.
    batch_->Add(
        std::move(staged), [this, entry] { Installed(entry); },
        [this, entry](const std::string& why) {
            LoggerHelper::Error("cannot install " + entry->id + ": " + why, false);
            failed.push_back(entry);
        });
    return true;
}

void DownResThread::Journal(const VerData& data) {
    // Recorded as soon as the file is in place, so a run killed before the commit does not fetch it again.
    auto rec = std::make_shared<VerData>(data.clone());
    // Set on a clone, so the journal says local while the entry held by the run keeps its remote
    // position.
    rec->pos = VerData::ResPos::LOCAL;
    try {
        VerMgr::Instance()->SaveTempVerFile(rec);
    } catch (const std::exception& e) {
        // A journal error does not undo the install. The file stays in place, and for a plain file
        // a later run can find it whole and record it without a download.
        LoggerHelper::Error(std::string("journal error:") + e.what(), false);
    }
}

}  // namespace Zentho::Sys
