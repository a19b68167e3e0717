// The promo client and the remote settings client against a server on 127.0.0.1 that misbehaves
// on purpose: a body that never ends, a slow drip, silence, redirects in a loop or to another
// scheme, rewards out of range, the wrong content type. Every request must end within its
// timeout and byte cap and leave the player's state, the saved game and the analytics alone.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "chests/LootboxController.h"
#include "economy/BitcoinController.h"
#include "economy/MoneyController.h"
#include "persistence/SaveController.h"
#include "platform/Analytics.h"
#include "platform/FileIO.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/PlayerPrefs.h"
#include "platform/RemoteConfig.h"
#include "platform/SaveStore.h"
#include "platform/Scene.h"
#include "services/ApiController.h"
#include "services/ServiceSettings.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// HostileRun copies both limits into ServiceSettings, so they reach the clients by way of the
// settings instead of being set on each one.
constexpr long kConnectMs = 300;
constexpr long kTotalMs = 700;

// A bare HTTP server on plain sockets, so it can do what a well-behaved library never would.
// Each connection runs `behaviour` on its own thread; every loop in it stops with the server.
class HostileServer {
public:
    using Behaviour = std::function<void(HostileServer&, int fd, const std::string& path)>;

    // Asks for port 0 so that the kernel picks a free one, then reads the choice back with
    // getsockname. If bind or listen fails, the constructor returns early: port_ stays 0, no
    // acceptor runs and ok() is false, which is why each test asserts ok() before it uses the
    // address.
    explicit HostileServer(Behaviour b) : behaviour_(std::move(b)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0) return;
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, once listen_ and port_ have their final values, because both are plain
        // fields that other threads read without a lock.
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    // The order matters. stop_ ends the polling loops, the acceptor is joined before the list is
    // walked so that nothing can still be added to it, and the listening socket is closed last
    // because AcceptLoop polls it until the join.
    ~HostileServer() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& t : connections_) t.join();
        if (listen_ >= 0) ::close(listen_);
    }
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool stopping() const { return stop_; }
    int accepted() const { return accepted_; }

    // Sends all of `bytes`; false once the client has gone.
    static bool Send(int fd, const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            // send may take only part of the data, so the loop goes on from `done`. MSG_NOSIGNAL
            // turns a write to a closed connection into an error return; without it SIGPIPE would
            // kill the whole test process, and here a client hanging up is the normal outcome.
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Waits up to `ms`, in small steps so the server can stop; false when stopping.
    bool Pause(int ms) {
        // A wait is rounded up to whole steps of 10 ms: 150 makes fifteen sleeps, and a server
        // that stops is noticed within about one of them.
        for (int waited = 0; waited < ms && !stop_; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !stop_;
    }
    // Content-Length is counted from the body, so this reply is always well formed; behaviours
    // that need a false or absent length write their own head. An empty `type` leaves the header
    // out entirely, and `extra` must bring its own line ending, since it is pasted between two
    // header lines.
    static std::string Reply(const std::string& status, const std::string& type, const std::string& body,
                             const std::string& extra = "") {
        std::string head = "HTTP/1.1 " + status + "\r\n";
        if (!type.empty()) head += "Content-Type: " + type + "\r\n";
        return head + extra + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void AcceptLoop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // The short poll keeps accept from blocking forever, so stop_ is looked at about every
            // 20 ms even when no client connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) continue;
            ++accepted_;
            // From here the connection's thread owns fd and closes it after the behaviour returns.
            // Behaviours may therefore return early at any point, but must not close the socket
            // themselves.
            connections_.emplace_back([this, fd] {
                std::string request = ReadHead(fd);
                size_t sp = request.find(' ');
                // For "GET /x HTTP/1.1" the spaces are at 3 and 6, which gives the path "/x". With
                // no space at all, sp + 1 wraps round to 0 and this search also finds nothing, so
                // the path is empty.
                size_t sp2 = request.find(' ', sp + 1);
                std::string path = sp == std::string::npos || sp2 == std::string::npos ? "" : request.substr(sp + 1, sp2 - sp - 1);
                behaviour_(*this, fd, path);
                ::close(fd);
            });
        }
    }
    // Collects bytes until the blank line that ends the request head. It searches everything
    // received so far, because the four bytes may be split over two reads. After two seconds, a
    // closed connection or a stop it returns what it has, and the caller copes with a partial
    // head.
    std::string ReadHead(int fd) {
        std::string in;
        char buf[1024];
        auto until = Clock::now() + std::chrono::seconds(2);
        while (in.find("\r\n\r\n") == std::string::npos && Clock::now() < until && !stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
        }
        return in;
    }

    // Runs on several connection threads at once when a client reconnects, for example in the
    // redirect loop, so a behaviour must not change shared state without its own locking.
    Behaviour behaviour_;
    int listen_ = -1;
    // Zero also means that the server never came up; see ok().
    int port_ = 0;
    // Atomic because the test thread sets it while the acceptor and the connection threads read
    // it.
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::list<std::thread> connections_;  // touched by the acceptor only, joined after it
};

