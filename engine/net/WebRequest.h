#pragma once
// The engine's polled HTTP request: started from a URL, it reports done, an error text and the reply, and is
// released by dropping it. Transfers run inside one libcurl multi handle that `Poll` advances without
// blocking; every query of a request polls first, so a main-thread owner that checks `isDone` once a frame
// drives them all. Certificates are verified; the connect and stall time-outs are HttpClientSettings'.
// Each request has a byte cap and a whole-transfer deadline (`Limits`); redirects are not followed.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

namespace detail {
struct HeaderCap;
}

struct WebRequestLimits {
    // > 0: a reply announcing more is refused before its body; the transfer stops once more arrived.
    std::int64_t maxBytes = 0;
    // > 0: the whole transfer ends with an error after this long.
    long totalTimeoutMs = 0;
    // A text reply: HttpClientSettings' reply cap and text deadline.
    static WebRequestLimits Text();
};

class WebRequest {
  public:
    using Limits = WebRequestLimits;

    static std::unique_ptr<WebRequest> Get(const std::string& url, Limits limits = Limits::Text());
    // A POST of `body` sent as is under `contentType` (http and https only).
    static std::unique_ptr<WebRequest> Post(const std::string& url, std::string body,
                                            const std::string& contentType, Limits limits = Limits::Text());
    // A HEAD request; `contentLength` gives the reply's "Content-Length" (-1 when it has none).
    static std::unique_ptr<WebRequest> Head(const std::string& url);
    // A GET whose body is appended to the file at `path` (created when missing), asking for
    // "bytes=<rangeFrom>-" when `rangeFrom` > 0. A 200 answer to a ranged request carries the whole body,
    // so the file is emptied before its first byte; the body of an error status is not written.
    static std::unique_ptr<WebRequest> GetToFile(const std::string& url, const std::string& path,
                                                 int64_t rangeFrom, Limits limits = {});
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    bool isDone();
    // Empty while running and on success; the transport error, "HTTP <status>" (a redirect included),
    // OverCapError or DeadlineError otherwise.
    const std::string& error();
    const std::string& text();
    long status();
    int64_t contentLength();
    // Body bytes received so far (written to the file for GetToFile).
    int64_t downloadedBytes() const { return received_; }
    const std::string& url() const { return url_; }
    void Abort();

    // Advances every running transfer without blocking.
    static void Poll();

  private:
    explicit WebRequest(std::string url);
    static std::unique_ptr<WebRequest> Start(std::unique_ptr<WebRequest> req, const char* protocols,
                                             bool head = false);
    void Finish(int curlCode);

    struct Impl;
    friend struct Impl;
    std::string url_;
    std::string postBody_;
    void* headers_ = nullptr;
    std::string body_;
    std::string error_;
    long status_ = 0;
    int64_t contentLength_ = -1;
    int64_t received_ = 0;
    int64_t rangeFrom_ = 0;
    std::FILE* file_ = nullptr;
    Limits limits_;
    std::int64_t startedNs_ = 0;
    std::int64_t bodyBytes_ = 0;  // received, kept or not
    bool overCap_ = false;
    std::unique_ptr<detail::HeaderCap> headerCap_;
    bool sawStatus_ = false;
    bool done_ = false;
    void* easy_ = nullptr;
};

}  // namespace Engine
