/*
 * Builds the run's settings in layers and creates the service clients from them.
 * LoadServiceSettings applies the settings file, then the environment, then the command line, so a
 * later source overrides an earlier one. The table from entries() drives the address handling in
 * all three steps, while the frame-rate flag and the timeouts are handled separately. The result
 * is copied into a shared instance, and MakeRemoteConfig and MakeAnalytics turn a settings value
 * into clients.
 */
#include "services/ServiceSettings.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/AssetReader.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "services/AnalyticsClient.h"
#include "services/HttpRemoteConfig.h"

namespace {
// Accepts whole numbers from 50 to 120000 and leaves `out` alone otherwise; 5000.0 is refused
// because it is stored as a float.
bool ReadTimeout(const nlohmann::json& v, long& out) {
    if (!v.is_number_integer()) return false;
    // Large unsigned values are capped before the signed conversion so that they can't wrap to a
    // negative number. 18446744073709551615 becomes 1073741824, which the range check then
    // refuses.
    long long n = v.is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(v.get<unsigned long long>(), 1u << 30))
                                         : v.get<long long>();
    if (n < 50 || n > 120000) return false;
    out = static_cast<long>(n);
    return true;
}
}  // namespace

const std::vector<ServiceSettings::Entry>& ServiceSettings::entries() {
    // Each row ties a JSON key, a variable and an option to one member through a member pointer. A
    // new address needs a field and a row here, and its help line has to be added to
    // ServiceSettingsUsage by hand.
    static const std::vector<Entry> list = {
        {"promoUrl", "SHOPFRONT_PROMO_URL", "--promo-url", &ServiceSettings::promoUrl},
        {"remoteConfigUrl", "SHOPFRONT_REMOTE_CONFIG_URL", "--remote-config-url", &ServiceSettings::remoteConfigUrl},
        {"storeUrl", "SHOPFRONT_STORE_URL", "--store-url", &ServiceSettings::storeUrl},
        {"channelUrl", "SHOPFRONT_CHANNEL_URL", "--channel-url", &ServiceSettings::channelUrl},
        {"analyticsUrl", "SHOPFRONT_ANALYTICS_URL", "--analytics-url", &ServiceSettings::analyticsUrl},
    };
    return list;
}

ServiceSettings& ServiceSettings::current() {
    static ServiceSettings s;
    return s;
}

bool ServiceSettings::LoadFile(const std::string& path) {
    std::string text;
    std::string why;
    // Returning false doesn't stop the run: LoadServiceSettings ignores the result and still
    // applies the environment and the command line.
    if (!Assets::ReadFile(path, text, &why)) {
        Debug::LogWarning("Settings file " + path + " not found (" + why + "); outside services stay off");
        return false;
    }
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Debug::LogError("Settings file " + path + " is not a JSON object; outside services stay off");
        return false;
    }
    for (const Entry& e : entries()) {
        auto it = doc.find(e.key);
        // An absent key keeps the current value. A member of the wrong type is skipped on its own,
        // and the rest of the file still counts.
        if (it == doc.end()) continue;
        if (!it->is_string()) {
            Debug::LogError(std::string("Setting \"") + e.key + "\" in " + path + " is not text; ignored");
            continue;
        }
        this->*e.field = it->get<std::string>();
    }
    // The first pair is spelled out in full so that the type of the braced list can be deduced;
    // the second follows it.
    for (auto [key, field] : {std::pair<const char*, long*>{"httpConnectTimeoutMs", &httpConnectTimeoutMs},
                              {"httpTimeoutMs", &httpTimeoutMs}}) {
        auto it = doc.find(key);
        if (it == doc.end()) continue;
        // Read into a temporary so that a refused value leaves the field, and the number quoted in
        // the log, unchanged.
        long v = 0;
        if (!ReadTimeout(*it, v)) {
            Debug::LogError(std::string("Setting \"") + key + "\" in " + path + " is not a whole number from 50 to 120000; keeping " +
                            std::to_string(*field));
            continue;
        }
        *field = v;
    }
    if (auto it = doc.find("showFps"); it != doc.end()) {
        if (it->is_boolean()) showFps = it->get<bool>();
        else Debug::LogError("Setting \"showFps\" in " + path + " is not true or false; ignored");
    }
    return true;
}