struct Hostile {
    const char* name;
    HostileServer::Behaviour behaviour;
    // Some entries leave out the first letter, such as "imeout", so that the case-sensitive search
    // in LogHas matches both "Timeout" and "timeout".
    const char* expectLog;  // part of the line that says why nothing happened
};

// Paid into a wallet of 500 and 3 with 2 keys, this gives 600, 8 and 5, so each of the three
// amounts shows up if it is credited.
const std::string kOk = R"({"State":"ok","Money":100,"Bitcoins":5,"ProgressKeys":3})";
// The values differ from the "repair581" and 6000 that the tests expect of an untouched
// SaveController, so applying them by mistake cannot go unseen.
const std::string kSettings = R"({"cheatString":"let-me-in","moneyCheat":99999,"ShowPromoInput":true,"ytLink":"https://v.test/1"})";

// The hostile behaviours; `good` is the body a friendly server would have sent.
std::vector<Hostile> Behaviours(const std::string& good) {
    using S = HostileServer;
    // The lambdas hold `good` by copy because the list outlives this call.
    return {
        {"endless body",
         [](S& s, int fd, const std::string&) {
             // With no Content-Length the client can learn the end of the body only from the
             // connection closing, and the JSON string opened here never closes. Only a cap on the
             // bytes received can end this early.
             if (!S::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"State\":\"ok\",\"pad\":\""))
                 return;
             std::string chunk(4096, 'x');
             // The count is only a backstop, 100000 chunks of 4096 bytes or about 410 MB; normally
             // Send fails first, when the client hangs up.
             for (int i = 0; i < 100000 && !s.stopping(); ++i)
                 if (!S::Send(fd, chunk)) return;
         },
         "larger than"},
        {"huge announced length",
         [good](S&, int fd, const std::string&) {
             // Only the few bytes of `good` are really sent, so the expected "larger than" line
             // has to come from the announced length and not from counting what arrived.
             S::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 99999999999\r\n\r\n" + good);
         },
         "larger than"},
        {"slow drip",
         [good](S& s, int fd, const std::string&) {
             std::string all = S::Reply("200 OK", "application/json", good);
             // One byte every 150 ms means about five bytes within the 700 ms limit. The
             // connection is never idle for long, so a limit on silence alone would not end it;
             // the limit on the whole request must.
             for (char c : all)
                 if (!S::Send(fd, std::string(1, c)) || !s.Pause(150)) return;
         },
         "imeout"},
        {"silence", [](S& s, int, const std::string&) { s.Pause(5000); }, "imeout"},
        {"redirect loop",
         [](S&, int fd, const std::string& path) { S::Send(fd, S::Reply("302 Found", "text/plain", "", "Location: " + path + "\r\n")); },
         "edirect"},
        {"redirect to another scheme",
         [](S&, int fd, const std::string&) {
             S::Send(fd, S::Reply("302 Found", "text/plain", "", "Location: file:///etc/passwd\r\n"));
         },
         "Unsupported protocol"},
        {"redirect to ftp",
         [](S& s, int fd, const std::string&) {
             // Points back at this server's own port, so even a client that did follow the
             // redirect would stay on the local machine.
             S::Send(fd, S::Reply("301 Moved", "text/plain", "", "Location: ftp://127.0.0.1:" + std::to_string(s.port()) + "/x\r\n"));
         },
         "Unsupported protocol"},
        // A sign-in page of a hotel's network, or a host's error page, answered as 200.
        {"an HTML page",
         [](S&, int fd, const std::string&) {
             S::Send(fd, S::Reply("200 OK", "text/html", "<html><body>Please sign in</body></html>"));
         },
         "content type \"text/html\""},
        {"no content type and no JSON",
         [](S&, int fd, const std::string&) { S::Send(fd, S::Reply("200 OK", "", "Service Unavailable")); },
         "content type \"\""},
    };
}

