#pragma once
// Blocking HTTP client for worker threads (downloads, uploads): GET, HEAD, ranged GET and form POST over
// libcurl easy handles, the body streamed to a callback as it arrives. Certificates are verified; connect
// and stall time-outs are settings; a transfer stops when its abort flag is raised or its stop token fires.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

struct HttpClientSettings {
    // Defaults for requests that do not set their own, in milliseconds.
    static inline long connectTimeoutMs = 15000;
    static inline long stallTimeoutMs = 60000;
    // The most a text reply (URL list, version info and list, web-API and hall replies) may hold:
    // ZENTHO_HTTP_MAX_REPLY, read at first use, 4 MiB by default.
    static std::int64_t& maxReplyBytes();
    // The most the header lines of one reply may hold, on every transfer: ZENTHO_HTTP_MAX_HEADERS, read at
    // first use, 64 KiB by default.
    static std::int64_t& maxHeaderBytes();
    // The whole-transfer deadline of a text reply: ZENTHO_HTTP_TEXT_TIMEOUT_MS, 30000 by default.
    static long& textTimeoutMs();
    // A file transfer's deadline grows with its length: ZENTHO_HTTP_FILE_TIMEOUT_MS (60000 by default) plus
    // the time the length takes at ZENTHO_HTTP_FILE_MIN_RATE bytes a second (16384 by default).
    static long& fileTimeoutFloorMs();
    static std::int64_t& fileMinBytesPerSecond();
    // The deadline of a file of `length` bytes fetched at no less than `rate` bytes a second (0: the
    // setting).
    static long FileDeadlineMs(std::int64_t length, double rate = 0);
};

// The error text of a transfer stopped for passing its byte cap.
std::string OverCapError(std::int64_t maxBytes);
// The error text of a transfer stopped for passing the header cap.
std::string HeaderOverCapError(std::int64_t maxBytes);
// Empty when the URL names http or https; else the error text of a URL that is refused before any transfer
// (a local file, a pipe behind it, or another protocol would be read on the caller's thread).
std::string SchemeError(std::string_view url);
// The error text of a transfer ended by its whole-transfer deadline.
std::string DeadlineError(long timeoutMs);
// Whether a time-out after `elapsed` was the deadline of `timeoutMs` rather than a stall or connect
// time-out: libcurl may fire its timer up to a millisecond or so early.
bool PastDeadline(std::chrono::nanoseconds elapsed, long timeoutMs);

struct HttpResult {
    bool ok = false;        // the transfer finished and the status is below 300
    bool aborted = false;   // stopped by the abort flag, the stop token or the data callback
    bool overCap = false;   // the body (or its announced length) passed maxBodyBytes
    bool timedOut = false;  // the whole-transfer deadline passed
    int curlCode = 0;
    long status = 0;
    int64_t contentLength = -1;  // as the server reports it, -1 when unknown
    std::string error;           // empty on success; the transport error or "HTTP <status>" otherwise
};

struct HttpRequest {
    std::string url;
    enum class Method { Get, Head, PostForm } method = Method::Get;
    int64_t rangeFrom = -1;  // >= 0: asks for "bytes=<rangeFrom>-"
    std::vector<std::pair<std::string, std::string>> form;
    // PostForm only: sent as the body as it stands instead of `form` (already form-encoded text).
    std::optional<std::string> rawBody;
    long connectTimeoutMs = 0;  // 0: the setting
    long stallTimeoutMs = 0;    // 0: the setting; no byte for this long fails the transfer
    long totalTimeoutMs = 0;    // 0: none
    // > 0: a reply announcing more is refused before its body, and the transfer stops once more arrived.
    std::int64_t maxBodyBytes = 0;
    const std::atomic<bool>* abortFlag = nullptr;
    std::stop_token stop;
    // Called on the transfer's thread at its progress ticks, which come also while no byte arrives: the
    // worker's own upkeep while it waits (an install batch whose age is due).
    std::function<void()> onTick;
};

class HttpClient {
  public:
    // Receives each piece of the body; returning false aborts the transfer.
    using OnData = std::function<bool(const char* data, size_t size)>;
    // Called once the status line and headers are in, before the first body byte (status, content length).
    using OnHeaders = std::function<void(long status, int64_t contentLength)>;

    static HttpResult Perform(const HttpRequest& request, const OnData& onData = {},
                              const OnHeaders& onHeaders = {});
    static HttpResult Head(const std::string& url, long timeoutMs);
};

}  // namespace Engine
