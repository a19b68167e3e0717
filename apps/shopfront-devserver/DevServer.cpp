/*
 * Serves settings, promo-code answers and an event sink over HTTP on the loopback address. The
 * constructor sets the limits, the origin filter and the routes; LoadFiles then fills the settings
 * text and the code table, and Start or Run begins to listen. A request passes the origin filter
 * first and then reaches its route, which works on the shared state under mutex_. The getters take
 * the same mutex, so they can be called while worker threads are answering.
 */
#include "DevServer.h"

#include "platform/JsonDepth.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {
// Leaves out untouched when the file cannot be opened. Binary mode keeps the bytes as they are on
// disk.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

DevServer::DevServer(Options options) : options_(std::move(options)) {
    Limits();
    CrossOrigin();
    Routes();
}

void DevServer::Limits() {
    server_.set_payload_max_length(kMaxBody);
    server_.set_read_timeout(kIdleSeconds, 0);
    server_.set_write_timeout(kIdleSeconds, 0);
    server_.set_keep_alive_timeout(kIdleSeconds);
    // The server takes ownership of the pool and deletes it. A kept-alive connection holds its
    // worker until it closes or times out, hence the large pool beside the short idle limit.
    server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
}

bool DevServer::OriginAllowed(const std::string& origin) const {
    for (const std::string& o : options_.allowOrigins)
        if (o == "*" || o == origin) return true;
    for (const char* scheme : {"http://", "https://"}) {
        if (origin.rfind(scheme, 0) != 0) continue;
        std::string rest = origin.substr(std::strlen(scheme));
        for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
            if (rest.rfind(host, 0) != 0) continue;
            std::string port = rest.substr(std::strlen(host));
            if (port.empty()) return true;
            // The size includes the colon, so 2 to 6 characters mean one to five digits.
            if (port[0] != ':' || port.size() < 2 || port.size() > 6) continue;
            if (port.find_first_not_of("0123456789", 1) == std::string::npos) return true;
        }
    }
    return false;
}

// The web build calls the server from its page, another origin: the browser needs these
// headers, and asks first (OPTIONS) before a POST of JSON. Pages from elsewhere are turned away,
// so a site open in the same browser cannot spend the codes or fill the events.
void DevServer::CrossOrigin() {
    // Handled ends the request here, before any route runs; Unhandled lets it go on to its route,
    // with the headers set below already in the response.
    server_.set_pre_routing_handler([this](const httplib::Request& q, httplib::Response& r) {
        if (!q.has_header("Origin")) return httplib::Server::HandlerResponse::Unhandled;  // not a browser page
        const std::string origin = q.get_header_value("Origin");
        if (!OriginAllowed(origin)) {
            r.status = 403;
            r.set_content(R"({"error":"origin not allowed"})", "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        r.set_header("Access-Control-Allow-Origin", origin);
        // The reply names the caller's origin, so a cache must not hand it to a page from another
        // one.
        r.set_header("Vary", "Origin");
        if (q.method != "OPTIONS") return httplib::Server::HandlerResponse::Unhandled;
        r.status = 204;
        r.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        r.set_header("Access-Control-Allow-Headers", "Content-Type");
        r.set_header("Access-Control-Max-Age", "600");
        return httplib::Server::HandlerResponse::Handled;
    });
}

DevServer::~DevServer() { Stop(); }

// Holds the mutex throughout, so no request sees a half-filled code table. An empty file name
// skips that file and leaves its state as it was. used_ is not reset, so uses already spent still
// count after a second load.
bool DevServer::LoadFiles() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!options_.configFile.empty()) {
        std::string text;
        if (!ReadFile(options_.configFile, text)) {
            std::fprintf(stderr, "cannot read %s\n", options_.configFile.c_str());
            return false;
        }
        // With exceptions turned off, bad JSON comes back as a discarded value, which the next
        // test catches.
        auto doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            std::fprintf(stderr, "%s: not a JSON object\n", options_.configFile.c_str());
            return false;
        }
        config_ = doc.dump();
    }
    if (!options_.codesFile.empty()) {
        std::string text;
        if (!ReadFile(options_.codesFile, text)) {
            std::fprintf(stderr, "cannot read %s\n", options_.codesFile.c_str());
            return false;
        }
        auto doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            std::fprintf(stderr, "%s: not a JSON object of codes\n", options_.codesFile.c_str());
            return false;
        }
        codes_.clear();
        for (auto& [code, v] : doc.items()) {
            if (!v.is_object()) {
                std::fprintf(stderr, "%s: code entry is not an object; skipped\n", options_.codesFile.c_str());
                continue;
            }
            Code c;
            bool ok = true;
            auto uses = v.find("uses");
            // A missing uses means one use. A value that is not an integer, such as 2.5 or "3",
            // drops the whole entry instead of falling back to 1.
            if (uses != v.end()) {
                if (uses->is_number_integer()) c.uses = uses->get<int>();
                else ok = false;
            } else {
                c.uses = 1;
            }
            // Amounts are echoed as written: a number or a numeric text, as the real service may send.
            for (auto [key, slot] : {std::pair<const char*, nlohmann::json*>{"Money", &c.money},
                                     {"Bitcoins", &c.bitcoins}, {"ProgressKeys", &c.keys}}) {
                auto it = v.find(key);
                if (it == v.end()) continue;
                // An absent amount keeps the default 0 from Code; "50" stays a text and 50 a
                // number in the reply.
                if (it->is_number_integer() || it->is_string()) *slot = *it;
                else ok = false;
            }
            if (!ok) {
                std::fprintf(stderr, "%s: code entry has a value of the wrong type; skipped\n", options_.codesFile.c_str());
                continue;
            }
            codes_[code] = c;
        }
    }
    return true;
}

