#include "TarvikUI/Publishing/AppStoreScreen.hpp"

#include "AppStoreFake.hpp"
#include "Support/UnansweringKeyring.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"
#include "TarvikUI/Publishing/AppSheet.hpp"
#include "TarvikUI/Publishing/ConnectSheet.hpp"
#include "TarvikUI/Publishing/ReviewReplySheet.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace appStoreScreenTests {

namespace {

using tarvik::testing::AppStoreFake;
using tarvik::testing::LoopbackReply;
using tarvik::testing::LoopbackRequest;
using tarvik::views::ColorScheme;
using tarvik::views::ColorSchemeKey;
using tarvik::views::EnvironmentValues;
using tarvik::views::kind;
using tarvik::views::label;
using tarvik::views::TestHost;
using tarvik::views::text;
using tarvik::views::textContaining;
using tarvik::views::View;

constexpr const char* twoApps = R"({"data":[
    {"id":"1","attributes":{"name":"Orb Notes","bundleId":"app.orb.notes"}},
    {"id":"2","attributes":{"name":"Orb Timer","bundleId":"app.orb.timer"}}]})";

// Runs handed-back work until `query` is shown (or the wait gives up).
bool settle(TestHost& host, const tarvik::views::Query& query)
{
    for (int attempt = 0; attempt < 50 && !host.contains(query); ++attempt)
        host.waitForPosted();
    return host.contains(query);
}

// Renders `view` light and dark as `name`.
void renderBoth(View view, const std::string& name, std::function<void(TestHost&)> prepare = {})
{
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        TestHost host(view, {390, 844}, EnvironmentValues().with<ColorSchemeKey>(scheme));
        if (prepare)
            prepare(host);
        tarvik::testing::writeRender(host, name + (scheme == ColorScheme::dark ? "-dark" : "-light"));
    }
}

// Holds the first request it is asked about until opened. Declared after the fake, so that it opens
// before the fake's server stops.
class Gate {
public:
    ~Gate() { open(); }

    void hold()
    {
        if (m_first.exchange(false)) {
            m_entered.set_value();
            m_opened.wait();
        }
    }
    bool reached() { return m_reached.wait_for(std::chrono::seconds(30)) == std::future_status::ready; }
    void open()
    {
        std::call_once(m_once, [this] { m_open.set_value(); });
    }

private:
    std::atomic<bool> m_first{true};
    std::promise<void> m_entered;
    std::future<void> m_reached = m_entered.get_future();
    std::promise<void> m_open;
    std::shared_future<void> m_opened = m_open.get_future().share();
    std::once_flag m_once;
};

// The keychain in memory, noting on which thread each account's value was read.
class WatchedSecrets final : public tarvik::SecretStore {
public:
    std::optional<std::string> get(std::string_view service, std::string_view account) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_reads.emplace_back(account, std::this_thread::get_id());
        }
        return m_items.get(service, account);
    }
    bool contains(std::string_view service, std::string_view account) override
    {
        return m_items.contains(service, account);
    }
    void remove(std::string_view service, std::string_view account) override { m_items.remove(service, account); }

    // How many times the account's value was read on this thread, and on others.
    std::pair<int, int> reads(std::string_view account)
    {
        std::lock_guard lock(m_mutex);
        std::pair<int, int> counted;
        for (const auto& [read, thread] : m_reads)
            if (read == account)
                ++(thread == std::this_thread::get_id() ? counted.first : counted.second);
        return counted;
    }

private:
    void store(std::string_view service, std::string_view account, std::string_view value) override
    {
        m_items.set(service, account, value);
    }

    tarvik::MemorySecretStore m_items;
    std::mutex m_mutex;
    std::vector<std::pair<std::string, std::thread::id>> m_reads;
};

} // namespace

