#pragma once
// The local stand-in for the game's outside services, for play on this machine and for tests:
// remote settings, the promo-code endpoint and an analytics sink. Listens on 127.0.0.1 only.
#include <httplib.h>

#include <map>
#include <nlohmann/json.hpp>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DevServer {
public:
    struct Options {
        std::string configFile;  // JSON object served at /config.json ("" serves {})
        std::string codesFile;   // promo codes: {"CODE": {"uses": N, "Money": m, "Bitcoins": b, "ProgressKeys": k}}
        std::string eventsFile;  // analytics batches are appended here, one a line ("" keeps them in memory)
        // Web pages that may call the server from a browser, besides those served from this
        // machine (http(s)://127.0.0.1, localhost or [::1], any port). "*" allows every page.
        std::vector<std::string> allowOrigins;
    };

    // What one client may cost the server: a request body bigger than kMaxBody is refused (413)
    // without being kept, JSON nested deeper than kMaxDepth is refused (400) before it is parsed,
    // and a connection that sends nothing for kIdleSeconds is closed. kWorkers connections are
    // served at once, so a few idle ones never hold up the rest.
    static constexpr size_t kMaxBody = size_t{1} << 20;
    static constexpr int kMaxDepth = 32;
    static constexpr int kIdleSeconds = 2;
    static constexpr size_t kWorkers = 64;

    // True when a browser page from `origin` may use the server.
    bool OriginAllowed(const std::string& origin) const;

    explicit DevServer(Options options);
    ~DevServer();

    // Reads the files. False (with a message on stderr) when one is unreadable.
    bool LoadFiles();
    // Binds 127.0.0.1 on `port` (0: any free port) and serves in the background.
    bool Start(int port = 0);
    // Serves in the calling thread until stopped.
    bool Run(int port);
    void Stop();
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Uses of each code so far (ok answers), and batches received.
    std::map<std::string, int> uses();
    int batches();
    std::string lastCode();

private:
    void Routes();
    void Limits();
    void CrossOrigin();
    Options options_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::string config_ = "{}";
    struct Code {
        int uses = 1;
        nlohmann::json money = 0, bitcoins = 0, keys = 0;
    };
    std::map<std::string, Code> codes_;
    std::map<std::string, int> used_;
    std::string lastCode_;
    int batches_ = 0;
};
