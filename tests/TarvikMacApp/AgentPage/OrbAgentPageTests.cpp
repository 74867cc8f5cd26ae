/*
 * Drives the agent page through a test host: a test finds a text or label, taps or types, asks for
 * a new frame, and then looks at what the page shows and at what the model holds. Page and test
 * share one model, so a change made on either side must show on the other after the next frame.
 * The page's two callbacks end in counters and lists of the fixture. Content lower down has to be
 * scrolled above the assign box before it is tapped.
 */
#include "AgentPageTesting.hpp"
#include "Support/SettledWrites.hpp"
#include "TarvikKit/AgentStore/SkillGlossary.hpp"
#include "TarvikMacApp/AgentPage/OrbAgentPage.hpp"
#include "TarvikMacApp/Agents/OrbShare.hpp"
#include "TarvikMacApp/OrbTheme/OrbAttachments.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/Pasteboard.hpp"

namespace {

using tarvik::testing::ChosenFiles;
using tarvik::views::label;
using tarvik::views::Size;
using tarvik::views::TestHost;
using tarvik::views::text;
using tarvik::views::textContaining;
using tarvik::views::View;

// The fixed points used below, such as {330, 200} for scrolling and the 440 limit in scrollTo, are
// chosen for this size and need to change with it.
constexpr Size pageSize{660, 700};

class AgentPageTest : public AgentScreensTest {
protected:
    // The view keeps a plain pointer to the model and callbacks that capture the fixture, so a
    // host built from it must be gone before TearDown resets the model. Hosts that are locals of a
    // test body meet this.
    View page(const std::string& id)
    {
        return View(TarvikOrbAgentPage{.model = model.get(),
                                       .id = id,
                                       .onClose = [this] { ++closes; },
                                       .onAssign = [this](const std::string& task) { assigned.push_back(task); }});
    }

    // Scrolls the page's content until `query` is in view above the assign box.
    static void scrollTo(TestHost& host, const tarvik::views::Query& query)
    {
        // Goes down in steps of 100, at most 40 of them, until the lower edge is at 440 or less:
        // an edge at 900 takes five steps and ends at 400. The frame after each step lets the next
        // find see the new position. It never scrolls back up, and when the steps run out it
        // returns without failing the test.
        for (int step = 0; step < 40 && host.find(query).frame().maxY() > 440; ++step) {
            host.scroll({330, 200}, 0, 100);
            host.frame();
        }
    }

