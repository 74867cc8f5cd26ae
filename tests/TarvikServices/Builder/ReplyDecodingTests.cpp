#include "TarvikServices/Builder/ReplyDecoding.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Providers/AgentError.hpp"

#include <gtest/gtest.h>

namespace {

namespace Agent = tarvik::builderReply;
using Result = TarvikAgentBuildResult;

// One screen is enough for this to count as a document; the last test shows that an empty screens
// list is not.
const std::string screenJSON = R"({"name":"Habits","screens":[{"id":"home","title":"Today","root":{"spacer":{}}}]})";
const std::string specificThought = "Streaks keep people coming back, so the first screen shows today's habits.";

Result decode(const std::string& reply, const std::string& streamed = "")
{
    // The brief and platform are fixed here because expectations repeat them: "android" is the
    // stamped platform, and the same brief must be passed when a test computes a fallback plan or
    // narration.
    return Agent::decodeResult(reply, "a habit tracker", TarvikPlatform::android, streamed);
}

TEST(ReplyDecoding, FindsTheFirstBalancedObject)
{
    // Braces inside strings must not count, so escapes matter: in \"} the quote is escaped and the
    // string goes on, while in \\" the backslash is escaped and the quote closes it. In the
    // unbalanced case the outer brace never closes, and the complete inner {"b":1} is not returned
    // instead.
    const struct {
        std::string text;
        std::optional<std::string> object;
    } cases[] = {
        {"Sure! {\"a\":{\"b\":1}} Hope it helps {\"c\":2}", "{\"a\":{\"b\":1}}"},
        {R"(x {"a":"}"} y)", R"({"a":"}"})"},
        {R"({"a":"\"}"})", R"({"a":"\"}"})"},
        {R"({"a":"\\"})", R"({"a":"\\"})"},
        {R"({"a":{"b":1})", std::nullopt},
        {"no braces at all", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Agent::firstJSONObject(c.text), c.object) << c.text;
}

