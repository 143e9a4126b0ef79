#pragma once
// The engine's polled HTTP request: started from a URL, it reports done, an error text and the reply, and is
// released by dropping it. Transfers run inside one libcurl multi handle that `Poll` advances without
// blocking; every query of a request polls first, so a main-thread owner that checks `isDone` once a frame
// drives them all. Certificates are verified; the connect and stall time-outs are HttpClientSettings'.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class WebRequest {
  public:
    static std::unique_ptr<WebRequest> Get(const std::string& url);
    // A POST of `body` sent as is under `contentType` (http and https only).
    static std::unique_ptr<WebRequest> Post(const std::string& url, std::string body,
                                            const std::string& contentType);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    bool isDone();
    // Empty while running and on success; the transport error or "HTTP <status>" otherwise.
    const std::string& error();
    const std::string& text();
    long status();
    const std::string& url() const { return url_; }
    void Abort();

    // Advances every running transfer without blocking.
    static void Poll();

  private:
    explicit WebRequest(std::string url);
    static std::unique_ptr<WebRequest> Start(std::unique_ptr<WebRequest> req, const char* protocols);
    void Finish(int curlCode);

    struct Impl;
    friend struct Impl;
    std::string url_;
    std::string postBody_;
    void* headers_ = nullptr;
    std::string body_;
    std::string error_;
    long status_ = 0;
    bool done_ = false;
    void* easy_ = nullptr;
};

}  // namespace Engine
