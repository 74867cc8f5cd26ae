/*
 * Checks how a short brief becomes the definition of a new agent. Keyword rules derive domain,
 * role, skills and capabilities from the brief alone; when the model's answer is read, what it
 * lacks or garbles is filled from the brief, with the first three rules as fallbacks. The last
 * tests run the whole path, where `written` sends one prompt through the backend to a loopback
 * provider and reads the answer. A missing name, an unreadable answer and a failed call end as a
 * `Refused` with a message.
 */
#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"

#include "Support/ErrorOf.hpp"
#include "Support/RecordedStream.hpp"
#include "TarvikMacApp/Pipeline/ProviderBackend.hpp"

#include <filesystem>

namespace tarvik::testing {

namespace {

using Written = TarvikOrbBuilderReader::Written;
using Refused = TarvikOrbBuilderReader::Refused;

const std::filesystem::path builderRecordings = std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikMacApp" /
                                                "Agents" / "Recordings";

constexpr const char* onboardingBrief = "Audits our onboarding emails for tone and clarity";

} // namespace

TEST(OrbBuilderReader, KeywordRulesClassifyTheBrief)
{
    // The role is looked for in the words of the brief and need not follow the domain. Two briefs
    // here belong to development: the one that also `writes a report` gives a writer, the Russian
    // one an engineer.
    const struct {
        std::string brief;
        TarvikDomain domain;
        std::string role;
    } cases[] = {
        {onboardingBrief, TarvikDomain::marketing, "reviewer"},
        {"Someone to track our marketing spend", TarvikDomain::business, "specialist"}, // "market" comes first
        {"Summarises what each customer builds", TarvikDomain::creative, "specialist"}, // "builds" holds "ui"
        {"Checks the login flow and writes a report", TarvikDomain::development, "writer"},
        {"Checks colour contrast", TarvikDomain::creative, "specialist"},
        {"Ускоряет медленное приложение", TarvikDomain::development, "engineer"},
        {"Find out which papers matter", TarvikDomain::research, "researcher"},
        {"Draws maps for stories", TarvikDomain::custom, "designer"},
        {"Analyses churn in the revenue", TarvikDomain::business, "analyst"},
        {"Audits and drafts briefs", TarvikDomain::custom, "reviewer"}, // the first row that matches wins
        {"Plans a holiday", TarvikDomain::custom, "specialist"},
    };
    for (const auto& entry : cases) {
        const TarvikDomain domain = TarvikOrbBuilderReader::domain(entry.brief);
        EXPECT_EQ(domain, entry.domain) << entry.brief;
        EXPECT_EQ(TarvikOrbBuilderReader::role(entry.brief, domain), entry.role) << entry.brief;
    }
}

TEST(OrbBuilderReader, SkillsAndCapabilitiesComeFromTheWordsOfTheBrief)
{
    // The words are lowercased, freed of duplicates, sorted and only then cut to five: the seven
    // different words of the `zebra` brief lose `yacht` and `zebra`, although these stand first in
    // it, while `tulip` stays. The four-letter `tone` is dropped and the five-letter `watch` kept,
    // and filler such as `somebody` or `agent` goes in spite of its length.
    const struct {
        std::string brief;
        std::vector<std::string> skills;
    } skillCases[] = {
        {onboardingBrief, {"audits", "clarity", "emails", "onboarding"}},
        {"Somebody who should watch competitors' changelogs, someone, an agent",
         {"changelogs", "competitors", "watch"}},
        {"zebra yacht xylophones water viola umbrella tulip zebra",
         {"tulip", "umbrella", "viola", "water", "xylophones"}},
        {"Проверяет Отчёты и счета", {"отчёты", "проверяет", "счета"}},
        {"Tracks 12345 orders", {"12345", "orders", "tracks"}},
        {"a b c", {}},
    };
    for (const auto& entry : skillCases)
        EXPECT_EQ(TarvikOrbBuilderReader::skills(entry.brief), entry.skills) << entry.brief;

    // Capabilities are expected in alphabetical order, not in that of the brief.
    const struct {
        std::string brief;
        TarvikDomain domain;
        std::vector<std::string> capabilities;
    } capabilityCases[] = {
        {"Builds the login screen", TarvikDomain::development, {"security", "ui"}},
        {"Speeds up the slow API tests", TarvikDomain::development, {"backend", "performance", "testing"}},
        {"Reads papers on sleep", TarvikDomain::research, {"research"}},
    };
    for (const auto& entry : capabilityCases)
        EXPECT_EQ(TarvikOrbBuilderReader::capabilities(entry.brief, entry.domain), entry.capabilities) << entry.brief;
}

TEST(OrbBuilderReader, ThePromptHoldsTheBriefUnchangedBetweenFixedTexts)
{
    // Quotes, braces and a line break would be the first to change if the brief were escaped or
    // put through a format string.
    const std::string brief = "Says \"no\" {politely}\n— twice";
    const std::string prompt = TarvikOrbBuilderReader::prompt(brief);
    const std::size_t at = prompt.find(brief);
    ASSERT_NE(at, std::string::npos);
    // The opening sentence is 64 bytes, the two line breaks after it add 2 and `They wrote: "`
    // another 13, which makes 79. A change to the fixed text before or after the brief must be
    // followed by a change to these numbers.
    EXPECT_EQ(at, 79u);
    EXPECT_EQ(prompt.size() - at - brief.size(), 1177u);
    EXPECT_TRUE(
        prompt.starts_with("You are naming a new colleague for somebody's team of AI agents.\n\nThey wrote: \""));
    EXPECT_TRUE(prompt.ends_with("\"role\" and \"domain\", which are always the English words listed above."));
    // The brief brings one line break of its own, so the whole prompt has 20.
    EXPECT_EQ(std::ranges::count(prompt, '\n'), 19 + std::ranges::count(brief, '\n'));
}

TEST(OrbBuilderReader, AnswersAreReadWithFallbacksForEveryGap)
{
    // Seven entries have a usable name; the nameless object, the number and the blank name are
    // skipped. The first five are kept, and the repeated `tone` takes a place of its own. Its
    // note, however, is stored by name, so `second note` replaces `first note`.
    const std::string sevenSkills = R"({"name": "Editor", "skills": [
        {"name": "tone", "what_it_is": "first note"}, "clarity", {"name": "tone", "what_it_is": "second note"},
        {"what_it_is": "nameless"}, 42, {"name": "  "}, {"name": "grammar"}, {"name": "layout"},
        {"name": "sixth", "what_it_is": "dropped"}, "seventh"]})";
    // In the second case the role is trimmed and lowercased, but `Development` with a capital is
    // not taken as a domain, so the keyword rules decide and give custom. A mission that is only a
    // line break counts as missing, and the brief takes its place. In the third, the first object
    // inside the array is used, and a summary or skill list of the wrong type is treated as
    // absent.
    const struct {
        std::string answer;
        std::string brief;
        Written written;
    } cases[] = {
        {R"({"name": "Tone Reviewer"})",
         onboardingBrief,
         {"Tone Reviewer",
          "reviewer",
          onboardingBrief,
          onboardingBrief,
          {"audits", "clarity", "emails", "onboarding"},
          {},
          TarvikDomain::marketing}},
        {"Sure!\n```json\n{\"name\": \"Planner\", \"role\": \" Researcher \", \"domain\": \"Development\", "
         "\"summary\": \"Plans }trips{ \\\"well\\\"\", \"mission\": \"\\n\"}\n```\nAnything else?",
         "Plans a holiday",
         {"Planner",
          "researcher",
          "Plans }trips{ \"well\"",
          "Plans a holiday",
          {"holiday", "plans"},
          {},
          TarvikDomain::custom}},
        {R"([{"name": "First", "domain": "research", "summary": 7, "skills": "not a list"}, {"name": "Second"}])",
         "Plans a holiday",
         {"First",
          "specialist",
          "Plans a holiday",
          "Plans a holiday",
          {"holiday", "plans"},
          {},
          TarvikDomain::research}},
        {sevenSkills,
         "Plans a holiday",
         {"Editor",
          "specialist",
          "Plans a holiday",
          "Plans a holiday",
          {"tone", "clarity", "tone", "grammar", "layout"},
          {{"tone", "second note"}},
          TarvikDomain::custom}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikOrbBuilderReader::read(entry.answer, entry.brief), entry.written) << entry.answer;

    // There are two kinds of refusal: no readable object at all, or an object without a usable
    // name, for which the brief offers no fallback. A broken first object ends the search, so the
    // valid one after it is not used.
    const struct {
        std::string answer;
        std::string message;
    } refusals[] = {
        {"I would call it the Clinical Adviser.", TarvikOrbBuilderReader::notADefinition},
        {R"({"name": "Broken",} {"name": "Valid"})", TarvikOrbBuilderReader::notADefinition},
        {R"({"name": "Unfinished")", TarvikOrbBuilderReader::notADefinition},
        {R"({"name": " \n "})", TarvikOrbBuilderReader::noName},
        {R"({"name": 12, "role": "writer"})", TarvikOrbBuilderReader::noName},
    };
    for (const auto& entry : refusals) {
        const auto refused = errorOf<Refused>([&] { TarvikOrbBuilderReader::read(entry.answer, "Plans a holiday"); });
        ASSERT_TRUE(refused) << entry.answer;
        EXPECT_EQ(refused->message, entry.message) << entry.answer;
        EXPECT_STREQ(refused->what(), entry.message.c_str());
    }
}

