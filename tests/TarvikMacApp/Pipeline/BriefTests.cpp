/*
 * Checks the text TarvikMacChatRun puts together around a question, and the one-line summary it
 * gives of a raw answer. The fixture writes agent definitions into the shared map behind
 * TarvikOrbCopy::extra(), brief() and whenItIsNotYours() look them up by id, and TearDown takes
 * them out again so that later tests do not see them. Most tests cut the returned text at its
 * blank lines and check paragraphs by position, so a paragraph added or dropped shifts the indexes
 * that follow. The dump test sends its request to a loopback server chosen through environment
 * variables.
 */
#include "TarvikMacApp/Pipeline/Brief.hpp"

#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

// Agents registered for one test, forgotten after it.
class BriefTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a test that stops early still leaves none of its ids
    // behind.
    void TearDown() override
    {
        for (const std::string& id : registered)
            TarvikOrbCopy::extra().erase(id);
    }

    // Notes are keyed by skill name and may cover only some of the skills. Adding an id twice
    // replaces the definition and lists the id twice, which is harmless because the second erase
    // finds nothing.
    void add(const std::string& id, const std::string& name, const std::string& role,
             std::vector<std::string> skills = {}, std::map<std::string, std::string> notes = {})
    {
        TarvikAgentDefinition agent;
        agent.id = id;
        agent.name = name;
        agent.role = role;
        agent.skills = std::move(skills);
        agent.skillNotes = std::move(notes);
        TarvikOrbCopy::extra()[id] = agent;
        registered.push_back(id);
    }

    std::vector<std::string> registered;
};

