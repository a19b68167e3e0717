/*
 * Tests the analytics service that keeps events in a file, one JSON object a line, and sends them
 * in the query of a GET-style address. A fake HTTP client records each request and gives its reply
 * only when the main thread is drained, so a test can look at the state while a batch is under
 * way. The tests follow events from the file to a batch, and back to waiting when the sending
 * fails. The file is read directly as well, because the count in memory alone would not show what
 * survives a restart.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LoopTestEnv.h"
#include "platform/FileIO.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "services/QueuedAnalytics.h"

namespace {
// Reads the queue file back as parsed objects; a file that can't be read gives an empty list.
// Every line has to end in a newline and hold valid JSON, since parse throws on anything else.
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
}  // namespace

TEST(QueuedAnalytics, EventsGoToTheQueueFileOneObjectALine) {
    LoopTestEnv env;
    std::string path = (env.dir / "analytics.jsonl").string();
    {
        // With no address, and three events against a batch size of 20, nothing is sent and all of
        // them stay in the file.
        QueuedAnalytics a({path, "", 20, 6000});
        a.CustomEvent("Ad Watched");
        a.CustomEvent("Unlocked achievement Ach7 \"x\"\n(Achievement)");
        a.CustomEvent("Ad Watched", {{"kind", "btc"}});
        EXPECT_EQ(a.counts().at("Ad Watched"), 2);
    }
    auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["name"], "Ad Watched");
    EXPECT_TRUE(lines[0]["time"].is_number());
    // Unix time in seconds is above 1.5e9, while a time counted from the start of the program
    // would be far below it.
    EXPECT_GT(lines[0]["time"].get<double>(), 1.5e9);
    // The quotes and the line break in the name must be escaped in the file, or this event would
    // spread over two lines and break the count of three.
    EXPECT_EQ(lines[1]["name"], "Unlocked achievement Ach7 \"x\"\n(Achievement)");
    EXPECT_EQ(lines[2]["kind"], "btc");
    // A later run finds them still queued.
    QueuedAnalytics again({path, "", 20, 6000});
    EXPECT_EQ(again.pending(), 3u);
}

TEST(QueuedAnalytics, BatchesAreSentAndKeptUntilDelivered) {
    LoopTestEnv env;
    FakeHttpClient http;
    Http::SetClient(&http);
    std::string path = (env.dir / "analytics.jsonl").string();
    // The batch size is 3, so A and B wait and C sets off the first request.
    QueuedAnalytics a({path, "https://stats.test/collect", 3, 6000});
    a.CustomEvent("A");
    a.CustomEvent("B");
    EXPECT_TRUE(http.requested.empty());
    a.CustomEvent("C");
    ASSERT_EQ(http.requested.size(), 1u);
    // rfind with position 0 looks only at the start, so this checks the beginning of the address.
    EXPECT_EQ(http.requested[0].rfind("https://stats.test/collect?events=", 0), 0u);
    EXPECT_TRUE(a.sending());
    a.CustomEvent("D");  // arrives while the batch is on its way
    EXPECT_EQ(http.requested.size(), 1u);

    // The first try fails: nothing is lost.
    LogCapture cap;
    // The fake's reply arrives here. Until then the batch counts as being sent and D can't start
    // another request.
    MainThread::Drain();
    EXPECT_FALSE(a.sending());
    // The three events of the failed batch and D, which came in meanwhile.
    EXPECT_EQ(a.pending(), 4u);
    EXPECT_EQ(Lines(path).size(), 4u);
    EXPECT_TRUE(cap.Contains("Analytics batch not sent (no reply scripted); kept for later"));

    http.fallback = {true, 200, "", ""};
    // The retry again takes the three oldest, so four waiting events become one.
    a.Flush();
    MainThread::Drain();
    EXPECT_EQ(a.pending(), 1u);
    auto left = Lines(path);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["name"], "D");
    // The batch carried the first three, in order.
    std::string sent = http.requested[1];
    // %22 is an encoded double quote, so this finds the name "A" as a JSON string and not a letter
    // A elsewhere in the address.
    EXPECT_LT(sent.find("%22A%22"), sent.find("%22B%22"));
    EXPECT_LT(sent.find("%22B%22"), sent.find("%22C%22"));
    EXPECT_EQ(sent.find("%22D%22"), std::string::npos);
    Http::SetClient(nullptr);
}

TEST(QueuedAnalytics, ReplyAfterTheServiceIsGoneIsIgnored) {
    LoopTestEnv env;
    FakeHttpClient http;
    http.fallback = {true, 200, "", ""};
    Http::SetClient(&http);
    {
        // A batch size of 1 sends the event at once. The address already has a query, so the
        // events must be joined with & and not with a second question mark.
        QueuedAnalytics a({(env.dir / "q.jsonl").string(), "https://stats.test/c?app=1", 1, 6000});
        a.CustomEvent("A");
        ASSERT_EQ(http.requested.size(), 1u);
        EXPECT_NE(http.requested[0].find("c?app=1&events="), std::string::npos);
    }
    MainThread::Drain();  // must not touch the destroyed queue
    Http::SetClient(nullptr);
}

TEST(QueuedAnalytics, DamagedQueueLinesAreKeptAside) {
    LoopTestEnv env;
    std::string path = (env.dir / "analytics.jsonl").string();
    // Two of the four lines are good. The others are broken JSON and the number 42, which parses
    // but is not an object, so both count as unreadable.
    ASSERT_TRUE(FileIO::WriteAtomic(path, "{\"time\":1,\"name\":\"A\"}\n{broken\n42\n{\"time\":2,\"name\":\"B\"}\n"));
    LogCapture cap;
    QueuedAnalytics a({path, "", 20, 6000});
    EXPECT_EQ(a.pending(), 2u);
    EXPECT_TRUE(cap.Contains("Analytics queue had 2 unreadable lines; kept aside in " + path + ".damaged"));
    EXPECT_TRUE(FileIO::Exists(path + ".damaged"));
    // The queue file itself must hold just the good lines now; Lines would throw on the broken
    // one.
    EXPECT_EQ(Lines(path).size(), 2u);
}