// The builder's model call through the real backend, which forwards to a loopback provider.
class OrbBuilderReaderCall : public ProviderBackendTest {
protected:
    static constexpr const char* anthropicPath = "/v1/messages";
};

TEST_F(OrbBuilderReaderCall, TheModelWritesTheAgentFromOnePromptTurn)
{
    replayRecording(provider, anthropicPath, builderRecordings / "anthropic-agent.sse");
    const std::string brief = "Somebody who knows the clinical guidelines";
    const Written written = TarvikOrbBuilderReader::written(brief, user.access, "Claude Haiku 4.5", {}, connection);
    EXPECT_EQ(written, (Written{"Clinical Adviser",
                                "adviser",
                                "Answers questions about clinical guidelines.",
                                "Read the guideline first. Say which edition you used.",
                                {"guideline reading", "triage"},
                                {{"guideline reading", "Finding the passage of a guideline that answers a question."}},
                                TarvikDomain::research}));

    ASSERT_EQ(provider.requests().size(), 1u);
    // This is what the backend passed on to the provider, so the prompt is checked after the whole
    // way and not just as it left the client.
    const json::Value sent = json::parse(provider.requests().front().body);
    EXPECT_EQ(sent.at("system"), TarvikOrbBuilderReader::systemText);
    EXPECT_EQ(sent.at("messages"),
              (json::Value::array(
                  {{{"role", "user"},
                    {"content",
                     json::Value::array({{{"type", "text"}, {"text", TarvikOrbBuilderReader::prompt(brief)}}})}}})));
    EXPECT_FALSE(sent.contains("tools"));
}

TEST_F(OrbBuilderReaderCall, FailuresComeBackAsRefusals)
{
    const auto refusal = [&](const std::optional<std::string>& token) {
        const auto refused = errorOf<Refused>(
            [&] { TarvikOrbBuilderReader::written("Plans a holiday", token, "Claude Haiku 4.5", {}, connection); });
        return refused ? refused->message : std::string();
    };
    // Comes first, while the provider has no requests yet, so that the empty list below speaks for
    // this call.
    EXPECT_EQ(refusal(std::nullopt), TarvikOrbBuilderReader::signInAgain);
    EXPECT_TRUE(provider.requests().empty()) << "no call is made without a token";

    provider.reply(anthropicPath, {.status = 400,
                                   .body = R"({"type":"error","error":{"message":"max_tokens is too large"}})",
                                   .contentType = "application/json"});
    EXPECT_EQ(refusal(user.access), "max_tokens is too large");
    // The backend turns this token away, so the message is about the sign-in, although the
    // provider is still set to answer with its 400.
    EXPECT_EQ(refusal("not-a-token"), TarvikMacRunError::signedOut().errorDescription());
}

} // namespace tarvik::testing