TEST(AppStoreScreen, IntroductionWithoutAKeyThenTheAppsOrWhyNot)
{
    AppStoreFake fake;
    fake.json("/v1/apps", twoApps);
    const auto introTitle = text(TarvikL10n::s("appstore.intro.title"));
    TestHost intro(View(TarvikAppStoreScreen{}), {390, 844});
    EXPECT_TRUE(settle(intro, introTitle));
    EXPECT_TRUE(fake.server.requests().empty());
    renderBoth(View(TarvikAppStoreScreen{}), "appstore-screen-intro",
               [&](TestHost& host) { settle(host, introTitle); });

    fake.credentials().store();
    TestHost list(View(TarvikAppStoreScreen{}), {390, 844});
    ASSERT_TRUE(settle(list, text("Orb Timer")));
    tarvik::testing::expectTextsDrawn(list, {"Orb Notes", "app.orb.notes", "Orb Timer"});
    renderBoth(View(TarvikAppStoreScreen{}), "appstore-screen-list",
               [](TestHost& host) { settle(host, text("Orb Timer")); });

    fake.json("/v1/apps", R"({"errors":[{"title":"Forbidden","detail":"This key lacks the App Manager role."}]})", 403);
    const std::string refusal = "Forbidden \u2014 This key lacks the App Manager role.";
    TestHost failed(View(TarvikAppStoreScreen{}), {390, 844});
    ASSERT_TRUE(settle(failed, text(refusal)));
    EXPECT_TRUE(failed.contains(text(TarvikL10n::s("appstore.changekey"))));
    renderBoth(View(TarvikAppStoreScreen{}), "appstore-screen-failure",
               [&](TestHost& host) { settle(host, text(refusal)); });

    // Forgetting the key in the connect sheet takes the screen back to its introduction.
    failed.find(text(TarvikL10n::s("appstore.changekey"))).tap();
    ASSERT_TRUE(settle(failed, text(TarvikL10n::s("asc.connect.forget"))));
    failed.find(text(TarvikL10n::s("asc.connect.forget"))).tap();
    EXPECT_TRUE(settle(failed, introTitle));
    EXPECT_EQ(TarvikASCCredentials::stored(), std::nullopt);
}

TEST(ASCConnectSheet, NeverShowsAStoredKeyAndKeepsOnlyAKeyThatWorks)
{
    AppStoreFake fake;
    fake.json("/v1/apps", twoApps);
    const auto stored = fake.credentials();
    stored.store();
    int connected = 0;
    TestHost host(View(TarvikASCConnectSheet{[&] { ++connected; }, [] {}}), {390, 844});
    ASSERT_TRUE(settle(host, text(TarvikL10n::s("asc.connect.stored"))));
    auto fields = host.findAll(kind("TextField"));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].text(), stored.keyID);
    EXPECT_EQ(fields[1].text(), stored.issuerID);
    EXPECT_EQ(fields[2].text(), "");
    EXPECT_FALSE(host.contains(textContaining("PRIVATE KEY")));
    EXPECT_FALSE(host.contains(textContaining("MIGHAgEA")));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("asc.connect.stored"))));
    EXPECT_FALSE(host.find(text(TarvikL10n::s("asc.connect.test"))).isEnabled());
    renderBoth(View(TarvikASCConnectSheet{}), "asc-connect-sheet-stored",
               [](TestHost& shown) { settle(shown, text(TarvikL10n::s("asc.connect.stored"))); });

    // A key that does not read is refused before anything is sent, and the stored one stays.
    fields[2].type("-----BEGIN PRIVATE KEY-----");
    host.find(text(TarvikL10n::s("asc.connect.test"))).tap();
    ASSERT_TRUE(settle(host, text(TarvikL10n::s("asc.error.badkey"))));
    EXPECT_TRUE(fake.server.requests().empty());
    EXPECT_EQ(TarvikASCCredentials::stored(), stored);

    // A new key that App Store Connect accepts is kept as typed, and the owner hears of it.
    TarvikASCCredentials::forget();
    TestHost fresh(View(TarvikASCConnectSheet{[&] { ++connected; }, [] {}}), {390, 844});
    ASSERT_TRUE(settle(fresh, text(TarvikL10n::s("asc.connect.test"))));
    fields = fresh.findAll(kind("TextField"));
    fields[0].type(std::string("  ") + tarvik::testing::ascKeyID);
    fields[2].tap();
    fresh.commit(tarvik::testing::ascKeySEC1);
    fresh.find(text(TarvikL10n::s("asc.connect.test"))).tap();
    ASSERT_TRUE(settle(fresh, text(TarvikL10n::s("asc.connect.ok", {2}))));
    EXPECT_EQ(TarvikASCCredentials::stored(),
              TarvikASCCredentials(tarvik::testing::ascKeyID, "", tarvik::testing::ascKeySEC1));
    for (int attempt = 0; attempt < 50 && connected == 0; ++attempt)
        fresh.waitForPosted();
    EXPECT_EQ(connected, 1);
}

