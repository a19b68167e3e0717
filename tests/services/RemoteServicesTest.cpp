/*
 * Tests the remote settings and the analytics client over real HTTP against a local server, with
 * some cases on fakes alone. Requests are answered on other threads, while results reach the test
 * when MainThread is drained, so the tests pump it until a condition holds. Settings are followed
 * from server to cache file to built-in values, and analytics events from the queue file to the
 * server. The client in Http is process-wide, so the tests that set one clear it again before
 * their local client is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LocalServer.h"
#include "platform/FileIO.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "services/AnalyticsClient.h"
#include "services/HttpRemoteConfig.h"

namespace fs = std::filesystem;

namespace {
// Clears what an earlier run may have left. The name keeps the tests of one process apart, and the
// caller removes the folder.
fs::path FreshDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("shopfront-remote-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Runs waiting main-thread callbacks until p holds, for ten seconds at most. Without the Drain a
// finished request's callback would not run and p could stay false. The last call of p counts a
// condition that became true in the final round.
template <class Pred>
bool PumpUntil(Pred p) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!p() && std::chrono::steady_clock::now() < until) {
        MainThread::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return p();
}

// Serves one settings document that a test can change between fetches. The handler reads body and
// status on a server thread while the test sets them, so m guards both and a reply can't mix an
// old body with a new status.
struct ConfigServer {
    LocalServer server;
    std::mutex m;
    std::string body = R"({"ShowPromoInput":true,"ytLink":"https://video.test/1","moneyCheat":500})";
    int status = 200;
    ConfigServer() {
        server.Get("/config.json", [this](const httplib::Request&, httplib::Response& r) {
            std::lock_guard<std::mutex> lock(m);
            r.status = status;
            r.set_content(body, "application/json");
        });
        server.Start();
    }
    void Set(std::string b, int s = 200) {
        std::lock_guard<std::mutex> lock(m);
        body = std::move(b);
        status = s;
    }
};

// Turns the callback into a return value. Default is also a real answer, so done tells whether a
// reply came, and a missing one fails the EXPECT. The callback refers to locals here, hence the
// wait before returning.
ConfigOrigin Fetch(IRemoteConfig& c) {
    bool done = false;
    ConfigOrigin got = ConfigOrigin::Default;
    c.FetchConfigs([&](ConfigOrigin o) {
        got = o;
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; }));
    return got;
}
}  // namespace

TEST(HttpRemoteConfig, FetchedThenCachedThenDefault) {
    ConfigServer cs;
    CurlHttpClient curl;
    Http::SetClient(&curl);
    fs::path dir = FreshDir("origins");
    std::string cache = (dir / "remote-config.json").string();
    std::string url = cs.server.base() + "/config.json";
    {
        HttpRemoteConfig c(url, cache);
        EXPECT_EQ(Fetch(c), ConfigOrigin::Remote);
        EXPECT_EQ(c.origin(), ConfigOrigin::Remote);
        EXPECT_TRUE(c.GetBool("ShowPromoInput"));
        EXPECT_EQ(c.GetString("ytLink"), "https://video.test/1");
        EXPECT_EQ(c.GetInt("moneyCheat"), 500);
        // Keys the document lacks, or holds with another type, give the caller's default.
        EXPECT_EQ(c.GetString("cheatString", ""), "");
        EXPECT_FALSE(c.GetBool("ShowPromoText", false));
        EXPECT_EQ(c.GetInt("ytLink", 7), 7);
        EXPECT_TRUE(fs::exists(cache));
    }
    // A later run without a good reply serves the last good fetch, marked as cached.
    for (auto [body, status] : {std::pair<std::string, int>{"oops", 200}, {"[1]", 200}, {"{}", 503}}) {
        cs.Set(body, status);
        HttpRemoteConfig c(url, cache);
        LogCapture cap;
        EXPECT_EQ(Fetch(c), ConfigOrigin::Cached) << body;
        EXPECT_EQ(c.GetInt("moneyCheat"), 500);
        // Falling back is reported once per fetch, not once for each setting read.
        EXPECT_EQ(cap.lines().size(), 1u) << body;
    }
    // No cache (or an unreadable one): the built-in values.
    fs::remove(cache);
    {
        HttpRemoteConfig c(url, cache, {{"moneyCheat", 1}});
        EXPECT_EQ(Fetch(c), ConfigOrigin::Default);
        EXPECT_EQ(c.GetInt("moneyCheat"), 1);
    }
    FileIO::WriteAtomic(cache, "{broken");
    {
        HttpRemoteConfig c(url, cache);
        EXPECT_EQ(Fetch(c), ConfigOrigin::Default);
        EXPECT_EQ(c.GetInt("moneyCheat", 0), 0);
    }
    // An oversized reply is refused like any failure.
    cs.Set("{\"pad\":\"" + std::string(100 * 1024, 'x') + "\"}");
    {
        HttpRemoteConfig c(url, cache);
        EXPECT_EQ(Fetch(c), ConfigOrigin::Default);
    }
    Http::SetClient(nullptr);
    fs::remove_all(dir);
}

TEST(HttpRemoteConfig, AnEmptyAddressStaysOffTheNetwork) {
    FakeHttpClient fake;
    Http::SetClient(&fake);
    fs::path dir = FreshDir("off");
    // A good cache is put in place on purpose: with no address even that must be ignored, so
    // ShowPromoInput reads false below.
    FileIO::WriteAtomic((dir / "cache.json").string(), R"({"ShowPromoInput":true})");
    HttpRemoteConfig c("", (dir / "cache.json").string());
    LogCapture cap;
    EXPECT_EQ(Fetch(c), ConfigOrigin::Default);
    EXPECT_FALSE(c.GetBool("ShowPromoInput"));
    EXPECT_TRUE(fake.requested.empty());
    EXPECT_TRUE(cap.Contains("Remote settings are off: no address is set; using built-in values"));
    Http::SetClient(nullptr);
    fs::remove_all(dir);
}

TEST(AnalyticsClient, EventsQueueOnDiskAndLeaveOnlyWhenTheServerTookThem) {
    LocalServer server;
    // Atomic because the test changes it while the handler reads it on a server thread.
    std::atomic<int> status{500};
    std::mutex m;
    std::vector<nlohmann::json> batches;
    server.Post("/events", [&](const httplib::Request& q, httplib::Response& r) {
        r.status = status.load();
        // Only accepted batches are recorded, so the refused one doesn't show up in the counts at
        // the end.
        if (r.status == 200) {
            std::lock_guard<std::mutex> lock(m);
            batches.push_back(nlohmann::json::parse(q.body));
        }
    });
    ASSERT_TRUE(server.Start());
    fs::path dir = FreshDir("analytics");
    std::string queue = (dir / "analytics-queue.jsonl").string();
    {
        AnalyticsClient a(queue, server.base() + "/events");
        // Set before the first event, so two events just wait and the third fills the batch.
        a.batchSize = 3;
        a.CustomEvent("Ad Watched");
        a.CustomEvent("Tutorial Completed", {{"step", "9"}});
        EXPECT_EQ(a.queued(), 2u);
        LogCapture cap;
        a.CustomEvent("Unlocked Shop1");  // a full batch goes out; the server refuses it
        ASSERT_TRUE(PumpUntil([&] { return !a.sending(); }));
        EXPECT_TRUE(cap.Contains("Analytics batch was not accepted; kept for later"));
        // The refused events stay in the queue file, which the next client opens under the same
        // path.
        EXPECT_EQ(a.queued(), 3u);
    }
    {
        // The next run still has them; now the server takes them.
        status = 200;
        AnalyticsClient a(queue, server.base() + "/events");
        a.batchSize = 2;
        EXPECT_EQ(a.queued(), 3u);
        // One Flush is enough to empty the queue: with three events and a batch size of 2, a batch
        // of two goes out and then one with the last event.
        a.Flush();
        ASSERT_TRUE(PumpUntil([&] { return a.queued() == 0 && !a.sending(); }));
    }
    {
        std::lock_guard<std::mutex> lock(m);
        ASSERT_EQ(batches.size(), 2u);
        ASSERT_EQ(batches[0]["events"].size(), 2u);
        EXPECT_EQ(batches[0]["events"][0]["name"], "Ad Watched");
        // This client puts an event's extra values under "parameters" and not beside its name.
        EXPECT_EQ(batches[0]["events"][1]["parameters"]["step"], "9");
        EXPECT_EQ(batches[1]["events"][0]["name"], "Unlocked Shop1");
    }
    std::string left;
    ASSERT_TRUE(FileIO::ReadAll(queue, left));
    // The file remains after delivery but is empty, so a later run would send nothing twice.
    EXPECT_EQ(left, "");
    fs::remove_all(dir);
}

TEST(AnalyticsClient, WithoutAnEndpointEventsOnlyQueueAndBadLinesAreKeptAside) {
    fs::path dir = FreshDir("analytics-off");
    std::string queue = (dir / "q.jsonl").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // client reads it. One line is an event; the others are no JSON at all and an array where an
    // object is needed.
    std::ofstream(queue) << "{\"name\":\"Ad Failed\"}\nnot json\n[1]\n";
    LogCapture cap;
    AnalyticsClient a(queue, "");
    EXPECT_TRUE(cap.Contains("Analytics queue had 2 unreadable lines; kept aside in " + queue + ".damaged"));
    EXPECT_EQ(a.queued(), 1u);
    for (int i = 0; i < 30; ++i) a.CustomEvent("Ad Watched");
    EXPECT_FALSE(a.sending());
    // Opened while the first client still exists, so the events must have been written as they
    // came and not when it is destroyed. One from the file and 30 new ones make 31.
    AnalyticsClient again(queue, "");
    EXPECT_EQ(again.queued(), 31u);
    fs::remove_all(dir);
}

TEST(RemoteConfigReads, NumbersOutsideTheirTypeGiveTheDefaultWithAWarning) {
    FakeRemoteConfig c;
    // The largest float is about 3.403e38, so 3.4e38 still fits while 1e300 and -1e39 do not. A
    // 32-bit int ends at 2147483647, well below 1e10.
    c.next = {{"big", 1e300}, {"negbig", -1e39}, {"fits", 3.5}, {"edge", 3.4e38}, {"huge", 1e10}, {"text", "2"}};
    c.FetchConfigs(nullptr);
    // The fake hands over its values here, so the reads below see them; the null callback shows
    // that a caller may do without one.
    MainThread::Drain();
    LogCapture cap;
    EXPECT_EQ(c.GetFloat("big", 0.25f), 0.25f);
    EXPECT_EQ(c.GetFloat("negbig", 0.25f), 0.25f);
    EXPECT_TRUE(cap.Contains("Remote setting big is out of range for a float; using 0.250000"));
    EXPECT_FLOAT_EQ(c.GetFloat("fits", 0), 3.5f);
    EXPECT_FLOAT_EQ(c.GetFloat("edge", 0), 3.4e38f);
    // Text is not converted: the string "2" counts as another type and gives the default.
    EXPECT_EQ(c.GetFloat("text", 1.f), 1.f);
    EXPECT_EQ(c.GetInt("huge", 7), 7);
    // A fraction is cut off rather than refused, so 3.5 reads as 3.
    EXPECT_EQ(c.GetInt("fits", 7), 3);
}

TEST(HttpJsonType, OnlyJsonMediaTypesCount) {
    // Case, outer spaces and parameters after the semicolon don't matter, and a subtype ending in
    // +json counts as JSON too.
    for (const char* yes : {"application/json", "Application/JSON; charset=utf-8", " text/json ", "application/problem+json"})
        EXPECT_TRUE(Http::IsJsonType(yes)) << yes;
    // The near misses: jsonp merely begins like json, +json has no name in front of it, plain json
    // lacks the type before the slash, and a parameter that mentions JSON doesn't change the type.
    for (const char* no : {"", "text/html", "text/plain; charset=utf-8", "application/jsonp", "application/+json", "json",
                           "text/html; x=application/json"})
        EXPECT_FALSE(Http::IsJsonType(no)) << no;
}
