// A promo code and the support code never reach the log or the analytics queue. The real game
// scene runs with every log line switched on, the real web client talks to a server on
// 127.0.0.1, the remote settings deliver the support code, and the player types both codes into
// the promo field (plus a wrong code and one the server can't be reached for).
#include <gtest/gtest.h>

#include <filesystem>

#include "LocalServer.h"
#include "floor/Links.h"
#include "persistence/SaveController.h"
#include "platform/FileIO.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/PlayerPrefs.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/ScriptPlayer.h"
#include "scene/Scenes.h"
#include "services/AnalyticsClient.h"
#include "services/ApiController.h"
#include "services/ServiceSettings.h"
#include "ui/UIController.h"

namespace fs = std::filesystem;

namespace {
const std::string kPromo = "Planted-Promo-7731";
const std::string kWrong = "Planted-Wrong-2208";
const std::string kSupport = "Planted-Support-5519";

// Every spelling of a secret that could give it away.
std::vector<std::string> Spellings(const std::string& secret) {
    std::string lower = secret, upper = secret;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {secret, lower, upper, Http::EscapeQueryValue(secret), secret.substr(0, secret.size() - 2)};
}

int Hits(const std::string& text, const std::vector<std::string>& secrets) {
    int n = 0;
    for (const std::string& s : secrets)
        for (const std::string& form : Spellings(s))
            for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(SecretsInLogs, PromoAndSupportCodesNeverReachTheLogOrTheAnalytics) {
    LocalServer server;
    int promoRequests = 0;
    server.Get("/api.php", [&](const httplib::Request& q, httplib::Response& r) {
        ++promoRequests;
        std::string code = q.get_param_value("code");
        r.set_content(code == kPromo ? R"({"State":"ok","Money":100,"Bitcoins":2,"ProgressKeys":3})" : R"({"State":"none"})",
                      "application/json");
    });
    server.Get("/config.json", [&](const httplib::Request&, httplib::Response& r) {
        nlohmann::json c = {{"cheatString", kSupport}, {"moneyCheat", 4321}, {"bitcoinCheat", 12}, {"ShowPromoInput", true},
                            {"ShowPromoText", true}, {"ytLink", "https://video.test/1"}};
        r.set_content(c.dump(), "application/json");
    });
    ASSERT_TRUE(server.Start());

    const fs::path dir = fs::temp_directory_path() / ("shopfront-secrets-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        PrefsStore prefs((dir / "prefs.json").string());
        prefs.SetInt("tutorial", 1);
        prefs.SetInt("version", 1);
        prefs.SetInt("Money", 800);
    }
    ServiceSettings s;
    s.promoUrl = server.base() + "/api.php?code=";
    s.remoteConfigUrl = server.base() + "/config.json";
    s.httpConnectTimeoutMs = 500;
    s.httpTimeoutMs = 2000;
    ServiceSettings::SetCurrent(s);

    AnalyticsClient* analytics = nullptr;
    LogCapture cap;
    {
        HeadlessBackend backend{1080, 1920};
        SceneManager::ClearRegistry();
        RegisterGameScenes();
        RuntimeOptions o;
        o.dataDir = dir.string();
        o.seed = 9;
        o.firstScene = 1;
        o.logToFile = true;
        Runtime rt(backend, o);
        rt.ads = std::make_unique<ScriptedAdNetwork>();
        rt.http = std::make_unique<CurlHttpClient>();
        rt.remoteConfig = MakeRemoteConfig(s, dir.string());
        auto a = MakeAnalytics(s, dir.string());
        analytics = dynamic_cast<AnalyticsClient*>(a.get());
        rt.analytics = std::move(a);
        ASSERT_TRUE(rt.Start());
        ScriptPlayer player(rt, backend, 1 / 60.f);
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) player.Step();
        };
        auto until = [&](auto done) {
            for (int i = 0; i < 600 && !done(); ++i) {
                player.Step();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        // Every log line on, then wait for the fetched settings to open the promo field.
        ASSERT_NE(SaveController::instance, nullptr);
        SaveController::instance->debug = true;
        const std::string field = "Canvas/Windows/Settings/Panel/Card/PromoInput";
        until([&] { GameObject* g = SceneManager::active()->Find(field); return g && g->activeSelf(); });
        ASSERT_EQ(SaveController::instance->cheatString, kSupport);

        std::vector<std::string> errors;
        auto type = [&](const std::string& code) {
            // Whatever window the last code opened (the reward cards) is closed first.
            for (int i = 0; i < 5 && UIController::instance->actualState != UIState::none; ++i) {
                UIController::instance->CloseActualWindow();
                frames(60);
            }
            auto cmds = ScriptPlayer::Parse("tap Canvas/TopBar/SettingsButton\ntype " + field + " " + code + "\n", errors);
            ASSERT_TRUE(errors.empty());
            for (auto& c : cmds) ASSERT_TRUE(player.Run(c)) << c.verb;
        };
        type(kWrong);
        until([&] { return promoRequests >= 1 && ApiController::instance->requestsFinished >= 1; });
        type(kPromo);
        until([&] { return ApiController::instance->requestsFinished >= 2; });
        frames(120);
        EXPECT_EQ(ApiController::GetCodes(), std::vector<std::string>{kPromo});
        // The server gone: the failure is logged without the code.
        server.Stop();
        type(kPromo + "x");
        until([&] { return ApiController::instance->requestsFinished >= 3; });
        // The support code, typed the same way, replaces the progress and restarts the scene.
        type(kSupport);
        frames(300);
        EXPECT_EQ(rt.prefs().GetInt("Money"), 4321);
        // Something happens in the analytics too.
        if (ApiController::instance) ApiController::instance->ShowYTvideo();
        frames(5);
        ASSERT_NE(analytics, nullptr);
        EXPECT_GT(analytics->queued(), 0u);
    }
    Links::ResetAll();
    SceneManager::ClearRegistry();
    ServiceSettings::SetCurrent(ServiceSettings{});

    std::string log, queue, captured;
    ASSERT_TRUE(FileIO::ReadAll((dir / "shopfront.log").string(), log));
    ASSERT_TRUE(FileIO::ReadAll((dir / "analytics-queue.jsonl").string(), queue));
    for (auto& l : cap.lines()) captured += l.text + "\n";
    EXPECT_GT(log.size(), 300u);
    EXPECT_NE(log.find("Support code accepted"), std::string::npos);  // the scenario did run
    EXPECT_NE(log.find("ok"), std::string::npos);
    const std::vector<std::string> secrets = {kPromo, kWrong, kSupport};
    const int logHits = Hits(log, secrets) + Hits(captured, secrets);
    const int queueHits = Hits(queue, secrets);
    EXPECT_EQ(logHits, 0) << log;
    EXPECT_EQ(queueHits, 0) << queue;
    std::printf("secrets in logs: %zu log bytes, %zu analytics queue bytes, %d + %d hits\n", log.size(), queue.size(),
                logHits, queueHits);
    fs::remove_all(dir);
}