TEST(ReplyDecoding, UnfencesOneSurroundingFence)
{
    // The json tag goes, but json5 is not taken for a tag and its whole name stays in the body. A
    // fence needs no line breaks, text after the closing fence is dropped, and unfenced text is
    // only trimmed.
    const struct {
        std::string text, expected;
    } cases[] = {
        {"```json\n{\"a\":1}\n```", "{\"a\":1}"},
        {"```json5\n{\"a\":1}\n```", "json5\n{\"a\":1}"},
        {"```{}```", "{}"},
        {"  plain text  ", "plain text"},
        {"```\nbody\n``` trailing", "body"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Agent::unfenced(c.text), c.expected) << c.text;
}

TEST(ReplyDecoding, TellsUniversalPlans)
{
    // Generic entries must outnumber the specific ones: two of three make a plan universal, while
    // one of three or one of two does not. Case and outer spaces are ignored. A short detail such
    // as "3" or "ab" leaves an entry generic, but "Home, Detail" makes it specific.
    const struct {
        std::vector<std::string> plan;
        bool universal;
    } cases[] = {
        {{}, false},
        {{"Screens: Home, Detail"}, false},
        {{"screens:"}, true},
        {{" Layout : ab "}, true},
        {{"Screens", "Check", "Show streaks per habit"}, true},
        {{"Screens", "Show streaks", "Remind at nine"}, false},
        {{"Screens: 3", "Data"}, true},
        {{"Data", "More data"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Agent::isUniversalPlan(c.plan), c.universal) << ::testing::PrintToString(c.plan);
}

TEST(ReplyDecoding, ReadsAnEnvelopeWrappedInProseOrFences)
{
    // In these raw strings \n is a JSON escape of two characters, which becomes a real newline
    // only after parsing. The file holds its own ``` fence, so cutting the reply at the first
    // closing fence would break the envelope.
    const std::string envelope = R"({"thought":")" + specificThought +
                                 R"(","plan":["Show today's habits first"],)"
                                 R"("document":)" +
                                 screenJSON +
                                 R"(,"files":[{"path":"README.md","contents":)"
                                 R"("# Habits\n```sh\nnpm start\n```\n"}]})";
    for (const std::string& reply : {"Here it is: " + envelope + " Enjoy.", "```json\n" + envelope + "\n```",
                                     "Some prose first ```json\n" + envelope + "\n```"}) {
        SCOPED_TRACE(reply.substr(0, 20));
        const Result result = decode(reply);
        // Stops the test before the optional document is dereferenced below.
        ASSERT_TRUE(result.document);
        EXPECT_EQ(result.document->platform, "android");
        ASSERT_TRUE(result.document->sources);
        EXPECT_EQ(result.document->sources->front().contents, "# Habits\n```sh\nnpm start\n```\n")
            << "the fences inside a file's contents stay";
        EXPECT_TRUE(result.files.empty()) << "the files travel in the document";
        EXPECT_EQ(result.plan, (std::vector<std::string>{"Show today's habits first"}));
        EXPECT_TRUE(result.thought.starts_with(specificThought + " Keeping the first version small")) << result.thought;
    }
}

TEST(ReplyDecoding, SynthesisesAroundAPureDocumentAndStampsIt)
{
    // Carries its own platform and sources, to show which of them survive decoding.
    const std::string withSources =
        R"({"name":"Habits","platform":"web","sources":[{"path":"a.swift","contents":"x"}],)"
        R"("screens":[{"id":"home","title":"Today","root":{"spacer":{}}}]})";
    // An empty files list leaves the document's own sources in place. With no plan or narration in
    // the envelope, both are derived from the document.
    const Result pure = decode(R"({"thought":")" + specificThought + R"(","files":[],"document":)" + withSources + "}");
    ASSERT_TRUE(pure.document);
    EXPECT_EQ(pure.document->platform, "android") << "whatever the model wrote";
    EXPECT_EQ(pure.document->sources, (std::vector<TarvikSourceFile>{{"a.swift", "x"}}));
    EXPECT_EQ(pure.plan, Result::planFrom(*pure.document));
    EXPECT_EQ(pure.narration, Result::synthesizing(*pure.document, "a habit tracker").narration);
    EXPECT_TRUE(pure.thought.starts_with(specificThought + " ")) << pure.thought;
    EXPECT_TRUE(pure.questions.empty());

    // Files in the envelope replace the document's sources outright: a.swift is gone, not merged
    // with b.kt.
    const Result replaced = decode(R"({"files":[{"path":"b.kt","contents":"y"}],"document":)" + withSources + "}");
    EXPECT_EQ(replaced.document->sources, (std::vector<TarvikSourceFile>{{"b.kt", "y"}}));
    EXPECT_EQ(replaced.thought, Result::seedThought("")) << "with no thought the seed stands in";
}

TEST(ReplyDecoding, CleansTheListsOfAnEnvelope)
{
    // Each list mixes entries to drop with one to keep. A question needs a prompt that isn't blank
    // and more than one option, a beat needs some content, and a file holding only newlines is
    // discarded.
    const Result result = decode(
        R"({"todos":["  ","Pick colours"],"questions":[{"prompt":"Colour?","options":["red"]},)"
        R"({"prompt":"  ","options":["a","b"]},{"prompt":"Reminders?","options":["yes","no"]}],)"
        R"("narration":[{},{"text":""},{"made":"Home"}],)"
        R"("files":[{"path":"a","contents":"\n\n"},{"path":"b","contents":"x"}]})");
    EXPECT_FALSE(result.document);
    EXPECT_EQ(result.todos, (std::vector<std::string>{"Pick colours"}));
    ASSERT_EQ(result.questions.size(), 1u);
    EXPECT_EQ(result.questions.front().prompt, "Reminders?");
    EXPECT_EQ(result.narration, (std::vector<TarvikNarrationBeat>{{std::nullopt, "Home"}}));
    EXPECT_EQ(result.files, (std::vector<TarvikSourceFile>{{"b", "x"}}));
    EXPECT_TRUE(result.needsUserInput());
}

TEST(ReplyDecoding, ReplacesUniversalPlansWithoutADocument)
{
    const Result result = decode(
        R"({"plan":["Screens","Collections","Wire actions","Check"],"todos":["Screens: 3","Data"]})");
    EXPECT_TRUE(result.plan.empty());
    EXPECT_EQ(result.todos, Result::provisionalPlan("a habit tracker"));

    const Result bare = decode(screenJSON);
    EXPECT_FALSE(bare.document) << "a bare document reads as an empty envelope";
    EXPECT_EQ(bare.thought, Result::seedThought(""));
}

TEST(ReplyDecoding, ChoosesBetweenTheEnvelopesAndTheStreamedThought)
{
    const std::string generic = "Reading the brief";
    const std::string streamed = "Reminders matter more than charts for a first habit app, so they come first.";
    // A specific envelope thought wins even when the streamed one is specific as well. A generic
    // or empty one yields to a specific streamed thought. When both are generic the envelope's is
    // chosen, and the seed then replaces it.
    const struct {
        std::string envelopeThought, streamedThought, startsWith;
    } cases[] = {
        {specificThought, streamed, specificThought},
        {generic, streamed, streamed},
        {generic, "Exploring... ideas", generic},
        {"", streamed, streamed},
    };
    for (const auto& c : cases) {
        const std::string reply = R"({"thought":")" + c.envelopeThought + R"(","todos":["Pick colours"]})";
        const Result result = decode(reply, c.streamedThought);
        if (c.startsWith == generic)
            EXPECT_EQ(result.thought, Result::seedThought("")) << "a generic choice gives way to the seed";
        else
            EXPECT_TRUE(result.thought.starts_with(c.startsWith)) << result.thought;
    }
}

TEST(ReplyDecoding, SalvagesWhatACutOrBrokenReplyHolds)
{
    const std::string cutInDocument = R"({"thought":"Streaks first","document":{"name":"Habits","screens":[{"id")";
    // Returns the thrown error so it can be compared by value. A reply that decodes gives nullopt,
    // which fails the comparison; exceptions of other types pass through.
    const auto error = [&](const std::string& reply) -> std::optional<TarvikAgentError> {
        try {
            decode(reply);
        } catch (const TarvikAgentError& thrown) {
            return thrown;
        }
        return std::nullopt;
    };
    // A thought alone is not worth salvaging: with no complete file or document, the cut reply is
    // an error.
    EXPECT_EQ(error(cutInDocument), TarvikAgentError::unreadable(TarvikL10n::s("agent.error.notjson")));

    // The j delimiter is needed because main()" contains )" and would end a plain raw string
    // early. Here one file is complete before the cut, which is enough to return a result.
    const std::string withFile =
        R"j({"thought":"Streaks first","files":[{"path":"./App.kt","contents":"fun main()"}],)j"
        R"("document":{"name":"Habits","screens":[{"id")";
    const Result saved = decode(withFile);
    EXPECT_FALSE(saved.document);
    // The leading "./" is removed from the path.
    EXPECT_EQ(saved.files, (std::vector<TarvikSourceFile>{{"App.kt", "fun main()"}}));
    // The trailing space matches only if more text was appended to the salvaged thought.
    EXPECT_TRUE(saved.thought.starts_with("Streaks first ")) << saved.thought;

    // The comma between the thought and the document is missing: not JSON, yet the document is whole.
    const Result mended = decode(R"({"thought":"Streaks first" "plan":["One"],"document":)" + screenJSON + "}");
    ASSERT_TRUE(mended.document);
    EXPECT_EQ(mended.document->name, "Habits");
    EXPECT_FALSE(mended.document->platform) << "a salvaged document is not stamped";
    EXPECT_EQ(mended.plan, (std::vector<std::string>{"One"}));
    EXPECT_TRUE(mended.thought.starts_with("Streaks first ")) << mended.thought;

    // The braces balance here, so the error differs from that of the cut reply, where no object
    // ever closes.
    EXPECT_EQ(error(R"({"thought":"a" "b":1})"),
              TarvikAgentError::unreadable(TarvikL10n::s("agent.error.notadocument")));

    const Result noScreens = decode(
        R"({"thought":"x","narration":[{"made":"Home"}]} trailing {"document":{"name":"N","screens":[]}})");
    EXPECT_FALSE(noScreens.document) << "the envelope reads, and a document without screens is no document";
}

} // namespace
