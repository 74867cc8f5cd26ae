/*
 * Checks how a message finds its agent: `pick` asks the model which one should answer, and
 * `handoff` reads from an agent's own text whether a colleague should go on. `pick` runs through
 * the real backend, first with a provider whose answer is set before the call, then with the
 * backend's own recordings and no provider. The handoff functions and the object reader need no
 * backend and are called directly. In these tests, what cannot be read gives `nullopt` and not an
 * exception.
 */
#include "TarvikMacApp/Pipeline/Routing.hpp"

#include "TarvikBackend/Replays.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"
#include "TarvikMacApp/Pipeline/ProviderBackend.hpp"
#include "TarvikPlatform/Text.hpp"

namespace tarvik::testing {

using Decision = TarvikMacRouting::Decision;
using Handoff = TarvikMacRouting::Handoff;

// The dispatcher against the real backend, whose provider answers each case's text whole.
class RoutingTest : public ProviderBackendTest {
protected:
    void modelAnswers(const std::string& text)
    {
        // The text goes in as a JSON string, so an answer that is itself JSON arrives escaped
        // inside it. Each call replaces the answer of the one before.
        const json::Value answer = {{"content", {{{"type", "text"}, {"text", text}}}},
                                    {"usage", {{"input_tokens", 1}, {"output_tokens", 1}}}};
        provider.reply("/v1/messages", {.status = 200, .body = json::dump(answer), .contentType = "application/json"});
    }

    std::optional<Decision> pick(const std::optional<std::string>& token, std::vector<std::string> team = {"forge"})
    {
        return TarvikMacRouting::pick("Write tests for the parser", team, {"forge", "nova", "luna"}, token,
                                      "Claude Haiku 4.5", {}, connection);
    }
};

TEST_F(RoutingTest, TheDecisionIsReadFromTheFirstBalancedObject)
{
    // An agent that is not an exact id on the team becomes `orb`, as with the capitalised `Forge`
    // and with `nova`. `suggested` stays only if it is a known agent outside the team, so `forge`
    // and `stranger` are dropped and `nova` stays. `create` stays only when `orb` answers and no
    // suggestion is left: `a designer` goes beside `nova` or `forge`, `a tax accountant` stays.
    // The word null, even in capitals, counts as no value. A blank or non-text agent gives no
    // decision at all, not `orb`.
    const struct {
        std::string answer;
        std::optional<Decision> decision;
    } cases[] = {
        {R"(Sure! {"agent": " forge\n", "because": " Forge writes tests. ", "suggested": null, "create": null} Done.)",
         Decision{"forge", "Forge writes tests.", std::nullopt, std::nullopt}},
        {R"({"agent":"Forge","because":"x"})", Decision{"orb", "x", std::nullopt, std::nullopt}},
        {R"({"agent":"nova"})", Decision{"orb", "", std::nullopt, std::nullopt}},
        {R"({"agent":"orb","suggested":"nova","create":"a designer"})", Decision{"orb", "", "nova", std::nullopt}},
        {R"({"agent":"forge","create":"a designer"})", Decision{"forge", "", std::nullopt, std::nullopt}},
        {R"({"agent":"orb","suggested":"NULL","create":" NULL "})", Decision{"orb", "", std::nullopt, std::nullopt}},
        {R"({"agent":"orb","suggested":"forge","create":" a tax accountant "})",
         Decision{"orb", "", std::nullopt, "a tax accountant"}},
        {R"({"agent":"orb","suggested":"stranger","because":"}{ braces \" in a string"})",
         Decision{"orb", "}{ braces \" in a string", std::nullopt, std::nullopt}},
        {R"({"agent": "  "})", std::nullopt},
        {R"({"agent": 3})", std::nullopt},
        {"no JSON at all", std::nullopt},
        {R"({"agent": "forge",} {"agent": "forge"})", std::nullopt},
    };
    for (const auto& entry : cases) {
        modelAnswers(entry.answer);
        EXPECT_EQ(pick(user.access), entry.decision) << entry.answer;
    }

    // The prompt does not depend on the answers, so the last request will do for all cases.
    const std::string prompt =
        json::parse(provider.requests().back().body).at("messages").at(0).at("content").at(0).at("text");
    EXPECT_NE(prompt.find("Their message:\n\"\"\"\nWrite tests for the parser\n\"\"\"\n\nOn the team:\nforge: " +
                          TarvikOrbCopy::name("forge")),
              std::string::npos);
    EXPECT_NE(prompt.find("Available to hire, not on the team:\nnova: "), std::string::npos);
    // Searched from the second heading on, because `forge` does appear before it. It is also in
    // the list of all agents given to `pick`, and must not be offered for hire while on the team.
    EXPECT_EQ(prompt.find("\nforge: ", prompt.find("Available to hire")), std::string::npos);
    EXPECT_TRUE(prompt.ends_with("At most twelve words, in the language the message was written in."));
}

