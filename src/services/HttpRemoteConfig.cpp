/*
 * Serves a JSON object of settings from the web, from a cache file, or from built-in defaults.
 * FetchConfigs starts the request, Finish judges the reply, and UseFallback chooses between cache
 * and defaults when the reply can't be used. values_ and origin_ are set together before the
 * callback runs, so a caller reading them there sees a matching pair. A fetched or cached document
 * replaces values_ whole; defaults are not merged into it.
 */
#include "services/HttpRemoteConfig.h"

#include <memory>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

HttpRemoteConfig::HttpRemoteConfig(std::string url, std::string cachePath, nlohmann::json defaults, FileSystem& fs)
    : url_(std::move(url)), cachePath_(std::move(cachePath)), defaults_(std::move(defaults)), fs_(fs) {
    if (!defaults_.is_object()) defaults_ = nlohmann::json::object();
    values_ = defaults_;
}

bool HttpRemoteConfig::ParseDocument(const std::string& body, nlohmann::json& out, const std::string& what) {
    // With exceptions turned off, bad JSON comes back as a discarded value. `out` is written only
    // on success, so a caller's document survives a failed parse.
    auto doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded()) {
        Debug::LogWarning("Remote settings " + what + " is not valid JSON; ignored");
        return false;
    }
    if (!doc.is_object()) {
        Debug::LogWarning("Remote settings " + what + " is not a JSON object; ignored");
        return false;
    }
    out = std::move(doc);
    return true;
}

void HttpRemoteConfig::FetchConfigs(std::function<void(ConfigOrigin)> done) {
    IHttpClient* http = Http::client();
    if (url_.empty() || !http) {
        if (url_.empty()) Debug::Log("Remote settings are off: no address is set; using built-in values");
        else Debug::LogWarning("Remote settings not fetched: no web client");
        // The cache is not consulted on this path, even if an earlier run left one.
        values_ = defaults_;
        origin_ = ConfigOrigin::Default;
        // Answered on a later frame, as a real fetch would be.
        std::weak_ptr<bool> alive = alive_;
        MainThread::Post([this, alive, done = std::move(done)] {
            if (alive.lock() && done) done(origin_);
        });
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    http->Get(url_, httpOptions, [this, alive, done = std::move(done)](HttpResponse r) {
        if (alive.lock()) Finish(r, done);  // a reply after the run ended goes nowhere
    });
}

void HttpRemoteConfig::Finish(const HttpResponse& r, const std::function<void(ConfigOrigin)>& done) {
    nlohmann::json doc;
    // Many hosts label a JSON file text/plain or application/octet-stream: the body decides. It
    // must be a JSON object; the client has already capped its size.
    std::string what = "reply";
    if (!Http::IsJsonType(r.contentType)) what += " (content type \"" + r.contentType.substr(0, 64) + "\")";
    if (!r.ok) {
        Debug::LogWarning("Remote settings fetch failed: " + r.error);
        UseFallback();
    } else if (!ParseDocument(r.body, doc, what)) {
        UseFallback();
    } else {
        values_ = std::move(doc);
        origin_ = ConfigOrigin::Remote;
        // Reached only after the body parsed as an object, so a bad reply can't replace the last
        // good cache. A failed write only warns; the fetched values stay in use.
        if (!cachePath_.empty() && !FileIO::WriteAtomic(cachePath_, values_.dump(), fs_))
            Debug::LogWarning("Remote settings could not be kept for the next run");
    }
    if (done) done(origin_);
}

void HttpRemoteConfig::UseFallback() {
    std::string text;
    nlohmann::json doc;
    if (!cachePath_.empty() && fs_.Exists(cachePath_)) {
        // This ReadAll reports success as 0. A cache that fails to read or parse falls through to
        // the defaults.
        if (fs_.ReadAll(cachePath_, text) == 0 && ParseDocument(text, doc, "cache " + cachePath_)) {
            values_ = std::move(doc);
            origin_ = ConfigOrigin::Cached;
            return;
        }
    }
    values_ = defaults_;
    origin_ = ConfigOrigin::Default;
}
