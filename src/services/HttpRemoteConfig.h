#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Http.h"
#include "platform/RemoteConfig.h"

// Remote settings as a JSON object fetched over HTTP. The last good fetch is kept on disk and
// served (as "cached") when a later fetch fails; with no cache the built-in values are served
// (as "default"). An empty address never goes to the network.
class HttpRemoteConfig : public IRemoteConfig {
public:
    // `cachePath`: file for the last good fetch; empty keeps nothing on disk.
    HttpRemoteConfig(std::string url, std::string cachePath, nlohmann::json defaults = nlohmann::json::object(),
                     FileSystem& fs = FileSystem::Real());

    void FetchConfigs(std::function<void(ConfigOrigin)> done) override;
    ConfigOrigin origin() const override { return origin_; }

    HttpOptions httpOptions{5000, 10000, 64 * 1024};
    const std::string& url() const { return url_; }

    // Reads a reply body: a JSON object, or nothing (with a log line).
    static bool ParseDocument(const std::string& body, nlohmann::json& out, const std::string& what);

private:
    void Finish(const HttpResponse& r, const std::function<void(ConfigOrigin)>& done);
    void UseFallback();
    std::string url_, cachePath_;
    nlohmann::json defaults_;
    FileSystem& fs_;
    ConfigOrigin origin_ = ConfigOrigin::Default;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