void DevServer::Routes() {
    server_.Get("/config.json", [this](const httplib::Request&, httplib::Response& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        r.set_content(config_, "application/json");
    });
    server_.Get("/api.php", [this](const httplib::Request& q, httplib::Response& r) {
        nlohmann::json reply;
        std::lock_guard<std::mutex> lock(mutex_);
        // Exactly one parameter is accepted: code=A&x=1 gets 400, and so does code given twice.
        // Such requests do not change lastCode_.
        if (q.params.size() != 1 || !q.has_param("code")) {
            r.status = 400;
            r.set_content(R"({"State":"bad request"})", "application/json");
            return;
        }
        std::string code = q.get_param_value("code");
        lastCode_ = code;
        auto it = codes_.find(code);
        // With uses at 2, the first two requests answer ok and bring the count to 2; the third
        // finds 2 >= 2 and answers used. A limit of 0 or less has no entry in used_ yet, so it
        // needs the separate test below.
        if (it == codes_.end()) {
            reply["State"] = "none";
        } else if (auto u = used_.find(code); u != used_.end() && u->second >= it->second.uses) {
            reply["State"] = "used";
        } else if (it->second.uses <= 0) {
            reply["State"] = "used";
        } else {
            // The test above and this increment share one lock, so two requests at the same moment
            // cannot both take the last use.
            ++used_[code];
            reply["State"] = "ok";
            reply["Money"] = it->second.money;
            reply["Bitcoins"] = it->second.bitcoins;
            reply["ProgressKeys"] = it->second.keys;
        }
        r.set_content(reply.dump(), "application/json");
    });
    server_.Get("/uses", [this](const httplib::Request&, httplib::Response& r) {
        std::lock_guard<std::mutex> lock(mutex_);
        r.set_content(nlohmann::json(used_).dump(), "application/json");
    });
    server_.Post("/events", [this](const httplib::Request& q, httplib::Response& r) {
        if (JsonNestedDeeperThan(q.body, kMaxDepth)) {
            r.status = 400;
            r.set_content(R"({"ok":false,"error":"nested too deeply"})", "application/json");
            return;
        }
        auto doc = nlohmann::json::parse(q.body, nullptr, false);
        // The order matters: the events key is looked up only once doc is known to be an object
        // that contains it.
        if (doc.is_discarded() || !doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
            r.status = 400;
            r.set_content(R"({"ok":false})", "application/json");
            return;
        }
        // Taken after parsing, so large bodies do not hold up other routes, and kept over the
        // append so that lines from two batches cannot mix. dump() escapes line breaks inside
        // strings, which keeps a batch on one line.
        std::lock_guard<std::mutex> lock(mutex_);
        ++batches_;
        if (!options_.eventsFile.empty()) {
            std::ofstream out(options_.eventsFile, std::ios::app);
            out << doc.dump() << "\n";
        }
        r.set_content(R"({"ok":true})", "application/json");
    });
}

// Binds in the calling thread, so port_ is known and a bind failure is reported before the thread
// exists. It then polls until the server runs, at most 400 times 5 ms, about 2 seconds.
bool DevServer::Start(int port) {
    if (port == 0) {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
    } else {
        if (!server_.bind_to_port("127.0.0.1", port)) return false;
        port_ = port;
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 400 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return server_.is_running();
}

bool DevServer::Run(int port) {
    port_ = port;
    return server_.listen("127.0.0.1", port);
}

// The joinable test covers Run, which starts no thread, and a second call, such as the
// destructor's after an explicit Stop.
void DevServer::Stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

std::map<std::string, int> DevServer::uses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return used_;
}

int DevServer::batches() {
    std::lock_guard<std::mutex> lock(mutex_);
    return batches_;
}

std::string DevServer::lastCode() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastCode_;
}
