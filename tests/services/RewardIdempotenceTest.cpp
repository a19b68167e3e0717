// Rewards are paid exactly once: an ad network that reports a completion twice, a promo reply
// that arrives twice (two submissions in flight, or again after a relaunch), and a process
// killed at every file step between the wallet write and the "Codes" write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "chests/LootboxController.h"
#include "economy/BitcoinController.h"
#include "economy/MoneyController.h"
#include "economy/SaleController.h"
#include "floor/Links.h"
#include "persistence/SaveController.h"
#include "persistence/SaveLinks.h"
#include "platform/DiskWriter.h"
#include "platform/FaultyFileSystem.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/PlayerPrefs.h"
#include "platform/Runtime.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "scene/Scenes.h"
#include "services/AdsController.h"
#include "services/AdsInitializer.h"
#include "services/ApiController.h"
#include "services/ServiceSettings.h"
#include "../scenarios/GameRuntime.h"

namespace fs = std::filesystem;

namespace {

const char* kPromoUrl = "https://promo.test/api.php?code=";
// This reply is worth 100 money, 7 bitcoin and 5 keys. The tests repeat those amounts as plain
// numbers, so a change here has to be carried into their expectations.
const char* kOkReply = R"({"State":"ok","Money":100,"Bitcoins":7,"ProgressKeys":5})";

// The real game scene, headless, for a player past the tutorial.
struct Game {
    std::string dir;
    HeadlessBackend backend;
    std::unique_ptr<Runtime> rt;
    FakeHttpClient* http = nullptr;
    RecordingAnalytics* analytics = nullptr;

    // With `fresh` the folder is wiped and the prefs are seeded before the runtime opens them.
    // Without it the folder stays as the previous `Game` left it, which is how a relaunch is
    // played. The fake analytics and web client have to be in place before `Start`, and the ten
    // frames let the scene settle before a test takes its first snapshot.
    Game(const std::string& folder, bool fresh) : dir(folder) {
        if (fresh) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            PrefsStore prefs((fs::path(dir) / "prefs.json").string());
            prefs.SetInt("tutorial", 1);
            prefs.SetInt("version", 1);
            prefs.SetInt("Money", 1000);
            prefs.SetInt("Bitcoin", 10);
            prefs.SetInt("progress", 1);
        }
        ServiceSettings s;
        s.promoUrl = kPromoUrl;
        ServiceSettings::SetCurrent(s);
        rt = MakeGameRuntime(backend, dir, 3);
        auto a = std::make_unique<RecordingAnalytics>();
        // The raw pointer is taken before ownership moves into the runtime, so it is valid only as
        // long as `rt` lives. `http` below works the same way.
        analytics = a.get();
        rt->analytics = std::move(a);
        auto h = std::make_unique<FakeHttpClient>();
        h->replies[std::string(kPromoUrl) + "Gift"] = {true, 200, kOkReply, ""};
        http = h.get();
        rt->http = std::move(h);
        EXPECT_TRUE(rt->Start());
        Frames(10);
    }
    // The runtime goes first, while the globals it ran with still exist. The registry, links and
    // settings are process-wide, so they are reset for the next `Game` in the same process.
    ~Game() {
        rt.reset();
        SceneManager::ClearRegistry();
        Links::ResetAll();
        ServiceSettings::SetCurrent(ServiceSettings{});
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Frame(1 / 60.f);
    }
};

// What the player owns, in the running game and in the stores.
struct Owned {
    // `sales` is compared along with the currencies, so an offer that starts a sale counts as paid
    // even when no balance moves.
    int money, bitcoin, progress, savedMoney, savedBitcoin, savedProgress, sales;
    bool operator==(const Owned&) const = default;
};
// Needs a running scene, because the live figures come through the controllers' `instance`
// pointers. Reading the stored figures beside them lets one comparison catch a change in either
// place.
Owned Now(Game& g) {
    return {MoneyController::instance->money,
            MoneyController::instance->bitcoin,
            LootboxController::instance->progress,
            g.rt->prefs().GetInt("Money"),
            g.rt->prefs().GetInt("Bitcoin"),
            g.rt->prefs().GetInt("progress"),
            SaleController::salesStarted};
}

}  // namespace

