/*
 * Takes the making model through whole requests over HTTP to a server on this machine. A test
 * stores a key, picks a tool, sets the request and calls make; workers post their results to the
 * fixture's queue, and settle drains it until the model's flags show the work is over. The key
 * store and the service's address belong to the whole process, so SetUp replaces them and the
 * tests restore a fresh store when they end. The KieSession test leaves the model out and calls
 * the client directly to check which result links it will read.
 */
#include "BackendSupport/BackendFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikMacApp/Making/KieSession.hpp"
#include "TarvikMacApp/Making/Making.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"

#include <gtest/gtest.h>

namespace makingTests {

using Artifact = TarvikToolArtifact;

// The making window's model against the backend's stand-in of the generation service, its work
// handed back through a queue of the test's own and its polls not waited for.
class MakingTest : public tarvik::testing::BackendFixture {
protected:
    // The server has to be running before its address can be put in the environment, and both must
    // be ready before model() makes a client.
    void SetUp() override
    {
        start(shippedRecordings());
        TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
        kie = std::make_unique<tarvik::testing::ScopedEnvironment>("TARVIK_KIE_API", server->url() + "/kie");
    }
    void TearDown() override
    {
        // The model is destroyed first, while the server, the queue and the service's address it
        // was working with are still there.
        making.reset();
        TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
        BackendFixture::TearDown();
    }

    // Builds a model on a fresh client and keeps it in the fixture. The reference it returns is
    // good until the next call or TearDown, both of which destroy the model behind it.
    TarvikMaking& model()
    {
        auto client = tarvikKieClient();
        // Waiting between polls becomes a call that returns at once, so a job that needs several
        // polls takes no longer than its requests.
        client.sleep = [](double, std::stop_token) {};
        making = std::make_unique<TarvikMaking>(std::move(client), library, queue.poster());
        return *making;
    }

    // Hands the workers' results back until `done` holds, for at most a minute.
    template <class Done>
    bool settle(Done done)
    {
        // The condition is tested before each wait, so one that already holds costs nothing. 600
        // rounds of at most 100 ms make the minute, and the last test of it below counts a result
        // that came in the final round.
        for (int round = 0; round < 600 && !done(); ++round)
            queue.waitAndDrain(std::chrono::milliseconds(100));
        return done();
    }

