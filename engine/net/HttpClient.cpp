/*
 * Runs one HTTP request to its end on the calling thread and sorts the outcome into an HttpResult.
 * Perform checks the URL's scheme, takes an easy handle, sets its options and blocks in
 * curl_easy_perform, while WriteCb and ProgressCb reach the request through a Transfer on
 * Perform's stack. A callback can only tell libcurl to stop, so the reason is noted in the
 * Transfer and read back afterwards to choose the flags and the error text. The settings are
 * process-wide, whereas the kept easy handle belongs to one thread.
 */
#include "engine/net/HttpClient.h"

#include "engine/core/EnvSetting.h"
#include "engine/net/CurlTransfer.h"
#include "engine/platform/Log.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>

namespace Engine {

// The static is initialised once, so a later change of the environment has no effect, while an
// assignment through the returned reference reaches later readers. The other settings below work
// the same way. The default is 4 << 20 = 4194304 bytes.
std::int64_t& HttpClientSettings::maxReplyBytes() {
    static std::int64_t v = PositiveEnvSetting("ZENTHO_HTTP_MAX_REPLY", std::int64_t{4} << 20);
    return v;
}

std::int64_t& HttpClientSettings::maxHeaderBytes() {
    static std::int64_t v = PositiveEnvSetting("ZENTHO_HTTP_MAX_HEADERS", std::int64_t{64} << 10);
    return v;
}

long& HttpClientSettings::textTimeoutMs() {
    static long v = static_cast<long>(PositiveEnvSetting("ZENTHO_HTTP_TEXT_TIMEOUT_MS", 30000));
    return v;
}

long& HttpClientSettings::fileTimeoutFloorMs() {
    static long v = static_cast<long>(PositiveEnvSetting("ZENTHO_HTTP_FILE_TIMEOUT_MS", 60000));
    return v;
}

std::int64_t& HttpClientSettings::fileMinBytesPerSecond() {
    static std::int64_t v = PositiveEnvSetting("ZENTHO_HTTP_FILE_MIN_RATE", 16384);
    return v;
}

// The smaller of `rate` and the setting is used, so a fast rate never shortens the deadline. With
// the defaults 1 MiB gets 60000 + 1048576 * 1000 / 16384 = 124000 ms. A negative length counts as
// 0 and gives the floor alone.
long HttpClientSettings::FileDeadlineMs(std::int64_t length, double rate) {
    const double perSecond = rate > 0 ? std::min(rate, static_cast<double>(fileMinBytesPerSecond()))
                                      : static_cast<double>(fileMinBytesPerSecond());
    const double ms =
        fileTimeoutFloorMs() + std::max<double>(0, static_cast<double>(length)) * 1000.0 / perSecond;
    // The cap is 24 hours, 86400000 ms, which also fits a 32-bit long, so the cast cannot overflow
    // for a huge length.
    return static_cast<long>(std::min(ms, 24.0 * 3600 * 1000));
}

std::string OverCapError(std::int64_t maxBytes) {
    return "reply over " + std::to_string(maxBytes) + " bytes";
}

std::string HeaderOverCapError(std::int64_t maxBytes) {
    return "headers over " + std::to_string(maxBytes) + " bytes";
}

std::string SchemeError(std::string_view url) {
    const std::size_t colon = url.find(':');
    // Without a colon the scheme is left empty, so the test below fails before it evaluates
    // url.substr(colon), which would throw for npos.
    std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((scheme == "http" || scheme == "https") && url.substr(colon).starts_with("://")) return {};
    if (colon == std::string_view::npos)
        return "refused URL without a scheme: only http and https are fetched";
    // The scheme is outside text: only its letters are shown, at most a few.
    std::string shown;
    for (char c : scheme.substr(0, 16))
        shown += std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ? c : '?';
    return "refused URL scheme \"" + shown + "\": only http and https are fetched";
}

std::string DeadlineError(long timeoutMs) {
    return "timed out after " + std::to_string(timeoutMs) + " ms";
}

bool PastDeadline(std::chrono::nanoseconds elapsed, long timeoutMs) {
    const auto deadline = std::chrono::milliseconds(timeoutMs);
    // The margin is the larger of 10 ms and one percent: with a deadline of 30000 ms a time-out
    // from 29700 ms on counts as the deadline, with 500 ms one from 490 ms on.
    return elapsed >=
           deadline - std::max<std::chrono::nanoseconds>(std::chrono::milliseconds(10), deadline / 100);
}

namespace {

void GlobalInit() {
    static std::once_flag once;
    // Threads that arrive together wait here until the first has finished, so none of them makes a
    // handle before libcurl is set up.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One handle per thread, kept between transfers: libcurl keeps a handle's connections open, so the next
// request of the thread to the same host reuses one (no new TCP or TLS handshake). A handle already in use
// (a callback that makes a request of its own) or made before a fork is not used; a fresh one is.
class KeptHandle {
  public:
    ~KeptHandle() {
        // A forked child holds a copy of the parent's handle; cleaning it up there could send
        // closing data on connections the parent still uses.
        if (easy_ && pid_ == ::getpid()) curl_easy_cleanup(easy_);
    }
    // Null means that the handle is busy or could not be made. Give may follow only a Take that
    // returned a handle.
    CURL* Take() {
        if (busy_) return nullptr;
        if (easy_ && pid_ != ::getpid()) easy_ = nullptr;  // the parent's sockets: left alone
        if (!easy_) {
            easy_ = curl_easy_init();
            pid_ = ::getpid();
        }
        busy_ = easy_ != nullptr;
        return easy_;
    }
    // Every option back to its default (no pointer into the finished call is kept); connections stay.
    void Give() {
        curl_easy_reset(easy_);
        busy_ = false;
    }

  private:
    CURL* easy_ = nullptr;
    pid_t pid_ = 0;
    bool busy_ = false;
};

// The handle of one Perform: the thread's kept one when free, else its own.
class EasyHandle {
  public:
    EasyHandle() {
        static thread_local KeptHandle kept;
        // When Take returns null, kept_ stays null too, and that is how the destructor knows to
        // clean the handle up instead of giving it back.
        if ((easy_ = kept.Take())) {
            kept_ = &kept;
        } else {
            easy_ = curl_easy_init();
        }
    }
    ~EasyHandle() {
        if (kept_)
            kept_->Give();
        else if (easy_)
            curl_easy_cleanup(easy_);
    }
    // A copy would give back or clean up the same handle a second time.
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    CURL* get() const { return easy_; }

  private:
    CURL* easy_ = nullptr;
    KeptHandle* kept_ = nullptr;
};

// The state the callbacks share with Perform. The pointers are borrowed from Perform's arguments,
// so a Transfer must not outlive that call.
struct Transfer {
    const HttpRequest* req;
    const HttpClient::OnData* onData;
    const HttpClient::OnHeaders* onHeaders;
    CURL* easy;
    bool headersSent = false;
    bool userAbort = false;
    bool overCap = false;
    std::int64_t received = 0;

    bool Stopped() const { return (req->abortFlag && req->abortFlag->load()) || req->stop.stop_requested(); }
    // Runs at most once per transfer: WriteCb calls it before the first body piece, and Perform
    // calls it after success for replies without a body, such as those to HEAD. The length stays
    // -1 when the server gave none.
    void SendHeaders() {
        if (headersSent) return;
        headersSent = true;
        if (!*onHeaders) return;
        long status = 0;
        curl_off_t len = -1;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
        (*onHeaders)(status, static_cast<int64_t>(len));
    }
};

// Returning less than n makes libcurl end the transfer with a write error, so overCap and
// userAbort record which check caused it. The status is not looked at here: the body of a 404 also
// reaches onData, and a callback that must not store it has to judge by the status from onHeaders.
size_t WriteCb(char* ptr, size_t size, size_t nmemb, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * nmemb;
    if (t->Stopped()) return 0;
    t->SendHeaders();
    if (detail::PassesBodyCap(t->easy, t->req->maxBodyBytes, t->received, n)) {
        t->overCap = true;
        return 0;
    }
    if (*t->onData && !(*t->onData)(ptr, n)) {
        t->userAbort = true;
        return 0;
    }
    return n;
}

// WriteCb runs only when bytes arrive. This one is also called while the transfer connects or
// stalls, so a stop request is noticed then too; a non-zero return aborts the transfer.
int ProgressCb(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->Stopped() ? 1 : 0;
}

}  // namespace

HttpResult HttpClient::Perform(const HttpRequest& request, const OnData& onData, const OnHeaders& onHeaders) {
    GlobalInit();
    HttpResult result;
    if (result.error = SchemeError(request.url); !result.error.empty()) {
        Log::Warning("http: " + result.error);
        return result;
    }
    EasyHandle handle;
    CURL* easy = handle.get();
    if (!easy) {
        result.error = "curl_easy_init failed";
        return result;
    }
    Transfer t{&request, &onData, &onHeaders, easy};
    detail::HeaderCap headerCap{HttpClientSettings::maxHeaderBytes()};
    // Starts empty so that, after a failure, an empty buffer shows that libcurl wrote no detail
    // and the general text of the code is used.
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    // Declared outside the switch because CURLOPT_POSTFIELDS keeps the pointer without copying, so
    // the text must live until the transfer has ended.
    std::string postBody;
    const long connectMs =
        request.connectTimeoutMs > 0 ? request.connectTimeoutMs : HttpClientSettings::connectTimeoutMs;
    const long stallMs =
        request.stallTimeoutMs > 0 ? request.stallTimeoutMs : HttpClientSettings::stallTimeoutMs;

    detail::ConfigureTransfer(easy, request.url.c_str(), connectMs, stallMs);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    if (request.totalTimeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    // A larger announced length is refused before any body byte.
    if (request.maxBodyBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 524288L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCb);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    headerCap.Install(easy);
    // libcurl calls the progress callback only when NOPROGRESS is 0.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ProgressCb);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    switch (request.method) {
        case HttpRequest::Method::Head:
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            break;
        case HttpRequest::Method::PostForm: {
            if (request.rawBody) postBody = *request.rawBody;
            // With a rawBody the loop runs over an empty list and the body stays as given.
            // Otherwise the pairs {"a", "1 2"} and {"b", "x&y"} become "a=1%202&b=x%26y"; the
            // escaping keeps a value's own '&' from splitting the field.
            for (const auto& [k, v] : request.rawBody ? decltype(request.form){} : request.form) {
                if (!postBody.empty()) postBody += '&';
                char* ek = curl_easy_escape(easy, k.c_str(), static_cast<int>(k.size()));
                char* ev = curl_easy_escape(easy, v.c_str(), static_cast<int>(v.size()));
                postBody.append(ek ? ek : "").append("=").append(ev ? ev : "");
                curl_free(ek);
                curl_free(ev);
            }
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody.c_str());
            // The explicit size makes libcurl send the whole string, even past a zero byte,
            // instead of measuring it with strlen.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody.size()));
            break;
        }
        case HttpRequest::Method::Get:
            break;
    }
    std::string range;
    // 0 also sends a range, "bytes=0-"; only a negative value leaves it out. A server may still
    // answer 200 with the whole body, which counts as ok, so a resuming caller must check the
    // status.
    if (request.rangeFrom >= 0) {
        range = std::to_string(request.rangeFrom) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    }

