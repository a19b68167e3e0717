#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/Analytics.h"

// The game's analytics: events kept in a queue file in the data folder (one JSON object a line,
// {"name","parameters","time"}), so none is lost between runs. With an endpoint set, the queue is
// posted in batches as a JSON object {"events":[...]}; a batch leaves the queue only once the
// server took it (2xx). Unreadable lines of an old queue are kept aside, not dropped.
class AnalyticsClient : public IAnalytics {
public:
    AnalyticsClient(std::string queuePath, std::string endpoint);
    ~AnalyticsClient() override;

    void CustomEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {}) override;

    // Posts the oldest batch now if nothing is in flight.
    void Flush();
    size_t queued() const { return queue_.size(); }
    bool sending() const { return sending_; }
    // Events recorded in this run, by name (for run reports).
    const std::map<std::string, int>& counts() const { return counts_; }
    // Moves the events of another queue file (an older name of it) in behind ours, then removes
    // that file. Unreadable lines are kept aside beside it.
    void AdoptQueue(const std::string& oldPath);

    size_t batchSize = 20;           // events per post
    double flushSeconds = 30;        // a smaller batch goes out after this long
    size_t maxQueued = 5000;         // the oldest are dropped beyond this
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;

    // The sender posts a body and reports whether the server took it; it runs on a worker
    // thread. Tests may replace it.
    using Sender = std::function<bool(const std::string& url, const std::string& body, long connectMs, long totalMs)>;
#ifdef __EMSCRIPTEN__
    Sender sender;
#else
    Sender sender = &AnalyticsClient::CurlPost;
    static bool CurlPost(const std::string& url, const std::string& body, long connectMs, long totalMs);
#endif
    // When set, used instead of `sender`: it starts the post and calls `done` on the main thread
    // when the server has answered (the browser has no threads to spare, so it posts this way).
    using AsyncSender = std::function<void(const std::string& url, const std::string& body, long connectMs,
                                           long totalMs, std::function<void(bool ok)> done)>;
    AsyncSender asyncSender;

private:
    void Load();
    // Reads a queue file's good lines into `out`; bad ones are kept in "<path>.damaged".
    static void ReadQueueFile(const std::string& path, std::deque<std::string>& out, bool& rewrite);
    bool Rewrite();
    void Append(const std::string& line);
    void MaybeFlush();
    void Sent(size_t count, bool ok);

    std::string path_, endpoint_;
    std::deque<std::string> queue_;  // serialized events, oldest first
    std::map<std::string, int> counts_;
    bool sending_ = false;
    double lastFlush_ = 0;
    std::thread worker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
