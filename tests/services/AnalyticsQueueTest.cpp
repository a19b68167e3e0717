/*
 * Drives AnalyticsClient against a queue file on disk and checks that an event stays there until a
 * post reports success. Events enter through CustomEvent, a full batch or Flush hands them to a
 * sender, and the answer decides whether they leave. A blocking sender's result is handled in
 * MainThread::Drain, so those tests have to pump; the asynchronous sender is answered by hand.
 * Rereading the file lets a test compare what is stored with what queued() reports.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "LoopTestEnv.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "services/AnalyticsClient.h"

namespace {
// Reads a queue file back as one JSON value per line. An unreadable file gives an empty vector,
// just like an empty one. The parser throws on a malformed line, so damage left in the file fails
// the test.
std::vector<nlohmann::json> Lines(const std::string& path) {
    std::string text;
    std::vector<nlohmann::json> out;
    if (!FileIO::ReadAll(path, text)) return out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        out.push_back(nlohmann::json::parse(text.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

// Drains main-thread work about once a millisecond until p holds or ten seconds have passed. The
// result is a fresh call of p, so a condition met in the last round still counts.
template <class Pred>
bool PumpUntil(Pred p) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!p() && std::chrono::steady_clock::now() < until) {
        MainThread::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return p();
}

// Stands in for the network: remembers each posted body and answers as told.
struct ScriptedPost {
    std::mutex m;
    std::vector<std::string> bodies;
    bool accept = false;
    // The returned function keeps a pointer to this object, so the ScriptedPost must outlive the
    // client. Tests declare it before the client, which destroys it afterwards.
    AnalyticsClient::Sender Sender() {
        return [this](const std::string&, const std::string& body, long, long) {
            std::lock_guard<std::mutex> lock(m);
            bodies.push_back(body);
            return accept;
        };
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(m);
        return bodies.size();
    }
};
}  // namespace

TEST(AnalyticsQueue, EventsGoToTheQueueFileOneObjectALine) {
    LoopTestEnv env;
    std::string path = (env.dir / "analytics-queue.jsonl").string();
    {
        AnalyticsClient a(path, "");
        a.CustomEvent("Ad Watched");
        // The quotes and the line break must be escaped in the file. Written raw, the break would
        // split this event over two lines, and neither would parse.
        a.CustomEvent("Unlocked achievement Ach7 \"x\"\n(Achievement)");
        a.CustomEvent("Ad Watched", {{"kind", "btc"}});
        EXPECT_EQ(a.counts().at("Ad Watched"), 2);
    }
    auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["name"], "Ad Watched");
    EXPECT_TRUE(lines[0]["time"].is_number());
    EXPECT_GT(lines[0]["time"].get<double>(), 1.5e9);
    EXPECT_EQ(lines[1]["name"], "Unlocked achievement Ach7 \"x\"\n(Achievement)");
    EXPECT_EQ(lines[2]["parameters"]["kind"], "btc");
    // A later run finds them still queued.
    AnalyticsClient again(path, "");
    EXPECT_EQ(again.queued(), 3u);
}

TEST(AnalyticsQueue, BatchesAreSentAndKeptUntilDelivered) {
    LoopTestEnv env;
    ScriptedPost post;
    std::string path = (env.dir / "analytics-queue.jsonl").string();
    AnalyticsClient a(path, "https://stats.test/collect");
    a.sender = post.Sender();
    a.batchSize = 3;
    // So long an interval keeps timed flushes out: a post can come only from a full batch or from
    // Flush.
    a.flushSeconds = 1e9;
    a.CustomEvent("A");
    a.CustomEvent("B");
    EXPECT_EQ(post.count(), 0u);
    a.CustomEvent("C");
    EXPECT_TRUE(a.sending());
    a.CustomEvent("D");  // arrives while the batch is on its way
    // The reply is handled during a drain. A single post is expected because a failed batch is not
    // retried at once, although four events now wait and a batch needs three.
    ASSERT_TRUE(PumpUntil([&] { return !a.sending(); }));
    EXPECT_EQ(post.count(), 1u);

    // The first try failed: nothing is lost.
    EXPECT_EQ(a.queued(), 4u);
    EXPECT_EQ(Lines(path).size(), 4u);

    post.accept = true;
    a.batchSize = 3;
    LogCapture cap;
    // One Flush empties the queue in two posts: A, B and C fill the first, and its success sends D
    // on its own although a batch is three.
    a.Flush();
    ASSERT_TRUE(PumpUntil([&] { return a.queued() == 0 && !a.sending(); }));
    EXPECT_TRUE(Lines(path).empty());
    // The second post carried the first three, in order; the third carried D alone.
    ASSERT_EQ(post.count(), 3u);
    auto second = nlohmann::json::parse(post.bodies[1]);
    ASSERT_EQ(second["events"].size(), 3u);
    EXPECT_EQ(second["events"][0]["name"], "A");
    EXPECT_EQ(second["events"][1]["name"], "B");
    EXPECT_EQ(second["events"][2]["name"], "C");
    EXPECT_EQ(nlohmann::json::parse(post.bodies[2])["events"][0]["name"], "D");
}

// The browser's way: the post is started and answered later, with no thread.
TEST(AnalyticsQueue, AsyncSenderKeepsABatchUntilTheServerTookIt) {
    LoopTestEnv env;
    std::string path = (env.dir / "analytics-queue.jsonl").string();
    std::vector<std::string> bodies;
    std::vector<std::function<void(bool)>> answers;
    // Answers are called in place inside this vector, and a success may append another during the
    // call. Without reserved room, that append could move the std::function that is still running.
    answers.reserve(8);  // an answer may start the next post while it runs
    std::thread::id caller;
    {
        AnalyticsClient a(path, "https://stats.test/collect");
        a.sender = [](const std::string&, const std::string&, long, long) -> bool {
            ADD_FAILURE() << "the thread sender must not be used";
            return false;
        };
        a.asyncSender = [&](const std::string& url, const std::string& body, long connectMs, long totalMs,
                            std::function<void(bool)> done) {
            EXPECT_EQ(url, "https://stats.test/collect");
            EXPECT_EQ(connectMs, a.connectTimeoutMs);
            EXPECT_EQ(totalMs, a.totalTimeoutMs);
            caller = std::this_thread::get_id();
            bodies.push_back(body);
            answers.push_back(std::move(done));
        };
        a.batchSize = 2;
        a.flushSeconds = 1e9;
        a.CustomEvent("A");
        a.CustomEvent("B");
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(caller, std::this_thread::get_id());
        a.CustomEvent("C");  // while the first batch is out: no second post
        EXPECT_EQ(bodies.size(), 1u);
        answers[0](false);  // refused: everything stays
        EXPECT_FALSE(a.sending());
        EXPECT_EQ(a.queued(), 3u);
        EXPECT_EQ(Lines(path).size(), 3u);
        a.Flush();
        ASSERT_EQ(bodies.size(), 2u);
        answers[1](true);  // taken: A and B leave, C goes out next
        EXPECT_EQ(a.queued(), 1u);
        ASSERT_EQ(bodies.size(), 3u);
        EXPECT_EQ(nlohmann::json::parse(bodies[2])["events"][0]["name"], "C");
        ASSERT_EQ(Lines(path).size(), 1u);
        EXPECT_EQ(Lines(path)[0]["name"], "C");
    }
    answers[2](true);  // an answer after the client is gone touches nothing
    // C is still queued, so an event whose success arrives too late can be sent again by the next
    // run.
    AnalyticsClient again(path, "");
    EXPECT_EQ(again.queued(), 1u);
}

TEST(AnalyticsQueue, ReplyAfterTheServiceIsGoneIsIgnored) {
    LoopTestEnv env;
    ScriptedPost post;
    post.accept = true;
    {
        AnalyticsClient a((env.dir / "q.jsonl").string(), "https://stats.test/c?app=1");
        a.sender = post.Sender();
        a.batchSize = 1;
        a.CustomEvent("A");
        // No drain has run yet, so the reply cannot have been handled, however fast the sender
        // was.
        EXPECT_TRUE(a.sending());
    }
    MainThread::Drain();  // must not touch the destroyed queue
    EXPECT_EQ(post.count(), 1u);
}

TEST(AnalyticsQueue, DamagedQueueLinesAreKeptAside) {
    LoopTestEnv env;
    std::string path = (env.dir / "analytics-queue.jsonl").string();
    // The second line is broken JSON; the third, 42, is valid JSON but not an event object. Both
    // count as unreadable, which gives the 2 in the log message.
    ASSERT_TRUE(FileIO::WriteAtomic(path, "{\"time\":1,\"name\":\"A\"}\n{broken\n42\n{\"time\":2,\"name\":\"B\"}\n"));
    LogCapture cap;
    AnalyticsClient a(path, "");
    EXPECT_EQ(a.queued(), 2u);
    EXPECT_TRUE(cap.Contains("Analytics queue had 2 unreadable lines; kept aside in " + path + ".damaged"));
    EXPECT_TRUE(FileIO::Exists(path + ".damaged"));
    EXPECT_EQ(Lines(path).size(), 2u);
}

TEST(AnalyticsQueue, AnOlderQueueFileIsTakenOverWithoutLosingEvents) {
    LoopTestEnv env;
    std::string oldPath = (env.dir / "analytics.jsonl").string();
    std::string path = (env.dir / "analytics-queue.jsonl").string();
    // The older desktop format: parameters beside the name, fractional time.
    ASSERT_TRUE(FileIO::WriteAtomic(oldPath, "{\"time\":1.5,\"name\":\"Old1\"}\n{\"time\":2.5,\"name\":\"Old2\",\"kind\":\"btc\"}\n"));
    AnalyticsClient a(path, "");
    // New is queued before the old file is adopted, yet has to come last: adopted events go in
    // front, keeping Old1, Old2, New in order of age.
    a.CustomEvent("New");
    a.AdoptQueue(oldPath);
    EXPECT_FALSE(FileIO::Exists(oldPath));
    auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["name"], "Old1");
    EXPECT_EQ(lines[1]["kind"], "btc");
    EXPECT_EQ(lines[2]["name"], "New");
    EXPECT_EQ(a.queued(), 3u);
}
