/*
 * Exercises the sidebar that groups chats under agents: starting, opening, renaming and deleting
 * chats, opening groups, and the buttons that follow the pointer. The fixture files chats into a
 * scratch model's library and builds the sidebar over it, with bindings and counters kept in the
 * fixture. Tests then act through a TestHost and check both what is drawn and what the model and
 * bindings hold. Chats must be filed before their rows are looked up, and rows are found by the
 * chat's id.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbSidebar/OrbSidebar.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::expectTextsDrawn;
using tarvik::testing::writeRender;
namespace views = tarvik::views;

namespace {

// Makes a chat with a fresh id and one turn. Tests pass falling lastActive values in the order
// they file the chats, so position and recency agree.
TarvikMacChat sidebarChat(std::string title, std::optional<std::string> agent, double lastActive,
                          std::int64_t unread = 0)
{
    TarvikMacChat chat;
    chat.id = tarvik::Uuid::random();
    chat.title = std::move(title);
    chat.model = std::move(agent);
    chat.lastActive = tarvik::Date{lastActive};
    chat.unread = unread;
    TarvikLinkTurn turn;
    turn.id = tarvik::Uuid::random();
    // The turn carries its chat's id, so the id has to be set before this point.
    turn.chat = chat.id;
    turn.text = "hello";
    chat.turns.push_back(turn);
    return chat;
}

} // namespace

// The sidebar over a scratch model, with the window's bindings kept here.
class SidebarFixture : public ::testing::Test {
protected:
    // The extra() table is reached statically and outlives the fixture, so it is emptied here to
    // keep entries from leaking into the next test.
    ~SidebarFixture() override { TarvikOrbCopy::extra().clear(); }

    // Replaces the whole set of folders with one that holds these chats, and the hired agents with
    // this list, so a second call drops what the first one filed.
    void file(std::vector<TarvikMacChat> chats, std::vector<std::string> hired = {})
    {
        TarvikMacLibrary library = model->library.peek();
        library.folders = {{tarvik::Uuid::random(), "Chats", std::move(chats), true}};
        library.settings.hiredAgents = std::move(hired);
        model->library = library;
    }
    // The callbacks capture the fixture and the bindings point at its tracked members, so a host
    // made from this view must stay local to the test body.
    View sidebar()
    {
        return TarvikOrbSidebar{model.get(),
                                [this] { ++chatShown; },
                                Binding<std::optional<std::string>>(selectedAgent),
                                Binding<std::optional<std::string>>(openAgent),
                                [this] { ++searches; },
                                [this] { ++marketplaces; }};
    }
    // The id must belong to a filed chat, as the result of the lookup is dereferenced directly.
    std::string title(const tarvik::Uuid& id) { return model->library.peek().chat(id)->title; }

    // Comes before the model so that it exists when scratch() runs and is destroyed after it.
    tarvik::testing::TarvikHome home;
    std::unique_ptr<TarvikMacModel> model = TarvikMacModel::scratch();
    // Tests begin with orb selected and no agent page open.
    Tracked<std::optional<std::string>> selectedAgent{std::string("orb")};
    Tracked<std::optional<std::string>> openAgent;
    int chatShown = 0;
    int searches = 0;
    int marketplaces = 0;
};

TEST_F(SidebarFixture, FirstLaunchShowsOnlyTheRouterAgentOpenAndStartsAChatFromIt)
{
    TestHost host(sidebar(), {244, 700});
    EXPECT_TRUE(host.contains(views::text("CHATS")));
    EXPECT_TRUE(host.contains(views::text(TarvikOrbCopy::name("orb"))));
    EXPECT_TRUE(host.contains(views::text("Start a chat")));
    // The first group has no line above it; a group further down, such as atlas in a later test,
    // does.
    EXPECT_TRUE(host.findAll(views::id("separator:orb")).empty());
    const Rect header = host.find(views::id("header:orb")).frame();
    // The disclosure button lies 17 points in from the header's trailing edge. Its tooltip offers
    // to hide the chats, which shows that the group is already open.
    host.hover({header.maxX() - 17, header.midY()});
    EXPECT_EQ(host.tooltip(), "Hide chats");

    host.find(views::text("Start a chat")).tap();
    EXPECT_EQ(chatShown, 1);
    ASSERT_TRUE(model->pendingChat.peek().has_value());
    EXPECT_TRUE(host.contains(views::text("New chat")));
    // The new chat is held as pending and is the open one at the same time, so both must carry the
    // same id.
    EXPECT_EQ(model->openChatID.peek(), model->pendingChat.peek()->id);
}

TEST_F(SidebarFixture, NewChatClosesTheOpenChatAndSelectsTheRouterAgent)
{
    const TarvikMacChat chat = sidebarChat("Budget", "orb", 5);
    file({chat});
    model->openChatID = chat.id;
    // Starts from another agent, or the later check for orb would pass without any change.
    selectedAgent = std::string("atlas");
    TestHost host(sidebar(), {244, 700});
    host.find(views::text("New chat")).tap();
    EXPECT_EQ(model->openChatID.peek(), std::nullopt);
    // Unlike "Start a chat", this button leaves no pending chat behind; it clears the open one and
    // brings up the chat pane.
    EXPECT_EQ(model->pendingChat.peek(), std::nullopt);
    EXPECT_EQ(selectedAgent.peek(), "orb");
    EXPECT_EQ(chatShown, 1);
    host.find(views::text("Search")).tap();
    EXPECT_EQ(searches, 1);
    host.find(views::text("Agent marketplace")).tap();
    EXPECT_EQ(marketplaces, 1);
}

TEST_F(SidebarFixture, AgentHeadersOpenTheAgentPageAndOnlyTheDisclosureOpensTheBlock)
{
    file({sidebarChat("Atlas work", "atlas", 3, 2), sidebarChat("Atlas more", "atlas", 2, 1)}, {"atlas"});
    TestHost host(sidebar(), {244, 700});
    EXPECT_TRUE(host.contains(views::id("separator:atlas")));
    EXPECT_TRUE(host.contains(views::text("3"))); // the group's unread total
    // The group starts closed, so its total stands in for the rows.
    EXPECT_FALSE(host.contains(views::text("Atlas work")));

    host.find(views::text(TarvikOrbCopy::name("atlas"))).tap();
    EXPECT_EQ(openAgent.peek(), "atlas");
    EXPECT_EQ(selectedAgent.peek(), "atlas");
    // Tapping the name selects the agent and opens its page but must leave the block closed.
    EXPECT_FALSE(host.contains(views::text("Atlas work")));

    const Rect header = host.find(views::id("header:atlas")).frame();
    host.tap({header.maxX() - 17, header.midY()});
    EXPECT_TRUE(host.contains(views::text("Atlas work")));
    // With the block open the rows show their own counts, 2 and 1, the two parts of the earlier
    // total of 3.
    EXPECT_TRUE(host.contains(views::text("2")));
    EXPECT_TRUE(host.contains(views::text("1")));
    // With no chat of its open, the selected group's header is highlighted; opening one moves the
    // highlight to that chat.
    host.find(views::text("Atlas more")).tap();
    EXPECT_EQ(chatShown, 1);
    EXPECT_EQ(selectedAgent.peek(), "atlas");
    EXPECT_NE(model->openChatID.peek(), std::nullopt);
}

TEST_F(SidebarFixture, RenameSubmitsTrimmedTextAndEscapeOrBlankKeepsTheTitle)
{
    const TarvikMacChat chat = sidebarChat("Old title", "orb", 5);
    file({chat});
    struct Case {
        const char* name;
        std::string typed;
        bool escape;
        std::string expected;
    };
    // The cases run in order on the same chat. The first changes the title, and the other two
    // expect that new title to remain.
    const Case cases[] = {
        {"trimmed", "  New title \n", false, "New title"},
        {"blank", "   ", false, "New title"},
        {"escape", "Other", true, "New title"},
    };
    TestHost host(sidebar(), {244, 700});
    for (const auto& entry : cases) {
        host.find(views::text(title(chat.id))).hover();
        host.find(views::text(title(chat.id))).hover();
        const Rect row = host.find(views::id(chat.id.string())).frame();
        host.secondaryClick({row.x + 40, row.midY()});
        host.find(views::text("Rename")).tap();
        // The field takes the keyboard as it appears.
        host.press(Key::end);
        // Twenty presses are more than the nine characters of either title, so the field is empty
        // before the new text goes in.
        for (std::size_t index = 0; index < 20; ++index)
            host.press(Key::deleteBackward);
        // A trailing newline is not typed but pressed as Shift+Return, and a plain Return then
        // submits. The typed text must not be empty, since back() needs a character.
        if (entry.typed.back() == '\n') {
            host.type(entry.typed.substr(0, entry.typed.size() - 1));
            host.press(Key::returnKey, {.shift = true});
            host.press(Key::returnKey);
        } else {
            host.type(entry.typed);
            host.press(entry.escape ? Key::escape : Key::returnKey);
        }
        // Submitting, submitting a blank and escaping must each end the editing, not just settle
        // the title.
        EXPECT_FALSE(host.contains(views::kind("TextField"))) << entry.name;
        EXPECT_EQ(title(chat.id), entry.expected) << entry.name;
    }
}

TEST_F(SidebarFixture, HoverButtonsFollowThePointerFromRowToRow)
{
    const TarvikMacChat first = sidebarChat("First chat", "orb", 5);
    const TarvikMacChat second = sidebarChat("Second chat", "orb", 4);
    file({first, second});
    TestHost host(sidebar(), {244, 700});
    const Rect firstRow = host.find(views::id(first.id.string())).frame();
    const Rect secondRow = host.find(views::id(second.id.string())).frame();
    // The trash button sits 8 points in from the row's trailing edge, 20 points wide.
    const auto trashOf = [](const Rect& row) { return Point{row.maxX() - 18, row.midY()}; };
    EXPECT_EQ(host.tooltip(), std::nullopt);
    // The pointer enters the row first, because its buttons appear only then. The trash spot is 18
    // points in from the edge: 8 of margin plus half of the button's 20.
    host.hover({firstRow.x + 40, firstRow.midY()});
    host.hover(trashOf(firstRow));
    EXPECT_EQ(host.tooltip(), "Delete");
    host.hover({secondRow.x + 40, secondRow.midY()});
    host.hover(trashOf(secondRow));
    EXPECT_EQ(host.tooltip(), "Delete");
    host.hover({firstRow.x + 40, firstRow.midY()});
    // Seventy points in from the edge is still on the first row but clear of the trash button, so
    // the tooltip must go.
    host.hover({firstRow.maxX() - 70, firstRow.midY()});
    EXPECT_EQ(host.tooltip(), std::nullopt);
    host.hover(trashOf(secondRow)); // the buttons left with the pointer
    EXPECT_EQ(host.tooltip(), std::nullopt);
}

TEST_F(SidebarFixture, AGroupOfManyChatsMakesOnlyTheRowsInViewAndTheLastOneScrolledToWorksAsAnyOther)
{
    std::vector<TarvikMacChat> chats;
    // Activity falls from 400 for Chat 0 to 1 for Chat 399, which puts Chat 399 at the far end.
    for (int index = 0; index < 400; ++index)
        chats.push_back(sidebarChat("Chat " + std::to_string(index), "orb", 400.0 - index));
    // Taken before the vector is moved from on the next line.
    const tarvik::Uuid last = chats.back().id;
    file(std::move(chats));
    TestHost host(sidebar(), {244, 700});
    EXPECT_TRUE(host.contains(views::text("Chat 0")));
    EXPECT_FALSE(host.contains(views::text("Chat 399")));
    // The limit of 80 is loose but far below the 400 chats filed.
    EXPECT_LT(host.findAll(views::kind("Button")).size(), 80U) << "rows far below the view are not made";

    // The step limit ends the loop if the row is never made; the checks below then fail instead of
    // the test hanging.
    for (int step = 0; step < 200 && !host.contains(views::text("Chat 399")); ++step)
        host.scroll({122, 500}, 0, 800);
    // One more long scroll brings the list to its end, so the row's frame is read where it comes
    // to rest.
    host.scroll({122, 500}, 0, 2000);
    // A row made only now follows the pointer and the open chat as the first ones do.
    const Rect row = host.find(views::id(last.string())).frame();
    host.hover({row.x + 40, row.midY()});
    host.hover({row.maxX() - 18, row.midY()});
    EXPECT_EQ(host.tooltip(), "Delete");
    host.find(views::text("Chat 399")).tap();
    EXPECT_EQ(model->openChatID.peek(), last);
    EXPECT_EQ(chatShown, 1);
}

TEST_F(SidebarFixture, DeleteAsksFirstAndLeavesNoChatOpenWhenTheOpenOneGoes)
{
    const TarvikMacChat open = sidebarChat("Open one", "orb", 5);
    const TarvikMacChat other = sidebarChat("Other one", "orb", 4);
    file({open, other});
    model->openChatID = open.id;
    TestHost host(sidebar(), {244, 700});

    // Cancelling changes no layout, so this frame serves for the second try as well.
    Rect row = host.find(views::id(other.id.string())).frame();
    host.secondaryClick({row.x + 40, row.midY()});
    host.find(views::text("Delete")).tap();
    EXPECT_TRUE(host.contains(views::text("Delete \u201COther one\u201D?")));
    EXPECT_TRUE(host.contains(views::text("The conversation goes; anything it wrote to disk stays.")));
    host.find(views::text("Cancel")).tap();
    EXPECT_TRUE(model->library.peek().chat(other.id));
    EXPECT_FALSE(host.contains(views::text("Delete \u201COther one\u201D?")));

    host.secondaryClick({row.x + 40, row.midY()});
    host.find(views::text("Delete")).tap();
    host.find(views::text("Delete")).tap(); // the alert's destructive button
    EXPECT_FALSE(model->library.peek().chat(other.id));
    // Deleting a chat that is not open must leave the open one alone.
    EXPECT_EQ(model->openChatID.peek(), open.id);

    // Read afresh, because removing the other chat may have moved the rows.
    row = host.find(views::id(open.id.string())).frame();
    host.secondaryClick({row.x + 40, row.midY()});
    host.find(views::text("Delete")).tap();
    host.find(views::text("Delete")).tap();
    EXPECT_EQ(model->openChatID.peek(), std::nullopt);
    EXPECT_FALSE(host.contains(views::text("Open one")));
}

TEST_F(SidebarFixture, AnAgentIdOrTitleThatNamesAPathStaysTextAndLoadsNothing)
{
    // An edited library may hire a path; only agents the catalogue or the person's own store can
    // describe are listed, and the store takes no id that could leave its folder.
    TarvikAgentDefinition climber;
    climber.id = "../../secret";
    climber.name = "Climber";
    // The store must refuse the id, or the agent would count as described and its group would be
    // listed.
    EXPECT_FALSE(model->customAgentStore.save(climber));
    file({sidebarChat("../../etc/passwd", "orb", 5), sidebarChat("Hidden", climber.id, 4)}, {climber.id, "atlas"});
    TestHost host(sidebar(), {244, 700});
    EXPECT_TRUE(host.contains(views::text("../../etc/passwd")));
    EXPECT_FALSE(host.contains(views::id("header:" + climber.id)));
    EXPECT_FALSE(host.contains(views::text("Hidden")));
    // The other hired agent still appears, so the missing header above comes from the id and not
    // from the hired list being ignored.
    EXPECT_TRUE(host.contains(views::id("header:atlas")));
}

TEST_F(SidebarFixture, RendersTheSidebar)
{
    // Covers a group with two chats, one with a single chat, and nova, which is hired but has
    // none.
    file({sidebarChat("Release plan", "orb", 5, 2), sidebarChat("Budget review", "orb", 4),
          sidebarChat("Schema migration", "atlas", 3, 1)},
         {"atlas", "nova"});
    TestHost host(sidebar(), {244, 640});
    // Hovering first puts the row's hover state into the picture.
    host.find(views::text("Budget review")).hover();
    writeRender(host, "sidebar");
    expectTextsDrawn(host, {"Release plan", "Budget review"});

    // This is the title's frame, not the row's, so 10 points in lands on the text.
    const Rect row = host.find(views::text("Budget review")).frame();
    host.secondaryClick({row.x + 10, row.midY()});
    writeRender(host, "sidebar-menu");
    expectTextsDrawn(host, {"Delete"});
    host.find(views::text("Delete")).tap();
    writeRender(host, "sidebar-delete");
}
