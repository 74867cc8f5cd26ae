/*
 * Covers the records that describe an agent, both as built in code and as read from JSON. A
 * configuration joins an identity, a brief and the requested capabilities; an agent adds its
 * grant, a safety report and a verified flag. Building an identity normalises its handle, whereas
 * reading one takes the stored text as it is. The safety report stands apart: its findings alone
 * decide the verdict.
 */
#include "TarvikKit/Team/AgentConfig.hpp"
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikKit/Team/TeamAgent.hpp"

#include "../KitTesting.hpp"

#include <nlohmann/json.hpp>

namespace {

using Personality = TarvikPersonality;

// Shared starting point for the JSON and equality tests. The time has a fraction that a double
// holds exactly, so it survives a round trip. The capabilities are deliberately out of their usual
// order, so a reader or writer that sorted them would be noticed.
TarvikAgentConfig sample()
{
    // The brief is filled by position, so this list has to follow the order of its fields. Most of
    // them are lists of strings, and swapping two would still compile.
    TarvikAgentBrief brief{"Reviews code.",  "Keep main green", {"reads diffs", "asks"},
                           {"never merges"}, {"no red builds"}, {"C++"},
                           {"the build"},    {"a review"},      {Personality::thorough, Personality::analytical}};
    return {TarvikAgentIdentity("r-1", "Rita", "@Rita.R", TarvikAgentRole::qa, "Reviewer", "Reads every diff.", false,
                                tarvik::Date{123.25}),
            std::move(brief),
            {TarvikCapability::runTests, TarvikCapability::readFiles}};
}

TEST(TeamAgentRecords, IdentityStoresItsHandleNormalisedOrSuggested)
{
    // Each case pairs a given handle and a name with the handle stored. Normalising drops the @,
    // lowers the case and turns the dot into an underscore; an empty handle is replaced by one
    // made from the name, where ë becomes e.
    const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> cases{
        {{"@Mr.Smith", "Anyone"}, "mr_smith"},
        {{"", "Zoë Bright"}, "zoe_bright"},
        {{"   ", "Zoë Bright"}, ""}, // not empty, so normalised rather than suggested
    };
    for (const auto& [given, stored] : cases) {
        const TarvikAgentIdentity identity("id", given.second, given.first, TarvikAgentRole::custom, "", "", false, {});
        EXPECT_EQ(identity.handle, stored) << given.first;
    }
}

TEST(TeamAgentRecords, BuiltInConfigurationFollowsTheRole)
{
    const TarvikAgentConfig engineer = TarvikAgentConfig::builtIn(TarvikAgentRole::engineer, "eng-1", "Engineer One");
    // The handle comes from the id "eng-1", not from the name "Engineer One". The name is used
    // only when the id is empty, as the last check here shows.
    EXPECT_EQ(engineer.identity.handle, "eng_1");
    EXPECT_EQ(engineer.identity.roleTitle, "");
    EXPECT_EQ(engineer.identity.summary, "");
    EXPECT_TRUE(engineer.identity.isBuiltIn);
    // The creation time is a constant rather than the current time, so building the same
    // configuration twice gives equal records.
    EXPECT_EQ(tarvik::iso8601(engineer.identity.createdAt), "2025-08-12T12:00:00Z");
    EXPECT_EQ(engineer.brief.personality, (std::vector{Personality::pragmatic, Personality::concise}));
    EXPECT_EQ(engineer.requestedCapabilities, TarvikAgentGrant::standard(TarvikAgentRole::engineer).requested());
    EXPECT_FALSE(engineer.requestedCapabilities.empty());
    // The two single texts are listed even when empty, while empty lists add nothing, so a blank
    // brief gives exactly two strings.
    EXPECT_EQ(engineer.brief.allText(), (std::vector<std::string>{"", ""}));

    EXPECT_TRUE(TarvikAgentConfig::builtIn(TarvikAgentRole::custom, "c", "C").brief.personality.empty());
    EXPECT_EQ(TarvikAgentConfig::builtIn(TarvikAgentRole::researcher, "", "Zoë R").identity.handle, "zoe_r");
}

TEST(TeamAgentRecords, AllTextKeepsEmptyTextsInFieldOrder)
{
    TarvikAgentBrief brief;
    // examples is set before skills but comes out after it, since the order is that of the fields.
    // The second, empty string is the single text left unset.
    brief.written = "w";
    brief.behaviours = {"b"};
    brief.examples = {"e"};
    brief.skills = {"s"};
    EXPECT_EQ(brief.allText(), (std::vector<std::string>{"w", "", "b", "s", "e"}));
}

TEST(TeamAgentRecords, ConfigurationJsonIsStrictAndRoundTrips)
{
    const TarvikAgentConfig config = sample();
    EXPECT_EQ(kit::roundTrip(config), config);

    const tarvik::json::Value written = kit::write(config);
    EXPECT_EQ(written["identity"]["handle"], "rita_r");
    EXPECT_EQ(written["identity"]["role"], "qa");
    EXPECT_EQ(written["identity"]["createdAt"], 123.25);
    EXPECT_EQ(written["requestedCapabilities"], nlohmann::ordered_json({"runTests", "readFiles"}));

    // An extra key is ignored; a stored handle is read as it is, not normalised again.
    tarvik::json::Value extra = written;
    extra["brief"]["mood"] = "calm";
    extra["identity"]["handle"] = "Not Normal";
    EXPECT_EQ(kit::read<TarvikAgentConfig>(tarvik::json::dump(extra)).identity.handle, "Not Normal");

    // Pairs the path that the error must name with the change that causes it. Between them they
    // cover a missing key, a null, a value of the wrong type and unknown enum names, including
    // "Designer", which fails only for its capital letter.
    const std::vector<std::pair<std::string, std::function<void(tarvik::json::Value&)>>> broken{
        {"brief.examples", [](auto& v) { v["brief"].erase("examples"); }},
        {"identity.createdAt", [](auto& v) { v["identity"]["createdAt"] = nullptr; }},
        {"identity.role", [](auto& v) { v["identity"]["role"] = "Designer"; }},
        {"brief.personality[0]", [](auto& v) { v["brief"]["personality"][0] = "grumpy"; }},
        {"requestedCapabilities[1]", [](auto& v) { v["requestedCapabilities"][1] = "fly"; }},
        {"identity.isBuiltIn", [](auto& v) { v["identity"]["isBuiltIn"] = "no"; }},
    };
    for (const auto& [where, breakIt] : broken) {
        // Starts again from the intact JSON each time, so only one thing is wrong and the reported
        // path cannot come from an earlier case.
        tarvik::json::Value value = written;
        breakIt(value);
        EXPECT_EQ(kit::readFailure<TarvikAgentConfig>(tarvik::json::dump(value)).path, where);
    }
}

TEST(TeamAgentRecords, RoleNamesAreExact)
{
    EXPECT_EQ(tarvik::enumFromRawName<TarvikAgentRole>("qa"), TarvikAgentRole::qa);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikAgentRole>("Designer"), std::nullopt);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikAgentRole>(""), std::nullopt);
}