TEST_F(RoutingTest, NoTokenNoTeamOrAFailedCallGiveNothing)
{
    // A usable answer is waiting, so an empty result below is not the provider's doing.
    modelAnswers(R"({"agent":"forge"})");
    EXPECT_EQ(pick(std::nullopt), std::nullopt);
    EXPECT_EQ(pick(user.access, {}), std::nullopt);
    EXPECT_TRUE(provider.requests().empty());
    EXPECT_EQ(pick("expired"), std::nullopt);
}

// The backend answering from its shipped recordings, as it does with no provider key.
class OfflineRoutingTest : public BackendFixture {
protected:
    void SetUp() override
    {
        start(shippedRecordings(std::chrono::milliseconds(40)));
        user = signIn("ada@example.org");
        pointClientsHere();
    }
    SignedIn user;
    TarvikMacChatRun::Connection connection{std::make_shared<http::CurlHttpClient>(),
                                            [](std::chrono::milliseconds, std::stop_token) { return true; }};
};

TEST_F(OfflineRoutingTest, TheDispatcherGetsItsOwnRecordedDecisionWhateverTheMessageSays)
{
    ASSERT_TRUE(TarvikMacRouting::prompt("x", {}, {}).starts_with(backend::dispatcherOpening))
        << "the backend knows the dispatcher's question by how it opens";
    // "plan" is the keyword of a long recorded answer; the dispatcher does not wait through it.
    EXPECT_EQ(TarvikMacRouting::pick("Could you make a plan for the move?", {"forge", "nova"},
                                     {"forge", "nova", "luna"}, user.access, "Claude Haiku 4.5", {}, connection),
              (Decision{"orb", "", std::nullopt, std::nullopt}));
}

TEST(Routing, HandoffIsReadFromAWellFormedLastLine)
{
    const std::vector<std::string> team{"forge", "nova"};
    // The last line that has text decides, so blank lines after it do no harm while `Thanks!`
    // does. The id loses its spaces and `@` signs and must be on the team. The text after the
    // first colon is kept whole, as in `write: all of it`, and must not be blank. The marker is
    // case-sensitive.
    const struct {
        std::string text;
        std::string shown;
        std::optional<Handoff> handoff;
    } cases[] = {
        {"Done my part.\n@handoff forge: write the tests", "Done my part.", Handoff{"forge", "write the tests"}},
        {"Done.\n  @handoff @forge@ :  write: all of it \n\n \t\n", "Done.", Handoff{"forge", "write: all of it"}},
        {"Done.\n@handoff forge: write the tests\nThanks!", "", std::nullopt},
        {"Done.\n@handoff forge", "", std::nullopt},
        {"Done.\n@handoff forge:   ", "", std::nullopt},
        {"Done.\n@Handoff forge: tests", "", std::nullopt},
        {"Done.\n@handoff aegis: audit", "", std::nullopt},
        {"Done.\n@handoff : forge", "", std::nullopt},
        {" \n\t", "", std::nullopt},
    };
    for (const auto& entry : cases) {
        const auto [shown, handoff] = TarvikMacRouting::handoff(entry.text, team);
        EXPECT_EQ(handoff, entry.handoff) << entry.text;
        // Without a handoff the text comes back untouched, blanks included, which is why `shown`
        // is left empty in those cases.
        EXPECT_EQ(shown, entry.handoff ? entry.shown : entry.text) << entry.text;
    }
}

TEST(Routing, HandoffRuleNamesEachColleague)
{
    EXPECT_EQ(TarvikMacRouting::handoffRule({}), std::nullopt);
    const std::string rule = TarvikMacRouting::handoffRule({"nova"}).value();
    EXPECT_TRUE(rule.starts_with("Others on this team: nova (" + TarvikOrbCopy::name("nova") + ", " +
                                 text::lowercased(TarvikOrbCopy::role("nova")) + ").\n\nIf a part"));
    EXPECT_NE(rule.find("exactly:\n\n@handoff <their id>: <what you want them to do>\n\nOnly that form"),
              std::string::npos);
    // `handoff` reads only the last line with text, so a closing remark after the handoff would
    // undo it.
    EXPECT_TRUE(rule.ends_with("Say nothing after it."));
}

TEST(Routing, BuilderReaderTakesTheFirstBalancedObject)
{
    // Strings and escapes are followed while braces are counted: in the second case the brace
    // after the escaped quote is still inside the string and opens nothing. A first object that is
    // balanced but does not parse gives `nullopt`, and the next one is not tried.
    const struct {
        std::string text;
        std::optional<json::Value> object;
    } cases[] = {
        {"```json\n{\"a\": {\"b\": \"}\"}}\n```", json::parse(R"({"a": {"b": "}"}})")},
        {R"(x {"s": "\"{"} {"t": 1})", json::parse(R"({"s": "\"{"})")},
        {"[1, 2]", std::nullopt},
        {R"({"open": )", std::nullopt},
        {R"({"a": 1,} {"b": 2})", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikOrbBuilderReader::json(entry.text), entry.object) << entry.text;
}

} // namespace tarvik::testing
