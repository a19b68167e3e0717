/*
 * Sends promo codes through ApiController to a local HTTP server and checks the message shown, the
 * codes saved and the lines logged. Try starts a request, the server thread answers from a table,
 * and the reply is handled on the test thread while it drains and ticks the scene;
 * requestsFinished tells the test when that has happened. Save store and HTTP client are global
 * hooks, so each user installs them before the scene runs and clears them before the objects
 * behind them go. The last two tests work without the server, one with a fake client and one on
 * the video button alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "LocalServer.h"
#include "platform/Analytics.h"
#include "platform/Application.h"
#include "platform/Http.h"
#include "platform/MainThread.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "services/ApiController.h"

namespace fs = std::filesystem;

namespace {
// The promo endpoint of the test server: answers by code from a table.
struct PromoFixture : ::testing::Test {
    // With only a body given, an answer has status 200 and no delay.
    struct Answer {
        std::string body;
        int status = 200;
        int delayMs = 0;
    };
    LocalServer server;
    std::map<std::string, Answer> answers;
    // Guards answers, which the test fills while the server's handler reads it on another thread.
    std::mutex answersMutex;
    CurlHttpClient curl;
    fs::path dir;
    std::unique_ptr<SaveStore> store;
    std::unique_ptr<Scene> scene;
    ApiController* api = nullptr;
    GameObject* notif = nullptr;
    Text* notifText = nullptr;

    void SetUp() override {
        server.Get("/promo/api.php", [this](const httplib::Request& q, httplib::Response& r) {
            // A code missing from the table is answered as unknown, so a test needs SetAnswer only
            // for other replies.
            Answer a{R"({"State":"none"})"};
            {
                std::lock_guard<std::mutex> lock(answersMutex);
                auto it = answers.find(q.get_param_value("code"));
                if (it != answers.end()) a = it->second;
            }
            // The entry was copied under the lock and the lock released, so a slow answer does not
            // block SetAnswer.
            if (a.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
            r.status = a.status;
            r.set_content(a.body, "application/json");
        });
        ASSERT_TRUE(server.Start());
        // Process id and test name keep tests that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("shopfront-promo-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = std::make_unique<SaveStore>(dir.string());
        SaveSystem::SetStore(store.get());
        Http::SetClient(&curl);

        scene = std::make_unique<Scene>(1, "promo");
        GameObject* g = scene->CreateObject("ApiController");
        api = g->AddComponent<ApiController>();
        api->promoUrl = server.base() + "/promo/api.php?code=";
        api->httpOptions = {2000, 3000, 4096};
        notif = scene->CreateObject("Notif");
        notif->AddComponent<RectTransform>();
        notifText = notif->CreateChild("Text")->AddComponent<Text>();
        notif->SetActive(false);
        api->notif = notif;
        api->notifText = notifText;
        scene->Begin();
    }
    void TearDown() override {
        // The order matters. The scene goes first, so no component starts new work; the drain then
        // runs leftover callbacks while client and store are still installed. Only after that are
        // the global pointers cleared, ahead of the objects they point to.
        scene.reset();
        MainThread::Drain();
        Http::SetClient(nullptr);
        SaveSystem::SetStore(nullptr);
        server.Stop();
        fs::remove_all(dir);
    }
    // Runs frames until `n` replies have been handled (or a generous wall-clock limit).
    void WaitReplies(int n) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (api->requestsFinished < n && std::chrono::steady_clock::now() < until) {
            MainThread::Drain();
            scene->Tick(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // An exact match, so a reply too many fails as well as one that did not arrive in ten
        // seconds.
        ASSERT_EQ(api->requestsFinished, n);
    }
    void Submit(const std::string& code) {
        // Counting from the current total lets a test submit several codes in a row.
        int before = api->requestsFinished;
        api->Try(code);
        WaitReplies(before + 1);
    }
    void SetAnswer(const std::string& code, Answer a) {
        std::lock_guard<std::mutex> lock(answersMutex);
        answers[code] = std::move(a);
    }
};
}  // namespace

TEST_F(PromoFixture, RejectionsShowTheirMessageAndRecordNothing) {
    struct Case {
        const char* code;
        const char* reply;
        const char* message;
    } cases[] = {
        {"NOPE", R"({"State":"none"})", "Wrong promocode!"},
        {"EMPTY", R"({"State":"used"})", "No codes left!"},
    };
    for (const Case& c : cases) {
        SetAnswer(c.code, {c.reply});
        // Hides and clears what the previous case left, so an old message cannot pass for a new
        // one.
        notif->SetActive(false);
        notifText->text.clear();
        Submit(c.code);
        EXPECT_TRUE(notif->activeSelf()) << c.code;
        EXPECT_EQ(notifText->text, c.message) << c.code;
        EXPECT_FALSE(store->Exists("Codes")) << c.code;
    }
}

TEST_F(PromoFixture, OddRepliesChangeNothingAndSayWhy) {
    std::string big(6000, ' ');
    // The reply is valid JSON with a known state, so only its length can get it refused: 6000
    // characters of padding exceed the 4096 set in SetUp.
    big = R"({"State":"none","pad":")" + std::string(6000, 'x') + "\"}";
    struct Case {
        // Names the case and is also the code that gets sent. Choose one that does not occur in a
        // legitimate log line, because the last check of the loop searches the whole log for it.
        const char* code;
        PromoFixture::Answer answer;
        const char* logLine;  // a part of the expected line
    } cases[] = {
        {"garbage", {"<html>hello"}, "not valid JSON"},
        {"array", {R"(["State","ok"])"}, "not a JSON object"},
        {"nostate", {R"({"Money":100,"Bitcoins":0,"ProgressKeys":5})"}, "no \"State\""},
        {"numstate", {R"({"State":1})"}, "no \"State\""},
        {"badmoney", {R"({"State":"ok","Money":"lots","Bitcoins":0,"ProgressKeys":5})"}, "\"Money\""},
        {"nokeys", {R"({"State":"ok","Money":1,"Bitcoins":0})"}, "\"ProgressKeys\""},
        {"float", {R"({"State":"ok","Money":1.5,"Bitcoins":0,"ProgressKeys":5})"}, "\"Money\""},
        {"huge", {R"({"State":"ok","Money":99999999999,"Bitcoins":0,"ProgressKeys":5})"}, "\"Money\""},
        {"server-error", {R"({"State":"none"})", 500}, "HTTP status 500"},
        {"oversized", {big}, "larger than"},
        {"slow", {R"({"State":"none"})", 200, 1500}, "did not answer"},
        {"badutf8", {"{\"State\":\"n\xff\"}"}, "not valid JSON"},
    };
    // Below the 1500 ms delay of the "slow" case, so that request times out, while the other cases
    // answer without delay.
    api->httpOptions.totalTimeoutMs = 500;
    for (const Case& c : cases) {
        SetAnswer(c.code, c.answer);
        // A new capture for each case, so a line logged earlier cannot satisfy this one.
        LogCapture cap;
        Submit(c.code);
        bool found = false;
        for (auto& l : cap.lines()) found |= l.text.find(c.logLine) != std::string::npos;
        EXPECT_TRUE(found) << c.code;
        EXPECT_FALSE(notif->activeSelf()) << c.code;
        EXPECT_FALSE(store->Exists("Codes")) << c.code;
        // The code itself never reaches the log.
        for (auto& l : cap.lines()) EXPECT_EQ(l.text.find(c.code), std::string::npos) << l.text;
    }
}

TEST_F(PromoFixture, AnUnknownStateShowsNothing) {
    SetAnswer("odd", {R"({"State":"maybe"})"});
    LogCapture cap;
    // Submit waits for requestsFinished to rise, so a reply with an unknown state must still count
    // as finished.
    Submit("odd");
    EXPECT_TRUE(cap.Contains("maybe"));
    EXPECT_FALSE(notif->activeSelf());
    EXPECT_FALSE(store->Exists("Codes"));
}

TEST_F(PromoFixture, TypedTextReachesTheServerAsOneUnchangedValue) {
    // Each value would change if pasted into the address unescaped. "A&B=C" would arrive as code=A
    // plus a parameter B, "x#y" would lose everything from the # on, and "a+b%20c" would be
    // decoded to "a b c".
    const std::string codes[] = {"A&B=C", "x#y", "two words", "žltý kôň", "a+b%20c", "../../etc?x=1&code=2", "ABC"};
    for (const std::string& code : codes) Submit(code);
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), std::size(codes));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].path, "/promo/api.php") << codes[i];
        ASSERT_EQ(seen[i].params.size(), 1u) << codes[i];
        EXPECT_EQ(seen[i].params.begin()->first, "code");
        EXPECT_EQ(seen[i].params.begin()->second, codes[i]);
        // Compares the raw request target too, which shows that the escaping was applied exactly
        // once.
        EXPECT_EQ(seen[i].target, "/promo/api.php?code=" + Http::EscapeQueryValue(codes[i]));
        EXPECT_TRUE(seen[i].body.empty());
    }
}

TEST_F(PromoFixture, AnAlreadyRedeemedCodeIsNotPaidAgainButItsCaseMatters) {
    ApiController::SaveCode({"SUMMER"});
    SetAnswer("SUMMER", {R"({"State":"ok","Money":100,"Bitcoins":0,"ProgressKeys":5})"});
    Submit("SUMMER");
    EXPECT_EQ(notifText->text, "Code already used!");
    // The list still holds a single entry, so a repeated code is not saved a second time.
    EXPECT_EQ(ApiController::GetCodes(), std::vector<std::string>{"SUMMER"});

    // "summer" is another code: it goes on to the payout instead of the message.
    SetAnswer("summer", {R"({"State":"ok","Money":"100","Bitcoins":"0","ProgressKeys":"5"})"});
    notif->SetActive(false);
    notifText->text.clear();
    Submit("summer");
    // Checks only that the redeemed message is absent. The fixture has no promo chest, so the
    // payout itself is not covered here.
    EXPECT_NE(notifText->text, "Code already used!");
}

TEST_F(PromoFixture, WithoutThePromoChestAnAcceptedCodeStaysUnrecorded) {
    SetAnswer("GIFT", {R"({"State":"ok","Money":100,"Bitcoins":0,"ProgressKeys":5})"});
    LogCapture cap;
    Submit("GIFT");
    EXPECT_TRUE(cap.Contains("Promo chest is missing; the accepted code was not paid or recorded"));
    // With nothing saved, a later try of the same code is not turned down as already used.
    EXPECT_FALSE(store->Exists("Codes"));
}

TEST_F(PromoFixture, AddressesThatCouldNotCarryTheCodeSafelyAreRefused) {
    // The same rule for a web address as everywhere else in the game: http(s) with a host.
    for (std::string base : {std::string(""), server.base() + "/promo/api.php", std::string("ftp://host/api.php?code="),
                             server.base() + "/promo/api.php#?code=", std::string("http://?code="),
                             std::string("https://promo host/api.php?code=")}) {
        api->promoUrl = base;
        LogCapture cap;
        // Calls Try directly: a refused address starts no request and leaves requestsFinished
        // alone, so Submit would wait its full ten seconds and fail.
        api->Try("ABC");
        MainThread::Drain();
        scene->Tick(0.01f);
        EXPECT_EQ(api->requestsFinished, 0) << base;
        EXPECT_EQ(cap.lines().size(), 1u) << base;
    }
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(PromoFixture, ASchemeInCapitalsIsStillAWebAddress) {
    SetAnswer("ABC", {R"({"State":"none"})"});
    api->promoUrl = "HTTP" + server.base().substr(4) + "/promo/api.php?code=";
    Submit("ABC");
    EXPECT_EQ(api->requestsFinished, 1);
    EXPECT_EQ(notifText->text, "Wrong promocode!");
}

TEST(PromoMessage, BouncesInWaitsAndBouncesOut) {
    fs::path dir = fs::temp_directory_path() / ("shopfront-promo-msg-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    SaveStore store(dir.string());
    SaveSystem::SetStore(&store);
    FakeHttpClient fake;
    // The key is the complete address, so the reply is found only if the code was appended exactly
    // as expected.
    fake.replies["https://promo.test/api.php?code=X"] = {true, 200, R"({"State":"none"})", ""};
    Http::SetClient(&fake);
    {
        Scene scene(1, "msg");
        auto* api = scene.CreateObject("Api")->AddComponent<ApiController>();
        api->promoUrl = "https://promo.test/api.php?code=";
        GameObject* notif = scene.CreateObject("Notif");
        notif->SetActive(false);
        api->notif = notif;
        scene.Begin();
        api->Try("X");
        MainThread::Drain();
        scene.Tick(0.01f);
        ASSERT_TRUE(notif->activeSelf());
        float s0 = notif->transform().localScale.x;
        EXPECT_LT(s0, 0.2f);
        // The three loops bring the scene to about 1.2, 2.4 and 4.0 seconds. Changing the length
        // of the animation or of the wait can move a check into the wrong phase.
        for (int i = 0; i < 60; ++i) scene.Tick(0.02f);  // 1.2 s: grown to full size
        EXPECT_FLOAT_EQ(notif->transform().localScale.x, 1);
        for (int i = 0; i < 60; ++i) scene.Tick(0.02f);  // still waiting out the 1.5 s
        EXPECT_FLOAT_EQ(notif->transform().localScale.x, 1);
        EXPECT_TRUE(notif->activeSelf());
        for (int i = 0; i < 80; ++i) scene.Tick(0.02f);  // shrunk and hidden
        EXPECT_FALSE(notif->activeSelf());
        EXPECT_FLOAT_EQ(notif->transform().localScale.x, 0);
    }
    MainThread::Drain();
    Http::SetClient(nullptr);
    SaveSystem::SetStore(nullptr);
    fs::remove_all(dir);
}

TEST(PromoVideo, LinkSwitchesTheButtonAndOpensWithAnEvent) {
    Scene scene(1, "yt");
    auto* api = scene.CreateObject("Api")->AddComponent<ApiController>();
    GameObject* button = scene.CreateObject("Video");
    GameObject* input = scene.CreateObject("Input");
    GameObject* hint = scene.CreateObject("Hint");
    api->videoButton = button;
    api->promoInput = input;
    api->ytText = hint;
    scene.Begin();
    api->SetYtLink("");
    api->SetPromoInputShow(false);
    api->SetYtText(false);
    EXPECT_FALSE(button->activeSelf());
    EXPECT_FALSE(input->activeSelf());
    EXPECT_FALSE(hint->activeSelf());
    // Setting a link is enough to bring the button back; no separate call shows it.
    api->SetYtLink("https://video.test/watch?v=1");
    EXPECT_TRUE(button->activeSelf());
    RecordingAnalytics rec;
    Analytics::SetService(&rec);
    // Opened addresses are kept in static records, so entries from earlier tests have to be
    // cleared before counting.
    Application::ResetRecords();
    api->ShowYTvideo();
    // The service is a local object, so the global pointer is cleared as soon as the call is over.
    Analytics::SetService(nullptr);
    EXPECT_EQ(rec.Count("Youtube for free"), 1);
    ASSERT_EQ(Application::openedUrls().size(), 1u);
    EXPECT_EQ(Application::openedUrls()[0], "https://video.test/watch?v=1");
}
