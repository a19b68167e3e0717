#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "DevServer.h"
#include "platform/Http.h"
#include "platform/MainThread.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "services/AnalyticsClient.h"
#include "services/ApiController.h"
#include "services/HttpRemoteConfig.h"

namespace fs = std::filesystem;

namespace {
// The promo client and the dev server, end to end over 127.0.0.1.
struct DevServerFixture : ::testing::Test {
    fs::path dir;
    std::unique_ptr<DevServer> server;
    CurlHttpClient curl;
    std::unique_ptr<SaveStore> store;
    std::unique_ptr<Scene> scene;
    ApiController* api = nullptr;
    GameObject* notif = nullptr;
    Text* notifText = nullptr;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("shopfront-devserver-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "codes.json") << R"({"KEYS":{"uses":5,"Money":100,"Bitcoins":0,"ProgressKeys":5},
            "GONE":{"uses":0,"Money":1},"A&B=C #ž?":{"uses":1,"Money":"7"}})";
        std::ofstream(dir / "config.json") << R"({"ShowPromoInput":true,"ytLink":"https://v.test/1"})";
        DevServer::Options o;
        o.codesFile = (dir / "codes.json").string();
        o.configFile = (dir / "config.json").string();
        o.eventsFile = (dir / "events.jsonl").string();
        server = std::make_unique<DevServer>(o);
        ASSERT_TRUE(server->LoadFiles());
        ASSERT_TRUE(server->Start(0));
        store = std::make_unique<SaveStore>(dir.string());
        SaveSystem::SetStore(store.get());
        Http::SetClient(&curl);
        scene = std::make_unique<Scene>(1, "devserver");
        api = scene->CreateObject("Api")->AddComponent<ApiController>();
        api->promoUrl = server->base() + "/api.php?code=";
        notif = scene->CreateObject("Notif");
        notifText = notif->AddComponent<Text>();
        notif->SetActive(false);
        api->notif = notif;
        api->notifText = notifText;
        scene->Begin();
    }
    void TearDown() override {
        scene.reset();
        MainThread::Drain();
        Http::SetClient(nullptr);
        SaveSystem::SetStore(nullptr);
        server.reset();
        fs::remove_all(dir);
    }
    std::string Submit(const std::string& code) {
        int n = api->requestsFinished + 1;
        notif->SetActive(false);
        notifText->text.clear();
        api->Try(code);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (api->requestsFinished < n && std::chrono::steady_clock::now() < until) {
            MainThread::Drain();
            scene->Tick(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(api->requestsFinished, n);
        return notif->activeSelf() ? notifText->text : "";
    }
};
}  // namespace

TEST_F(DevServerFixture, CodesGetTheirAnswersAndTheServerCountsUses) {
    EXPECT_EQ(Submit("NOPE"), "Wrong promocode!");
    EXPECT_EQ(Submit("GONE"), "No codes left!");
    EXPECT_EQ(Submit("keys"), "Wrong promocode!");  // letter case matters on both sides
    ApiController::SaveCode({"KEYS"});
    // Already redeemed here: the server is still asked (and counts it), nothing is paid again.
    EXPECT_EQ(Submit("KEYS"), "Code already used!");
    EXPECT_EQ(ApiController::GetCodes(), std::vector<std::string>{"KEYS"});
    EXPECT_EQ(server->uses()["KEYS"], 1);
    EXPECT_EQ(server->uses().count("keys"), 0u);
}

TEST_F(DevServerFixture, AnOddCodeArrivesExactlyAsTyped) {
    Submit("A&B=C #ž?");
    EXPECT_EQ(server->lastCode(), "A&B=C #ž?");
    EXPECT_EQ(server->uses()["A&B=C #ž?"], 1);
    // A second submission finds it used up on the server.
    EXPECT_EQ(Submit("A&B=C #ž?"), "No codes left!");
}

TEST_F(DevServerFixture, ExtraParametersAreRefusedByTheServer) {
    HttpResponse r = CurlHttpClient::Fetch(server->base() + "/api.php?code=KEYS&Money=999", HttpOptions{});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(server->uses().count("KEYS"), 0u);
}

TEST_F(DevServerFixture, ServesRemoteSettingsAndTakesAnalyticsBatches) {
    HttpRemoteConfig config(server->base() + "/config.json", (dir / "cache.json").string());
    bool done = false;
    ConfigOrigin origin = ConfigOrigin::Default;
    config.FetchConfigs([&](ConfigOrigin o) {
        origin = o;
        done = true;
    });
    AnalyticsClient analytics((dir / "queue.jsonl").string(), server->base() + "/events");
    analytics.batchSize = 2;
    analytics.CustomEvent("Tutorial Completed");
    analytics.CustomEvent("Ad Watched");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!done || analytics.queued() > 0) && std::chrono::steady_clock::now() < until) {
        MainThread::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(origin, ConfigOrigin::Remote);
    EXPECT_TRUE(config.GetBool("ShowPromoInput"));
    EXPECT_EQ(config.GetString("ytLink"), "https://v.test/1");
    EXPECT_EQ(analytics.queued(), 0u);
    EXPECT_EQ(server->batches(), 1);
    std::ifstream in(dir / "events.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_NE(line.find("Tutorial Completed"), std::string::npos);
}
