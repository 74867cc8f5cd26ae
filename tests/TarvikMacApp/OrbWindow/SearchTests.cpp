/*
 * Tests the search overlay in two ways: by calling its matching functions directly, and by typing
 * and tapping in the drawn overlay through a TestHost. The fixture supplies the shared state: a
 * scratch model whose library a test fills with file(), and counters that the overlay's callbacks
 * write to. A test files its chats, builds the overlay with search(), acts on it, and then reads
 * the texts on show, the model or the counters. The counters are not reset within a test, so steps
 * that check them must keep their order.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbWindow/OrbSearch.hpp"
#include "TarvikPlatform/Text.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::expectTextsDrawn;
using tarvik::testing::writeRender;
namespace views = tarvik::views;

namespace {

// Builds a chat with fresh random ids. `lastActive` is a bare number because only its order
// against the other chats matters. The texts are taken by value and moved into turns, so a
// caller's own strings stay usable.
TarvikMacChat searchChat(std::string title, double lastActive, std::vector<std::string> texts)
{
    TarvikMacChat chat;
    chat.id = tarvik::Uuid::random();
    chat.title = std::move(title);
    chat.lastActive = tarvik::Date{lastActive};
    for (auto& text : texts) {
        TarvikLinkTurn turn;
        turn.id = tarvik::Uuid::random();
        turn.chat = chat.id;
        turn.text = std::move(text);
        chat.turns.push_back(std::move(turn));
    }
    return chat;
}

// Keeps the order of the chats, so comparing the result with a list of titles checks the ranking
// as well as which chats matched.
std::vector<std::string> titlesOf(const std::vector<TarvikMacChat>& chats)
{
    std::vector<std::string> titles;
    for (const auto& chat : chats)
        titles.push_back(chat.title);
    return titles;
}

} // namespace

// A search overlay over a scratch model whose library holds the chats a test files.
class SearchFixture : public ::testing::Test {
protected:
    // Replaces the whole library with one folder, so a second call in the same test leaves nothing
    // from the first. With no chats the folder is still there, which is what the "empty library"
    // cases below search.
    void file(std::vector<TarvikMacChat> chats)
    {
        TarvikMacLibrary library;
        library.folders.push_back({tarvik::Uuid::random(), "Chats", std::move(chats), true});
        model->library = library;
    }
    // The callbacks capture `this` and the overlay gets a bare model pointer, so an overlay or a
    // host made from it must not outlive the fixture.
    TarvikOrbSearch search()
    {
        return TarvikOrbSearch{model.get(), [this] { ++closed; },
                               [this](const std::string& id) { openedAgents.push_back(id); },
                               [this] { ++marketplaces; }};
    }

    // Declared before `model`, so it is set up before scratch() runs and is torn down after the
    // model is gone.
    tarvik::testing::TarvikHome home;
    std::unique_ptr<TarvikMacModel> model = TarvikMacModel::scratch();
    int closed = 0;
    int marketplaces = 0;
    std::vector<std::string> openedAgents;
};

// Calls chats() and excerpt() directly, without drawing anything. The positions in `chats` matter:
// 0 to 7 are the numbered chats, 8 has the query in its title only, and 9 has it in two of its
// turns only.
TEST_F(SearchFixture, ChatsMatchTitleOrAnyTurnAndAnEmptyQueryListsTheSixLatest)
{
    std::vector<TarvikMacChat> chats;
    for (int index = 0; index < 8; ++index)
        chats.push_back(searchChat("Chat " + std::to_string(index), index, {"turn of chat " + std::to_string(index)}));
    chats.push_back(searchChat("Release PLAN", 1, {"first", "second"}));
    chats.push_back(searchChat("Groceries", 2, {"nothing here", "the plan is milk", "another plan"}));
    file(chats);
    const TarvikOrbSearch overlay = search();
    using Filter = TarvikOrbSearch::Filter;

    // Chat 2 and Groceries are both last active at 2 and compete for the sixth place. Chat 2 was
    // filed first and takes it, so a tie keeps the order of the library.
    EXPECT_EQ(titlesOf(overlay.chats("", Filter::all)),
              (std::vector<std::string>{"Chat 7", "Chat 6", "Chat 5", "Chat 4", "Chat 3", "Chat 2"}));
    // Spaces and tabs around the query are dropped and case is ignored. Groceries (2) comes before
    // Release PLAN (1) because matches are also listed latest first.
    EXPECT_EQ(titlesOf(overlay.chats(" \t plan ", Filter::chats)),
              (std::vector<std::string>{"Groceries", "Release PLAN"}));
    EXPECT_TRUE(overlay.chats("plan", Filter::agents).empty());
    EXPECT_TRUE(overlay.chats("plan", Filter::actions).empty());
    // Line breaks are part of the query, so they find nothing here.
    EXPECT_TRUE(overlay.chats("plan\n", Filter::all).empty());

    // A turn that holds the query gives its whole text; a title match gives the last turn.
    const TarvikMacChat groceries = chats[9];
    // The first turn that matches wins: "the plan is milk" is given although the later "another
    // plan" matches too.
    EXPECT_EQ(TarvikOrbSearch::excerpt(groceries, "PLAN"), "the plan is milk");
    EXPECT_EQ(TarvikOrbSearch::excerpt(chats[8], "plan"), "second");
    EXPECT_EQ(TarvikOrbSearch::excerpt(groceries, ""), "another plan");
    // Without turns there is nothing to quote, so the result is empty rather than an empty string.
    EXPECT_EQ(TarvikOrbSearch::excerpt(searchChat("Empty", 0, {}), "plan"), std::nullopt);

    // A long turn gives one line around the match, not the whole turn.
    std::string log;
    for (int line = 0; line < 20000; ++line)
        log += "line " + std::to_string(line) + " of the build log\n";
    const TarvikMacChat pasted = searchChat("Paste", 0, {log});
    const auto found = TarvikOrbSearch::excerpt(pasted, "LINE 12345 ");
    ASSERT_TRUE(found);
    EXPECT_LT(found->size(), 200u);
    // The line break between the two log lines has become a space, which keeps the excerpt on one
    // line.
    EXPECT_NE(found->find("line 12345 of the build log line 12346"), std::string::npos) << *found;
    EXPECT_TRUE(found->starts_with("…") && found->ends_with("…")) << *found;
    EXPECT_EQ(TarvikOrbSearch::excerpt(pasted, "")->substr(0, 40), "line 0 of the build log line 1 of the bu");
}

TEST(TarvikOrbSearch, AgentsMatchIdNameOrSummaryAndListEveryoneOnlyUnderTheirFilter)
{
    using Filter = TarvikOrbSearch::Filter;
    // The comparison below includes order, so "orb" must come first, followed by the others as
    // everyone() lists them.
    std::vector<std::string> everyone{"orb"};
    everyone.insert(everyone.end(), TarvikOrbCopy::everyone().begin(), TarvikOrbCopy::everyone().end());
    EXPECT_EQ(TarvikOrbSearch::agents("", Filter::agents), everyone);
    EXPECT_TRUE(TarvikOrbSearch::agents("", Filter::all).empty());
    EXPECT_TRUE(TarvikOrbSearch::agents("atlas", Filter::chats).empty());

    const std::string name = TarvikOrbCopy::name("atlas");
    // Three ways to reach the same agent: by id, by name in capitals, and by name after leading
    // spaces. The test looks for "atlas" among the results instead of comparing the list, since
    // other agents may match the same words.
    for (const std::string& query : {std::string("atlas"), tarvik::text::uppercased(name), std::string("  ") + name}) {
        const auto found = TarvikOrbSearch::agents(query, Filter::all);
        EXPECT_NE(std::find(found.begin(), found.end(), "atlas"), found.end()) << query;
    }
    // The id itself is compared as written, so capitals in the query still find it by its name only.
    EXPECT_TRUE(TarvikOrbSearch::agents("zzqx", Filter::all).empty());
}

// Runs each row of the table in a new host. Headings and the "nothing matches" text follow the raw
// text in the field, while matching ignores blanks around it. Three spaces therefore list the same
// chat as an empty field does, but under CHATS instead of RECENT, and with no chats the three
// spaces are quoted back.
TEST_F(SearchFixture, EmptyStatesAndSectionsFollowTheQueryAsTyped)
{
    struct Case {
        const char* name;
        bool withChats;
        std::string typed;
        const char* filterChip; // none: "All"
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"empty library", false, "", nullptr, {"Type to search"}, {"RECENT"}},
        {"empty library, chats", false, "", "Chats", {"Type to search"}, {}},
        {"recent only", true, "", nullptr, {"RECENT", "Budget review"}, {"AGENTS", "ACTIONS", "New chat"}},
        {"spaces only", true, "   ", nullptr, {"CHATS", "Budget review"}, {"RECENT"}},
        {"spaces, nothing", false, "   ", nullptr, {"Nothing matches \u201C   \u201D"}, {"Type to search"}},
        {"capitals find the action", false, "NEW", nullptr, {"ACTIONS", "New chat"}, {}},
        {"all actions",
         false,
         "",
         "Actions",
         {"New chat", "Agent marketplace", "Settings", "Desktop companion"},
         {"Type to search"}},
        {"settings by a word", false, "sett", nullptr, {"ACTIONS", "Settings"}, {"New chat", "Agent marketplace"}},
        {"the marketplace by a word", false, "market", nullptr, {"ACTIONS", "Agent marketplace"}, {"New chat"}},
        {"pairing by a word", false, "pair", nullptr, {"ACTIONS", "Pair a phone"}, {"Settings"}},
        {"no match", true, "qqqzzz", nullptr, {"Nothing matches \u201Cqqqzzz\u201D"}, {"Budget review"}},
        {"agents", false, "", "Agents", {"AGENTS", TarvikOrbCopy::name("orb")}, {}},
    };
    for (const auto& entry : cases) {
        file(entry.withChats ? std::vector<TarvikMacChat>{searchChat("Budget review", 1, {"numbers"})}
                             : std::vector<TarvikMacChat>{});
        TestHost host(search(), {660, 480});
        if (!entry.typed.empty()) {
            host.find(views::kind("TextField")).tap();
            host.type(entry.typed);
        }
        // The chip is tapped after the typing, so a filter applies to whatever query is already in
        // the field.
        if (entry.filterChip)
            host.find(views::text(entry.filterChip)).tap();
        for (const auto& text : entry.shown)
            EXPECT_TRUE(host.contains(views::text(text))) << entry.name << ": " << text;
        for (const auto& text : entry.absent)
            EXPECT_FALSE(host.contains(views::text(text))) << entry.name << ": " << text;
    }
}

// Every other test that types taps the field first. Here nothing is tapped, so the text can arrive
// only if the overlay gives its field the focus on opening.
TEST_F(SearchFixture, TypingGoesIntoTheFieldAsSoonAsSearchOpens)
{
    TestHost host(search(), {660, 480});
    host.frame();
    host.type("sett");
    EXPECT_EQ(host.find(views::kind("TextField")).text(), "sett");
    EXPECT_TRUE(host.contains(views::text("Settings")));
}

// Each block opens a new overlay and picks one result. `closed` rises by one per block and is
// compared with the running total, so a block that is added, removed or moved changes the numbers
// after it.
TEST_F(SearchFixture, ChoosingAResultActsAndClosesTheOverlay)
{
    const TarvikMacChat chat = searchChat("Budget review", 1, {"numbers"});
    file({chat});
    {
        TestHost host(search(), {660, 480});
        host.find(views::text("Agents")).tap();
        host.find(views::text(TarvikOrbCopy::name("atlas"))).tap();
        EXPECT_EQ(openedAgents, std::vector<std::string>{"atlas"});
        EXPECT_EQ(closed, 1);
    }
    {
        // Both values are set beforehand so that the checks can fail: "New chat" must leave
        // neither an open chat nor a pending one.
        model->openChatID = chat.id;
        model->pendingChat = searchChat("New chat", 5, {});
        TestHost host(search(), {660, 480});
        host.find(views::text("Actions")).tap();
        host.find(views::text("New chat")).tap();
        EXPECT_EQ(model->openChatID.peek(), std::nullopt);
        EXPECT_EQ(model->pendingChat.peek(), std::nullopt);
        EXPECT_EQ(closed, 2);
    }
    {
        // The block before left no chat open, so the id found here can only come from this tap.
        // With an empty query the chat is reached through the recent list.
        TestHost host(search(), {660, 480});
        host.find(views::text("Budget review")).tap();
        EXPECT_EQ(model->openChatID.peek(), chat.id);
        EXPECT_EQ(closed, 3);
    }
    {
        TestHost host(search(), {660, 480});
        host.find(views::id("close")).tap();
        EXPECT_EQ(closed, 4);
    }
    {
        TestHost host(search(), {660, 480});
        host.find(views::text("Actions")).tap();
        host.find(views::text("Agent marketplace")).tap();
        EXPECT_EQ(marketplaces, 1);
        EXPECT_EQ(closed, 5);
    }
    {
        TestHost host(search(), {660, 480});
        host.find(views::text("Actions")).tap();
        host.find(views::text("Settings")).tap();
        EXPECT_TRUE(model->showsSettings.peek());
        EXPECT_EQ(closed, 6);
    }
    {
        TestHost host(search(), {660, 480});
        host.find(views::text("Actions")).tap();
        host.find(views::text("Desktop companion")).tap();
        EXPECT_TRUE(model->showsPet.peek()) << "the window shows the companion's sheet";
        EXPECT_EQ(closed, 7);
    }
    {
        TestHost host(search(), {660, 480});
        host.find(views::kind("TextField")).tap();
        host.type("pair");
        host.find(views::text("Pair a phone")).tap();
        EXPECT_TRUE(model->showsPairing.peek());
        EXPECT_EQ(closed, 8);
    }
}

TEST_F(SearchFixture, RendersRecentChatsAndResults)
{
    file({searchChat("Budget review", 3, {"Can you check the Q3 numbers?", "The totals add up; travel is 12% over."}),
          searchChat("Launch checklist", 2, {"List what is left before Friday."}),
          searchChat("Team offsite", 1, {"Where do we meet?"})});
    TestHost recent(search(), {660, 480});
    writeRender(recent, "search-recent");
    expectTextsDrawn(recent, {"Budget review", "Launch checklist", "Team offsite"});
    // A second overlay is used for the results, so the first picture is taken with an empty field.
    // "Designer" holds no "a" itself, so its row has to match through another of the agent's
    // texts.
    TestHost found(search(), {660, 480});
    found.find(views::kind("TextField")).tap();
    found.type("a");
    writeRender(found, "search-results");
    expectTextsDrawn(found, {"Ambrel", "Designer", "Architect"});
}
