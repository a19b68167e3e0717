/*
 * Feeds Application::OpenURL good and bad addresses, then checks the host, the record of opened
 * links and the log against each other. Host and record belong to Application and outlast a test,
 * so each test sets the host it needs and clears the record at its end.
 */
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/Log.h"

namespace {
struct RecordingHost : IApplicationHost {
    std::vector<std::string> opened;
    void OpenURL(const std::string& url) override { opened.push_back(url); }
    void Quit() override {}
};
}  // namespace

// Links come from remote settings and scene data: only a web address reaches the system.
TEST(OpenLink, OnlyWebAddressesWithAHostReachTheSystem) {
    struct Case {
        std::string url;
        bool opens;
    } cases[] = {
        {"https://play.test/store?id=shopfront", true},
        {"http://127.0.0.1:8765/x", true},
        {"HTTPS://Video.test/Channel", true},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"http://?q=1", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"mailto:someone@test", false},
        {"xdg-open https://a.test", false},
        {" https://a.test", false},
        {"https://a.test/\nrm -rf", false},
        {"https://a.test/ b", false},
        {"ftp://a.test", false},
        {"", false},
    };
    RecordingHost host;
    Application::SetHost(&host);
    Application::ResetRecords();
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // A new capture for each case, so an earlier refusal can't satisfy this one.
        LogCapture log;
        Application::OpenURL(c.url);
        if (c.opens) expected.push_back(c.url);
        EXPECT_EQ(log.Contains("Not opening a link that is not a web address: " + c.url), !c.opens) << c.url;
    }
    // The host is a local: Application must drop its address before the test returns.
    Application::SetHost(nullptr);
    EXPECT_EQ(host.opened, expected);
    EXPECT_EQ(Application::openedUrls(), expected);
    Application::ResetRecords();
}

TEST(OpenLink, WithoutABrowserTheLinkIsLogged) {
    Application::SetHost(nullptr);
    LogCapture log;
    Application::OpenURL("https://store.test/");
    EXPECT_TRUE(log.Contains("Link (no browser in this run): https://store.test/"));
    Application::ResetRecords();
}
