/*
 * Drives the panel in which a person asks an agent a question: sending, attaching files, picking
 * an agent or a model, closing and dragging. A test builds the view with petAskView, whose
 * callbacks write into a PetAskCalls, works it through a TestHost by typing, tapping or dragging,
 * and compares the record with what it expects. Attaching goes through the shared FilePanels,
 * which PetAskPanels swaps for a fake and clears again when it goes.
 */
#include "../OrbWindow/ChosenFiles.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/OrbPet/PetAskView.hpp"
#include "TarvikMacApp/OrbTheme/OrbAttachments.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvik::testing {

using views::label;
using views::text;

namespace {

// What the ask view handed out through its callbacks.
struct PetAskCalls {
    // Keeps the order of the reports, true for opened and false for closed, so a test can tell one
    // open and close from a repeated report.
    std::vector<bool> listShown;
    int backgroundDrags = 0;
    std::vector<std::string> picked;
    std::vector<std::string> models;
    std::vector<std::string> sent;
    int closed = 0;
};

// The callbacks hold the record by reference, so it must be declared before the host and outlive
// it.
views::View petAskView(PetAskCalls& calls, std::string agent = "orb",
                       std::vector<std::string> team = {"orb", "luna", "forge"})
{
    return TarvikPetAskView{
        .agent = std::move(agent),
        .team = std::move(team),
        .onPick = [&calls](const std::string& id) { calls.picked.push_back(id); },
        .chosen = "Claude Haiku 4.5",
        .onModel = [&calls](const std::string& model) { calls.models.push_back(model); },
        .onSend = [&calls](const std::string& message) { calls.sent.push_back(message); },
        .onClose = [&calls] { ++calls.closed; },
        .onListShown = [&calls](bool open) { calls.listShown.push_back(open); },
        .onDragBackground = [&calls] { ++calls.backgroundDrags; },
    };
}

// The ask view as its owner holds it: built again whenever the agent asked changes.
struct PetAskOwner {
    // Both pointers are borrowed: the record and the tracked agent must outlive the host that
    // holds this owner.
    PetAskCalls* calls;
    views::Tracked<std::string>* agent;

    // Reading the agent with get() here ties the body to it, so a new value leads to a fresh
    // TarvikPetAskView.
    views::View body() const { return petAskView(*calls, agent->get()); }
};

// Puts fake file panels in place for the life of the object.
class PetAskPanels {
public:
    // A list of paths stands for files chosen in the panel; std::nullopt stands for a cancelled
    // panel.
    explicit PetAskPanels(std::optional<std::vector<std::string>> paths)
        : chosen(std::make_shared<ChosenFiles>(std::move(paths)))
    {
        views::FilePanels::setShared(chosen);
    }
    // The shared panels outlast a test, so the fake is taken out here, or the next test would
    // still meet it.
    ~PetAskPanels() { views::FilePanels::setShared(nullptr); }

    // Shared with FilePanels, so a test can change the paths between two taps and read back what
    // the view asked for.
    std::shared_ptr<ChosenFiles> chosen;
};

} // namespace

