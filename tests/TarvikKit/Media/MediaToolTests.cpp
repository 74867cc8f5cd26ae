/*
 * Checks the media tools as an agent meets them: their descriptions, the sentences they answer
 * with and the files they hand on. A call goes through the tool and a real media client to a
 * scripted transport, which returns prepared replies, and the client's sleep does nothing. Replies
 * are used in order, so the first answers the creation of the task and the next ones answer polls.
 * Artifacts that come out of a job are collected in the toolbox next to the result of the call.
 */
#include "TarvikKit/Media/MediaFailure.hpp"
#include "TarvikKit/Media/MediaTool.hpp"
#include "TarvikKit/Media/MediaTransport.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace mediaToolTests {

using Json = tarvik::json::Value;

// Answers each request with the next reply (the last one again when they run out) and keeps the
// requests.
class ScriptedTransport final : public TarvikMediaTransport {
public:
    // An empty list is fine only when no request will be sent, as in the test of the descriptions.
    explicit ScriptedTransport(std::vector<TarvikMediaReply> replies) : m_replies(std::move(replies)) {}

    TarvikMediaReply send(const tarvik::http::Request& request, std::stop_token) const override
    {
        std::lock_guard lock(m_mutex);
        // The request is stored first, so the number stored minus one is the index of its reply:
        // with two replies, three requests get 0, 1 and 1. The method is const, which is why the
        // list and the mutex are mutable.
        m_requests.push_back(request);
        return m_replies[std::min(m_requests.size() - 1, m_replies.size() - 1)];
    }
    // Returns a copy made under the lock, so a test can go through it while nothing is held.
    std::vector<tarvik::http::Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    std::vector<TarvikMediaReply> m_replies;
    mutable std::mutex m_mutex;
    mutable std::vector<tarvik::http::Request> m_requests;
};

TarvikMediaReply scripted(const Json& body, int status = 200)
{
    return {tarvik::json::dump(body), status};
}

// The callback that collects artifacts captures this toolbox, so it has to stay where it was
// built; a copy's tools would still write to the first one.
struct Toolbox {
    explicit Toolbox(std::vector<TarvikMediaReply> replies, std::optional<std::string> key = "k")
        : transport(std::make_shared<ScriptedTransport>(std::move(replies))),
          tools(TarvikMediaToolbox::tools(TarvikMediaClient(
                                              transport, {"https://kie.example", 300, 2.5, "https://site/", {}},
                                              [key] { return key; }, [](double, std::stop_token) {}),
                                          [this](const TarvikMediaArtifact& artifact) { made.push_back(artifact); }))
    {}

    TarvikToolResult call(TarvikMediaKind kind, std::map<std::string, std::string> arguments)
    {
        // The kind's numeric value is used as the index, so the tools must come in the order of
        // the enum.
        const auto& tool = tools[static_cast<std::size_t>(kind)];
        return tool->run({tarvik::Uuid::random(),
                          tarvik::Uuid::random(),
                          std::nullopt,
                          tool->schema().name,
                          std::move(arguments),
                          std::nullopt,
                          {}},
                         {});
    }

    // Has to stay ahead of tools: members are initialised in the order they are declared, and the
    // client inside the tools is given this pointer.
    std::shared_ptr<ScriptedTransport> transport;
    std::vector<TarvikMediaArtifact> made;
    std::vector<std::shared_ptr<TarvikAgentTool>> tools;
};

// The first reply in scripts where a job gets started; the polls come after it.
const Json created = {{"code", 200}, {"data", {{"taskId", "t"}}}};

TEST(MediaTools, TheFourToolsDescribeThemselvesExactly)
{
    const Toolbox box({});
    // Asserted because the loop below indexes up to four tools.
    ASSERT_EQ(box.tools.size(), 4u);
    // The texts are compared to the letter, line breaks inside the JSON included, and their order
    // is checked along with them.
    const std::vector<TarvikToolSchema> expected{
        {"generate_image",
         "Make an image from a description. Takes about a minute. Describe the subject, the style and the framing.",
         "{\"type\":\"object\",\"properties\":{\"prompt\":{\"type\":\"string\",\"description\":\"What the image shows, "
         "in detail\"},\n\"aspect\":{\"type\":\"string\",\"description\":\"e.g. 1:1, 16:9, 9:16\"}},\"required\":["
         "\"prompt\"]}"},
        {"generate_video", "Make a short video from a description. Takes several minutes.",
         "{\"type\":\"object\",\"properties\":{\"prompt\":{\"type\":\"string\"},\n\"aspect\":{\"type\":\"string\"},\n"
         "\"duration\":{\"type\":\"string\",\"description\":\"Seconds\"}},\"required\":[\"prompt\"]}"},
        {"generate_audio", "Make music from a description. Takes a few minutes.",
         "{\"type\":\"object\",\"properties\":{\"prompt\":{\"type\":\"string\",\"description\":\"Genre, mood, tempo, "
         "instruments\"},\n\"instrumental\":{\"type\":\"boolean\",\"description\":\"No vocals\"}},\"required\":["
         "\"prompt\"]}"},
        {"generate_3d", "Make a 3D asset from a description. Takes several minutes.",
         "{\"type\":\"object\",\"properties\":{\"prompt\":{\"type\":\"string\"},\"style\":{\"type\":\"string\"}},"
         "\"required\":[\"prompt\"]}"},
    };
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(box.tools[index]->schema(), expected[index]);
        EXPECT_EQ(box.tools[index]->needs(), (TarvikToolNeeds{.network = true}));
        // Equality alone would pass if the same JSON mistake stood in both places, so the text is
        // parsed as well.
        EXPECT_TRUE(tarvik::json::parse(box.tools[index]->schema().parametersJSON).is_object());
    }
}