void ServiceSettings::ApplyEnvironment(const std::function<const char*(const char*)>& getenv) {
    for (const Entry& e : entries())
        if (const char* v = getenv(e.env)) this->*e.field = v;  // set but empty switches it off
    // An unset variable keeps the file's choice. Once set, only "1" turns the readout on; another
    // value turns it off even if the file had enabled it.
    if (const char* v = getenv("SHOPFRONT_FPS")) showFps = std::string(v) == "1";
}

int ServiceSettings::ApplyOption(const std::vector<std::string>& args, size_t i) {
    if (i >= args.size()) return 0;
    const std::string& a = args[i];
    if (a == "--fps") {
        showFps = true;
        return 1;
    }
    for (const Entry& e : entries()) {
        if (a != e.option) continue;
        if (i + 1 >= args.size()) {
            Debug::LogError(a + " needs an address (an empty one switches the service off)");
            return -1;
        }
        // The next argument is taken as it stands, even when empty, and both count as used.
        this->*e.field = args[i + 1];
        return 2;
    }
    return 0;
}

ServiceSettings LoadServiceSettings(int argc, char** argv, const std::string& assetsDir) {
    ServiceSettings s;
    std::string dir = assetsDir.empty() ? Runtime::DefaultAssetsDir() : assetsDir;
    s.LoadFile(FileIO::Join(dir, "settings.json"));
    s.ApplyEnvironment([](const char* name) { return std::getenv(name); });
    std::vector<std::string> args(argv, argv + argc);
    // Starts at 1 to pass over the program name. For "game --fps --store-url X", i goes from 1 to
    // 2 and then to 4, which ends the loop.
    for (size_t i = 1; i < args.size();) {
        int used = s.ApplyOption(args, i);
        // Both 0 (not ours) and -1 (value missing) move on by one, so the loop always advances. -1
        // comes only from the last argument, so nothing after it is lost.
        i += used > 0 ? static_cast<size_t>(used) : 1;
    }
    // Stores a copy, so changing the returned settings later doesn't affect current().
    ServiceSettings::SetCurrent(s);
    return s;
}

const char* ServiceSettingsUsage() {
    return "  --promo-url URL          promo-code service (ends with ?code=; empty: off)\n"
           "  --remote-config-url URL  remote settings document (empty: built-in values)\n"
           "  --store-url URL          the game's store page\n"
           "  --channel-url URL        the video channel\n"
           "  --analytics-url URL      where analytics batches are posted (empty: kept on disk)\n"
           "  --fps                    frame-time readout\n"
           "  (environment: SHOPFRONT_PROMO_URL, SHOPFRONT_REMOTE_CONFIG_URL, SHOPFRONT_STORE_URL,\n"
           "   SHOPFRONT_CHANNEL_URL, SHOPFRONT_ANALYTICS_URL, SHOPFRONT_FPS=1)\n";
}

std::unique_ptr<IRemoteConfig> MakeRemoteConfig(const ServiceSettings& s, const std::string& dataDir) {
    // No defaults are passed, so the built-in values are an empty object, and readers must supply
    // their own fallback for absent keys.
    auto config = std::make_unique<HttpRemoteConfig>(s.remoteConfigUrl, FileIO::Join(dataDir, "remote-config.json"));
    // Set before the object is handed out because FetchConfigs passes these options along with its
    // request. The third option keeps the value given in the class.
    config->httpOptions.connectTimeoutMs = s.httpConnectTimeoutMs;
    config->httpOptions.totalTimeoutMs = s.httpTimeoutMs;
    return config;
}

std::unique_ptr<IAnalytics> MakeAnalytics(const ServiceSettings& s, const std::string& dataDir) {
    // Only the queue path and the address are passed on; the timeouts in the settings are not
    // applied here.
    auto client = std::make_unique<AnalyticsClient>(FileIO::Join(dataDir, "analytics-queue.jsonl"), s.analyticsUrl);
    // Earlier desktop builds queued under another name; those events move over.
    client->AdoptQueue(FileIO::Join(dataDir, "analytics.jsonl"));
    return client;
}
