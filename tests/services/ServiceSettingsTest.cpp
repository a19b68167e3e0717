/*
 * Checks how service settings are gathered: a JSON file is read first, environment variables
 * override it, and command-line options override both. The early tests drive a `ServiceSettings`
 * object one layer at a time, while a later one runs `LoadServiceSettings` over real environment
 * variables and an argument list. Bad input must cost only the value it concerns, so the tests
 * compare both the resulting fields and the captured log lines. The current settings are
 * process-wide, so the test that sets them puts the defaults back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/Log.h"
#include "services/ServiceSettings.h"

namespace fs = std::filesystem;

namespace {
// The process id keeps test processes running side by side out of each other's files. The
// temporary stream closes at the end of its statement, so the file is complete on return.
fs::path WriteFile(const std::string& name, const std::string& text) {
    fs::path p = fs::temp_directory_path() / ("shopfront-settings-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(p) << text;
    return p;
}
}  // namespace

TEST(ServiceSettings, FileThenEnvironmentThenCommandLine) {
    fs::path file = WriteFile("layers.json", R"({"promoUrl":"https://file/api.php?code=","remoteConfigUrl":"https://file/config.json",
        "storeUrl":"https://file/store","channelUrl":"https://file/channel","analyticsUrl":"https://file/events","showFps":false})");
    ServiceSettings s;
    ASSERT_TRUE(s.LoadFile(file.string()));
    EXPECT_EQ(s.promoUrl, "https://file/api.php?code=");
    EXPECT_EQ(s.analyticsUrl, "https://file/events");

    std::map<std::string, std::string> env = {{"SHOPFRONT_REMOTE_CONFIG_URL", "http://127.0.0.1:9/config"},
                                              {"SHOPFRONT_ANALYTICS_URL", ""}};
    // A null result means the variable is not set and the file's value stays, as with `storeUrl`.
    // An empty string counts as set and replaces it.
    s.ApplyEnvironment([&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(s.remoteConfigUrl, "http://127.0.0.1:9/config");
    EXPECT_EQ(s.analyticsUrl, "");  // set but empty: switched off
    EXPECT_EQ(s.storeUrl, "https://file/store");

    std::vector<std::string> args = {"prog", "--seed", "3", "--promo-url", "", "--channel-url", "https://cli/ch", "--fps"};
    // The result is the number of arguments used: 0 for an option that belongs to someone else, 2
    // for a name with its value, 1 for a bare flag, and -1 when the value is missing. The empty
    // text at index 4 is a real value and clears `promoUrl`.
    EXPECT_EQ(s.ApplyOption(args, 1), 0);  // not ours
    EXPECT_EQ(s.ApplyOption(args, 3), 2);
    EXPECT_EQ(s.ApplyOption(args, 5), 2);
    EXPECT_EQ(s.ApplyOption(args, 7), 1);
    EXPECT_EQ(s.promoUrl, "");
    EXPECT_EQ(s.channelUrl, "https://cli/ch");
    EXPECT_TRUE(s.showFps);
    std::vector<std::string> cut = {"prog", "--store-url"};
    EXPECT_EQ(s.ApplyOption(cut, 1), -1);
    fs::remove(file);
}

TEST(ServiceSettings, BrokenFilesAreReportedAndLeaveValuesAlone) {
    fs::path bad = WriteFile("bad.json", "{ not json");
    fs::path arr = WriteFile("arr.json", "[1,2]");
    // Valid JSON with two values of the wrong type. The load still succeeds: `promoUrl` and
    // `showFps` keep what they had, and `storeUrl` is taken.
    fs::path typed = WriteFile("typed.json", R"({"promoUrl":5,"storeUrl":"https://ok/store","showFps":"yes"})");
    ServiceSettings s;
    s.promoUrl = "keep";
    LogCapture cap;
    EXPECT_FALSE(s.LoadFile(bad.string()));
    EXPECT_FALSE(s.LoadFile(arr.string()));
    EXPECT_FALSE(s.LoadFile("/nonexistent/settings.json"));
    EXPECT_TRUE(s.LoadFile(typed.string()));
    EXPECT_EQ(s.promoUrl, "keep");
    EXPECT_EQ(s.storeUrl, "https://ok/store");
    EXPECT_FALSE(s.showFps);
    EXPECT_TRUE(cap.Contains("Setting \"promoUrl\" in " + typed.string() + " is not text; ignored"));
    EXPECT_TRUE(cap.Contains("Settings file " + bad.string() + " is not a JSON object; outside services stay off"));
    for (auto& p : {bad, arr, typed}) fs::remove(p);
}

TEST(ServiceSettings, TheShippedFileLoads) {
    ServiceSettings s;
    LogCapture cap;
    EXPECT_TRUE(s.LoadFile(std::string(SHOPFRONT_SOURCE_ASSETS) + "/settings.json"));
    EXPECT_EQ(cap.lines().size(), 0u);
}

TEST(ServiceSettings, LoadServiceSettingsLayersTheSourcesAndSetsTheRun) {
    fs::path assets = fs::temp_directory_path() / ("shopfront-settings-assets-" + std::to_string(::getpid()));
    fs::create_directories(assets);
    std::ofstream(assets / "settings.json") << R"({"promoUrl":"https://file/api.php?code=","storeUrl":"https://file/store"})";
    ::setenv("SHOPFRONT_STORE_URL", "https://env/store", 1);
    ::setenv("SHOPFRONT_CHANNEL_URL", "https://env/channel", 1);
    // `--data-dir` and `--seed` are not service settings and must be passed over. The channel is
    // given in both the environment and the arguments, so it shows which of them wins.
    const char* argv[] = {"game", "--data-dir", "/tmp/x", "--channel-url", "https://cli/channel", "--seed", "4"};
    ServiceSettings s = LoadServiceSettings(7, const_cast<char**>(argv), assets.string());
    ::unsetenv("SHOPFRONT_STORE_URL");
    ::unsetenv("SHOPFRONT_CHANNEL_URL");
    EXPECT_EQ(s.promoUrl, "https://file/api.php?code=");
    EXPECT_EQ(s.storeUrl, "https://env/store");
    EXPECT_EQ(s.channelUrl, "https://cli/channel");
    EXPECT_EQ(ServiceSettings::current().channelUrl, "https://cli/channel");
    ServiceSettings::SetCurrent(ServiceSettings{});
    fs::remove_all(assets);
}

TEST(ServiceSettings, RequestTimeoutsComeFromTheFileWithinTheirRange) {
    // Both limits are checked one by one, and a refused value falls back to 5000 or 10000. The
    // rows cover values in range, 10 below the minimum of 50 and 500000 above the maximum of
    // 120000, text and a fraction, a negative, and 2^64-1, which would turn into -1 if forced into
    // a signed 64-bit number.
    struct Case {
        const char* json;
        long connect, total;
        bool complaint;
    } cases[] = {
        {R"({"httpConnectTimeoutMs":250,"httpTimeoutMs":900})", 250, 900, false},
        {R"({"httpConnectTimeoutMs":10,"httpTimeoutMs":500000})", 5000, 10000, true},
        {R"({"httpConnectTimeoutMs":"300","httpTimeoutMs":1.5})", 5000, 10000, true},
        {R"({"httpTimeoutMs":-1})", 5000, 10000, true},
        {R"({"httpTimeoutMs":18446744073709551615})", 5000, 10000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        fs::path file = WriteFile("timeouts.json", c.json);
        ServiceSettings s;
        LogCapture cap;
        ASSERT_TRUE(s.LoadFile(file.string()));
        EXPECT_EQ(s.httpConnectTimeoutMs, c.connect);
        EXPECT_EQ(s.httpTimeoutMs, c.total);
        bool complained = false;
        for (auto& l : cap.lines()) complained |= l.text.find("is not a whole number from 50 to 120000") != std::string::npos;
        EXPECT_EQ(complained, c.complaint);
        fs::remove(file);
    }
}