    int closes = 0;
    // Tasks are kept in order, so a test can check that nothing was handed over as well as what
    // was.
    std::vector<std::string> assigned;
};

TEST_F(AgentPageTest, SkillsAreAddedFromTheLibraryReadOnTheirPageAndOnlyAddedOnesTakenOff)
{
    const std::string agent = "product-manager";
    TestHost host(page(agent), pageSize);
    host.find(text("Add skill")).tap();
    const TarvikSkill& first = TarvikSkillLibrary::all().front();
    EXPECT_TRUE(host.contains(text(first.name))) << "the library sheet is up";

    // What the library's add does: the skill goes on this agent through the store of added skills.
    model->overlayStore.add(first, agent);
    // A new page is needed here: the first host still has the library sheet up, which shows the
    // same skill name and would prove nothing about the agent's own row.
    TestHost after(page(agent), pageSize);
    ASSERT_TRUE(after.contains(text(first.name)));
    scrollTo(after, text(first.name));
    after.find(text(first.name)).tap();
    const std::string takeOff = "Take it off " + TarvikOrbCopy::name(agent);
    ASSERT_TRUE(after.contains(text(takeOff))) << "an added skill can be taken off";
    after.find(text(takeOff)).tap();
    // Taking off the last added skill removes the agent's whole entry, not just the skill from a
    // list that stays behind empty.
    EXPECT_FALSE(model->overlayStore.overlays().contains(agent));

    // One of the agent's own skills opens its page, which offers no way to take it off.
    const auto own = TarvikOrbCopy::skills(agent);
    // Guards the front() below, which is undefined on an empty list.
    ASSERT_FALSE(own.empty());
    TestHost again(page(agent), pageSize);
    again.find(text(own.front())).tap();
    EXPECT_FALSE(again.contains(text(takeOff)));
}

TEST_F(AgentPageTest, TheHeaderShowsMakerHandleAndHiringByKindOfAgent)
{
    // An empty handle means the handle is not checked for that agent. Handles are made from the
    // display name, not the id: "Growth Lead Jr." is lowercased, its space becomes a hyphen and
    // its full stop goes, giving "@growth-lead-jr" for the id "growth-lead". An id nobody
    // registered still gets a page, with its name made from the id.
    const struct {
        std::string id;
        std::string name;
        std::string handle;
        bool badge;
        bool hireButton;
    } cases[] = {
        {"orb", TarvikOrbCopy::name("orb"), "@" + tarvik::text::lowercased(TarvikOrbCopy::name("orb")), true, false},
        {"product-manager", TarvikOrbCopy::name("product-manager"), "", true, true},
        {"growth-lead", "Growth Lead Jr.", "@growth-lead-jr", false, true},
        {"mystery-agent", "Mystery Agent", "@mystery-agent", false, true},
    };
    for (const auto& c : cases) {
        TestHost host(page(c.id), pageSize);
        EXPECT_TRUE(host.contains(text(c.name))) << c.id;
        if (!c.handle.empty()) {
            EXPECT_TRUE(host.contains(text(c.handle))) << c.id;
        }
        EXPECT_EQ(host.contains(text("Created by ViruviRedaro")), c.badge) << c.id;
        EXPECT_EQ(host.contains(text("Hire")), c.hireButton) << c.id;
        // Nobody has been hired at this point, so the offer to let go must be missing even where
        // hiring is offered.
        EXPECT_FALSE(host.contains(text("Let go"))) << c.id;
    }

    TestHost unknown(page("mystery-agent"), pageSize);
    EXPECT_TRUE(unknown.contains(text("Its work")));
    scrollTo(unknown, text("Delete anything"));
    tarvik::testing::expectTextsDrawn(unknown, {"Read your project", "Change files", "Delete anything"});

    TestHost router(page("orb"), pageSize);
    router.find(label("Close")).tap();
    EXPECT_EQ(closes, 1);
}

TEST_F(AgentPageTest, HiringAndLettingGoFollowTheHiredListAtOnce)
{
    // Starts from an empty list, so that the expected value after the tap is exactly the one new
    // id.
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.hiredAgents = {}; });
    TestHost host(page("product-manager"), pageSize);
    host.find(text("Hire")).tap();
    // The tap changes the library; the page shows the change once a new frame is made.
    host.frame();
    EXPECT_TRUE(host.contains(text("Hired")));
    EXPECT_TRUE(host.contains(text("Let go")));
    EXPECT_EQ(model->library.get().settings.hiredAgents, std::vector<std::string>{"product-manager"});

    // Changed behind the open page, with a duplicate on purpose. Letting go must remove every
    // entry of the id, not just the first, and leave the others alone: three entries become
    // {"luna"}.
    model->library.mutate([](TarvikMacLibrary& library) {
        library.settings.hiredAgents = {"product-manager", "luna", "product-manager"};
    });
    host.frame();
    host.find(text("Let go")).tap();
    host.frame();
    EXPECT_EQ(model->library.get().settings.hiredAgents, std::vector<std::string>{"luna"});
    EXPECT_TRUE(host.contains(text("Hire")));
    render(page("product-manager"), pageSize, "agent-page-catalogue");
}

TEST_F(AgentPageTest, SkillsShowNotesWhenAnyExistAndStartersHandOverTheirText)
{
    TestHost own(page("growth-lead"), pageSize);
    EXPECT_TRUE(own.contains(text("desk research")));
    // The note is dereferenced without a check, so the glossary must have an entry for this skill.
    EXPECT_TRUE(own.contains(text(*TarvikSkillGlossary::note("desk research")))) << "the glossary fills the note";
    EXPECT_TRUE(own.contains(text("cold outreach")));
    // Without a starters entry, the first two skills make the cards.
    own.find(text("Help me with cold outreach.")).frame();
    // One card for each of the two skills, in their order, so index 1 is "cold outreach". The size
    // is asserted first because indexing past the end would be undefined.
    auto tries = own.findAll(text("Try"));
    ASSERT_EQ(tries.size(), 2u);
    tries[1].tap();
    // The callback gets the sentence on the card word for word, and gets it once.
    EXPECT_EQ(assigned, std::vector<std::string>{"Help me with cold outreach."});

    TestHost unknown(page("mystery-agent"), pageSize);
    EXPECT_FALSE(unknown.contains(text("Try"))) << "no skills, no starters: an empty row";
    render(page("growth-lead"), pageSize, "agent-page-own");
    render(page("forge"), pageSize, "agent-page-team");
}

