/*
 * Keeps one shared pointer to the active configuration, which it does not own, and answers typed
 * reads from the JSON object that the last fetch left behind. The fake's fetch swaps that object
 * inside a task posted to the main thread.
 */
#include "platform/RemoteConfig.h"

#include <cfloat>
#include <cmath>

#include "platform/Log.h"
#include "platform/MainThread.h"

namespace {
IRemoteConfig* g_config = nullptr;
}

namespace RemoteSettings {
IRemoteConfig* config() { return g_config; }
void SetConfig(IRemoteConfig* c) { g_config = c; }
}  // namespace RemoteSettings

std::string IRemoteConfig::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    return it != values_.end() && it->is_string() ? it->get<std::string>() : def;
}
// Takes any JSON number and drops the fraction, so 2.9 reads as 2. The range test has to come
// before the cast, because converting a double outside int's range is undefined.
int IRemoteConfig::GetInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_number()) return def;
    double v = it->get<double>();
    if (v < -2147483648.0 || v > 2147483647.0) return def;
    return static_cast<int>(v);
}
float IRemoteConfig::GetFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_number()) return def;
    // A double beyond float's range can't be converted; the setting falls back to the default.
    double v = it->get<double>();
    if (!std::isfinite(v) || v < -static_cast<double>(FLT_MAX) || v > static_cast<double>(FLT_MAX)) {
        Debug::LogWarning("Remote setting " + key + " is out of range for a float; using " + std::to_string(def));
        return def;
    }
    return static_cast<float>(v);
}
bool IRemoteConfig::GetBool(const std::string& key, bool def) const {
    auto it = values_.find(key);
    return it != values_.end() && it->is_boolean() ? it->get<bool>() : def;
}
bool IRemoteConfig::HasKey(const std::string& key) const { return values_.contains(key); }

void FakeRemoteConfig::FetchConfigs(std::function<void(ConfigOrigin)> done) {
    ++fetches;
    // Reads keep giving the old values until this task runs. It uses `this`, so the object must
    // live until then.
    MainThread::Post([this, done = std::move(done)] {
        // A `next` that is not an object leaves the old values in place, though the origin still
        // changes.
        if (next.is_object()) values_ = next;
        origin_ = nextOrigin;
        if (done) done(origin_);
    });
}