TEST(RewardIdempotence, AnAdCompletionReportedTwicePaysOnce) {
    const std::string dir = (fs::temp_directory_path() / ("shopfront-reward-ads-" + std::to_string(::getpid()))).string();
    {
    // The extra scope destroys the game before its folder is removed at the end of the test.
    Game g(dir, true);
    ASSERT_NE(AdsInitializer::instance, nullptr);
    ASSERT_NE(MoneyController::instance, nullptr);
    const std::string placement = AdsInitializer::instance->rewardedVideo;
    struct Offer {
        const char* name;
        std::function<void()> ask;
    } offers[] = {
        {"money", [] { MoneyController::instance->WatchAd(); }},
        {"bitcoin", [] { BitcoinController::instance->WatchAd(); }},
        {"ad chest", [] { LootboxController::instance->ClickedAdBox(); }},
        {"keys", [] { LootboxController::instance->ClickedAdKeys(); }},
        {"premium sale", [] { SaleController::instance->ClickedAdSale(); }},
    };
    int doubles = 0, lost = 0;
    for (const Offer& o : offers) {
        SCOPED_TRACE(o.name);
        const Owned before = Now(g);
        const int watched = g.analytics->Count("Ad Watched");
        o.ask();
        // Stops on the first frame that records the completion and gives up after 120 frames, two
        // seconds of game time. The two further frames let the payout land before the `once`
        // snapshot.
        for (int i = 0; i < 120 && g.analytics->Count("Ad Watched") == watched; ++i) g.Frames(1);
        g.Frames(2);
        ASSERT_EQ(g.analytics->Count("Ad Watched"), watched + 1) << "the ad never completed";
        const Owned once = Now(g);
        // An unchanged snapshot means the completed ad paid nothing. The tallies feed the summary
        // line at the end, while the expectations decide whether the test passes.
        lost += once == before;
        EXPECT_FALSE(once == before) << "the completed ad paid nothing";
        // The network reports the same completion again.
        AdsInitializer::instance->OnAdShowComplete(placement, AdShowCompletion::Completed);
        g.Frames(2);
        doubles += !(Now(g) == once);
        EXPECT_TRUE(Now(g) == once) << "a repeated completion paid again";
        EXPECT_EQ(g.analytics->Count("Ad Watched"), watched + 1);
        // The repeated report must also leave the game running at normal speed.
        EXPECT_EQ(Time::timeScale, 1.f);
        g.Frames(30);
    }
    std::printf("ad completions reported twice: %zu offers, %d double credits, %d lost credits\n", std::size(offers),
                doubles, lost);
    }
    fs::remove_all(dir);
}

TEST(RewardIdempotence, TheSamePromoReplyTwicePaysOnceEvenAcrossARelaunch) {
    const std::string dir = (fs::temp_directory_path() / ("shopfront-reward-promo-" + std::to_string(::getpid()))).string();
    // Declared outside both scopes, because it carries the first run's totals into the relaunch.
    Owned paid{};
    {
        Game g(dir, true);
        const Owned before = Now(g);
        // Two submissions in flight at once, both answered "ok".
        SaveController::instance->CheckInput("Gift");
        SaveController::instance->CheckInput("Gift");
        g.Frames(60);
        // Both requests really went out, so the second payment is refused when its reply arrives
        // and not because the second submission was blocked.
        ASSERT_EQ(g.http->requested.size(), 2u);
        paid = Now(g);
        EXPECT_EQ(paid.money, before.money + 100);
        EXPECT_EQ(paid.bitcoin, before.bitcoin + 7);
        EXPECT_EQ(paid.progress, before.progress + 5);
        EXPECT_EQ(paid.savedMoney, paid.money);
        EXPECT_EQ(ApiController::GetCodes(), std::vector<std::string>{"Gift"});
        // Both stores are written out here, so what the relaunch reads does not depend on how the
        // game shuts down.
        g.rt->saves().Flush();
        g.rt->prefs().Flush();
    }
    {
        // The next launch: the server still says "ok"; the game remembers.
        Game g(dir, false);
        const Owned loaded = Now(g);
        EXPECT_EQ(loaded.money, paid.money);
        EXPECT_EQ(loaded.bitcoin, paid.bitcoin);
        EXPECT_EQ(loaded.progress, paid.progress);
        SaveController::instance->CheckInput("Gift");
        g.Frames(60);
        // Each `Game` has its own fake client, so this counts the second launch alone. The code is
        // sent again although it is already remembered, and the "ok" that comes back changes
        // nothing.
        EXPECT_EQ(g.http->requested.size(), 1u);
        EXPECT_TRUE(Now(g) == loaded);
        EXPECT_EQ(ApiController::GetCodes(), std::vector<std::string>{"Gift"});
    }
    fs::remove_all(dir);
}