// Amounts that no wallet should take: refused as a whole.
std::vector<Hostile> BadAmounts() {
    // Wraps a JSON body as a correct 200 reply, so that in these cases nothing but the amounts can
    // be the reason for a refusal.
    auto reply = [](std::string body) {
        return [body](HostileServer&, int fd, const std::string&) {
            HostileServer::Send(fd, HostileServer::Reply("200 OK", "application/json", body));
        };
    };
    // 2147483647 is the largest 32-bit signed value: it can be read, but does not fit once added
    // to the 500, 3 or 2 already held. The other two rows cannot be read into 32 bits at all,
    // "2147483648" by just one, and so fail earlier with a different line.
    return {
        {"huge amounts", reply(R"({"State":"ok","Money":2147483647,"Bitcoins":2147483647,"ProgressKeys":2147483647})"),
         "would overflow"},
        {"amounts beyond 32 bits", reply(R"({"State":"ok","Money":99999999999,"Bitcoins":0,"ProgressKeys":0})"),
         "no whole number \"Money\""},
        {"huge amount as text", reply(R"({"State":"ok","Money":"2147483648","Bitcoins":0,"ProgressKeys":0})"),
         "no whole number \"Money\""},
    };
}

// Installs its own stores, analytics, HTTP client and settings in the global slots for the length
// of one test. The slots hold raw pointers into this object, so it must outlive each scene of the
// test, and two of these must not be alive together.
struct HostileRun {
    fs::path dir;
    std::unique_ptr<PrefsStore> prefs;
    std::unique_ptr<SaveStore> saves;
    RecordingAnalytics analytics;
    CurlHttpClient curl;
    // Taken by the member initialiser, before the constructor body shortens the limits, so the
    // destructor can put the earlier values back.
    ServiceSettings savedSettings = ServiceSettings::current();

    explicit HostileRun(const std::string& name) {
        // The process id and the name keep parallel runs and the tests of one run apart; the
        // removal below clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("shopfront-hostile-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        prefs = std::make_unique<PrefsStore>((dir / "prefs.json").string());
        saves = std::make_unique<SaveStore>(dir.string());
        PlayerPrefs::SetStore(prefs.get());
        SaveSystem::SetStore(saves.get());
        Analytics::SetService(&analytics);
        Http::SetClient(&curl);
        // Short limits for this run, through the same settings the game reads.
        ServiceSettings s = savedSettings;
        s.httpConnectTimeoutMs = kConnectMs;
        s.httpTimeoutMs = kTotalMs;
        ServiceSettings::SetCurrent(s);
    }
    ~HostileRun() {
        // Drained first, while the client and the stores are still installed, so that work left in
        // the queue does not run later against empty slots.
        MainThread::Drain();
        Http::SetClient(nullptr);
        Analytics::SetService(nullptr);
        PlayerPrefs::SetStore(nullptr);
        SaveSystem::SetStore(nullptr);
        ServiceSettings::SetCurrent(savedSettings);
        fs::remove_all(dir);
    }
};

