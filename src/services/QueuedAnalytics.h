#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/Analytics.h"

// Analytics that keeps every event in a local queue file, one JSON object a line ({"time",
// "name"} plus any parameters), and, when an endpoint is set, sends them in batches through the
// HTTP client. Sending happens in the background; a failed batch stays queued for the next try.
class QueuedAnalytics : public IAnalytics {
public:
    struct Settings {
        std::string path;      // the queue file, e.g. <data dir>/analytics.jsonl
        std::string endpoint;  // empty: keep the events locally only
        size_t batchSize = 20;
        size_t maxBatchBytes = 6000;  // the batch travels in the query of a GET
    };

    explicit QueuedAnalytics(Settings settings);
    ~QueuedAnalytics() override;

    void CustomEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {}) override;
    // Sends the next batch now, if there is anything to send and nothing is on its way.
    void Flush();

    size_t pending() const { return queue_.size(); }
    bool sending() const { return sending_; }
    // Events recorded in this run, by name.
    const std::map<std::string, int>& counts() const { return counts_; }

private:
    void Load();
    void Rewrite();
    Settings settings_;
    std::deque<std::string> queue_;
    std::map<std::string, int> counts_;
    bool sending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
