#include "engine/net/HttpClient.h"

#include "engine/net/CurlTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace Engine {
namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    const HttpRequest* req;
    const HttpClient::OnData* onData;
    const HttpClient::OnHeaders* onHeaders;
    CURL* easy;
    bool headersSent = false;
    bool userAbort = false;

    bool Stopped() const { return (req->abortFlag && req->abortFlag->load()) || req->stop.stop_requested(); }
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

size_t WriteCb(char* ptr, size_t size, size_t nmemb, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * nmemb;
    if (t->Stopped()) return 0;
    t->SendHeaders();
    if (*t->onData && !(*t->onData)(ptr, n)) {
        t->userAbort = true;
        return 0;
    }
    return n;
}

int ProgressCb(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->Stopped() ? 1 : 0;
}

}  // namespace

HttpResult HttpClient::Perform(const HttpRequest& request, const OnData& onData, const OnHeaders& onHeaders) {
    GlobalInit();
    HttpResult result;
    CURL* easy = curl_easy_init();
    if (!easy) {
        result.error = "curl_easy_init failed";
        return result;
    }
    Transfer t{&request, &onData, &onHeaders, easy};
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    std::string postBody;
    const long connectMs =
        request.connectTimeoutMs > 0 ? request.connectTimeoutMs : HttpClientSettings::connectTimeoutMs;
    const long stallMs =
        request.stallTimeoutMs > 0 ? request.stallTimeoutMs : HttpClientSettings::stallTimeoutMs;

    detail::ConfigureTransfer(easy, request.url.c_str(), connectMs, stallMs);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    if (request.totalTimeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 524288L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCb);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ProgressCb);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    switch (request.method) {
        case HttpRequest::Method::Head:
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            break;
        case HttpRequest::Method::PostForm: {
            if (request.rawBody) postBody = *request.rawBody;
            for (const auto& [k, v] : request.rawBody ? decltype(request.form){} : request.form) {
                if (!postBody.empty()) postBody += '&';
                char* ek = curl_easy_escape(easy, k.c_str(), static_cast<int>(k.size()));
                char* ev = curl_easy_escape(easy, v.c_str(), static_cast<int>(v.size()));
                postBody.append(ek ? ek : "").append("=").append(ev ? ev : "");
                curl_free(ek);
                curl_free(ev);
            }
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody.size()));
            break;
        }
        case HttpRequest::Method::Get:
            break;
    }
    std::string range;
    if (request.rangeFrom >= 0) {
        range = std::to_string(request.rangeFrom) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    }

    const CURLcode rc = curl_easy_perform(easy);
    result.curlCode = static_cast<int>(rc);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t len = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    result.contentLength = static_cast<int64_t>(len);
    if (rc == CURLE_OK) t.SendHeaders();
    result.aborted = t.userAbort || t.Stopped();
    if (rc != CURLE_OK) {
        result.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    } else if (result.status >= 400) {
        result.error = "HTTP " + std::to_string(result.status);
    } else {
        result.ok = true;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return result;
}

HttpResult HttpClient::Head(const std::string& url, long timeoutMs) {
    HttpRequest req;
    req.url = url;
    req.method = HttpRequest::Method::Head;
    req.totalTimeoutMs = timeoutMs;
    req.connectTimeoutMs = timeoutMs;
    return Perform(req);
}

}  // namespace Engine
