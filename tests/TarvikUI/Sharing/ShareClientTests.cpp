#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/AppDocument/DocumentBudget.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {

constexpr const char* planted = "sk-ant-api03-"
                                "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789AbCdEfGh";

TarvikAppDocument shareSample()
{
    TarvikAppDocument document = TarvikAppExample::habitTracker();
    document.sources = std::vector<TarvikSourceFile>{{"App/App.swift", "import SwiftUI\n"}};
    return document;
}

bool isShortCode(const std::string& code)
{
    return code.size() == TarvikShareClient::codeLength &&
           code.find_first_not_of(TarvikShareClient::alphabet) == std::string::npos;
}

class ShareClientBackendTest : public HostedClientFixture {};

// Whoever reads the app published under a web name, as anyone may, finds no share id that writes
// the rows of the people the app was shared with by link; those people still share theirs.
TEST_F(ShareClientBackendTest, AnAppPublishedUnderAWebNameCarriesNoShareIDOfTheRowsSharedByLink)
{
    const std::string privateShare = "3D5A6B7C-8D9E-4F0A-9B1C-2D3E4F5A6B7C";
    TarvikAppDocument document = shareSample();
    document.collections = {{"items", {{"item", "text"}}, std::vector<TarvikRecordRow>{}, true, privateShare},
                            {"notes", {{"note", "text"}}, std::vector<TarvikRecordRow>{}, false, std::nullopt}};
    const auto code = TarvikShareClient::code(TarvikShareClient::publish(document));
    ASSERT_TRUE(code);
    EXPECT_EQ(TarvikShareClient::fetch(*code).collections[0].shareID, privateShare) << "shared by link";

    TarvikShareClient::publish(document, "groceries");
    const auto published = call("GET", "/rest/v1/shared_apps?short_code=eq.groceries&select=document", {},
                                server->publishableKey());
    ASSERT_EQ(published.status, 200);
    EXPECT_EQ(published.body.find(privateShare), std::string::npos) << published.body;
    const TarvikAppDocument onTheWeb = TarvikShareClient::fetch("groceries");
    ASSERT_EQ(onTheWeb.collections.size(), 2u);
    EXPECT_TRUE(onTheWeb.collections[0].shareID && Uuid::parse(*onTheWeb.collections[0].shareID))
        << "the published copy's visitors share rows of their own";
    EXPECT_FALSE(onTheWeb.collections[1].shareID);
}

TEST_F(ShareClientBackendTest, APublishedAppIsFetchedByTheCodeItsLinkCarries)
{
    const TarvikAppDocument document = shareSample();
    const std::string link = TarvikShareClient::publish(document);
    // The backend is on this machine, so the link is its own page.
    ASSERT_TRUE(link.starts_with(server->url() + "/a/")) << link;
    const auto code = TarvikShareClient::code(link);
    ASSERT_TRUE(code);
    EXPECT_TRUE(isShortCode(*code)) << *code;
    EXPECT_EQ(TarvikShareClient::fetch(*code), document);
    EXPECT_EQ(TarvikShareClient::availability(*code), TarvikShareClient::Availability::taken);

    const auto taken = errorOf<TarvikShareError>([&] { TarvikShareClient::publish(document, *code); });
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, TarvikShareError::nameTaken());
    EXPECT_EQ(taken->errorDescription(), TarvikL10n::s("publish.error.taken"));

    EXPECT_EQ(TarvikShareClient::publish(document, "café"), server->url() + "/a/caf%C3%A9");
    EXPECT_EQ(TarvikShareClient::fetch("café").name, document.name);
    EXPECT_EQ(TarvikShareClient::availability("weather"), TarvikShareClient::Availability::free);
    EXPECT_TRUE(TarvikShareClient::isAvailable("weather"));
    const auto missing = errorOf<TarvikShareError>([] { TarvikShareClient::fetch("NOSUCH00"); });
    EXPECT_EQ(missing, TarvikShareError::notFound());
}