namespace {

// The smallest game that pays a promo code: wallet, chests, saved game, promo client, over the
// given stores. `Load` runs the saved game's start-up, as the grid does in the full game.
struct PromoGame {
    Scene scene{1, "promo-kill"};
    MoneyController* wallet = nullptr;
    LootboxController* chests = nullptr;
    SaveController* save = nullptr;
    ApiController* api = nullptr;
    // The preference store, save store and web client must be registered before this runs. The
    // promo address is set before `Begin` starts the components, and `Load` comes last because it
    // needs them running. A payout cut short earlier is finished in here, before any `Submit`.
    PromoGame() {
        wallet = scene.CreateObject("Money")->AddComponent<MoneyController>();
        chests = scene.CreateObject("Chests")->AddComponent<LootboxController>();
        save = scene.CreateObject("Save")->AddComponent<SaveController>();
        api = scene.CreateObject("Api")->AddComponent<ApiController>();
        api->promoUrl = kPromoUrl;
        scene.Begin();
        save->Load();
    }
    // The kill test builds one of these per pass in the same process, so the static links must not
    // outlive the scene they point into.
    ~PromoGame() {
        SaveLinks::ResetAll();
        Links::ResetAll();
    }
    // Waits for one more finished request than before, for at most 20 ticks of 0.02 s. Running out
    // of ticks is not reported, so callers judge by what was paid.
    void Submit(const std::string& code) {
        int before = api->requestsFinished;
        save->CheckInput(code);
        for (int i = 0; i < 20 && api->requestsFinished == before; ++i) {
            MainThread::Drain();
            scene.Tick(0.02f);
        }
    }
};

using Op = FaultyFileSystem::Op;

// Child: redeems the code and is killed right after the nth call of `op` once the payout began.
// Exits 0 when it got through without reaching that call.
[[noreturn]] void RedeemUntilKilled(const std::string& dir, Op op, int nth) {
    Debug::SetEcho(false);
    FaultyFileSystem faulty(FileSystem::Real());
    // Stays false while `PromoGame` starts up and again while it is torn down, so only file calls
    // made during `Submit` are counted.
    bool armed = false;
    int seen = 0;
    faulty.OnCall([&](Op o, int) {
        // The order of the tests matters: `seen` grows only when armed and on a matching call.
        // With `Op::Rename` and `nth` 3, two renames pass and the third kills. SIGKILL cannot be
        // caught, so no destructor or flush tidies up afterwards.
        if (armed && o == op && ++seen == nth) ::raise(SIGKILL);
    });
    // Both stores write through this one writer, so wallet and save steps are counted in a single
    // sequence.
    DiskWriter writer(faulty);
    PrefsStore prefs(dir + "/prefs.json", writer);
    prefs.Load();
    SaveStore saves(dir, writer);
    PlayerPrefs::SetStore(&prefs);
    SaveSystem::SetStore(&saves);
    FakeHttpClient http;
    http.replies[std::string(kPromoUrl) + "Gift"] = {true, 200, kOkReply, ""};
    Http::SetClient(&http);
    {
        PromoGame game;
        armed = true;
        game.Submit("Gift");
        armed = false;
    }
    // Leaves without running the exit handlers or static destructors that the fork copied from the
    // test process.
    std::_Exit(0);
}

}  // namespace