TEST(PetAskView, SendsTheTrimmedQuestionAndNothingBlank)
{
    const struct {
        std::string typed;
        std::vector<std::string> sent;
        bool sendEnabled;
    } cases[] = {
        {"", {}, false},
        {"   ", {}, true}, // spaces enable the button but send nothing
        {"  what broke?  ", {"what broke?"}, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE("\"" + entry.typed + "\"");
        PetAskCalls calls;
        views::TestHost host(petAskView(calls), {460, 132});
        // The field has the keyboard as soon as the panel shows.
        host.type(entry.typed);
        EXPECT_EQ(host.find(label("Send")).isEnabled(), entry.sendEnabled);
        host.find(label("Send")).tap();
        EXPECT_EQ(calls.sent, entry.sent);
        host.press(views::Key::returnKey);
        // The button and Return send once each, so the third case ends with 2 messages. That needs
        // the text to stay in the field after the first send; the blank cases stay at 0.
        EXPECT_EQ(calls.sent.size(), entry.sent.size() * 2) << "Return sends as the button does";
    }
}

TEST(PetAskView, TheChosenFilesShowByNameOrCountAndGoWithTheQuestion)
{
    PetAskCalls calls;
    views::TestHost host(petAskView(calls), {460, 132});
    // Installed after the host is made but before the first tap, so the view has to look up the
    // shared panels when the button is used.
    PetAskPanels panels(std::vector<std::string>{"/work/notes/plan.md"});
    host.find(label("Attach a file")).tap();
    // Stops the test here if no panel was asked for, because asked[0] below would read past the
    // end.
    ASSERT_EQ(panels.chosen->asked.size(), 1u);
    EXPECT_TRUE(panels.chosen->asked[0].allowsMultipleSelection);
    EXPECT_FALSE(panels.chosen->asked[0].canChooseDirectories);
    EXPECT_TRUE(host.contains(text("plan.md")));

    panels.chosen->paths = std::vector<std::string>{"/a/one.txt", "/b/two.txt"};
    host.find(label("Attach a file")).tap();
    EXPECT_TRUE(host.contains(text("2 files"))) << "a new choice replaces the earlier one";
    EXPECT_FALSE(host.contains(text("plan.md")));

    panels.chosen->paths = std::nullopt;
    host.find(label("Attach a file")).tap();
    EXPECT_TRUE(host.contains(text("2 files"))) << "cancelling keeps the choice";

    host.type("read these");
    host.find(label("Send")).tap();
    // The expected text comes from the same append function, so this checks that the question and
    // both paths arrive in order, not how they are worded.
    EXPECT_EQ(calls.sent,
              std::vector<std::string>{TarvikOrbAttachments::append("read these", {"/a/one.txt", "/b/two.txt"})});
}

TEST(PetAskView, TheAgentListOffersTheTeamInOrderAndClosesOnAPick)
{
    PetAskCalls calls;
    views::TestHost host(petAskView(calls, "luna"), {460, 132});
    EXPECT_TRUE(host.contains(label("Ask " + TarvikOrbCopy::name("luna") + "…"))) << "the field names the agent asked";
    host.find(text(TarvikOrbCopy::name("luna"))).tap();
    auto rows = host.findAll(views::id("forge"));
    // An assertion that ends the test, since rows.front() on an empty list is undefined.
    ASSERT_FALSE(rows.empty()) << "the list is open";
    // Rows are compared by their top edges: orb above luna above forge, the order of the default
    // team, though luna is the agent asked.
    EXPECT_LT(host.find(views::id("orb")).frame().y, host.find(views::id("luna")).frame().y);
    EXPECT_LT(host.find(views::id("luna")).frame().y, rows.front().frame().y);
    rows.front().tap();
    EXPECT_EQ(calls.picked, std::vector<std::string>{"forge"});
    EXPECT_FALSE(host.contains(views::id("forge"))) << "a pick closes the list";
    EXPECT_EQ(calls.listShown, (std::vector<bool>{true, false})) << "the window is told, to make room for the list";
}

TEST(PetAskView, BuiltAgainForAnotherAgentItKeepsWhatWasTyped)
{
    PetAskCalls calls;
    views::Tracked<std::string> agent{"orb"};
    views::TestHost host(PetAskOwner{&calls, &agent}, {460, 132});
    host.type("half a question");
    // The change shows once the host has run a frame, so frame() comes before the checks.
    agent = "luna";
    host.frame();
    EXPECT_TRUE(host.contains(text(TarvikOrbCopy::name("luna"))));
    host.find(label("Send")).tap();
    // The text was typed into the view built for orb and is sent from the one built for luna, so
    // the field's state must survive the rebuild.
    EXPECT_EQ(calls.sent, std::vector<std::string>{"half a question"});
}

TEST(PetAskView, PickingAModelHandsItOnAndClosesTheList)
{
    PetAskCalls calls;
    views::TestHost host(petAskView(calls), {460, 400});
    host.find(text("Claude Haiku 4.5")).tap();
    host.find(text("Claude Opus 5")).tap();
    EXPECT_EQ(calls.models, std::vector<std::string>{"Claude Opus 5"});
    // The chosen model is fixed at Claude Haiku 4.5 in petAskView, so the picked name can appear
    // only in the list, and its absence shows that the list has closed.
    EXPECT_FALSE(host.contains(text("Claude Opus 5")));
    host.find(label("Close")).tap();
    EXPECT_EQ(calls.closed, 1);
}

TEST(PetAskView, OnlyADragOnTheBackgroundMovesThePanel)
{
    const struct {
        const char* where;
        bool moves;
    } cases[] = {
        {"panel", true}, // between the agent button and the model button lies only the panel
        {"field", false},
        {"model", false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.where);
        PetAskCalls calls;
        views::TestHost host(petAskView(calls), {460, 132});
        const views::Rect model = host.find(text("Claude Haiku 4.5")).frame();
        // The label spells out the display name of orb, so it must change together with that name.
        const views::Rect field = host.find(label("Ask Ambrel…")).frame();
        const std::string where = entry.where;
        const views::Point start = where == "panel"   ? views::Point{model.minX() - 20, model.midY()}
                                   : where == "field" ? views::Point{field.midX(), field.midY()}
                                                      : views::Point{model.midX(), model.midY()};
        host.drag(start, {start.x + 40, start.y});
        // A drag may be reported more than once, so the test asks whether the callback ran, not
        // how often.
        EXPECT_EQ(calls.backgroundDrags > 0, entry.moves);
    }
}

TEST(PetAskView, Renders)
{
    // The host's 500 by 172 is the panel's 460 by 132 plus 20 of padding on each side.
    PetAskCalls calls;
    // On a grey desk, so that the panel's own shape shows.
    views::TestHost host(petAskView(calls, "orb").padding(20).background(views::Color::rgb(0.85, 0.86, 0.88)),
                         {500, 172});
    PetAskPanels panels(std::vector<std::string>{"/work/notes/plan.md"});
    host.find(label("Attach a file")).tap();
    host.type("Why does the build fail on the second run?");
    expectTextsDrawn(host, {"Ambrel", "plan.md", "Claude Haiku 4.5"});
    writeRender(host, "pet-ask");
}

} // namespace tarvik::testing