namespace {

// Text without a blank line comes back as one paragraph, and empty text as one empty paragraph, so
// front() can be used on every result. For "a\n\nb" the separator is found at 1, "a" is stored,
// start moves to 3 and the tail "b" follows.
std::vector<std::string> briefParagraphs(const std::string& text)
{
    std::vector<std::string> paragraphs;
    std::size_t start = 0;
    for (std::size_t end = text.find("\n\n"); end != std::string::npos; end = text.find("\n\n", start)) {
        paragraphs.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    paragraphs.push_back(text.substr(start));
    return paragraphs;
}

} // namespace

TEST_F(BriefTest, AnAgentsBriefFollowsWhatTheCatalogueKnows)
{
    // One agent without skills, one with bare skills and one with a note for only one of two
    // skills, because each takes a different form in the brief. The odd capitals in the role show
    // that it is lowercased inside the sentence.
    add("pipeline-plain", "Quill", "Copy EDITOR");
    add("pipeline-listed", "Ledger", "Bookkeeper", {"ledgers", "payroll"});
    add("pipeline-noted", "Sable", "Analyst", {"cohorts", "funnels"}, {{"cohorts", "groups by start month"}});

    const std::string plain = TarvikMacChatRun::brief("pipeline-plain");
    const auto plainParagraphs = briefParagraphs(plain);
    EXPECT_EQ(plainParagraphs.front(),
              "You are Quill, copy editor, working inside ViruviRedaro alongside the person you are talking to.");
    // The skills paragraph and the mission paragraph both begin with these words, so one search
    // rules out both.
    EXPECT_EQ(plain.find("What you are"), std::string::npos);
    EXPECT_TRUE(plain.ends_with("\n\n" + TarvikMacChatRun::whoYouAre()));
    EXPECT_NE(plain.find("\n\nTwo things this window draws properly"), std::string::npos);
    // The leading spaces belong to the expected text: the samples must keep their indentation. The
    // next check starts with a line break, which fixes the exact depth as well.
    EXPECT_NE(plain.find(R"(    {"x":"Jan","y":12})"), std::string::npos);
    EXPECT_NE(plain.find("\n               {\"name\":\"b\""), std::string::npos);
    EXPECT_NE(plain.find(R"($$x = \frac{-b \pm \sqrt{b^2 - 4ac}}{2a}$$)"), std::string::npos);

    const auto listed = briefParagraphs(TarvikMacChatRun::brief("pipeline-listed"));
    EXPECT_EQ(listed.at(1), "What you are good at: ledgers, payroll.");
    // Without notes no paragraph about explaining skills comes in between, so the closing
    // instructions directly follow the list.
    EXPECT_TRUE(listed.at(2).starts_with("Answer as yourself"));
    const std::string mission = TarvikOrbCopy::mission("forge");
    // This id is not registered here, so its mission comes from the built-in catalogue. The
    // comparison below means something only if that mission has text.
    ASSERT_FALSE(mission.empty());
    EXPECT_EQ(briefParagraphs(TarvikMacChatRun::brief("forge")).at(1), "What you are for: " + mission);

    const auto noted = briefParagraphs(TarvikMacChatRun::brief("pipeline-noted"));
    // A single note is enough to turn the comma-separated sentence into a list, and a skill
    // without a note stays in it by name alone.
    EXPECT_EQ(noted.at(1), "What you are good at, and what each of these means when you use it:\n"
                           "- cohorts: groups by start month\n- funnels");
    EXPECT_EQ(noted.at(2), "If you are asked about one of your skills, answer from the description above rather than "
                           "from the name alone.");
    EXPECT_TRUE(TarvikMacChatRun::whoYouAre().starts_with("Who you are, if somebody asks: you are ViruviRedaro's "
                                                          "agent, built by the ViruviRedaro team."));
}

TEST_F(BriefTest, TeamAndColleagueParagraphs)
{
    add("pipeline-a", "Ada", "Engineer");
    add("pipeline-b", "Bo", "");
    // Given a list of ids, brief() describes a team. A member with an empty role keeps the dash
    // and the space after it.
    const std::string team = TarvikMacChatRun::brief("Crew", {"pipeline-a", "pipeline-b"});
    EXPECT_TRUE(team.starts_with("You are Crew, a team working inside ViruviRedaro. These are its members:\n\n"
                                 "Ada — engineer\nBo — \n\nAnswer as the team."));
    EXPECT_TRUE(team.ends_with(".\n\n" + TarvikMacChatRun::whoYouAre()));
    // With no members the blank lines before and after the list meet, which gives four line breaks
    // in a row.
    EXPECT_NE(TarvikMacChatRun::brief("Empty", {}).find("members:\n\n\n\nAnswer as the team."), std::string::npos);

    const auto alone = briefParagraphs(TarvikMacChatRun::whenItIsNotYours({"orb"}, {}));
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_TRUE(alone.back().starts_with("If nobody here fits"));

    std::vector<std::string> catalogue{"orb", "pipeline-a"};
    // These ids are never registered, so their names can only be derived from the id:
    // "pipeline-c13" is shown as "Pipeline C13".
    for (int index = 0; index < 20; ++index)
        catalogue.push_back("pipeline-c" + std::to_string(index));
    const auto offered = briefParagraphs(TarvikMacChatRun::whenItIsNotYours({"orb", "pipeline-a"}, catalogue));
    ASSERT_EQ(offered.size(), 4u);
    // "orb" is on the team as well but is not offered as a colleague.
    EXPECT_EQ(offered.at(1), "Already on this team, so you can hand the work over:\n- Ada — engineer");
    const std::string& market = offered.at(2);
    EXPECT_TRUE(market.starts_with("In the marketplace, not hired yet."));
    // Each entry begins on a new line under the heading, so 14 line breaks mean 14 entries. Of 22
    // ids, "orb" and the team member drop out, which leaves C0 to C19; C13 is the last one shown
    // and C14 the first one cut.
    EXPECT_EQ(std::count(market.begin(), market.end(), '\n'), 14);
    EXPECT_EQ(market.find("Ada"), std::string::npos);
    EXPECT_NE(market.find("Pipeline C13"), std::string::npos);
    EXPECT_EQ(market.find("Pipeline C14"), std::string::npos);
}

TEST(BriefConnectors, ReachNamesWhatIsAndIsNotConnected)
{
    // Sentry alone still counts as nothing connected. The nine line breaks checked below match the
    // nine kinds in the full set further down, which leaves Sentry out.
    const auto none = briefParagraphs(TarvikMacChatRun::reach({TarvikConnectorKind::sentry}));
    ASSERT_EQ(none.size(), 3u);
    EXPECT_EQ(none.at(0),
              "Nothing outside this app is connected to your account yet, so you have no tools for any of it.");
    EXPECT_EQ(std::count(none.at(1).begin(), none.at(1).end(), '\n'), 9);
    EXPECT_NE(none.at(1).find("\n- " + tarvik::connectorKind::title(TarvikConnectorKind::calendar) +
                              ": would let you read the diary and put things in it\n"),
              std::string::npos);
    EXPECT_NE(none.at(2).find(R"(name it — "I can do that once Google Calendar is connected: it is in Connectors, )"
                              R"(under the computer button." Then do)"),
              std::string::npos);

