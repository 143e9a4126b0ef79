#pragma once
// The transfer set-up every HTTP request of the engine shares (the polled WebRequest and the blocking
// HttpClient): no redirects (a reply elsewhere is the server's answer, never followed), verified
// certificates, no signals, only http and https, and the connect and stall time-outs.

#include <curl/curl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Engine::detail {

// Callers check the scheme first (SchemeError); this keeps libcurl itself from any other protocol.
inline void RestrictToWeb(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

inline void ConfigureTransfer(CURL* easy, const char* url, long connectMs, long stallMs) {
    curl_easy_setopt(easy, CURLOPT_URL, url);
    RestrictToWeb(easy);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    // Stall window: less than one byte a second over the window fails the transfer.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, (stallMs + 999) / 1000));
}

// The body cap of both write callbacks: a cap of 0 is none; every body byte counts, also those of an error
// reply that is not kept. `counted` is the running count of this transfer; `announced` its Content-Length,
// -1 when none was sent. True once the transfer has passed the cap and must stop.
inline bool PassesBodyCap(std::int64_t cap, std::int64_t announced, std::int64_t& counted,
                          std::size_t bytes) {
    if (cap <= 0) return false;
    counted += static_cast<std::int64_t>(bytes);
    return announced > cap || counted > cap;
}

inline bool PassesBodyCap(CURL* easy, std::int64_t cap, std::int64_t& counted, std::size_t bytes) {
    if (cap <= 0) return false;
    curl_off_t announced = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    return PassesBodyCap(cap, static_cast<std::int64_t>(announced), counted, bytes);
}

// The header cap of every transfer: the bytes of all header lines of the reply (status line and blank line
// too) and their count, since libcurl keeps each line it hands on. `over` tells the caller's error text.
struct HeaderCap {
    static constexpr std::int64_t kMaxLines = 1000;
    std::int64_t maxBytes;
    std::int64_t bytes = 0;
    std::int64_t lines = 0;
    bool over = false;

    static std::size_t Count(char*, std::size_t size, std::size_t n, void* user) {
        auto* cap = static_cast<HeaderCap*>(user);
        cap->bytes += static_cast<std::int64_t>(size * n);
        cap->over =
            cap->over || ++cap->lines > kMaxLines || (cap->maxBytes > 0 && cap->bytes > cap->maxBytes);
        return cap->over ? 0 : size * n;
    }
    void Install(CURL* easy) {
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HeaderCap::Count);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    }
};

}  // namespace Engine::detail
