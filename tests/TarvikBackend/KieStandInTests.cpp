/*
 * Checks the HTTP routes that the backend serves under /kie when it is started with recordings,
 * and that they are absent when it is not. Each test starts the fixture's server first, because
 * the shared request helper builds its URL from that server. Job tests carry a task id from the
 * create answer into the status polls, then fetch the media link that comes back. The writing and
 * streaming tests look for marker text in the replies, not whole bodies.
 */
#include "BackendSupport/BackendFixture.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

namespace kieStandInTests {

using Json = tarvik::json::Value;

class KieStandInTest : public tarvik::testing::BackendFixture {
protected:
    tarvik::http::Response kie(const std::string& method, const std::string& path, const Json& body = nullptr,
                               const std::string& key = "kie-key")
    {
        // The prefix is added here, so callers pass paths without it: "/api/v1/generate" is sent
        // to <server>/kie/api/v1/generate.
        tarvik::http::Request request{.method = method, .url = server->url() + "/kie" + path};
        // An empty key leaves the header out altogether, which is how the tests make a request
        // with no credentials.
        if (!key.empty())
            request.headers.push_back({"Authorization", "Bearer " + key});
        // The default nullptr becomes a JSON null, so a GET goes out with no body, not with the
        // text "null".
        if (!body.is_null())
            request.body = tarvik::json::dump(body);
        return client.send(request);
    }
};

TEST_F(KieStandInTest, JobsWorkForTwoPollsThenLinkToSampleMediaTheServerServes)
{
    start(shippedRecordings());
    struct Case {
        std::string create;
        std::string status;
        Json body;
        std::string media;
    };
    // The first and third cases name the same model yet expect a PNG and a GLB, so the model alone
    // cannot decide the media.
    const std::vector<Case> cases{
        {"/api/v1/jobs/createTask",
         "/api/v1/jobs/recordInfo",
         {{"model", "gpt-image-2-text-to-image"}, {"input", {{"prompt", "a cat"}}}},
         "sample.png"},
        {"/api/v1/jobs/createTask",
         "/api/v1/jobs/recordInfo",
         {{"model", "grok-imagine/text-to-video"}, {"input", {{"prompt", "a cat"}}}},
         "sample.webm"},
        {"/api/v1/jobs/createTask",
         "/api/v1/jobs/recordInfo",
         {{"model", "gpt-image-2-text-to-image"}, {"input", {{"prompt", "a chair"}, {"style", "low poly"}}}},
         "sample.glb"},
        {"/api/v1/generate", "/api/v1/generate/record-info", {{"prompt", "calm piano"}, {"model", "V5"}}, "sample.wav"},
    };
    for (const auto& [create, status, body, media] : cases) {
        SCOPED_TRACE(media);
        const auto created = kie("POST", create, body);
        ASSERT_EQ(created.status, 200) << created.body << ::testing::PrintToString(console());
        const std::string task = tarvik::json::parse(created.body).at("data").at("taskId");
        Json poll;
        // Each poll overwrites the last, so only the third answer is checked; the first two merely
        // use up the working period.
        for (int count = 0; count < 3; ++count)
            poll = tarvik::json::parse(kie("GET", status + "?taskId=" + task).body);
        const std::string link = server->url() + "/kie/media/" + media;
        // Music answers hold the link directly in nested JSON, while the other jobs hold
        // resultJson as a string that needs a second parse.
        if (media == "sample.wav")
            EXPECT_EQ(poll.at("data").at("response").at("sunoData").at(0).at("audioUrl"), link);
        else
            EXPECT_EQ(tarvik::json::parse(poll.at("data").at("resultJson").get<std::string>()).at("resultUrls").at(0),
                      link);
        // This bypasses the helper, so no Authorization header is sent: media links must open
        // without the key.
        const auto served = client.send({.url = link});
        EXPECT_EQ(served.status, 200);
        EXPECT_GT(served.body.size(), 100u);
    }
    EXPECT_EQ(kie("POST", "/api/v1/jobs/createTask", {{"model", "m"}}, "").status, 401);
    EXPECT_EQ(kie("GET", "/api/v1/chat/credit").status, 200);
    EXPECT_EQ(kie("GET", "/api/v1/common/account-credits", nullptr, "").status, 401);
    EXPECT_EQ(kie("GET", "/api/v1/elsewhere").status, 404);
}

TEST_F(KieStandInTest, WritingToolsGetTheirRecordedEnvelopeAndTheBuilderItsRecordedStreams)
{
    start(shippedRecordings());
    const auto deck = kie("POST", "/claude/v1/messages",
                          {{"model", "claude"},
                           {"system", "You are Tarvik's Presentation tool.\nWrite a presentation outline. Each slide"},
                           {"messages", Json::array({{{"role", "user"}, {"content", "Q3 review"}}})}});
    ASSERT_EQ(deck.status, 200);
    // The reply's text block is itself a JSON document, hence the inner parse for the message and
    // the outer one for the envelope.
    const Json envelope = tarvik::json::parse(
        tarvik::json::parse(deck.body).at("content").at(0).at("text").get<std::string>());
    EXPECT_NE(envelope.at("body").get<std::string>().find("## Slide 1"), std::string::npos);
    EXPECT_NE(envelope.at("body").get<std::string>().find("replay"), std::string::npos);

    const auto responses = kie("POST", "/codex/v1/responses",
                               {{"model", "gpt-5"},
                                {"instructions", "Build"},
                                {"input", Json::array({{{"role", "user"}, {"content", "hello"}}})},
                                {"stream", true}});
    EXPECT_EQ(responses.status, 200);
    EXPECT_NE(responses.body.find("response.output_text.delta"), std::string::npos);
    const auto gemini = kie("POST", "/gemini/v1/models/gemini-3-pro:streamGenerateContent",
                            {{"contents", Json::array({{{"role", "user"}, {"parts", {{{"text", "hello"}}}}}})}});
    EXPECT_EQ(gemini.status, 200);
    EXPECT_NE(gemini.body.find("data:"), std::string::npos);
}

TEST_F(KieStandInTest, WithoutRecordingsThereIsNothingUnderThePrefix)
{
    start();
    // The key is sent and the same path answers 200 with recordings loaded, so the 404 comes from
    // starting without them.
    EXPECT_EQ(kie("GET", "/api/v1/chat/credit").status, 404);
    EXPECT_EQ(kie("GET", "/media/sample.png").status, 404);
}

} // namespace kieStandInTests