TEST_F(ShareClientBackendTest, ACredentialAnywhereInTheDocumentRefusesThePublishNamingItsPlace)
{
    struct Case {
        const char* name;
        std::function<void(TarvikAppDocument&)> plant;
        std::string named;
    } cases[] = {
        {"a source file",
         [](TarvikAppDocument& document) {
             document.sources->push_back({"App/Keys.swift", std::string("let a = 1\nlet key = \"") + planted + "\"\n"});
         },
         "\u201cApp/Keys.swift\u201d holds what looks like a secret on line 2"},
        {"a text of the app", [](TarvikAppDocument& document) { document.tagline = std::string("Use ") + planted; },
         "at tagline holds what looks like a secret on line 1"},
    };
    for (const Case& attempt : cases) {
        TarvikAppDocument document = shareSample();
        attempt.plant(document);
        const auto refused = errorOf<TarvikShareError>([&] { TarvikShareClient::publish(document, "planted"); });
        ASSERT_TRUE(refused) << attempt.name;
        EXPECT_EQ(refused->kind(), TarvikShareError::Kind::secret) << attempt.name;
        EXPECT_NE(refused->errorDescription().find(attempt.named), std::string::npos) << refused->errorDescription();
        EXPECT_EQ(refused->errorDescription().find(planted), std::string::npos) << "the secret is masked";
        EXPECT_TRUE(TarvikShareClient::isAvailable("planted")) << attempt.name << ": nothing was stored";
    }
}

// What the backend never answers, from a server of the test's own.
class ShareClientFakeTest : public ::testing::Test {
protected:
    void SetUp() override { TarvikKeychain::useStore(std::make_shared<MemorySecretStore>()); }

    TarvikHome home;
    LoopbackServer fake;
    ScopedEnvironment address{"TARVIK_BACKEND_URL", fake.url("")};
    ScopedEnvironment key{"TARVIK_BACKEND_KEY", "publishable-test-key"};
};

TEST_F(ShareClientFakeTest, RequestsCarryThePublishableKeyAsTheBearerAndPublishReadsOnlyTheStatus)
{
    fake.reply("/rest/v1/shared_apps", {.status = 201});
    const TarvikAppDocument document = shareSample();
    EXPECT_EQ(TarvikShareClient::publish(document, "weather"), fake.url("/a/weather"));
    const auto sent = fake.requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("apikey"), "publishable-test-key");
    EXPECT_EQ(sent.header("authorization"), "Bearer publishable-test-key");
    EXPECT_EQ(sent.header("prefer"), "return=minimal");
    const json::Value body = json::parse(sent.body);
    EXPECT_EQ(body.size(), 2u);
    EXPECT_EQ(body.at("short_code"), "weather");
    EXPECT_EQ(body.at("document"), json::parse(document.encoded()));
}

