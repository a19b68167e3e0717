#pragma once
#include <functional>
#include <string>
#include <vector>

// Addresses of the outside services. They come from assets/settings.json; each one can be
// replaced for a run by an environment variable or a command-line option (the option wins).
// An empty address switches its feature off.
struct ServiceSettings {
    std::string promoUrl;         // promo-code service, ends with "?code="
    std::string remoteConfigUrl;  // JSON document of remote settings
    std::string storeUrl;         // the game's store page
    std::string channelUrl;       // the maker's video channel
    std::string analyticsUrl;     // where event batches are posted
    bool showFps = false;         // frame-time readout
    // Limits of every request to the promo service and the remote settings, in milliseconds
    // ("httpConnectTimeoutMs", "httpTimeoutMs"; 50 to 120000).
    long httpConnectTimeoutMs = 5000;
    long httpTimeoutMs = 10000;

    struct Entry {
        const char* key;     // member in settings.json
        const char* env;     // environment variable
        const char* option;  // command-line option taking a value
        std::string ServiceSettings::*field;
    };
    static const std::vector<Entry>& entries();

    // Reads a settings file. A missing or broken file (or a member of the wrong type) is logged
    // and leaves the values as they are.
    bool LoadFile(const std::string& path);
    // Environment overrides, looked up through `getenv` (tests pass their own).
    void ApplyEnvironment(const std::function<const char*(const char*)>& getenv);
    // If args[i] is one of our options, applies it and returns how many arguments it took
    // (2 for an address, 1 for a flag); 0 when it is not ours. A missing value returns -1.
    int ApplyOption(const std::vector<std::string>& args, size_t i);

    // The settings of this run.
    static ServiceSettings& current();
    static void SetCurrent(const ServiceSettings& s) { current() = s; }
};

// Loads the run's settings: assets/settings.json from the assets folder, then the environment,
// then the command line. Unknown arguments are left for the program. Stores the result in
// ServiceSettings::current() and returns it.
ServiceSettings LoadServiceSettings(int argc, char** argv, const std::string& assetsDir = "");

// Usage lines for the options above, for a program's --help.
const char* ServiceSettingsUsage();

class IRemoteConfig;
class IAnalytics;
#include <memory>
// The real clients for a run, from its settings: the remote settings (cache file
// "remote-config.json" in the data folder) and the analytics queue ("analytics-queue.jsonl").
std::unique_ptr<IRemoteConfig> MakeRemoteConfig(const ServiceSettings& s, const std::string& dataDir);
std::unique_ptr<IAnalytics> MakeAnalytics(const ServiceSettings& s, const std::string& dataDir);