TEST(ASCAppSheet, AFailedLoadSaysWhyAndARepliedReviewIsReloaded)
{
    AppStoreFake fake;
    fake.credentials().store();
    fake.json("/v1/apps/1/appStoreVersions", "", 401);
    fake.json("/v1/apps/1/customerReviews",
              R"({"data":[{"id":"R1","attributes":{"rating":7,"title":"Lovely","body":"Does what it says."}}]})");
    const TarvikASCApp app{"1", "Orb Notes", "app.orb.notes", std::nullopt, std::nullopt};
    TestHost host(View(TarvikASCAppSheet{app, [] {}, {}}), {390, 844});
    ASSERT_TRUE(settle(host, text("Lovely")));
    EXPECT_TRUE(host.contains(text(TarvikASCError::unauthorised().errorDescription())));
    EXPECT_TRUE(host.contains(text("\u2605\u2605\u2605\u2605\u2605")));

    fake.json("/v1/customerReviewResponses", R"({"data":{"id":"X"}})", 201);
    host.find(text("Lovely")).tap();
    ASSERT_TRUE(settle(host, text(TarvikL10n::s("appstore.reply.send"))));
    host.findAll(kind("TextField")).back().type("Thank you!");
    host.find(text(TarvikL10n::s("appstore.reply.send"))).tap();
    const auto reviewLoads = [&] {
        int loads = 0;
        for (const auto& request : fake.server.requests())
            loads += request.target.starts_with("/v1/apps/1/customerReviews");
        return loads;
    };
    for (int attempt = 0; attempt < 50 && reviewLoads() < 2; ++attempt)
        host.waitForPosted();
    EXPECT_EQ(reviewLoads(), 2);
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("appstore.reply.send"))));
    const auto requests = fake.server.requests();
    const auto reply = std::find_if(requests.begin(), requests.end(),
                                    [](const auto& r) { return r.target == "/v1/customerReviewResponses"; });
    ASSERT_NE(reply, requests.end());
    EXPECT_NE(reply->body.find("\"Thank you!\""), std::string::npos);
}

