/*
 * Holds the pointer to the HTTP client in use, two text helpers for query values and media types,
 * and the scripted client, which looks a URL up in its table and posts the reply as a main-thread
 * task.
 */
#include "platform/Http.h"

#include <cctype>
#include <mutex>

#include "platform/Log.h"
#include "platform/MainThread.h"

namespace {
IHttpClient* g_client = nullptr;
}  // namespace

namespace Http {
IHttpClient* client() { return g_client; }
void SetClient(IHttpClient* c) { g_client = c; }

std::string EscapeQueryValue(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so bytes above 127 are valid for isalnum and both hex indexes stay within 0 to 15;
    // a space (0x20) becomes %20.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool IsJsonType(const std::string& contentType) {
    std::string t = contentType.substr(0, contentType.find(';'));
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    size_t start = t.find_first_not_of(" \t");
    t = start == std::string::npos ? "" : t.substr(start);
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "application/json" || t == "text/json") return true;
    // "application/" has 12 characters and "+json" 5, so a size above 17 demands a name between
    // them.
    return t.rfind("application/", 0) == 0 && t.size() > 17 && t.compare(t.size() - 5, 5, "+json") == 0;
}
}  // namespace Http

void FakeHttpClient::Get(const std::string& url, const HttpOptions&, std::function<void(HttpResponse)> done) {
    requested.push_back(url);
    auto it = replies.find(url);
    HttpResponse r = it == replies.end() ? fallback : it->second;
    MainThread::Post([r, done = std::move(done)] { done(r); });
}