TEST_F(ShareClientFakeTest, EveryAnswerOfTheBackendMapsToItsOutcome)
{
    using Availability = TarvikShareClient::Availability;
    struct Case {
        const char* name;
        LoopbackReply reply;
        Availability availability;
        std::function<void()> fetchOutcome; // expectations on fetch
    } cases[] = {
        {"an empty answer",
         {.body = "[]"},
         Availability::free,
         [] {
             EXPECT_EQ(errorOf<TarvikShareError>([] { TarvikShareClient::fetch("X"); }), TarvikShareError::notFound());
         }},
        {"a row",
         {.body = R"([{"short_code":"X","document":{"name":"Found"}}])"},
         Availability::taken,
         [] { EXPECT_EQ(TarvikShareClient::fetch("X").name, "Found"); }},
        {"a document that makes more than a window may build",
         {.body = R"([{"short_code":"X","document":{"name":"Lines","screens":[{"id":"s","title":"S","root":)"
                  R"({"column":{"spacing":0,"_1":[)" +
                  [] {
                      std::string dividers = R"({"divider":{}})";
                      for (std::size_t i = 0; i < TarvikDocumentBudget::mostElements; ++i)
                          dividers += R"(,{"divider":{}})";
                      return dividers;
                  }() +
                  "]}}}]}}]"},
         Availability::unknown,
         [] { EXPECT_TRUE(errorOf<TarvikDocumentBudget::Refusal>([] { TarvikShareClient::fetch("X"); })); }},
        {"a row without document",
         {.body = R"([{"short_code":"X"}])"},
         Availability::taken,
         [] {
             EXPECT_EQ(errorOf<TarvikShareError>([] { TarvikShareClient::fetch("X"); }), TarvikShareError::notFound());
         }},
        {"a document that is text",
         {.body = R"([{"short_code":"X","document":"{}"}])"},
         Availability::taken,
         [] { EXPECT_TRUE(errorOf<json::DecodeError>([] { TarvikShareClient::fetch("X"); })); }},
        {"an object",
         {.body = R"({"short_code":"X"})"},
         Availability::unknown,
         [] {
             EXPECT_EQ(errorOf<TarvikShareError>([] { TarvikShareClient::fetch("X"); }), TarvikShareError::notFound());
         }},
        {"not JSON",
         {.body = "<html>"},
         Availability::unknown,
         [] { EXPECT_TRUE(errorOf<std::exception>([] { TarvikShareClient::fetch("X"); })); }},
        {"status 404",
         {.status = 404, .body = "[]"},
         Availability::unknown,
         [] {
             EXPECT_EQ(errorOf<TarvikShareError>([] { TarvikShareClient::fetch("X"); }),
                       TarvikShareError::server(TarvikL10n::s("share.error.server")));
         }},
        {"status 500",
         {.status = 500},
         Availability::unknown,
         [] {
             EXPECT_EQ(errorOf<TarvikShareError>([] { TarvikShareClient::fetch("X"); })->kind(),
                       TarvikShareError::Kind::server);
         }},
    };
    for (const Case& answer : cases) {
        SCOPED_TRACE(answer.name);
        fake.reply("/rest/v1/shared_apps", answer.reply);
        EXPECT_EQ(TarvikShareClient::availability("X"), answer.availability);
        answer.fetchOutcome();
    }
    const auto read = fake.requests().back();
    EXPECT_EQ(read.target, "/rest/v1/shared_apps?short_code=eq.X&select=document&limit=1");

    fake.reply("/rest/v1/shared_apps", {.status = 409});
    EXPECT_EQ(errorOf<TarvikShareError>([] { TarvikShareClient::publish(shareSample()); }),
              TarvikShareError::nameTaken());
    fake.reply("/rest/v1/shared_apps", {.status = 500});
    EXPECT_EQ(errorOf<TarvikShareError>([] { TarvikShareClient::publish(shareSample()); })->kind(),
              TarvikShareError::Kind::server);
}

TEST_F(ShareClientFakeTest, AnAnswerLargerThanTheBoundFailsTheFetch)
{
    fake.reply("/rest/v1/shared_apps",
               {.body = R"([{"document":{"name":")" + std::string(TarvikShareClient::maxFetchBytes, 'x') + "\"}}]"});
    EXPECT_TRUE(errorOf<http::Error>([] { TarvikShareClient::fetch("X"); }));
}

TEST(ShareClientOffline, NoAnswerCannotTellAndASecretIsRefusedBeforeAnyRequest)
{
    TarvikHome home;
    TarvikKeychain::useStore(std::make_shared<MemorySecretStore>());
    LoopbackServer fake;
    const std::string address = fake.url("");
    ScopedEnvironment key{"TARVIK_BACKEND_KEY", "publishable-test-key"};
    {
        // The discard port, where nothing answers on a test machine.
        ScopedEnvironment silent{"TARVIK_BACKEND_URL", "http://127.0.0.1:9"};
        EXPECT_EQ(TarvikShareClient::availability("weather"), TarvikShareClient::Availability::unknown);
        EXPECT_FALSE(TarvikShareClient::isAvailable("weather"));
    }
    ScopedEnvironment url{"TARVIK_BACKEND_URL", address};
    TarvikAppDocument document = shareSample();
    document.sources->push_back({"config.env", std::string("KEY=") + planted});
    EXPECT_EQ(errorOf<TarvikShareError>([&] { TarvikShareClient::publish(document); })->kind(),
              TarvikShareError::Kind::secret);
    EXPECT_TRUE(fake.requests().empty());
}