TEST(MediaTools, EveryFailureTellsTheAgentWhetherTryingAgainHelps)
{
    // The second row is used again below as cases[1], so it has to stay second.
    const std::vector<std::pair<TarvikMediaFailure, std::string>> cases{
        {TarvikMediaFailure::noKey(),
         "ViruviRedaro has no Kie.ai key. A person has to add one in Settings — retrying will not help."},
        {TarvikMediaFailure::refused(402, "Out of credits"),
         "The generator refused this (402): Out of credits. A different prompt may work; the same one will not."},
        {TarvikMediaFailure::noTask("{}"), "The generator accepted the request but started no job. Try once more."},
        {TarvikMediaFailure::jobFailed("nsfw"), "The job failed: nsfw. Try a simpler prompt."},
        {TarvikMediaFailure::transport("HTTP 500"), "Could not reach the generator: HTTP 500. This is worth retrying."},
        {TarvikMediaFailure::timedOut(300),
         "Still running after 300s. It may yet finish — do not start another one for the same thing."},
        {TarvikMediaFailure::unsupported("Video"), "Video is not available here."},
    };
    for (const auto& [failure, sentence] : cases)
        EXPECT_EQ(TarvikMediaTool::sentence(failure), sentence);

    // The first reply already refuses, so no job starts. The sentence is expected both as the
    // output and as the error.
    Toolbox refusing({scripted({{"code", 402}, {"msg", "Out of credits"}})});
    const auto refused = refusing.call(TarvikMediaKind::image, {{"prompt", "a cat"}});
    EXPECT_EQ(refused.status, TarvikToolResult::Status::failed);
    EXPECT_EQ(refused.output.text, cases[1].second);
    EXPECT_EQ(refused.error, cases[1].second);
    EXPECT_TRUE(refusing.made.empty());
}

TEST(MediaTools, MadeFilesAreListedForTheAgentAndHandedOnInOrder)
{
    Toolbox box({scripted(created),
                 scripted({{"data", {{"state", "success"}, {"resultUrls", {"https://a/1.png", "https://a/2.png"}}}}})});
    // The seed is dropped from the request input, while aspect and instrumental pass. As the image
    // tool does not describe an instrumental option, what passes is not decided by its own
    // description.
    const auto result = box.call(TarvikMediaKind::image,
                                 {{"prompt", "a cat"}, {"aspect", "16:9"}, {"seed", "4"}, {"instrumental", "true"}});
    EXPECT_EQ(result.status, TarvikToolResult::Status::ok);
    EXPECT_EQ(result.output.text, "Made 2 image file(s):\n- https://a/1.png\n- https://a/2.png");
    EXPECT_EQ(result.output.trust, TarvikTrust::toolResult);
    EXPECT_EQ(result.output.source, "generate_image");
    EXPECT_FALSE(result.error);
    ASSERT_EQ(box.made.size(), 2u);
    EXPECT_EQ(box.made[0].url, "https://a/1.png");
    EXPECT_EQ(box.made[1].url, "https://a/2.png");
    EXPECT_EQ(box.made[0].model, "gpt-image-2-text-to-image");
    // The first request is the one that creates the task; the one after it only polls.
    EXPECT_EQ(tarvik::json::parse(box.transport->requests().front().body).at("input"),
              (Json{{"prompt", "a cat"}, {"aspect", "16:9"}, {"instrumental", "true"}}));

    // A job that ends without links counts as failed, so the agent is not told of files that do
    // not exist.
    Toolbox empty({scripted(created), scripted({{"data", {{"state", "done"}}}})});
    const auto nothing = empty.call(TarvikMediaKind::model3d, {{"prompt", "a chair"}});
    EXPECT_EQ(nothing.output.text, "The job finished but produced nothing. Try a different prompt.");
    EXPECT_EQ(nothing.status, TarvikToolResult::Status::failed);

    // A single resultUrl is enough, and the sentence uses the kind's raw name, "model3d", not the
    // tool's name.
    Toolbox chair({scripted(created), scripted({{"data", {{"state", "done"}, {"resultUrl", "https://a/c.glb"}}}})});
    EXPECT_EQ(chair.call(TarvikMediaKind::model3d, {{"prompt", "a chair"}}).output.text,
              "Made 1 model3d file(s):\n- https://a/c.glb");
}

TEST(MediaTools, WithoutAPromptNothingIsSent)
{
    // No arguments, an empty prompt, and an option without a prompt must all be stopped by the
    // tool itself.
    for (const auto& arguments :
         std::vector<std::map<std::string, std::string>>{{}, {{"prompt", ""}}, {{"aspect", "1:1"}}}) {
        // A reply is prepared although none should be used, so a request sent by mistake would be
        // answered and then show up in the count below.
        Toolbox box({scripted(created)});
        const auto result = box.call(TarvikMediaKind::image, arguments);
        EXPECT_EQ(result.output.text, "This needs a prompt describing what to make.");
        EXPECT_EQ(result.status, TarvikToolResult::Status::failed);
        EXPECT_TRUE(box.transport->requests().empty());
    }
}

} // namespace mediaToolTests