TEST(ASCAppSheet, RendersAVersionFindingsAndReviews)
{
    AppStoreFake fake;
    fake.credentials().store();
    fake.json("/v1/apps/1/appStoreVersions",
              R"({"data":[{"id":"V","attributes":{"versionString":"1.2","appStoreState":"PREPARE_FOR_SUBMISSION",
                  "platform":"MAC_OS"}}]})");
    fake.json("/v1/apps/1/customerReviews", R"({"data":[{"id":"R1","attributes":{"rating":4,"title":"Handy",
        "body":"Quick to open, quicker to write."},"relationships":{"response":{"data":{"id":"P"}}}}]})");
    fake.json("/v1/apps/1/appInfos", R"({"data":[]})");
    fake.json("/v1/appStoreVersions/V/appStoreVersionLocalizations",
              R"({"data":[{"id":"L","attributes":{"description":"Short.","supportUrl":"https://s.example"}}]})");
    fake.json("/v1/appStoreVersionLocalizations/L/appScreenshotSets", R"({"data":[]})");
    const TarvikPageFetch::Fetcher notFound = [](const TarvikPageFetch::Request&, std::stop_token) {
        return TarvikPageFetch::Result(TarvikPageFetch::Page{404, ""});
    };
    const TarvikASCApp app{"1", "Orb Notes", "app.orb.notes", std::nullopt, std::nullopt};
    EXPECT_EQ(TarvikASCAppSheet::stateWords("PREPARE_FOR_SUBMISSION"), "Prepare For Submission");
    renderBoth(View(TarvikASCAppSheet{app, [] {}, notFound}), "asc-app-sheet-findings", [](TestHost& host) {
        settle(host, text("Handy"));
        host.find(text(TarvikL10n::s("rehearsal.run"))).tap();
        settle(host, text(TarvikL10n::s("rehearsal.disclaimer")));
    });
    TestHost host(View(TarvikASCAppSheet{app, [] {}, notFound}), {390, 844});
    settle(host, text("Handy"));
    EXPECT_TRUE(host.contains(text("Prepare For Submission")));
    host.find(text(TarvikL10n::s("rehearsal.run"))).tap();
    ASSERT_TRUE(settle(host, text(TarvikL10n::s("rehearsal.disclaimer"))));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("rehearsal.verdict.rejected", {4}))));

    // The version's own platform is what goes to App Store Connect.
    fake.json("/v1/reviewSubmissions", R"({"data":[{"id":"S"}]})");
    fake.json("/v1/reviewSubmissions/S/items", R"({"data":[{"id":"I"}]})");
    fake.json("/v1/reviewSubmissions/S", R"({"data":{"id":"S"}})");
    host.find(text(TarvikL10n::s("appstore.submit"))).tap();
    ASSERT_TRUE(settle(host, text(TarvikL10n::s("appstore.submitted"))));
    const auto requests = fake.server.requests();
    const auto lookup = std::find_if(requests.begin(), requests.end(),
                                     [](const auto& r) { return r.target.starts_with("/v1/reviewSubmissions?"); });
    ASSERT_NE(lookup, requests.end());
    EXPECT_NE(lookup->target.find("filter%5Bplatform%5D=MAC_OS"), std::string::npos);

    const TarvikASCReview review{"R1",  4,     "Handy",      "Quick to open, quicker to write.",
                                 "ada", "GBR", std::nullopt, true};
    renderBoth(View(TarvikReviewReplySheet{review, [] {}}), "asc-reply-sheet");
}

TEST(AppStoreScreen, ThePrivateKeyIsReadOnlyOffTheWindowsThread)
{
    AppStoreFake fake;
    const auto secrets = std::make_shared<WatchedSecrets>();
    TarvikKeychain::useStore(secrets);
    fake.json("/v1/apps", R"({"errors":[{"title":"Forbidden"}]})", 403);
    fake.credentials().store();
    TestHost host(View(TarvikAppStoreScreen{}), {390, 844});
    ASSERT_TRUE(settle(host, text("Forbidden")));
    host.find(text(TarvikL10n::s("appstore.changekey"))).tap();
    ASSERT_TRUE(settle(host, text(TarvikL10n::s("asc.connect.stored"))));
    EXPECT_EQ(host.findAll(kind("TextField")).front().text(), tarvik::testing::ascKeyID);
    const auto [here, elsewhere] = secrets->reads("asc.privateKey");
    EXPECT_EQ(here, 0);
    EXPECT_GT(elsewhere, 0) << "the worker signs with it";
}

TEST(AppStoreScreen, TheScreenAndTheConnectSheetDrawASpinnerUntilTheKeyringAnswers)
{
    AppStoreFake fake;
    fake.json("/v1/apps", twoApps);
    const auto kept = fake.credentials();
    const auto keyring = std::make_shared<tarvik::testing::UnansweringKeyring>();
    keyring->items().set(TarvikKeychain::service, "asc.keyID", kept.keyID);
    keyring->items().set(TarvikKeychain::service, "asc.issuerID", kept.issuerID);
    keyring->items().set(TarvikKeychain::service, "asc.privateKey", kept.privateKeyPEM);
    TarvikKeychain::useStore(keyring);

    TestHost screen(View(TarvikAppStoreScreen{}), {390, 844});
    TestHost sheet(View(TarvikASCConnectSheet{}), {390, 844});
    ASSERT_TRUE(keyring->waitUntilAsked());
    screen.frame();
    sheet.frame();
    EXPECT_FALSE(keyring->answering()) << "a frame waited for the keyring";
    for (TestHost* host : {&screen, &sheet}) {
        EXPECT_TRUE(host->contains(kind("ProgressView")));
        EXPECT_FALSE(host->contains(text(TarvikL10n::s("appstore.intro.title")))) << "no key is not what was said";
    }
    EXPECT_FALSE(sheet.contains(kind("TextField"))) << "nothing typed meanwhile is overwritten by the answer";

    keyring->answer();
    ASSERT_TRUE(settle(screen, text("Orb Timer")));
    ASSERT_TRUE(settle(sheet, text(TarvikL10n::s("asc.connect.stored"))));
    EXPECT_EQ(sheet.findAll(kind("TextField")).front().text(), kept.keyID);
}

