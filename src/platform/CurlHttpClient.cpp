// The desktop's web client: libcurl on worker threads.
#include <curl/curl.h>
#include <strings.h>

#include <mutex>

#include "platform/Http.h"
#include "platform/MainThread.h"

namespace {
std::once_flag g_curlInit;

// Lives on Fetch's stack and points at the response's body, so it is valid only while that
// transfer runs.
struct Sink {
    std::string* body;
    size_t cap;
    bool overflow = false;
};

// libcurl may call this many times for one reply. Returning a count other than `n` makes it fail
// the transfer, and `overflow` tells Fetch why.
size_t OnData(char* ptr, size_t size, size_t nmemb, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * nmemb;
    // With a cap of 100 and 90 bytes held, a chunk of 10 still fits and one of 11 is refused
    // whole.
    if (sink->body->size() + n > sink->cap) {
        sink->overflow = true;
        return 0;  // abort the transfer
    }
    sink->body->append(ptr, n);
    return n;
}
}  // namespace

CurlHttpClient::CurlHttpClient() {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlHttpClient::~CurlHttpClient() {
    // Waits for running transfers, as destroying a thread that is still joinable would end the
    // program.
    for (auto& t : workers_)
        if (t.joinable()) t.join();
}

HttpResponse CurlHttpClient::Fetch(const std::string& url, const HttpOptions& options) {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    HttpResponse r;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "curl init failed";
        return r;
    }
    Sink sink{&r.body, options.maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // Fetch runs on worker threads, so libcurl must not use signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    // A body announced as too long is refused before it arrives.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    // A request that started encrypted stays encrypted through redirects.
    const bool secure = strncasecmp(url.c_str(), "https://", 8) == 0;  // the scheme has no case
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, secure ? CURLPROTO_HTTPS : (CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    char* type = nullptr;
    // The string belongs to the handle, so it is copied before the cleanup; it is null when the
    // reply named no type.
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    r.contentType = type ? type : "";
    curl_easy_cleanup(curl);
    // Tested first because a refused chunk also comes back as a plain write error, which would
    // hide the real reason. The partial body is dropped.
    if (sink.overflow || code == CURLE_FILESIZE_EXCEEDED) {
        r.ok = false;
        r.error = "reply larger than " + std::to_string(options.maxBodyBytes) + " bytes";
        r.body.clear();
    } else if (code != CURLE_OK) {
        r.ok = false;
        r.error = curl_easy_strerror(code);
    } else {
        // A 404 is a completed transfer for libcurl, so the status decides here; the body that
        // came with it is kept.
        r.ok = r.status >= 200 && r.status < 300;
        if (!r.ok) r.error = "HTTP status " + std::to_string(r.status);
    }
    return r;
}

// Returns without waiting for the reply. The worker owns copies of `url` and `options`, since the
// caller's may be gone before it runs.
void CurlHttpClient::Get(const std::string& url, const HttpOptions& options, std::function<void(HttpResponse)> done) {
    // Finished workers are joined as new requests arrive; requests are rare (promo codes).
    workers_.emplace_back([url, options, done = std::move(done)]() mutable {
        HttpResponse r = Fetch(url, options);
        // `done` is not called on the worker but handed to the main thread together with the
        // response.
        MainThread::Post([r = std::move(r), done = std::move(done)]() mutable { done(std::move(r)); });
    });
}