TEST(RewardIdempotence, AKillAtAnyFileStepOfAPromoPayoutNeitherLosesNorDoublesIt) {
    const std::string dir = (fs::temp_directory_path() / ("shopfront-reward-kill-" + std::to_string(::getpid()))).string();
    int kills = 0, doubles = 0, lost = 0, finishedLater = 0;
    for (Op op : {Op::Sync, Op::Rename, Op::Link, Op::SyncDir}) {
        // Each pass kills one call later than the last, from a newly seeded folder. The first
        // child that exits normally ends the series, so 40 is only an upper bound.
        for (int nth = 1; nth <= 40; ++nth) {
            SCOPED_TRACE(std::string(FaultyFileSystem::Name(op)) + " " + std::to_string(nth));
            fs::remove_all(dir);
            fs::create_directories(dir);
            {
                PrefsStore prefs(dir + "/prefs.json");
                prefs.SetInt("tutorial", 1);
                prefs.SetInt("version", 1);
                prefs.SetInt("Money", 500);
                prefs.SetInt("Bitcoin", 3);
                prefs.SetInt("progress", 2);
            }
            // Empties the output buffer, which the child would otherwise inherit with the parent's
            // pending text in it.
            fflush(stdout);
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) RedeemUntilKilled(dir, op, nth);
            int status = 0;
            ::waitpid(pid, &status, 0);
            // Only SIGKILL counts as the planned death. A crash by another signal or a nonzero
            // exit fails the assertion below instead of passing for a kill.
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
            kills += killed;

            // The next launch finishes what was cut short; the same reply again pays nothing.
            PrefsStore prefs(dir + "/prefs.json");
            prefs.Load();
            SaveStore saves(dir);
            // Registered before `PromoGame` is built, because its start-up reads what the killed
            // child left on disk.
            PlayerPrefs::SetStore(&prefs);
            SaveSystem::SetStore(&saves);
            FakeHttpClient http;
            http.replies[std::string(kPromoUrl) + "Gift"] = {true, 200, kOkReply, ""};
            Http::SetClient(&http);
            {
                LogCapture cap;
                PromoGame game;
                // Checked before `Submit`, so it counts only payouts completed by start-up itself.
                finishedLater += cap.Contains("Finished a promo reward that the last run left unfinished");
                game.Submit("Gift");
                const int money = prefs.GetInt("Money"), bitcoin = prefs.GetInt("Bitcoin"), keys = prefs.GetInt("progress");
                // The seeded 500, 3 and 2 plus the reply's 100, 7 and 5 give 600, 10 and 7. A
                // half-finished payout would show up as a mix of old and new figures.
                const bool paidOnce = money == 600 && bitcoin == 10 && keys == 7;
                doubles += money > 600 || bitcoin > 10 || keys > 7;
                lost += money < 600 || bitcoin < 10 || keys < 7;
                EXPECT_TRUE(paidOnce) << money << " " << bitcoin << " " << keys;
                EXPECT_EQ(game.wallet->money, money);
                EXPECT_EQ(game.wallet->bitcoin, bitcoin);
                EXPECT_EQ(game.chests->progress, keys);
                EXPECT_EQ(saves.Load<std::vector<std::string>>("Codes", {}), std::vector<std::string>{"Gift"});
                // The payout record must be gone once the reward and the code are both stored.
                EXPECT_FALSE(saves.Read("PromoPayout").has_value());
            }
            // Queued main-thread work runs while the client and stores still exist. They are
            // locals of this pass, so the globals are cleared before they go out of scope.
            MainThread::Drain();
            Http::SetClient(nullptr);
            PlayerPrefs::SetStore(nullptr);
            SaveSystem::SetStore(nullptr);
            if (!killed) break;  // past the last call of this kind
        }
    }
    fs::remove_all(dir);
    // Guards against an empty success: without kills, or without a payout finished by the next
    // launch, the checks above would prove little.
    EXPECT_GT(kills, 10);
    EXPECT_GT(finishedLater, 0);
    std::printf("promo payout kills: %d (finished on the next launch: %d), %d double credits, %d lost credits\n", kills,
                finishedLater, doubles, lost);
}