    // libcurl reports the deadline, the connect limit and a stall with the same code, so the
    // measured time is what tells them apart.
    const auto started = std::chrono::steady_clock::now();
    const CURLcode rc = curl_easy_perform(easy);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    result.curlCode = static_cast<int>(rc);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t len = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    result.contentLength = static_cast<int64_t>(len);
    if (rc == CURLE_OK) t.SendHeaders();
    result.aborted = t.userAbort || t.Stopped();
    // The announced length is refused by libcurl itself, without WriteCb seeing a byte, so its
    // code is checked beside the flag.
    result.overCap = t.overCap || rc == CURLE_FILESIZE_EXCEEDED;
    result.timedOut = rc == CURLE_OPERATION_TIMEDOUT && request.totalTimeoutMs > 0 &&
                      PastDeadline(elapsed, request.totalTimeoutMs);
    // The specific causes come first, because libcurl's own code for a transfer stopped by a
    // callback would hide which limit was passed.
    if (headerCap.over) {
        result.error = HeaderOverCapError(headerCap.maxBytes);
    } else if (result.overCap) {
        result.error = OverCapError(request.maxBodyBytes);
    } else if (result.timedOut) {
        result.error = DeadlineError(request.totalTimeoutMs);
    } else if (rc != CURLE_OK) {
        result.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    } else if (result.status >= 300) {  // a redirect is not followed: it answers nothing
        result.error = "HTTP " + std::to_string(result.status);
    } else {
        result.ok = true;
    }
    curl_slist_free_all(headers);
    return result;
}

// `timeoutMs` limits both the connect phase and the whole transfer. With 0 the connect limit comes
// from the settings and there is no overall deadline.
HttpResult HttpClient::Head(const std::string& url, long timeoutMs) {
    HttpRequest req;
    req.url = url;
    req.method = HttpRequest::Method::Head;
    req.totalTimeoutMs = timeoutMs;
    req.connectTimeoutMs = timeoutMs;
    return Perform(req);
}

}  // namespace Engine