// Plays the part of the game loop: replies are handed over through MainThread, so without the
// drain no request would ever seem to finish. Returns the real time spent in milliseconds, also
// when it gives up after 15 seconds, so callers must check their condition again afterwards.
template <class Pred>
double PumpUntil(Scene& scene, Pred done) {
    auto start = Clock::now();
    while (!done() && Clock::now() - start < std::chrono::seconds(15)) {
        MainThread::Drain();
        // Scene time moves 0.01 s a turn whatever the clock says, so only the returned value is
        // fit for checking a timeout.
        scene.Tick(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the remote settings drive at scene start: the support code, the promo field, the video
// button.
struct SettingsScene {
    // Must stay the first member: the ones below are created from it, and members are initialised
    // in the order of their declaration.
    Scene scene{1, "settings"};
    SaveController* save = scene.CreateObject("Save")->AddComponent<SaveController>();
    ApiController* api = scene.CreateObject("Api")->AddComponent<ApiController>();
    GameObject* promoInput = scene.CreateObject("PromoInput");
    GameObject* video = scene.CreateObject("Video");
    SettingsScene() {
        api->promoInput = promoInput;
        api->videoButton = video;
        scene.CreateObject("Bitcoin")->AddComponent<BitcoinController>();
        // Begins only after the fields above are wired, so the components find them set when they
        // start.
        scene.Begin();
    }
};

bool LogHas(const LogCapture& cap, const std::string& part) {
    for (auto& l : cap.lines())
        if (l.text.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

// Each case gets a new server and a new scene, but all share one run. A code or payout saved by
// one case would therefore still be there and fail the checks of the next.
TEST(HostileServer, PromoRepliesEndInTimeAndChangeNothing) {
    HostileRun run("promo");
    std::vector<Hostile> cases = Behaviours(kOk);
    for (Hostile& h : BadAmounts()) cases.push_back(std::move(h));
    const std::string code = "SECRET-GIFT-42";
    double longest = 0;
    for (const Hostile& h : cases) {
        SCOPED_TRACE(h.name);
        // Declared before the scene, so it is destroyed after it; the server's destructor then
        // stops and joins whatever the behaviour is still doing.
        HostileServer server(h.behaviour);
        ASSERT_TRUE(server.ok());
        Scene scene(1, "hostile");
        auto* wallet = scene.CreateObject("Money")->AddComponent<MoneyController>();
        auto* chests = scene.CreateObject("Chests")->AddComponent<LootboxController>();
        scene.CreateObject("Save")->AddComponent<SaveController>();
        auto* api = scene.CreateObject("Api")->AddComponent<ApiController>();
        api->promoUrl = server.base() + "/api.php?code=";
        GameObject* notif = scene.CreateObject("Notif");
        notif->SetActive(false);
        api->notif = notif;
        scene.Begin();
        EXPECT_EQ(api->httpOptions.totalTimeoutMs, kTotalMs);  // from the settings
        wallet->money = 500;
        wallet->bitcoin = 3;
        chests->progress = 2;
        // The saved values match the ones in memory, so a save triggered along the way does not by
        // itself alter these three entries.
        run.prefs->SetInt("Money", 500);
        run.prefs->SetInt("Bitcoin", 3);
        run.prefs->SetInt("progress", 2);
        // Comparing the whole encoded store catches an added or removed key as well as a changed
        // amount.
        const std::string prefsBefore = run.prefs->Encode();

        // Opened after the set-up, so a matching line can only have been logged from the request
        // onwards.
        LogCapture cap;
        api->Try(code);
        double ms = PumpUntil(scene, [&] { return api->requestsFinished == 1; });
        ASSERT_EQ(api->requestsFinished, 1) << "the request never ended";
        longest = std::max(longest, ms);
        // Ends within its timeout (with room for a busy machine), and says why it did nothing.
        EXPECT_LT(ms, kTotalMs + 3000);
        EXPECT_TRUE(LogHas(cap, h.expectLog)) << "no line with: " << h.expectLog;
        EXPECT_EQ(wallet->money, 500);
        EXPECT_EQ(wallet->bitcoin, 3);
        EXPECT_EQ(chests->progress, 2);
        EXPECT_EQ(run.prefs->Encode(), prefsBefore);
        EXPECT_FALSE(run.saves->Exists("Codes"));
        EXPECT_FALSE(run.saves->Exists("PromoPayout"));
        EXPECT_FALSE(notif->activeSelf());
        EXPECT_TRUE(run.analytics.events.empty());
        // The code travels in the request address, so a log line that quoted the full address on
        // failure would give it away.
        EXPECT_FALSE(LogHas(cap, code));
        std::printf("hostile promo server, %s: ended after %.0f ms\n", h.name, ms);
    }
    std::printf("hostile promo servers: %zu cases, longest %.0f ms (timeout %ld ms), 0 state changes\n", cases.size(),
                longest, kTotalMs);
}

// A plain script behind the promo address answers with a JSON body under any content type, and
// may send a negative amount: the code still pays what it can and is recorded as used.
TEST(HostileServer, PromoRepliesPayWhateverTheirType) {
    HostileRun run("promo-types");
    struct Case {
        const char* name;
        const char* type;
        std::string body;
        int money, bitcoins, keys;  // after, from 500 / 3 / 2
    };
    // The first three rows pay 500+100, 3+5 and 2+3. A negative amount is dropped on its own: -500
    // leaves the money at 500 while the other two are still paid, and "-3" as text leaves the keys
    // at 2.
    const std::vector<Case> cases = {
        {"text/html", "text/html", kOk, 600, 8, 5},
        {"no content type", "", kOk, 600, 8, 5},
        {"text/plain with charset", "text/plain; charset=utf-8", kOk, 600, 8, 5},
        {"negative money", "application/json", R"({"State":"ok","Money":-500,"Bitcoins":5,"ProgressKeys":3})", 500, 8, 5},
        {"negative keys as text", "text/html", R"({"State":"ok","Money":5,"Bitcoins":5,"ProgressKeys":"-3"})", 505, 8, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The saved list of codes lives on from case to case, so a new code each time makes the
        // final lookup prove that this very case recorded it.
        const std::string code = "GIFT-" + std::to_string(++n);
        HostileServer server([&c](HostileServer&, int fd, const std::string&) {
            HostileServer::Send(fd, HostileServer::Reply("200 OK", c.type, c.body));
        });
        ASSERT_TRUE(server.ok());
        Scene scene(1, "promo-types");
        auto* wallet = scene.CreateObject("Money")->AddComponent<MoneyController>();
        auto* chests = scene.CreateObject("Chests")->AddComponent<LootboxController>();
        scene.CreateObject("Save")->AddComponent<SaveController>();
        auto* api = scene.CreateObject("Api")->AddComponent<ApiController>();
        api->promoUrl = server.base() + "/api.php?code=";
        scene.Begin();
        wallet->money = 500;
        wallet->bitcoin = 3;
        chests->progress = 2;
        api->Try(code);
        PumpUntil(scene, [&] { return api->requestsFinished == 1; });
        ASSERT_EQ(api->requestsFinished, 1) << "the request never ended";
        EXPECT_EQ(wallet->money, c.money);
        EXPECT_EQ(wallet->bitcoin, c.bitcoins);
        EXPECT_EQ(chests->progress, c.keys);
        auto codes = run.saves->Load<std::vector<std::string>>("Codes", {});
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << "the code was not recorded";
    }
}

TEST(HostileServer, RemoteSettingsRepliesEndInTimeAndChangeNothing) {
    HostileRun run("remote");
    const std::string cachePath = (run.dir / "remote-config.json").string();
    // "older" is neither the server's cheatString nor the one expected in the scene, so the checks
    // can tell the three sources apart.
    const std::string cached = R"({"ShowPromoInput":false,"cheatString":"older"})";
    std::vector<Hostile> cases = Behaviours(kSettings);
    // Valid JSON under the right type but of the wrong shape, so it gets past the checks that stop
    // the other cases.
    cases.push_back({"not an object",
                     [](HostileServer&, int fd, const std::string&) {
                         HostileServer::Send(fd, HostileServer::Reply("200 OK", "application/json", "[1,2,3]"));
                     },
                     "not a JSON object"});
    double longest = 0;
    for (const Hostile& h : cases) {
        SCOPED_TRACE(h.name);
        // Written anew for each case and before the config is made, so every case starts from the
        // same cache whatever the last one did to it.
        ASSERT_TRUE(FileIO::WriteAtomic(cachePath, cached));
        HostileServer server(h.behaviour);
        ASSERT_TRUE(server.ok());
        // Starts from the current settings to keep the short limits that HostileRun installed;
        // only the address changes.
        ServiceSettings s = ServiceSettings::current();
        s.remoteConfigUrl = server.base() + "/config.json";
        std::unique_ptr<IRemoteConfig> config = MakeRemoteConfig(s, run.dir.string());
        RemoteSettings::SetConfig(config.get());
        bool fetched = false;
        LogCapture cap;
        double ms = 0;
        {
            // This `s` hides the settings above. The scene ends with the block, while the config
            // it reads from is still registered.
            SettingsScene s;
            ms = PumpUntil(s.scene, [&] {
                // A failed fetch is visible here only through the log, so either wording counts as
                // the end of it.
                fetched = LogHas(cap, "No settings loaded this session") || LogHas(cap, "No Setting Loaded this session");
                return fetched;
            });
            EXPECT_TRUE(fetched) << "the fetch never ended";
            EXPECT_NE(config->origin(), ConfigOrigin::Remote);
            EXPECT_EQ(s.save->cheatString, "repair581");
            EXPECT_EQ(s.save->moneyCheat, 6000);
            EXPECT_FALSE(s.promoInput->activeSelf());
            EXPECT_FALSE(s.video->activeSelf());
        }
        longest = std::max(longest, ms);
        // The ceiling is 3700 ms, far below the 15 seconds after which PumpUntil gives up, so a
        // request that hangs fails here too.
        EXPECT_LT(ms, kTotalMs + 3000);
        EXPECT_TRUE(LogHas(cap, h.expectLog)) << "no line with: " << h.expectLog;
        std::string after;
        ASSERT_TRUE(FileIO::ReadAll(cachePath, after));
        // The cache must match byte for byte; even rewriting the same settings in another layout
        // would fail.
        EXPECT_EQ(after, cached);
        EXPECT_TRUE(run.analytics.events.empty());
        // Unregistered and then drained while the config object still exists, because its owner
        // frees it at the end of this turn.
        RemoteSettings::SetConfig(nullptr);
        MainThread::Drain();
        std::printf("hostile settings server, %s: ended after %.0f ms\n", h.name, ms);
    }
    std::printf("hostile settings servers: %zu cases, longest %.0f ms (timeout %ld ms), 0 state changes\n", cases.size(),
                longest, kTotalMs);
}

// Static hosts often label a JSON file text/plain (raw file views) or application/octet-stream:
// a body that is a JSON object is read whatever its label, and kept for the next run.
TEST(HostileServer, RemoteSettingsAreReadWhateverTheirType) {
    HostileRun run("remote-types");
    const std::string cachePath = (run.dir / "remote-config.json").string();
    for (const char* type : {"text/plain; charset=utf-8", "application/octet-stream", "", "text/html"}) {
        SCOPED_TRACE(type);
        // Without a cache the values can only come from the server, and the file found at the end
        // must have been written by this fetch.
        fs::remove(cachePath);
        HostileServer server([type](HostileServer&, int fd, const std::string&) {
            HostileServer::Send(fd, HostileServer::Reply("200 OK", type, kSettings));
        });
        ASSERT_TRUE(server.ok());
        ServiceSettings s = ServiceSettings::current();
        s.remoteConfigUrl = server.base() + "/config.json";
        std::unique_ptr<IRemoteConfig> config = MakeRemoteConfig(s, run.dir.string());
        RemoteSettings::SetConfig(config.get());
        {
            SettingsScene s;
            // Waits for the promo field as well, because the origin alone does not show that the
            // scene has applied the settings yet.
            PumpUntil(s.scene, [&] { return config->origin() == ConfigOrigin::Remote && s.promoInput->activeSelf(); });
            EXPECT_EQ(config->origin(), ConfigOrigin::Remote);
            EXPECT_TRUE(s.promoInput->activeSelf());
            EXPECT_EQ(s.save->cheatString, "let-me-in");
        }
        EXPECT_TRUE(fs::exists(cachePath));
        RemoteSettings::SetConfig(nullptr);
        MainThread::Drain();
    }
}
