#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct HttpResponse {
    bool ok = false;          // transport succeeded and status is 2xx
    long status = 0;          // HTTP status, 0 when no reply
    std::string body;
    std::string error;        // transport error text when !ok
    // The reply's Content-Type ("" when it sent none). Scripted replies are JSON unless a test
    // says otherwise.
    std::string contentType = "application/json";
};

struct HttpOptions {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;
    size_t maxBodyBytes = 64 * 1024;  // a longer reply is cut off and reported as an error
};

// HTTP GET with the reply held in memory. The callback always runs on the main thread.
class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    virtual void Get(const std::string& url, const HttpOptions& options, std::function<void(HttpResponse)> done) = 0;
};

// libcurl on worker threads, TLS verification on, at most 3 redirects, and only to http(s) (to
// https only when the request was https, so a redirect can't move it to clear text).
class CurlHttpClient : public IHttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    void Get(const std::string& url, const HttpOptions& options, std::function<void(HttpResponse)> done) override;
    // Blocking form, used by the workers and by tests.
    static HttpResponse Fetch(const std::string& url, const HttpOptions& options);

private:
    std::vector<std::thread> workers_;
};

// Answers from a table, for tests and headless runs.
class FakeHttpClient : public IHttpClient {
public:
    std::map<std::string, HttpResponse> replies;  // by full URL
    HttpResponse fallback{false, 0, "", "no reply scripted"};
    std::vector<std::string> requested;
    void Get(const std::string& url, const HttpOptions& options, std::function<void(HttpResponse)> done) override;
};

namespace Http {
IHttpClient* client();
void SetClient(IHttpClient* c);
// Percent-encodes text for a query value.
std::string EscapeQueryValue(const std::string& text);
// True for a JSON media type: application/json, text/json or application/...+json (any
// parameters such as charset allowed).
bool IsJsonType(const std::string& contentType);
}  // namespace Http
