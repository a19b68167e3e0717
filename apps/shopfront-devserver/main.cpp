// Local stand-in for the game's outside services (remote settings, promo codes, analytics).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DevServer.h"

namespace {
// A signal handler gets no context argument, so the server is reached through this pointer. main
// sets it before installing the handlers.
DevServer* g_server = nullptr;
// Stopping the server makes the blocking Run in main return, so the process leaves through main
// and the server's destructor.
void OnSignal(int) {
    if (g_server) g_server->Stop();
}
void Usage() {
    std::puts(
        "usage: shopfront-devserver [--port N] [--config FILE] [--codes FILE] [--events FILE]\n"
        "                           [--allow-origin ORIGIN]...\n"
        "  --port N       port on 127.0.0.1 (default 8765)\n"
        "  --config FILE  remote settings served at /config.json (default tools/devserver/config.json)\n"
        "  --codes FILE   promo codes with their uses and amounts (default tools/devserver/codes.json)\n"
        "  --events FILE  analytics batches posted to /events are appended here\n"
        "  --allow-origin ORIGIN  a web page (e.g. https://game.example) that may call the server from\n"
        "                 a browser, besides pages from 127.0.0.1, localhost and [::1]; \"*\" allows all");
}
}  // namespace

int main(int argc, char** argv) {
    DevServer::Options o;
    std::string dir = SHOPFRONT_DEVSERVER_DATA;
    // Defaults are set before the options are read, so an option replaces them. An empty value, as
    // in --codes "", turns that file off, because LoadFiles skips empty names.
    o.configFile = dir + "/config.json";
    o.codesFile = dir + "/codes.json";
    int port = 8765;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference and moves it on, so the loop does not read the value as an
        // option. When there is none it ends the program with 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--port") {
            char* end = nullptr;
            long p = std::strtol(next().c_str(), &end, 10);
            if (!end || *end || p < 1 || p > 65535) {
                std::fprintf(stderr, "bad --port\n");
                return 2;
            }
            port = static_cast<int>(p);
        } else if (a == "--config") o.configFile = next();
        else if (a == "--codes") o.codesFile = next();
        else if (a == "--events") o.eventsFile = next();
        else if (a == "--allow-origin") o.allowOrigins.push_back(next());
        else if (a == "--help" || a == "-h") { Usage(); return 0; }
        else { std::fprintf(stderr, "unknown option %s\n", a.c_str()); Usage(); return 2; }
    }
    DevServer server(o);
    // Files that cannot be loaded exit with 1, as does a failed listen; command-line mistakes exit
    // with 2.
    if (!server.LoadFiles()) return 1;
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::printf("serving on %s (127.0.0.1 only); point the game at it with\n"
                "  --promo-url %s/api.php?code= --remote-config-url %s/config.json --analytics-url %s/events\n",
                base.c_str(), base.c_str(), base.c_str(), base.c_str());
    // Run blocks, and stdout is usually buffered when it goes to a pipe; without the flush a
    // script waiting for the address might not see it.
    std::fflush(stdout);
    if (!server.Run(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    return 0;
}