TEST(ShareLinks, CodesAreReadBackFromTheLinksThatCarryThem)
{
    TarvikHome home;
    ScopedEnvironment backend{"TARVIK_BACKEND_URL", "http://127.0.0.1:54321"};
    const std::optional<std::string> none;
    const struct {
        const char* link;
        std::optional<std::string> code;
    } cases[] = {
        {"https://viruviredaro.app/a/K7M2Q9XA", "K7M2Q9XA"},
        {"https://viruviredaro.app/a/K7M2Q9XA/more", "K7M2Q9XA"},
        {"https://viruviredaro.app//a//K7M2Q9XA/", "K7M2Q9XA"},
        {"https://www.viruviredaro.app/a/K7M2Q9XA", "K7M2Q9XA"},
        {"https://viruviredaro.app/a/caf%C3%A9", "café"},
        {"https://notviruviredaro.app/a/K7M2Q9XA", none},
        {"https://viruviredaro.app/b/K7M2Q9XA", none},
        {"https://viruviredaro.app/a/", none},
        {"https://viruviredaro.app/K7M2Q9XA", none},
        {"https://example.org/a/K7M2Q9XA", none},
        {"viruviredaro://a/K7M2Q9XA", "K7M2Q9XA"},
        {"viruviredaro://a/K7M2Q9XA/", "K7M2Q9XA"},
        {"viruviredaro://a", none},
        {"viruviredaro://a/", none},
        {"viruviredaro://open/a/K7M2Q9XA", "K7M2Q9XA"},
        {"viruviredaro://open/b/K7M2Q9XA", none},
        {"viruviredaro://agent?n=x&d=y", none},
        {"http://127.0.0.1:54321/a/K7M2Q9XA", "K7M2Q9XA"},
        {"http://127.0.0.1:54322/a/K7M2Q9XA", none},
        {"not a link", none},
    };
    for (const auto& attempt : cases)
        EXPECT_EQ(TarvikShareClient::code(attempt.link), attempt.code) << attempt.link;
}

TEST(ShareLinks, ThePrefixIsTheStoredOneTheLocalBackendsOrTheMakersAndTheCodeOneSegment)
{
    TarvikHome home;
    TarvikKeychain::useStore(std::make_shared<MemorySecretStore>());
    {
        ScopedEnvironment hosted{"TARVIK_BACKEND_URL", "https://project.example.org"};
        EXPECT_EQ(TarvikShareClient::linkHost(), "https://viruviredaro.app/a/");
        EXPECT_EQ(TarvikShareClient::shareURL("K7M2Q9XA"), "https://viruviredaro.app/a/K7M2Q9XA");
        EXPECT_EQ(TarvikShareClient::shareURL("a/../b?c#d"), "https://viruviredaro.app/a/a%2F..%2Fb%3Fc%23d");
        TarvikKeychain::set(std::string(), "share.linkhost");
        EXPECT_EQ(TarvikShareClient::linkHost(), "https://viruviredaro.app/a/") << "an empty item is absent";
        TarvikKeychain::set(std::string("https://links.example.org/s"), "share.linkhost");
        EXPECT_EQ(TarvikShareClient::shareURL("K7M2Q9XA"), "https://links.example.org/sK7M2Q9XA");
        TarvikKeychain::set(std::string("not a prefix "), "share.linkhost");
        EXPECT_EQ(TarvikShareClient::shareURL("K7M2Q9XA"), "https://viruviredaro.app/a/K7M2Q9XA");
        TarvikKeychain::remove("share.linkhost");
    }
    ScopedEnvironment local{"TARVIK_BACKEND_URL", "http://127.0.0.1:54321"};
    EXPECT_EQ(TarvikShareClient::shareURL("K7M2Q9XA"), "http://127.0.0.1:54321/a/K7M2Q9XA");
}

TEST(ShareLinks, ShortCodesAreDrawnFromTheAlphabetAtTheAskedLength)
{
    EXPECT_EQ(TarvikShareClient::shortCode(0), "");
    std::string drawn;
    for (int round = 0; round < 200; ++round) {
        const std::string code = TarvikShareClient::shortCode(8);
        EXPECT_TRUE(isShortCode(code)) << code;
        drawn += code;
    }
    // 1,600 draws miss one of 32 symbols with a chance below 1e-20.
    for (const char symbol : TarvikShareClient::alphabet)
        EXPECT_NE(drawn.find(symbol), std::string::npos) << symbol;
}

} // namespace
} // namespace tarvik::testing
