/*
 * Lets a test register routes, start a real HTTP server and look afterwards at what clients sent.
 * Register the routes before Start, since base() and port() mean something only once it has bound
 * a port. The listening loop runs on its own thread, so handlers run outside the test's thread and
 * data they share with the test needs a lock. The request list follows that rule through mutex_.
 */
#pragma once
// A small web server on 127.0.0.1 for tests of the outside-service clients. Each route answers
// from a function; every request is remembered.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalServer {
public:
    struct Seen {
        std::string method, path, target, body;
        httplib::Params params;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LocalServer() = default;
    ~LocalServer() { Stop(); }

    void Get(const std::string& pattern, Handler h) {
        server_.Get(pattern, [this, h](const httplib::Request& q, httplib::Response& r) {
            Remember(q);
            h(q, r);
        });
    }
    void Post(const std::string& pattern, Handler h) {
        server_.Post(pattern, [this, h](const httplib::Request& q, httplib::Response& r) {
            Remember(q);
            h(q, r);
        });
    }
    // Binds a free port on 127.0.0.1 and serves in the background.
    bool Start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The thread may not be listening yet, so this polls for up to 200 x 5 ms, about one
        // second, before giving the result.
        for (int i = 0; i < 200 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return server_.is_running();
    }
    // The loop has to be told to stop before the join, which would otherwise wait on it without
    // end. After a join the thread is no longer joinable, so the destructor may call this again.
    void Stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void Remember(const httplib::Request& q) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({q.method, q.path, q.target, q.body, q.params});
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Seen> seen_;
};
