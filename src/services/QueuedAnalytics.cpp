/*
 * Keeps analytics events as JSON lines in memory and in a file, and sends the oldest ones in
 * batches. The constructor loads what an earlier run left, CustomEvent appends to both copies, and
 * Flush sends when an endpoint is set. Events leave the front of queue_ only after a good reply,
 * and then the file is rewritten to match. sending_ allows one batch at a time, which the removal
 * by count depends on.
 */
#include "services/QueuedAnalytics.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/FileIO.h"
#include "platform/Http.h"
#include "platform/Log.h"

QueuedAnalytics::QueuedAnalytics(Settings settings) : settings_(std::move(settings)) {
    // A batch size of 0 would make Flush send an empty array and remove nothing.
    if (settings_.batchSize == 0) settings_.batchSize = 1;
    Load();
}

// A reply that arrives later sees the flag or the expired pointer and returns before touching
// members.
QueuedAnalytics::~QueuedAnalytics() { *alive_ = false; }

void QueuedAnalytics::Load() {
    if (settings_.path.empty() || !FileIO::Exists(settings_.path)) return;
    std::string text;
    if (!FileIO::ReadAll(settings_.path, text)) {
        Debug::LogWarning("Analytics queue " + settings_.path + " could not be read; new events go after it");
        return;
    }
    std::istringstream in(text);
    std::string line;
    int bad = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        // A usable line is an object with a "name". Good lines are queued as their original text,
        // without being written out again.
        if (j.is_discarded() || !j.is_object() || !j.contains("name")) {
            ++bad;
            continue;
        }
        queue_.push_back(line);
    }
    if (bad) {
        // Keep the damaged file aside rather than losing it, then go on with the good lines.
        FileIO::WriteAtomic(settings_.path + ".damaged", text);
        Debug::LogWarning("Analytics queue had " + std::to_string(bad) + " unreadable lines; kept aside in " +
                          settings_.path + ".damaged");
        Rewrite();
    }
}

void QueuedAnalytics::Rewrite() {
    if (settings_.path.empty()) return;
    std::string text;
    for (const auto& l : queue_) text += l + "\n";
    if (!FileIO::WriteAtomic(settings_.path, text)) Debug::LogWarning("Analytics queue could not be written");
}

void QueuedAnalytics::CustomEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    ++counts_[name];
    // Keeps time and name ahead of the parameters. The compact dump escapes line breaks inside
    // strings, so each event stays on one line, as Load expects.
    nlohmann::ordered_json j;
    double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    j["time"] = now;
    j["name"] = name;
    for (const auto& [k, v] : parameters) j[k] = v;
    // Names are game text; anything odd in them is escaped rather than trusted.
    std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    queue_.push_back(line);
    if (!settings_.path.empty()) {
        std::ofstream out(settings_.path, std::ios::app | std::ios::binary);
        out << line << "\n";
        if (!out) Debug::LogWarning("Analytics event could not be queued: " + name);
    }
    // After a failed batch the queue is still this long, so the next event tries again.
    if (!settings_.endpoint.empty() && queue_.size() >= settings_.batchSize) Flush();
}

void QueuedAnalytics::Flush() {
    if (sending_ || queue_.empty() || settings_.endpoint.empty()) return;
    IHttpClient* http = Http::client();
    if (!http) return;
    std::string batch = "[";
    size_t n = 0;
    while (n < queue_.size() && n < settings_.batchSize) {
        const std::string& l = queue_[n];
        // The 2 covers the comma and the closing bracket. With a limit of 6000 and lines of 300
        // bytes, 19 events make 5719 bytes and a 20th would reach 6021, so the batch stops at 19.
        // The first event is exempt, or one oversized line would block the queue for good. The
        // limit applies before URL escaping, which can lengthen the text.
        if (n > 0 && batch.size() + l.size() + 2 > settings_.maxBatchBytes) break;
        if (n > 0) batch += ",";
        batch += l;
        ++n;
    }
    batch += "]";
    std::string url = settings_.endpoint + (settings_.endpoint.find('?') == std::string::npos ? "?" : "&") +
                      "events=" + Http::EscapeQueryValue(batch);
    sending_ = true;
    std::weak_ptr<bool> alive = alive_;
    // n is captured because new events may join the back of the queue meanwhile; the first n are
    // still the ones sent.
    http->Get(url, HttpOptions{}, [this, alive, n](HttpResponse r) {
        auto a = alive.lock();
        if (!a || !*a) return;
        sending_ = false;
        if (!r.ok) {
            Debug::LogWarning("Analytics batch not sent (" + (r.error.empty() ? std::to_string(r.status) : r.error) +
                              "); kept for later");
            return;
        }
        for (size_t i = 0; i < n && !queue_.empty(); ++i) queue_.pop_front();
        Rewrite();
    });
}