    // Declared before the model and so destroyed after it, because the model posts into this
    // queue.
    tarvik::MainQueue queue;
    // The random suite name gives each test an empty library, which the count of one item after a
    // save depends on.
    TarvikLibraryStore library{tarvik::UserDefaults::suite("making-" + tarvik::Uuid::random().string())};
    std::unique_ptr<tarvik::testing::ScopedEnvironment> kie;
    std::unique_ptr<TarvikMaking> making;
};

TEST_F(MakingTest, APresentationIsWrittenAsADeckAndSavingKeepsItInTheLibrary)
{
    TarvikKieConfig::setAPIKey("kie-own-key");
    auto& making = model();
    making.pick(TarvikTool::presentation);
    making.request.set("Q3 review");
    making.make();
    // The flag falls when a make fails as well as when it succeeds, so the count on the next line
    // decides which it was and prints the failure if there is one.
    ASSERT_TRUE(settle([&] { return !making.making.peek(); }));
    ASSERT_EQ(making.made.peek().size(), 1u) << making.failure.peek().value_or("");
    const Artifact deck = making.made.peek().front();
    EXPECT_EQ(deck.title, "Replayed deck");
    const auto* markdown = std::get_if<Artifact::Markdown>(&deck.payload);
    ASSERT_TRUE(markdown);
    EXPECT_NE(markdown->text.find("## Slide 1"), std::string::npos);

    making.save(deck);
    ASSERT_EQ(library.items.peek().size(), 1u);
    const auto item = library.items.peek().front();
    EXPECT_EQ(item.title, "Replayed deck");
    EXPECT_EQ(item.tool, TarvikTool::presentation);
    // The item's title comes from the artifact and its source title from the request that was set
    // when it was saved.
    EXPECT_EQ(item.sourceTitle, "Q3 review");
    // The lookup takes the library item's id and gives back the artifact that was saved under it;
    // an id the model does not know gives nothing.
    EXPECT_EQ(making.madeThisRun(item.id), deck);
    EXPECT_FALSE(making.madeThisRun(tarvik::Uuid::random()));
}

TEST_F(MakingTest, EachToolGivesItsKindOfArtifact)
{
    TarvikKieConfig::setAPIKey("kie-own-key");
    auto& making = model();
    // The expected links are put together at run time because they carry the address the server
    // was given.
    const std::string media = server->url() + "/kie/media/";
    const struct {
        TarvikTool tool;
        Artifact::Payload payload;
    } cases[] = {
        {TarvikTool::image, Artifact::RemoteFile{media + "sample.png"}},
        {TarvikTool::music, Artifact::RemoteFile{media + "sample.wav"}},
        {TarvikTool::animation, Artifact::RemoteFile{media + "sample.webm"}},
        {TarvikTool::object3d, Artifact::RemoteFile{media + "sample.glb"}},
    };
    // One model serves all the cases. Finding exactly one artifact each time shows that a new make
    // replaces the earlier result and does not add to it.
    for (const auto& entry : cases) {
        SCOPED_TRACE(tarvik::toolId(entry.tool));
        making.pick(entry.tool);
        making.request.set("A lighthouse at dusk");
        making.make();
        ASSERT_TRUE(settle([&] { return !making.making.peek(); }));
        ASSERT_EQ(making.made.peek().size(), 1u) << making.failure.peek().value_or("");
        EXPECT_EQ(making.made.peek().front().payload, entry.payload);
        // These artifacts are titled with the request's own words, unlike the deck, whose title
        // came with the reply.
        EXPECT_EQ(making.made.peek().front().title, "A lighthouse at dusk");
    }
    // A flowchart is plain text, which the card reads as a diagram.
    making.pick(TarvikTool::diagram);
    making.request.set("How a brief becomes an app");
    making.make();
    ASSERT_TRUE(settle([&] { return !making.making.peek(); }));
    ASSERT_EQ(making.made.peek().size(), 1u) << making.failure.peek().value_or("");
    EXPECT_TRUE(std::holds_alternative<Artifact::PlainText>(making.made.peek().front().payload));
}

TEST_F(MakingTest, WithoutAKeyTheKeySheetAsksAndOnlyAnAcceptedKeyIsKept)
{
    auto& making = model();
    making.pick(TarvikTool::docs);
    making.request.set("Launch notes");
    making.make();
    // With no key stored the wait is for the sheet, since the make cannot finish before a key is
    // given.
    ASSERT_TRUE(settle([&] { return making.askingForKey.peek(); }));
    EXPECT_TRUE(making.made.peek().empty());

    // A service that refuses the pasted key: it is not kept, and the key already stored stays.
    tarvik::testing::LoopbackServer refusing;
    // Both credit routes refuse, with different bodies, so the check on keyFailure shows that the
    // second route's answer is the one reported.
    refusing.reply("/api/v1/chat/credit", {.status = 401, .body = "first"});
    refusing.reply("/api/v1/common/account-credits", {.status = 401, .body = "bad key"});
    {
        // The model's client was made before this line, so the test relies on the address being
        // read when the key is submitted. The variable is scoped to the block, and the later
        // submission goes to the fixture's server.
        tarvik::testing::ScopedEnvironment pointed("TARVIK_KIE_API", refusing.url(""));
        TarvikKieConfig::setAPIKey("working-key");
        // The blanks and the line break around the key are trimmed before it is sent, as the
        // bearer header below shows.
        making.submitKey("  pasted-key \n");
        ASSERT_TRUE(settle([&] { return !making.checkingKey.peek(); }));
        EXPECT_EQ(making.keyFailure.peek(), TarvikKieError::http(401, "bad key").errorDescription());
        EXPECT_EQ(TarvikKieConfig::apiKey(), "working-key");
        EXPECT_EQ(refusing.requests().front().header("authorization"), "Bearer pasted-key");
        // The store is emptied here so that the key found in it at the end can only be the one
        // accepted there.
        TarvikKieConfig::setAPIKey(std::nullopt);
    }

    making.submitKey("pasted-key");
    // Two flags are awaited: the sheet closes when the key is accepted, while the resumed make may
    // still be running.
    ASSERT_TRUE(settle([&] { return !making.askingForKey.peek() && !making.making.peek(); }));
    EXPECT_EQ(TarvikKieConfig::apiKey(), "pasted-key");
    // The make that asked for the key goes on once it is kept.
    ASSERT_EQ(making.made.peek().size(), 1u) << making.failure.peek().value_or("");
    EXPECT_TRUE(std::holds_alternative<Artifact::Markdown>(making.made.peek().front().payload));
}

// Result files are read through the checked fetcher: from this computer only while the service
// itself is on it, never from a private address.
TEST(KieSession, AResultFileIsReadOnlyFromWhereTheServiceMayPointIt)
{
    tarvik::testing::LoopbackServer service;
    tarvik::testing::ScopedEnvironment pointed("TARVIK_KIE_API", service.url(""));
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    TarvikKieConfig::setAPIKey("kie-own-key");
    // The 503 turns the client away from the messages route and on to a job, whose finished record
    // names a result link. That link is what this test varies.
    service.reply("/claude/v1/messages", {.status = 503});
    service.reply("/api/v1/jobs/createTask", {.body = R"({"data":{"taskId":"t"}})"});
    service.reply("/result.md", {.body = R"({"title":"From the file","body":"text"})"});
    // Replaces the job's record with a successful one naming the given link. resultJson is itself
    // a string holding JSON, so the inner object is dumped first and then dumped again as part of
    // the outer one.
    const auto finishedWith = [&](const std::string& link) {
        service.reply(
            "/api/v1/jobs/recordInfo",
            {.body = tarvik::json::dump(tarvik::json::Value{
                 {"data", {{"state", "success"}, {"resultJson", tarvik::json::dump({{"resultUrls", {link}}})}}}})});
    };

    finishedWith(service.url("/result.md"));
    EXPECT_EQ(tarvikKieClient().completeText(TarvikTool::docs, "notes").title, "From the file");
    for (const std::string link : {"http://10.0.0.1/result.md", "http://169.254.169.254/latest/meta-data"}) {
        finishedWith(link);
        // The error is caught by hand because its kind matters: a plain connection failure to
        // these addresses would throw too, without showing that the address was refused.
        try {
            tarvikKieClient().completeText(TarvikTool::docs, "notes");
            ADD_FAILURE() << link << " was read";
        } catch (const tarvik::http::Error& error) {
            EXPECT_EQ(error.kind, tarvik::http::Error::Kind::refusedAddress) << link;
        }
    }

    // With a hosted service the loopback address is refused twice over, as the text of a link and
    // as the address of a connection, while an ordinary https link is allowed.
    const auto hosted = tarvikKieResultPolicy("https://api.kie.ai");
    EXPECT_FALSE(hosted.allowsAddressText(service.url("/result.md")));
    EXPECT_FALSE(hosted.allowsConnection("127.0.0.1"));
    EXPECT_TRUE(hosted.allowsAddressText("https://tempfile.example/result.md"));
    // The store serves the whole process, so the key set above is dropped before other tests run.
    TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
}

} // namespace makingTests
