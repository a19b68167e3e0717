/*
 * Records game events in a queue held both in memory and in a file, and posts them in batches when
 * an endpoint is set. CustomEvent adds to both copies, MaybeFlush decides whether a batch is due,
 * Flush sends it, and Sent takes the answer, trims the queue on success and starts the next batch.
 * One batch is in flight at a time, guarded by sending_. The worker thread uses its own copies and
 * posts its result back to the main thread, so the queue has no lock and must be used from the
 * main thread.
 */
#include "services/AnalyticsClient.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

namespace {
// A steady clock keeps the flush interval right when the system time is changed. Its values mean
// something only as differences.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

AnalyticsClient::AnalyticsClient(std::string queuePath, std::string endpoint)
    : path_(std::move(queuePath)), endpoint_(std::move(endpoint)) {
    lastFlush_ = Now();
    Load();
}

// Clearing the flag first makes a result that is still waiting on the main thread skip Sent. The
// join then waits for a running post, which can take up to the sender's timeout.
AnalyticsClient::~AnalyticsClient() {
    *alive_ = false;
    if (worker_.joinable()) worker_.join();
}

void AnalyticsClient::ReadQueueFile(const std::string& path, std::deque<std::string>& out, bool& rewrite) {
    rewrite = false;
    std::string text;
    if (path.empty() || !FileIO::Exists(path)) return;
    if (!FileIO::ReadAll(path, text)) {
        Debug::LogWarning("Analytics queue " + path + " could not be read; new events go after it");
        return;
    }
    std::istringstream in(text);
    std::string line;
    int bad = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // With exceptions turned off, a bad line gives a discarded value instead of throwing, so
        // one damaged line does not cost the others.
        auto e = nlohmann::json::parse(line, nullptr, false);
        if (e.is_discarded() || !e.is_object() || !e.contains("name")) {
            ++bad;
            continue;
        }
        out.push_back(line);
    }
    if (bad) {
        // The damaged file is kept aside rather than lost; the good lines go on.
        FileIO::WriteAtomic(path + ".damaged", text);
        Debug::LogWarning("Analytics queue had " + std::to_string(bad) + " unreadable lines; kept aside in " + path +
                          ".damaged");
        // Tells the caller that the file still holds the bad lines and has to be written again
        // from the good ones.
        rewrite = true;
    }
}

// Called from the constructor, so the default maxQueued applies here. With 5003 stored events the
// 3 oldest are dropped, and the file is rewritten to match.
void AnalyticsClient::Load() {
    bool rewrite = false;
    ReadQueueFile(path_, queue_, rewrite);
    if (queue_.size() > maxQueued) rewrite = true;
    while (queue_.size() > maxQueued) queue_.pop_front();
    if (rewrite) Rewrite();
}

void AnalyticsClient::AdoptQueue(const std::string& oldPath) {
    if (oldPath.empty() || oldPath == path_ || !FileIO::Exists(oldPath)) return;
    std::deque<std::string> old;
    bool rewrite = false;
    ReadQueueFile(oldPath, old, rewrite);
    bool moved = old.empty();
    if (!old.empty()) {
        // Adopted events go in front, as the oldest, so the trim below reaches them first: 5
        // adopted before 4998 of ours make 5003, and 3 of the adopted ones go.
        queue_.insert(queue_.begin(), old.begin(), old.end());
        while (queue_.size() > maxQueued) queue_.pop_front();
        moved = Rewrite();
    }
    // Only once the events are in our own file does the old one go.
    if (moved) std::remove(oldPath.c_str());
    MaybeFlush();
}

// Writes the whole queue. The result matters to AdoptQueue, which keeps the old file if this
// returns false, as it does when there is no path.
bool AnalyticsClient::Rewrite() {
    if (path_.empty()) return false;
    std::string bytes;
    for (auto& l : queue_) bytes += l + "\n";
    if (FileIO::WriteAtomic(path_, bytes)) return true;
    Debug::LogWarning("Analytics queue could not be written to " + path_);
    return false;
}

void AnalyticsClient::Append(const std::string& line) {
    if (path_.empty()) return;
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    out << line << "\n";
    if (!out) Debug::LogWarning("Analytics event could not be written to " + path_);
}

void AnalyticsClient::CustomEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    ++counts_[name];
    nlohmann::json e;
    e["name"] = name;
    e["parameters"] = parameters;
    e["time"] = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Indent -1 keeps the event on one line, which the file format depends on. The replace handler
    // swaps invalid UTF-8 for a substitute character, where the default would throw.
    std::string line = e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    queue_.push_back(line);
    // An append can't remove the oldest line from the file, so a full queue costs a complete
    // rewrite per event, while the usual case adds one line.
    if (queue_.size() > maxQueued) {
        queue_.pop_front();
        Rewrite();
    } else {
        Append(line);
    }
    MaybeFlush();
}

void AnalyticsClient::MaybeFlush() {
    if (endpoint_.empty() || sending_ || queue_.empty()) return;
    // A full batch goes at once, a smaller one after flushSeconds. No timer runs here: the check
    // happens when an event is recorded or a queue adopted.
    if (queue_.size() >= batchSize || Now() - lastFlush_ >= flushSeconds) Flush();
}

void AnalyticsClient::Flush() {
    if (endpoint_.empty() || sending_ || queue_.empty()) return;
    // Assigning to a std::thread that is still joinable would terminate the program, so the
    // finished worker is joined before it is replaced.
    if (worker_.joinable()) worker_.join();  // the last one has finished: it posted its result
    size_t count = std::min(batchSize, queue_.size());
    std::string body = "{\"events\":[";
    // The events are already serialized, so they are joined as text: two events a and b give
    // {"events":[a,b]}.
    for (size_t i = 0; i < count; ++i) body += (i ? "," : "") + queue_[i];
    body += "]}";
    sending_ = true;
    lastFlush_ = Now();
    // The callbacks hold a weak pointer and test it before using this, since the client may be
    // destroyed before the answer arrives.
    std::weak_ptr<bool> alive = alive_;
    if (asyncSender) {
        asyncSender(endpoint_, body, connectTimeoutMs, totalTimeoutMs, [this, alive, count](bool ok) {
            if (auto a = alive.lock(); a && *a) Sent(count, ok);
        });
        return;
    }
    // Everything the send needs is copied or moved into the thread. The captured this is used only
    // later, on the main thread, after the alive check.
    worker_ = std::thread([this, alive, count, body = std::move(body), url = endpoint_, send = sender,
                           c = connectTimeoutMs, t = totalTimeoutMs] {
        bool ok = send(url, body, c, t);
        MainThread::Post([this, alive, count, ok] {
            if (auto a = alive.lock(); a && *a) Sent(count, ok);
        });
    });
}

void AnalyticsClient::Sent(size_t count, bool ok) {
    sending_ = false;
    if (!ok) {
        Debug::LogWarning("Analytics batch was not accepted; kept for later");
        return;
    }
    for (size_t i = 0; i < count && !queue_.empty(); ++i) queue_.pop_front();
    Rewrite();
    // With 45 events queued and a batch size of 20, this sends 20, 20 and then 5. A refused batch
    // returns above, which ends the chain.
    Flush();  // work through a backlog while the server takes it
}