TEST_F(AgentPageTest, TheCardUnderThePointerIsLiftedUntilThePointerLeavesIt)
{
    TestHost host(page("forge"), pageSize);
    scrollTo(host, text("Try"));
    auto tries = host.findAll(text("Try"));
    ASSERT_EQ(tries.size(), 2u);
    // Both frames are taken while no card is lifted, and the same spots are then sampled through
    // the whole test.
    const auto first = tries[0].frame();
    const auto second = tries[1].frame();
    EXPECT_LT(second.maxX(), pageSize.width - 30) << "the pictures never widen the cards past the page";
    // A lifted card's "Try" sits on the dark action capsule, which shows beside its text.
    const auto dark = [&host](const tarvik::views::Rect& button) {
        // Samples 7 points to the left of the text at half its height, so that no letter is hit.
        // Lightness runs from 0 to 255, which makes anything under 100 a dark background. The
        // scale is passed along because positions are in points and the image is in pixels.
        const QImage image = host.render();
        return tarvik::testing::pixelAt(image, button.x - 7, button.midY(), host.scale()).lightness() < 100;
    };
    EXPECT_FALSE(dark(first));
    // Thirty points above the text is on the card but off its button, so it is the card as a whole
    // that has to react.
    host.hover({first.midX(), first.y - 30});
    EXPECT_TRUE(dark(first));
    EXPECT_FALSE(dark(second));
    // Goes straight from one card to the other: the first must drop in the same move that lifts
    // the second.
    host.hover({second.midX(), second.y - 30});
    EXPECT_FALSE(dark(first));
    EXPECT_TRUE(dark(second));
    // Near the top edge of the page, away from both cards.
    host.hover({330, 5});
    EXPECT_FALSE(dark(second));
}

TEST_F(AgentPageTest, AStoreWriteThatFailsIsSaidOnThePage)
{
    // A folder where the store file belongs: it neither reads nor can be written over.
    std::filesystem::create_directories(TarvikOrbStore::defaultURL());
    TestHost host(page("growth-lead"), pageSize);
    scrollTo(host, text("Share publicly"));
    host.find(text("Share publicly")).tap();
    // The failure is known once the write has finished, so the frame that should show it has to
    // come after this wait.
    tarvik::testing::settleWrites();
    host.frame();
    scrollTo(host, textContaining("The agent store could not be saved"));
    // Counted instead of just looked for, so that the same failure said twice on the page would be
    // caught.
    EXPECT_EQ(host.findAll(textContaining("The agent store could not be saved")).size(), 1u);
}

TEST_F(AgentPageTest, WhatItCanTouchIsTheGrantHeldToItsDomain)
{
    // Keeps the labels in row order, so the comparisons below also fix the order in which
    // permissions are listed.
    const auto allowed = [](const std::vector<TarvikOrbAgentPage::Permission>& rows) {
        std::vector<std::string> labels;
        for (const auto& row : rows)
            if (row.allowed)
                labels.push_back(row.label);
        return labels;
    };
    // Permissions are worked out from the model and the id alone, so no host and no callbacks are
    // needed.
    const TarvikOrbAgentPage router{.model = model.get(), .id = "orb"};
    EXPECT_EQ(allowed(router.permissions()),
              (std::vector<std::string>{"Read your project", "Change files", "Run the project's own commands"}));
    // The own agent may reach the internet by its grant, but its custom domain only lets it read.
    const TarvikOrbAgentPage own{.model = model.get(), .id = "growth-lead"};
    // The fixture grants reading, writing and network. Writing and network are both dropped here,
    // which shows that a grant cannot widen what the domain permits.
    EXPECT_EQ(allowed(own.permissions()), std::vector<std::string>{"Read your project"});
    // Refused permissions stay in the list as rows that are not allowed: five rows, one of them
    // allowed.
    EXPECT_EQ(own.permissions().size(), 5u);
}

TEST_F(AgentPageTest, PublishingInstallingAndWithdrawingFollowTheStore)
{
    TestHost host(page("growth-lead"), pageSize);
    scrollTo(host, text("Share publicly"));
    EXPECT_TRUE(host.contains(text("Not shared. Anybody you give it to gets it at its most cautious settings.")));
    // Publishing replaces the sharing offer with the listing, so the next frame has to show the
    // install count, the publisher and the way to withdraw.
    host.find(text("Share publicly")).tap();
    host.frame();
    const std::string account = model->storeAccount();
    scrollTo(host, text("Install"));
    EXPECT_TRUE(host.contains(text("0 installs")));
    EXPECT_TRUE(host.contains(text("by " + account)));
    EXPECT_TRUE(host.contains(text("Withdraw")));
    EXPECT_TRUE(host.contains(text("You wrote this one.")));
    EXPECT_FALSE(host.contains(textContaining("The wait is the point"))) << "the publisher is told no caption";

    // The publisher may install their own listing, and it counts: "0 installs" becomes "1
    // install", in the singular.
    host.find(text("Install")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text("Installed")));
    EXPECT_TRUE(host.contains(text("1 install")));
    host.find(text("Withdraw")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text("Published"))) << "the button remembers the press while the page is open";
    // Publishes again after the withdrawal. The page then says "Installed" without another tap on
    // Install.
    host.find(text("Published")).tap();
    host.frame();
    scrollTo(host, text("Installed"));
    EXPECT_TRUE(host.contains(text("Installed"))) << "the install date outlives the listing";
}

