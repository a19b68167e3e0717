#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

// Where the values of the last fetch came from.
enum class ConfigOrigin { Default, Cached, Remote };

// Remote configuration with typed reads by key. A key that is missing, or of another type,
// gives the caller's default.
class IRemoteConfig {
public:
    virtual ~IRemoteConfig() = default;
    // Fetches in the background; `done` runs on the main thread with the origin of the values.
    virtual void FetchConfigs(std::function<void(ConfigOrigin)> done) = 0;
    virtual ConfigOrigin origin() const = 0;
    virtual std::string GetString(const std::string& key, const std::string& def = "") const;
    virtual int GetInt(const std::string& key, int def = 0) const;
    virtual float GetFloat(const std::string& key, float def = 0) const;
    virtual bool GetBool(const std::string& key, bool def = false) const;
    virtual bool HasKey(const std::string& key) const;

protected:
    nlohmann::json values_ = nlohmann::json::object();
};

// Test double: returns the values it is given, with the origin it is told.
class FakeRemoteConfig : public IRemoteConfig {
public:
    nlohmann::json next = nlohmann::json::object();
    ConfigOrigin nextOrigin = ConfigOrigin::Remote;
    int fetches = 0;
    void FetchConfigs(std::function<void(ConfigOrigin)> done) override;
    ConfigOrigin origin() const override { return origin_; }

private:
    ConfigOrigin origin_ = ConfigOrigin::Default;
};

namespace RemoteSettings {
IRemoteConfig* config();
void SetConfig(IRemoteConfig* c);
}  // namespace RemoteSettings