TEST(AppStoreScreen, WhatASheetSendsOrKeepsFinishesWhenTheSheetIsClosed)
{
    AppStoreFake fake;
    Gate test;
    fake.handle("/v1/apps", [&](const LoopbackRequest&) {
        test.hold();
        return LoopbackReply{.status = 200, .body = twoApps, .contentType = "application/json"};
    });
    TestHost host(View(TarvikAppStoreScreen{}), {390, 844});
    ASSERT_TRUE(settle(host, text(TarvikL10n::s("appstore.connect"))));
    host.find(text(TarvikL10n::s("appstore.connect"))).tap();
    ASSERT_TRUE(settle(host, text(TarvikL10n::s("asc.connect.test"))));
    auto fields = host.findAll(kind("TextField"));
    ASSERT_EQ(fields.size(), 3u);
    fields[0].type(tarvik::testing::ascKeyID);
    fields[2].tap();
    host.commit(tarvik::testing::ascKeySEC1);
    host.find(text(TarvikL10n::s("asc.connect.test"))).tap();
    ASSERT_TRUE(test.reached());
    host.find(label("Close")).tap();
    ASSERT_FALSE(host.contains(text(TarvikL10n::s("asc.connect.test"))));
    test.open();
    // The key that worked is kept and the screen, told so, lists the apps.
    ASSERT_TRUE(settle(host, text("Orb Timer")));
    EXPECT_EQ(TarvikASCCredentials::stored(),
              TarvikASCCredentials(tarvik::testing::ascKeyID, "", tarvik::testing::ascKeySEC1));

    // A submission goes through to its last request though its sheet was closed on the first.
    fake.json("/v1/apps/1/appStoreVersions",
              R"({"data":[{"id":"V","attributes":{"versionString":"1.2","appStoreState":"PREPARE_FOR_SUBMISSION"}}]})");
    fake.json("/v1/apps/1/customerReviews", R"({"data":[]})");
    Gate submission;
    fake.handle("/v1/reviewSubmissions", [&](const LoopbackRequest&) {
        submission.hold();
        return LoopbackReply{.status = 200, .body = R"({"data":[{"id":"S"}]})", .contentType = "application/json"};
    });
    fake.json("/v1/reviewSubmissions/S/items", R"({"data":[{"id":"I"}]})");
    fake.json("/v1/reviewSubmissions/S", R"({"data":{"id":"S"}})");
    host.find(text("Orb Notes")).tap();
    ASSERT_TRUE(settle(host, text(TarvikL10n::s("appstore.submit"))));
    host.find(text(TarvikL10n::s("appstore.submit"))).tap();
    ASSERT_TRUE(submission.reached());
    host.findAll(label("Close")).back().tap();
    ASSERT_FALSE(host.contains(text(TarvikL10n::s("appstore.submit"))));
    submission.open();
    const auto submitted = [&] {
        const auto requests = fake.server.requests();
        return std::any_of(requests.begin(), requests.end(), [](const auto& request) {
            return request.method == "PATCH" && request.target == "/v1/reviewSubmissions/S";
        });
    };
    for (int attempt = 0; attempt < 50 && !submitted(); ++attempt)
        host.waitForPosted();
    EXPECT_TRUE(submitted());
    EXPECT_TRUE(host.contains(text("Orb Timer")));
}

} // namespace appStoreScreenTests