TEST_F(AgentPageTest, ThePrivateLinkIsOfferedOnlyForAgentsWithADefinitionOfTheirOwn)
{
    // A known value on the pasteboard lets the check below tell that nothing was copied, whatever
    // earlier tests left there.
    tarvik::views::Pasteboard::setString("before");
    // An agent that comes with the application has nothing of its own to share: no buttons offer it.
    TestHost router(page("orb"), pageSize);
    scrollTo(router, text("Comes with ViruviRedaro, so everybody has it already."));
    EXPECT_FALSE(router.contains(text("Copy private link")));
    EXPECT_FALSE(router.contains(text("Share publicly")));
    EXPECT_EQ(tarvik::views::Pasteboard::string(), "before");

    TestHost own(page("growth-lead"), pageSize);
    scrollTo(own, text("Copy private link"));
    own.find(text("Copy private link")).tap();
    own.frame();
    EXPECT_TRUE(own.contains(text("Link copied")));
    const auto link = tarvik::views::Pasteboard::string();
    // The name travels in the link with its spaces as %20; the part after "d=" is not compared
    // here but read back below.
    EXPECT_TRUE(link.starts_with(std::string(TarvikOrbShare::site) + "/agent?n=Growth%20Lead%20Jr.&d=")) << link;
    // Removes the agent registered by the fixture, so that the name read below has to come from
    // the link itself and not from an entry on this computer.
    TarvikOrbCopy::extra().erase("growth-lead");
    const auto read = TarvikOrbShare::agent(link);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Growth Lead Jr.");
}

TEST_F(AgentPageTest, TheReviewBoxOpensOnlyOnceTheRulesAllowAndRefusesAPostWithoutStars)
{
    // The listing needs another publisher, because the page gives the publisher of a listing no
    // caption about waiting.
    list("growth-lead", "someone-else");
    TestHost host(page("growth-lead"), pageSize);
    scrollTo(host, textContaining("The wait is the point"));
    EXPECT_TRUE(host.contains(text("You can review this tomorrow, once you have had a day with it.")));
    EXPECT_FALSE(host.contains(text("Post")));

    model->store().install("growth-lead");
    // The clock belongs to the test, so two days pass at once. Two days and three runs come back
    // beside the posted review as "held 2d · 3 jobs".
    clock.advance(2 * day);
    for (int run = 0; run < 3; ++run)
        model->store().countRun("growth-lead");
    host.frame();
    scrollTo(host, text("Post"));
    host.find(text("Post")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text("Choose a number of stars first.")));
    // The message alone is not enough: the store must also have taken nothing from the refused
    // post.
    EXPECT_TRUE(model->store().listing("growth-lead")->reviews.empty());

    // The same open page is used again, so this also checks that choosing stars and posting clears
    // the earlier refusal.
    host.find(label("3 stars")).tap();
    host.find(tarvik::views::kind("TextField")).type("Found leads quickly.");
    host.find(text("Post")).tap();
    host.frame();
    const auto reviews = model->store().listing("growth-lead")->reviews;
    ASSERT_EQ(reviews.size(), 1u);
    EXPECT_EQ(reviews.front().stars, 3);
    EXPECT_EQ(reviews.front().text, "Found leads quickly.");
    scrollTo(host, text("★★★"));
    EXPECT_TRUE(host.contains(text("★★★")));
    EXPECT_TRUE(host.contains(text("held 2d · 3 jobs")));
    EXPECT_TRUE(host.contains(text("Post"))) << "a reviewer may write again";
    EXPECT_FALSE(host.contains(text("Choose a number of stars first.")));
    tarvik::testing::writeRender(host, "agent-page-reviewed");
}

