/*
 * Hands web requests to the page's JavaScript and routes each reply back to whoever asked. Start
 * files the handler in g_pending under a fresh id and passes that id to shopfront_js_fetch; the
 * page answers through shopfront_fetch_done, and Finished takes the handler out again and posts it
 * to the main thread. The map is shared by all clients, so an entry also remembers its owner.
 */
#include "platform/web/FetchHttpClient.h"

#include <emscripten.h>

#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

// web/library_shopfront.js
extern "C" void shopfront_js_fetch(int id, const char* method, const char* url, const char* body, int bodyLength,
                                   int timeoutMs, int maxBytes);

namespace {
// Counts up and is not reused, so a late reply cannot reach a newer request's handler.
int g_nextId = 1;
// Requests in flight, by id. A client that goes away drops its own; late replies find nothing.
std::map<int, std::pair<const FetchHttpClient*, std::function<void(HttpResponse)>>> g_pending;
}  // namespace

// Handlers of requests still in flight are discarded without being called.
FetchHttpClient::~FetchHttpClient() {
    for (auto it = g_pending.begin(); it != g_pending.end();)
        it = it->second.first == this ? g_pending.erase(it) : std::next(it);
}

void FetchHttpClient::Get(const std::string& url, const HttpOptions& options, std::function<void(HttpResponse)> done) {
    Start("GET", url, "", options, std::move(done));
}

void FetchHttpClient::PostJson(const std::string& url, const std::string& body, const HttpOptions& options,
                               std::function<void(HttpResponse)> done) {
    Start("POST", url, body, options, std::move(done));
}

void FetchHttpClient::Start(const char* method, const std::string& url, const std::string& body,
                            const HttpOptions& options, std::function<void(HttpResponse)> done) {
    // The same rule as for the links the game opens: http(s) with a host, nothing else.
    if (!Application::IsWebAddress(url)) {
        // A refusal is posted like a real reply, so callers have one path to handle.
        HttpResponse r;
        r.error = "not a web address";
        MainThread::Post([r = std::move(r), done = std::move(done)]() mutable { done(std::move(r)); });
        return;
    }
    // The entry has to be in the map before the fetch starts, or its reply would find no handler.
    int id = g_nextId++;
    g_pending[id] = {this, std::move(done)};
    // The browser has no separate connect phase to time: the whole request has the total limit.
    long timeout = std::max(1L, options.totalTimeoutMs);
    // A limit of 0 ms becomes 1 and 900000 becomes 600000; the size cap stops at 2^30 so that it
    // still fits an int.
    shopfront_js_fetch(id, method, url.c_str(), body.data(), static_cast<int>(body.size()),
                       static_cast<int>(std::min(timeout, 600000L)),
                       static_cast<int>(std::min<size_t>(options.maxBodyBytes, 1u << 30)));
}

void FetchHttpClient::Finished(int id, int status, std::string body, std::string contentType, std::string error) {
    auto it = g_pending.find(id);
    if (it == g_pending.end()) return;
    // Moved out first, because erasing the entry destroys the stored handler.
    auto done = std::move(it->second.second);
    g_pending.erase(it);
    HttpResponse r;
    r.status = status;
    r.contentType = std::move(contentType);
    if (!error.empty()) {
        r.error = std::move(error);
    } else {
        // A 204 is ok; a 404 keeps its body but gets the error "HTTP status 404".
        r.ok = status >= 200 && status < 300;
        r.body = std::move(body);
        if (!r.ok) r.error = "HTTP status " + std::to_string(status);
    }
    MainThread::Post([r = std::move(r), done = std::move(done)]() mutable { done(std::move(r)); });
}

extern "C" EMSCRIPTEN_KEEPALIVE void shopfront_fetch_done(int id, int status, const char* body, int bodyLength,
                                                          const char* contentType, const char* error) {
    FetchHttpClient::Finished(id, status, std::string(body ? body : "", body ? static_cast<size_t>(bodyLength) : 0),
                              contentType ? contentType : "", error ? error : "");
}
