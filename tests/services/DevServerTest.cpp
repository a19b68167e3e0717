/*
 * Runs DevServer on a loopback port and checks it from both sides: through the game's own clients
 * for promo codes, remote settings and analytics, and through plain HTTP or raw sockets for
 * requests those clients would not make. The fixture writes the code and settings files, starts
 * the server on them and points an ApiController at its address. Server counters such as uses()
 * and batches() show whether a request had an effect, so a refusal is judged by its status and by
 * an unchanged count. Replies to the game's clients need MainThread::Drain, while the direct calls
 * block until answered.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before LoadFiles reads it. KEYS has five uses, GONE has none, and the third code
        // has one and mixes in characters that need escaping.
        std::ofstream(dir / "codes.json") << R"({"KEYS":{"uses":5,"Money":100,"Bitcoins":0,"ProgressKeys":5},
            "GONE":{"uses":0,"Money":1},"A&B=C #ž?":{"uses":1,"Money":"7"}})";
        std::ofstream(dir / "config.json") << R"({"ShowPromoInput":true,"ytLink":"https://v.test/1"})";
        DevServer::Options o;
        o.codesFile = (dir / "codes.json").string();
        o.configFile = (dir / "config.json").string();
        o.eventsFile = (dir / "events.jsonl").string();
        server = std::make_unique<DevServer>(o);
        ASSERT_TRUE(server->LoadFiles());
        // Port 0 lets the system pick a free port, so the address is known only after this call;
        // promoUrl is built from it below.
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
        // Scene first, then the drain, so leftover callbacks run while client and store are still
        // installed. The server is stopped before its folder is deleted.
        scene.reset();
        MainThread::Drain();
        Http::SetClient(nullptr);
        SaveSystem::SetStore(nullptr);
        server.reset();
        fs::remove_all(dir);
    }
    // Sends one code and returns the message it brought up, or an empty string if none was shown.
    // The old message is hidden and cleared first, so a result cannot come from an earlier
    // submission.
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
        // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
        // returns a value.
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
    // The lower-case attempt left no entry at all: a code that is not in the file is answered but
    // not counted.
    EXPECT_EQ(server->uses().count("keys"), 0u);
}

TEST_F(DevServerFixture, AnOddCodeArrivesExactlyAsTyped) {
    // The result is ignored because this fixture has no promo chest to pay an accepted code; what
    // counts is what the server received.
    Submit("A&B=C #ž?");
    EXPECT_EQ(server->lastCode(), "A&B=C #ž?");
    EXPECT_EQ(server->uses()["A&B=C #ž?"], 1);
    // A second submission finds it used up on the server.
    EXPECT_EQ(Submit("A&B=C #ž?"), "No codes left!");
}

TEST_F(DevServerFixture, ExtraParametersAreRefusedByTheServer) {
    // Bypasses ApiController, which would escape the & and send the whole text as one code.
    HttpResponse r = CurlHttpClient::Fetch(server->base() + "/api.php?code=KEYS&Money=999", HttpOptions{});
    EXPECT_EQ(r.status, 400);
    // No use is recorded, so the parameters are checked before a code is spent.
    EXPECT_EQ(server->uses().count("KEYS"), 0u);
}

TEST_F(DevServerFixture, ServesRemoteSettingsAndTakesAnalyticsBatches) {
    HttpRemoteConfig config(server->base() + "/config.json", (dir / "cache.json").string());
    bool done = false;
    // Starts at a value other than the expected one, so Remote can only have come from the
    // callback.
    ConfigOrigin origin = ConfigOrigin::Default;
    config.FetchConfigs([&](ConfigOrigin o) {
        origin = o;
        done = true;
    });
    AnalyticsClient analytics((dir / "queue.jsonl").string(), server->base() + "/events");
    // The second event fills the batch and starts the post without a Flush, which is why exactly
    // one batch is expected below.
    analytics.batchSize = 2;
    analytics.CustomEvent("Tutorial Completed");
    analytics.CustomEvent("Ad Watched");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for both exchanges at once; queued() falls to zero only when the server has accepted
    // the events.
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

// The web build's page calls the server from another origin on this machine.
TEST_F(DevServerFixture, BrowserPagesFromThisMachineGetCrossOriginAnswers) {
    httplib::Client c("127.0.0.1", server->port());
    // The port differs from the server's, which is enough for a browser to treat the page as
    // another origin.
    const std::string page = "http://127.0.0.1:8080";
    // The browser's question before a POST of JSON.
    auto pre = c.Options("/events", {{"Origin", page}, {"Access-Control-Request-Method", "POST"},
                                     {"Access-Control-Request-Headers", "content-type"}});
    // An httplib result is empty when no response arrived, so it is checked before it is
    // dereferenced.
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->status, 204);
    EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), page);
    EXPECT_NE(pre->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    EXPECT_NE(pre->get_header_value("Access-Control-Allow-Headers").find("Content-Type"), std::string::npos);
    // The preflight must have no effect of its own: a batch counts only when the POST arrives.
    EXPECT_EQ(server->batches(), 0);

    auto post = c.Post("/events", {{"Origin", page}}, R"({"events":[{"name":"x"}]})", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 200);
    EXPECT_EQ(post->get_header_value("Access-Control-Allow-Origin"), page);
    EXPECT_EQ(server->batches(), 1);
    for (const char* path : {"/config.json", "/api.php?code=KEYS"}) {
        auto get = c.Get(path, {{"Origin", "http://localhost:5173"}});
        ASSERT_TRUE(get) << path;
        EXPECT_EQ(get->status, 200) << path;
        EXPECT_EQ(get->get_header_value("Access-Control-Allow-Origin"), "http://localhost:5173") << path;
        // The allowed origin is copied from the request, so the answer differs by caller. Vary
        // tells caches not to hand one origin's answer to another.
        EXPECT_EQ(get->get_header_value("Vary"), "Origin") << path;
    }
    EXPECT_EQ(server->uses()["KEYS"], 1);
    // The game's own client sends no Origin and gets no cross-origin headers.
    auto plain = c.Get("/config.json");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_FALSE(plain->has_header("Access-Control-Allow-Origin"));
}

// A site open in the same browser must not spend codes or post events.
TEST_F(DevServerFixture, PagesFromElsewhereAreTurnedAway) {
    httplib::Client c("127.0.0.1", server->port());
    // Several of these begin like a local address but name another host: as a longer domain, or
    // after an @ that turns "localhost:80" into user information. Browsers send "null" for opaque
    // origins, and the last one is the local host with a port that is not a number. Comparing only
    // the start of the text would let some of them through.
    for (const char* origin : {"https://evil.test", "http://127.0.0.1.evil.test", "http://localhost.evil.test:80",
                               "http://localhost:80@evil.test", "null", "file://", "http://[::1]:x"}) {
        auto code = c.Get("/api.php?code=KEYS", {{"Origin", origin}});
        ASSERT_TRUE(code) << origin;
        EXPECT_EQ(code->status, 403) << origin;
        EXPECT_FALSE(code->has_header("Access-Control-Allow-Origin")) << origin;
        // Browsers send a text/plain POST to another origin without asking first, so refusing the
        // preflight is not enough; the POST itself must be turned down.
        auto post = c.Post("/events", {{"Origin", origin}}, R"({"events":[]})", "text/plain");
        ASSERT_TRUE(post) << origin;
        EXPECT_EQ(post->status, 403) << origin;
        auto pre = c.Options("/events", {{"Origin", origin}, {"Access-Control-Request-Method", "POST"}});
        ASSERT_TRUE(pre) << origin;
        EXPECT_EQ(pre->status, 403) << origin;
    }
    EXPECT_EQ(server->uses().count("KEYS"), 0u);
    EXPECT_EQ(server->batches(), 0);
}

TEST(DevServerOrigins, AnOriginCanBeAllowedByName) {
    DevServer::Options o;
    o.allowOrigins = {"https://game.example"};
    DevServer s(o);
    // A listed origin must match in full, so the longer name below it fails. The list adds to the
    // local origins, which stay allowed under http or https, with or without a port.
    EXPECT_TRUE(s.OriginAllowed("https://game.example"));
    EXPECT_FALSE(s.OriginAllowed("https://game.example.evil"));
    EXPECT_TRUE(s.OriginAllowed("https://[::1]:8443"));
    EXPECT_TRUE(s.OriginAllowed("http://localhost"));
    o.allowOrigins = {"*"};
    DevServer any(o);
    EXPECT_TRUE(any.OriginAllowed("https://anywhere.test"));
}

namespace {
// A raw connection that sends `head` and then, in pieces, `bodyBytes` filler bytes (stopping when
// the server closes); returns the status line of the answer, or "" when none came.
std::string RawPost(int port, const std::string& head, size_t bodyBytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "";
    // Ten seconds for each send or receive, so a server that neither reads nor answers cannot hang
    // the test.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // Pieces of 64 KB let the loop notice a server that has stopped reading. MSG_NOSIGNAL turns a
    // write to a closed connection into an error; otherwise SIGPIPE would end the test process.
    std::string chunk(64 << 10, '[');
    for (size_t sent = 0; sent < bodyBytes;) {
        ssize_t n = ::send(fd, chunk.data(), std::min(chunk.size(), bodyBytes - sent), MSG_NOSIGNAL);
        if (n <= 0) break;  // the server stopped reading
        sent += static_cast<size_t>(n);
    }
    char buf[256] = {};
    ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    // A timeout, an error and a close without data all give an empty string. If no line end was
    // received, the substr below returns everything that was.
    std::string reply = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    return reply.substr(0, reply.find("\r\n"));
}
}  // namespace

// One hostile client must not crash the server, take all its memory, or hold up everyone else.
TEST_F(DevServerFixture, HostileClientsAreCutOffAndTheServerKeepsAnswering) {
    httplib::Client c("127.0.0.1", server->port());
    c.set_read_timeout(3, 0);  // an answer held up by idle connections comes too late
    // A batch of 200 000 nested brackets is refused before anything recurses over it.
    std::string deep = R"({"events":[)" + std::string(200000, '[') + std::string(200000, ']') + "]}";
    auto r = c.Post("/events", deep, "application/json");
    ASSERT_TRUE(r);
    // Together with the 20 levels accepted below, this places the nesting limit somewhere between
    // the two sizes without fixing its value.
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(server->batches(), 0);
    // Nesting within the limit still goes through.
    std::string fine = R"({"events":[{"name":"x","a":)" + std::string(20, '[') + std::string(20, ']') + "}]}";
    r = c.Post("/events", fine, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(server->batches(), 1);

    // A body announced at 300 MB is refused without being buffered; only a few MB are sent.
    std::string status = RawPost(server->port(),
                                 "POST /events HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                 "Content-Length: 314572800\r\n\r\n",
                                 size_t{4} << 20);
    // 314572800 is 300 × 1024 × 1024, while at most 4 MB, or 64 pieces of 64 KB, are sent. The
    // body is therefore never complete, and an answer that waited for all of it would not come.
    EXPECT_EQ(status, "HTTP/1.1 413 Payload Too Large");

    // Connections that never send a byte, more than the old worker count.
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(server->port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        idle.push_back(fd);
    }
    // connect can succeed before the server has accepted the connection, hence the pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server has taken them all
    httplib::Client fresh("127.0.0.1", server->port());
    fresh.set_read_timeout(3, 0);
    auto cfg = fresh.Get("/config.json");
    // If the idle connections held up the server, this request would run into its three-second
    // limit and have no result.
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->status, 200);
    // The idle ones are closed by the server after a while.
    char byte;
    timeval tv{10, 0};
    ::setsockopt(idle[0], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // A return of 0 means the server closed the connection in an orderly way. If it stayed open,
    // the receive timeout would give -1 after ten seconds.
    EXPECT_EQ(::recv(idle[0], &byte, 1, 0), 0);
    for (int fd : idle) ::close(fd);
}
