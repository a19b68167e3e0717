#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/Http.h"

// The browser build's web client: the page's fetch, with the desktop client's limits (a time
// limit, a size cap, http(s) only and no move from https to http on a redirect). Replies reach
// the game on the main thread, at the next frame, as the desktop's do.
class FetchHttpClient : public IHttpClient {
public:
    ~FetchHttpClient() override;
    void Get(const std::string& url, const HttpOptions& options, std::function<void(HttpResponse)> done) override;
    // Posts a JSON body; `done` hears whether the server took it (2xx).
    void PostJson(const std::string& url, const std::string& body, const HttpOptions& options,
                  std::function<void(HttpResponse)> done);

    // Called by the page when a request ends.
    static void Finished(int id, int status, std::string body, std::string contentType, std::string error);

private:
    void Start(const char* method, const std::string& url, const std::string& body, const HttpOptions& options,
               std::function<void(HttpResponse)> done);
};