TEST_F(AgentPageTest, TheListedFormShowsEveryReviewAndCountsTheClusteredOnesApart)
{
    // Three five-star reviews within minutes of each other, and one four-star review a day later.
    std::string reviews;
    // Account, stars, time in seconds and words. The first three lie within 240 seconds and form
    // the cluster; the fourth is at 86400, a day later, and is the one that counts. That gives "1
    // review" while three rows of five stars are still shown. Its empty text checks that a review
    // without words gets a row too.
    const std::tuple<const char*, int, double, const char*> written[] = {
        {"a", 5, 0, "Great"}, {"b", 5, 120, "Great!"}, {"c", 5, 240, "Superb"}, {"d", 4, 86400, ""}};
    // Builds the JSON by hand, with a comma before each entry but the first. The words go in
    // without escaping, so a quote or backslash in the table above would break the file.
    for (const auto& [account, stars, at, words] : written)
        reviews += std::string(reviews.empty() ? "" : ",") + R"({"id":")" + tarvik::Uuid::random().string() +
                   R"(","account":")" + account + R"(","stars":)" + std::to_string(stars) + R"(,"text":")" + words +
                   R"(","at":)" + std::to_string(at) + R"(,"heldForDays":3,"completedRuns":5})";
    // Writes the store's file directly, before the page is built, because reviews with chosen
    // accounts and times are needed here.
    tarvik::writeAtomically(TarvikOrbStore::defaultURL(),
                            R"({"listings":[{"id":"growth-lead","definition":{"id":"growth-lead","name":"G"},)"
                            R"("publisher":"someone","isOfficial":false,"published":0,"installs":2,"reviews":[)" +
                                reviews + R"(]}],"installedAt":{},"runs":{}})");
    TestHost host(page("growth-lead"), pageSize);
    // The query matches the whole text, so four stars find the last review and not the rows with
    // five.
    scrollTo(host, text("★★★★"));
    EXPECT_TRUE(host.contains(text("1 review")));
    EXPECT_TRUE(host.contains(text("2 installs")));
    EXPECT_TRUE(host.contains(text("by someone")));
    EXPECT_TRUE(host.contains(text("Install")));
    EXPECT_FALSE(host.contains(text("Withdraw"))) << "only the publisher may withdraw";
    EXPECT_TRUE(
        host.contains(text("3 review(s) arrived in a cluster and are shown but not counted towards the score.")));
    EXPECT_EQ(host.findAll(text("★★★★★")).size(), 3u);
    EXPECT_TRUE(host.contains(text("Superb")));
}

TEST_F(AgentPageTest, AssigningHandsOverTheTrimmedTaskWithItsFiles)
{
    TestHost host(page("forge"), pageSize);
    // Three spaces and the return key: the task counts as blank once it is trimmed.
    host.find(tarvik::views::kind("TextField")).type("   ").press(tarvik::views::Key::returnKey);
    EXPECT_TRUE(assigned.empty()) << "a blank task is not sent";

    // Stands in for the system's file dialog and answers with this path at once. It is shared by
    // the whole process, which is why the fixture's TearDown resets it.
    tarvik::views::FilePanels::setShared(std::make_shared<ChosenFiles>(std::vector<std::string>{"/tmp/a/notes.txt"}));
    host.find(label("Attach a file")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text("notes.txt")));
    // An empty optional is how the panel reports that the person cancelled, as opposed to choosing
    // a list of files.
    tarvik::views::FilePanels::setShared(std::make_shared<ChosenFiles>(std::nullopt));
    host.find(label("Attach a file")).tap();
    host.frame();
    EXPECT_TRUE(host.contains(text("notes.txt"))) << "a cancelled choice keeps the list";

    host.find(tarvik::views::kind("TextField")).type("Fix the build");
    host.find(label("Assign")).tap();
    host.frame();
    ASSERT_EQ(assigned.size(), 1u);
    // The expected text is built by the same function that joins tasks and files, so this checks
    // what is handed over and not the exact layout of the result.
    EXPECT_EQ(assigned.front(), TarvikOrbAttachments::append("Fix the build", {"/tmp/a/notes.txt"}));
    // The attached files go with the task they were chosen for and must not be sent again with the
    // next one.
    EXPECT_FALSE(host.contains(text("notes.txt")));

    // The model menu shows the setting as stored and sets it for every later reply.
    const std::string chosen = TarvikModel::sample().back().name;
    // The menu's button carries the name of the stored model, so the current setting is what has
    // to be looked up to open it.
    host.find(text(model->library.get().settings.modelName)).tap();
    host.find(text(chosen)).tap();
    host.frame();
    EXPECT_EQ(model->library.get().settings.modelName, chosen);
    EXPECT_TRUE(host.contains(text(chosen)));
}

} // namespace
