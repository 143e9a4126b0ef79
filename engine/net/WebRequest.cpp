/*
 * Drives many transfers through one shared libcurl multi handle without threads of its own. Start
 * configures an easy handle, enters it in the map of running requests and polls once; each later
 * Poll moves all transfers on, with Impl::Write storing their bytes, and passes the ended ones to
 * Finish. Finish settles the error text and releases the handle, while Abort does the same for a
 * request dropped early. Nothing here takes a lock, so requests have to be made, queried and
 * destroyed on one thread.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>
#include <unistd.h>

#include "engine/net/CurlTransfer.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"

#include <chrono>
#include <unordered_map>

namespace Engine {

// The map leads from a finished easy handle back to its request. It does not own the requests:
// Finish and Abort erase the entry, so no entry outlives its request.
struct WebRequest::Impl {
    CURLM* multi = nullptr;
    std::unordered_map<CURL*, WebRequest*> running;

    Impl() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
    }
    ~Impl() {
        // Requests may still be alive when this static is destroyed. Clearing easy_ makes their
        // later Abort return before it touches the multi handle. Each easy handle is removed
        // before the multi handle is cleaned up, as libcurl requires.
        for (auto& [easy, req] : running) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            req->easy_ = nullptr;
        }
        curl_multi_cleanup(multi);
    }
    static Impl& Get() {
        static Impl impl;
        return impl;
    }
    // Returning anything but `bytes` ends the transfer with a write error. Without a file the body
    // is kept for any status, so text() can also hold the page that came with a 404.
    static size_t Write(char* data, size_t size, size_t n, void* user) {
        auto* req = static_cast<WebRequest*>(user);
        const size_t bytes = size * n;
        if (detail::PassesBodyCap(static_cast<CURL*>(req->easy_), req->limits_.maxBytes, req->bodyBytes_,
                                  bytes)) {
            req->overCap_ = true;
            return 0;
        }
        if (!req->file_) {
            req->body_.append(data, bytes);
            req->received_ += static_cast<int64_t>(bytes);
            return bytes;
        }
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(req->easy_), CURLINFO_RESPONSE_CODE, &status);
        // The body of an error reply is accepted but dropped: the transfer then ends normally and
        // Finish can report "HTTP 404" rather than a write error.
        if (status >= 300) return bytes;
        if (!req->sawStatus_) {
            req->sawStatus_ = true;
            // With rangeFrom_ 1000 a 206 continues the file at its end, while a 200 starts again
            // from byte 0, and appending that would repeat the first 1000 bytes. The stream is
            // flushed before the cut so that no buffered data lands in the emptied file
            // afterwards.
            if (req->rangeFrom_ > 0 && status == 200) {
                if (std::fflush(req->file_) != 0 || ::ftruncate(::fileno(req->file_), 0) != 0) return 0;
                std::rewind(req->file_);
            }
        }
        if (std::fwrite(data, 1, bytes, req->file_) != bytes) return 0;
        req->received_ += static_cast<int64_t>(bytes);
        return bytes;
    }
};

namespace {

// The steady clock keeps a change of the system time from bending the elapsed time that Finish
// compares with the deadline.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// As a default argument this is evaluated at each call, so a changed setting applies to the next
// request.
WebRequestLimits WebRequestLimits::Text() {
    return {HttpClientSettings::maxReplyBytes(), HttpClientSettings::textTimeoutMs()};
}

WebRequest::WebRequest(std::string url) : url_(std::move(url)) {}

std::unique_ptr<WebRequest> WebRequest::Get(const std::string& url, Limits limits) {
    std::unique_ptr<WebRequest> req(new WebRequest(url));
    req->limits_ = limits;
    return Start(std::move(req), "http,https");
}

// A non-null headers_ is what makes Start send a POST. The body is moved into the request because
// libcurl reads it from there during later polls, long after this call has returned.
std::unique_ptr<WebRequest> WebRequest::Post(const std::string& url, std::string body,
                                             const std::string& contentType, Limits limits) {
    std::unique_ptr<WebRequest> req(new WebRequest(url));
    req->limits_ = limits;
    req->postBody_ = std::move(body);
    req->headers_ = curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str());
    return Start(std::move(req), "http,https");
}

// Leaves the limits at 0, so only the connect and stall time-outs end a HEAD that gets no answer.
std::unique_ptr<WebRequest> WebRequest::Head(const std::string& url) {
    return Start(std::unique_ptr<WebRequest>(new WebRequest(url)), "http,https", true);
}

std::unique_ptr<WebRequest> WebRequest::GetToFile(const std::string& url, const std::string& path,
                                                  int64_t rangeFrom, Limits limits) {
    std::unique_ptr<WebRequest> req(new WebRequest(url));
    req->limits_ = limits;
    // A refused URL leaves the file alone.
    if (!SchemeError(url).empty()) return Start(std::move(req), "http,https");
    // Appended to (a resumed download), never through a link at the name or on its folders.
    std::string why;
    Engine::UniqueFd fd = SafeFile::OpenForAppend(path, false, &why);
    // The stream owns the descriptor only once fdopen has succeeded, so `fd` is released after
    // that and not before; otherwise it would be closed twice or not at all.
    req->file_ = fd ? ::fdopen(fd.get(), "ab") : nullptr;
    if (req->file_) fd.release();
    if (!req->file_) {
        req->error_ = "cannot write " + path + (why.empty() ? std::string() : " (" + why + ")");
        // A failure comes back as a request that is already done, not as null, so callers read
        // error() in every case.
        req->done_ = true;
        return req;
    }
    req->rangeFrom_ = rangeFrom;
    return Start(std::move(req), "http,https");
}

// On failure the request is returned done, with no easy handle and no entry in the map. On success
// it may also be done already, since the first Poll runs before the return.
std::unique_ptr<WebRequest> WebRequest::Start(std::unique_ptr<WebRequest> req, const char* protocols,
                                              bool head) {
    // Fetched first because its first use runs curl_global_init, which has to come before
    // curl_easy_init.
    auto& impl = Impl::Get();
    if (req->error_ = SchemeError(req->url_); !req->error_.empty()) {
        Log::Warning("http: " + req->error_);
        req->done_ = true;
        return req;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        req->error_ = "cannot create a transfer";
        req->done_ = true;
        return req;
    }
    detail::ConfigureTransfer(easy, req->url_.c_str(), HttpClientSettings::connectTimeoutMs,
                              HttpClientSettings::stallTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::Write);
    // The raw pointer stays valid while the unique_ptr is moved about: the request itself stays at
    // its place on the heap and cannot be copied.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, req.get());
    req->headerCap_ =
        std::make_unique<detail::HeaderCap>(detail::HeaderCap{HttpClientSettings::maxHeaderBytes()});
    req->headerCap_->Install(easy);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    if (req->limits_.maxBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req->limits_.maxBytes));
    if (req->limits_.totalTimeoutMs > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, req->limits_.totalTimeoutMs);
    if (req->headers_) {
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(req->headers_));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req->postBody_.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req->postBody_.size()));
    }
    if (head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    const std::string range = std::to_string(req->rangeFrom_) + "-";
    // 0 asks for the whole file with a plain GET, 4096 sends "bytes=4096-". libcurl copies this
    // string, so the local may go while the transfer runs on.
    if (req->rangeFrom_ > 0) curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    req->easy_ = easy;
    req->startedNs_ = NowNs();
    impl.running[easy] = req.get();
    curl_multi_add_handle(impl.multi, easy);
    Poll();
    return req;
}

// Abort comes first because the easy handle refers to the header list without copying it; the list
// may be freed only once that handle is gone.
WebRequest::~WebRequest() {
    Abort();
    if (headers_) curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

// Has no effect on a finished request, whose file_ and easy_ are already null, so its result stays
// as it was. Bytes already written stay in the file, where a later ranged request can continue
// them.
void WebRequest::Abort() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!easy_) return;
    auto& impl = Impl::Get();
    CURL* easy = static_cast<CURL*>(easy_);
    curl_multi_remove_handle(impl.multi, easy);
    impl.running.erase(easy);
    curl_easy_cleanup(easy);
    easy_ = nullptr;
    if (!done_) {
        done_ = true;
        error_ = "aborted";
    }
}

// Called by Poll once the transfer has ended. Status and length are read first, since they are
// lost with the easy handle.
void WebRequest::Finish(int code) {
    CURL* easy = static_cast<CURL*>(easy_);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status_);
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        contentLength_ = length;
    if (file_) {
        // Buffered bytes may reach the disk only at the close, so a failing close turns a
        // successful download into a write error.
        if (std::fclose(file_) != 0 && code == CURLE_OK) code = CURLE_WRITE_ERROR;
        file_ = nullptr;
    }
    const long deadline = limits_.totalTimeoutMs;
    // The swap also frees the memory, which clear() need not do.
    if (code != CURLE_OK) std::string().swap(body_);  // a cut or refused reply keeps nothing
    // A passed cap shows up in libcurl's code as a plain failure, so the recorded causes are asked
    // before the code itself.
    if (headerCap_ && headerCap_->over)
        error_ = HeaderOverCapError(headerCap_->maxBytes);
    else if (overCap_ || code == CURLE_FILESIZE_EXCEEDED)
        error_ = OverCapError(limits_.maxBytes);
    else if (code == CURLE_OPERATION_TIMEDOUT && deadline > 0 &&
             PastDeadline(std::chrono::nanoseconds(NowNs() - startedNs_), deadline))
        error_ = DeadlineError(deadline);
    else if (code != CURLE_OK)
        error_ = curl_easy_strerror(static_cast<CURLcode>(code));
    else if (status_ >= 300)  // a redirect is not followed: it answers nothing
        error_ = "HTTP " + std::to_string(status_);
    done_ = true;
    auto& impl = Impl::Get();
    curl_multi_remove_handle(impl.multi, easy);
    impl.running.erase(easy);
    curl_easy_cleanup(easy);
    easy_ = nullptr;
}

// Write runs inside curl_multi_perform, so file writes happen on the polling thread.
void WebRequest::Poll() {
    auto& impl = Impl::Get();
    if (impl.running.empty()) return;
    int still = 0;
    curl_multi_perform(impl.multi, &still);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = impl.running.find(msg->easy_handle);
        // The result is passed by value because Finish removes the handle, after which `msg` is no
        // longer valid.
        if (it != impl.running.end()) it->second->Finish(msg->data.result);
    }
}

// A running request advances all the others as well. The getters below call this only for that
// effect, so an empty error() means success only once isDone() is true.
bool WebRequest::isDone() {
    if (!done_) Poll();
    return done_;
}
const std::string& WebRequest::error() {
    isDone();
    return error_;
}
const std::string& WebRequest::text() {
    isDone();
    return body_;
}
long WebRequest::status() {
    isDone();
    return status_;
}
int64_t WebRequest::contentLength() {
    isDone();
    return contentLength_;
}

}  // namespace Engine