    const std::set<TarvikConnectorKind> all{
        TarvikConnectorKind::calendar, TarvikConnectorKind::gmail,  TarvikConnectorKind::drive,
        TarvikConnectorKind::github,   TarvikConnectorKind::slack,  TarvikConnectorKind::linear,
        TarvikConnectorKind::notion,   TarvikConnectorKind::stripe, TarvikConnectorKind::vercel};
    const auto everything = briefParagraphs(TarvikMacChatRun::reach(all));
    // Once all nine are connected, the paragraphs about missing connectors and how to ask for them
    // disappear.
    ASSERT_EQ(everything.size(), 1u);
    EXPECT_TRUE(everything.front().ends_with("- " + tarvik::connectorKind::title(TarvikConnectorKind::vercel) +
                                             ": read deployments"));
}

TEST(BriefConversation, TheQuestionJoinsOnlyWhenThePersonHasNotSpokenLast)
{
    const tarvik::Uuid chat = tarvik::Uuid::random();
    // Every turn gets a fresh id, so the equality checks below hold only if the same turns come
    // back, not lookalikes.
    const auto turn = [&](TarvikLinkTurn::Author author) {
        return TarvikLinkTurn{tarvik::Uuid::random(), chat, "t", author, "x", {}, std::nullopt, std::nullopt};
    };
    const std::vector<TarvikLinkTurn> answered{turn(TarvikLinkTurn::Author::person),
                                               turn(TarvikLinkTurn::Author::tarvik)};
    const std::vector<TarvikLinkTurn> waiting{turn(TarvikLinkTurn::Author::person)};

    // The person's own turn is already last, so the question is dropped even though its words
    // differ.
    EXPECT_EQ(TarvikMacChatRun::conversation(waiting, "something else", chat), waiting);
    EXPECT_EQ(TarvikMacChatRun::conversation(answered, " \n\t", chat), answered);
    const auto asked = TarvikMacChatRun::conversation(answered, "  Why? ", chat);
    ASSERT_EQ(asked.size(), 3u);
    // Spaces count for nothing when deciding whether the question is blank, but the text that is
    // added keeps them.
    EXPECT_EQ(asked.back().text, "  Why? ");
    EXPECT_EQ(asked.back().author, TarvikLinkTurn::Author::person);
    EXPECT_EQ(asked.back().chat, chat);
    EXPECT_EQ(asked.back().chatTitle, "");
    EXPECT_EQ(TarvikMacChatRun::conversation({}, "Hi", chat).size(), 1u);
}

TEST(BriefDump, SumsUpTheRawAnswerOnOneLine)
{
    tarvik::testing::LoopbackServer backend;
    // The line break with its two spaces comes out as two spaces, and so do the three plain
    // spaces: runs get shorter but do not shrink to one.
    backend.reply("/functions/v1/build", {.status = 502, .body = "bad\n  gateway   here"});
    const auto received = [&] { return backend.requests().back().body; };
    {
        tarvik::testing::ScopedEnvironment address("TARVIK_BACKEND_URL", backend.url(""));
        tarvik::testing::ScopedEnvironment key("TARVIK_BACKEND_KEY", "publishable");
        EXPECT_EQ(TarvikMacChatRun::dump("GPT-5.5", "token", false, std::nullopt),
                  "wire gpt-5.5 HTTP 502: bad  gateway  here");
        const tarvik::json::Value sent = tarvik::json::parse(received());
        // The switch and the effort sit in the outer object, beside the provider's own request
        // under "body".
        EXPECT_EQ(sent.at("stream"), false);
        EXPECT_EQ(sent.at("effort"), "medium");
        EXPECT_FALSE(sent.at("body").contains("stream")) << "the function sets the switch from the envelope";
        EXPECT_FALSE(sent.at("body").contains("stream_options"));
        EXPECT_EQ(sent.at("body").at("messages").at(1).at("content"), "Say: ready");

        // A wire named by the caller takes the place of the model's own. The effort is then null,
        // and the body takes the shape with "contents" instead of "messages".
        EXPECT_EQ(TarvikMacChatRun::dump("GPT-5.5", "token", true, "gemini-2-flash"),
                  "wire gemini-2-flash HTTP 502: bad  gateway  here");
        const tarvik::json::Value wired = tarvik::json::parse(received());
        EXPECT_TRUE(wired.at("effort").is_null());
        EXPECT_TRUE(wired.at("body").contains("contents"));
    }
    // With the key variable unset and the home folder pointing nowhere, dump() answers with a
    // plain phrase instead of an HTTP result.
    tarvik::testing::ScopedEnvironment noKey("TARVIK_BACKEND_KEY", std::nullopt);
    tarvik::testing::ScopedEnvironment elsewhere("TARVIK_HOME", "/nonexistent-tarvik-home");
    EXPECT_EQ(TarvikMacChatRun::dump("GPT-5.5", "token", true, std::nullopt), "no project key");
}
