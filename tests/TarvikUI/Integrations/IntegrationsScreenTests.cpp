/*
 * Drives the integrations screen in a test host against a loopback HTTP server that plays the
 * GitHub API. The fixture points TARVIK_GITHUB_API at that server and owns the token the screen is
 * bound to, so a test can set the token, pump posted work until the result shows, then check both
 * the text and the requests received. Replies are registered before the screen is hosted, because
 * a screen that starts with a token loads by itself.
 */
#include "TarvikUI/Integrations/IntegrationsScreen.hpp"

#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace {

using tarvik::views::Binding;
using tarvik::views::TestHost;
using tarvik::views::text;
using tarvik::views::View;
using LoadKind = TarvikIntegrationsScreen::LoadState::Kind;

// Entry 0 is the private one. The day is i % 9 + 1, so nine entries run from 2026-01-01 for repo-0
// to 2026-01-09 for repo-8; a tenth would start again at day 1 and no longer be the newest.
std::string repositoriesJSON(int count)
{
    std::string body = "[";
    for (int i = 0; i < count; ++i)
        body += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"full_name":"ada/repo-)" +
                std::to_string(i) + R"(","private":)" + (i == 0 ? "true" : "false") +
                R"(,"clone_url":"https://github.com/ada/repo.git","updated_at":"2026-01-0)" +
                std::to_string(i % 9 + 1) + R"(T00:00:00Z"})";
    return body + "]";
}

class IntegrationsScreenTest : public ::testing::Test {
protected:
    View screen(bool paired = false)
    {
        return View(TarvikIntegrationsScreen{Binding<std::optional<std::string>>(token), paired, [] {}});
    }
    // Results arrive through posted work, so this pumps the host up to 50 times and stops early
    // once the text shows. The assertion returns from this helper alone: the calling test runs on
    // after a failure.
    static void waitFor(TestHost& host, const std::string& shown)
    {
        for (int attempt = 0; attempt < 50 && !host.contains(text(shown)); ++attempt)
            host.waitForPosted();
        ASSERT_TRUE(host.contains(text(shown))) << shown;
    }

    // Must stay above api, whose initializer asks the server for its address; members are built in
    // declaration order.
    tarvik::testing::LoopbackServer github;
    tarvik::testing::ScopedEnvironment api{"TARVIK_GITHUB_API", github.url("")};
    tarvik::views::Tracked<std::optional<std::string>> token{std::nullopt};
};

TEST_F(IntegrationsScreenTest, AScreenWithATokenLoadsOnceAndShowsSixRepositories)
{
    github.reply("/user/repos", {.body = repositoriesJSON(9), .contentType = "application/json"});
    token.set("ghp_1");
    TestHost host(screen(true), {390, 844});
    // Waiting for the newest entry proves the list has arrived before it is counted. Six of nine
    // leaves repo-8 down to repo-3, so repo-0 is cut.
    waitFor(host, "ada/repo-8");
    // Newest first: the reader orders them by their last update.
    EXPECT_EQ(host.findAll(tarvik::views::textContaining("ada/repo-")).size(), 6u);
    EXPECT_TRUE(host.contains(text("ada/repo-8")));
    EXPECT_FALSE(host.contains(text("ada/repo-0")));
    EXPECT_EQ(github.requests().size(), 1u);
    EXPECT_EQ(github.requests()[0].header("authorization"), "Bearer ghp_1");
    EXPECT_TRUE(host.contains(text("Paired: these sources are read on your computer.")));
    for (const char* source : {"Claude Code", "Cursor"})
        EXPECT_TRUE(host.contains(text(source))) << source;
    tarvik::testing::writeRender(host, "integrations-screen");

    host.find(text("Disconnect")).tap();
    EXPECT_EQ(token.peek(), std::nullopt);
    EXPECT_TRUE(host.contains(text("Connect")));
}

TEST_F(IntegrationsScreenTest, RefusalsAndOddStatusesFailWithTheirOwnText)
{
    // A 201 counts as a failure although it is a success code, and a 200 whose body is not JSON
    // gets the same text as a failed connection.
    const struct {
        int status;
        std::string shown;
    } cases[] = {{401, "GitHub refused this token. Check it and try again."},
                 {201, "GitHub could not list your repositories just now."},
                 {200, "GitHub could not be reached. Check your connection."}};
    for (const auto& c : cases) {
        github.reply("/user/repos", {.status = c.status, .body = c.status == 200 ? "not json" : "[]"});
        const auto loaded = TarvikIntegrationsScreen::load("ghp_1");
        EXPECT_EQ(loaded.state, (TarvikIntegrationsScreen::LoadState{LoadKind::failed, c.shown})) << c.status;
    }
    // No address at all, and one a token may not travel to in the clear.
    for (const std::string address : {"github", "http://github.example.org"}) {
        // Covers the fixture's address for one pass, so these loads do not reach the loopback
        // server and add nothing to its request count.
        tarvik::testing::ScopedEnvironment elsewhere("TARVIK_GITHUB_API", address);
        EXPECT_EQ(TarvikIntegrationsScreen::load("ghp_1").state,
                  (TarvikIntegrationsScreen::LoadState{LoadKind::failed,
                                                       "GitHub could not be reached. Check your connection."}))
            << address;
    }
    github.reply("/user/repos", {.status = 401, .body = "{}"});
    token.set("ghp_bad");
    TestHost host(screen(), {390, 844});
    waitFor(host, "GitHub refused this token. Check it and try again.");
    host.find(text("Try again")).tap();
    // Three direct loads and the screen's own first load make four requests, and the retry is the
    // fifth. The failure text was already on screen before the tap, so the wait is on the count
    // instead.
    for (int attempt = 0; attempt < 50 && github.requests().size() < 5; ++attempt)
        host.waitForPosted();
    waitFor(host, "Try again");
    EXPECT_EQ(github.requests().size(), 5u);
    EXPECT_EQ(github.requests().back().header("authorization"), "Bearer ghp_bad");
}

TEST_F(IntegrationsScreenTest, ConnectTakesTheDraftBetweenSpacesAndLoadsAtOnce)
{
    github.reply("/user/repos", {.body = "[]", .contentType = "application/json"});
    TestHost host(screen(), {390, 844});
    EXPECT_TRUE(host.contains(text("Pair a computer to read these sources.")));
    host.find(text("Connect")).tap();
    EXPECT_EQ(token.peek(), std::nullopt) << "an empty draft does nothing";
    // The tab and the spaces around the draft must be gone by the time it becomes the token.
    host.find(tarvik::views::kind("SecureField")).type(" \tghp_2 ");
    host.find(text("Connect")).tap();
    EXPECT_EQ(token.peek(), "ghp_2");
    waitFor(host, "No repositories yet.");
}

} // namespace