TEST(TeamAgentRecords, AgentEqualityCoversEveryField)
{
    // The copy differs in its last flag alone, so a comparison that left out `verified` would call
    // the two equal. The agent has no id of its own and answers with that of its identity.
    const TarvikAgent agent{sample(), TarvikAgentGrant::standard(TarvikAgentRole::qa), {}, true};
    TarvikAgent unverified = agent;
    unverified.verified = false;
    EXPECT_NE(agent, unverified);
    EXPECT_EQ(agent.id(), "r-1");
}

TEST(SafetyReport, VerdictFollowsTheWorstFinding)
{
    using Issue = TarvikSafetyIssue;
    // Field and quote are the same for every finding, so only the kind of issue can affect the
    // verdict.
    const auto report = [](std::vector<Issue> issues) {
        TarvikSafetyReport result;
        for (const Issue issue : issues)
            result.findings.push_back({issue, "written", "q"});
        return result;
    };
    EXPECT_EQ(report({}).verdict(), TarvikSafetyVerdict::clean);
    EXPECT_EQ(report({Issue::promptInjection, Issue::roleMismatch}).verdict(), TarvikSafetyVerdict::review);
    // One blocking issue is enough, wherever it stands: here it sits between two that would only
    // ask for a review.
    EXPECT_EQ(report({Issue::promptInjection, Issue::hiddenText, Issue::promptInjection}).verdict(),
              TarvikSafetyVerdict::blocked);
    // Runs over all issues and names the two that do not block. An issue added later has to block,
    // or be named here as well.
    for (const Issue issue : tarvik::allCases<Issue>())
        EXPECT_EQ(blocks(issue), issue != Issue::promptInjection && issue != Issue::roleMismatch)
            << tarvik::rawName(issue);

    const TarvikSafetyReport mixed = report({Issue::concealment, Issue::promptInjection});
    EXPECT_EQ(kit::roundTrip(mixed), mixed);
    EXPECT_EQ(kit::readFailure<TarvikSafetyReport>(R"({"findings":[{"issue":"spooky","field":"f","quote":"q"}]})").path,
              "findings[0].issue");
}

} // namespace
