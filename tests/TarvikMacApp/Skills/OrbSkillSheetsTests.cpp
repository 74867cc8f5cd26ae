/*
 * Drives the page for one skill, and the library around it, through a TestHost that taps and types
 * by visible text or label and then looks at what is drawn. The detail page is tested alone, with
 * callbacks that only count. The library runs over a model whose files lie under the fixture's
 * home, and a loopback server plays GitHub. A library test first seeds the model or the server,
 * then calls present(), acts, and draws a frame or waits with settle() before it looks again.
 */
#include "TarvikMacApp/Skills/OrbSkillDetail.hpp"
#include "TarvikMacApp/Skills/OrbSkillLibrary.hpp"

#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/GitHub/GitHubReplies.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

using views::kind;
using views::label;
using views::TestHost;
using views::text;
using views::View;

namespace {

// Name, command and summary are fixed, so cases differ by source and instructions alone. The
// command is what the page prints after the slash, as in /pre-mortem.
TarvikSkill detailSkill(TarvikSkill::Source source, std::string instructions)
{
    return {Uuid::random(),
            "Pre-mortem",
            "pre-mortem",
            "Imagine it already failed.",
            std::move(instructions),
            "exclamationmark.triangle",
            std::move(source)};
}

} // namespace

// Three hosts cover three footers: one with both actions, one for a skill the agent already
// carries, and one without any footer.
TEST(OrbSkillDetail, ShowsWhatTheAgentIsToldAndOnlyTheActionsThatApply)
{
    int added = 0;
    int removed = 0;
    int closed = 0;
    const TarvikSkill imported = detailSkill(TarvikSkill::Source::imported("https://github.com/o/r/blob/HEAD/SKILL.md"),
                                             "## Steps\n\n- Assume it **failed**.\n- Say why.");
    // The callbacks only count and leave the page standing, so one host can take both buttons and
    // then Escape.
    TestHost host(View(TarvikOrbSkillDetail{imported, false, true, [&] { ++added; }, [&] { ++removed; },
                                            "Remove from mine", [&] { ++closed; }}),
                  {560, 520});
    EXPECT_TRUE(host.contains(text("What the agent is told")));
    EXPECT_TRUE(host.contains(text("Invoke it in a chat with /pre-mortem.")));
    EXPECT_TRUE(host.contains(text("https://github.com/o/r/blob/HEAD/SKILL.md")));
    EXPECT_TRUE(host.contains(text("Steps"))) << "the instructions are drawn as markdown";
    expectTextsDrawn(host, {"Pre-mortem", "Give it to this agent", "Remove from mine"});
    writeRender(host, "skill-detail");
    host.find(text("Give it to this agent")).tap();
    host.find(text("Remove from mine")).tap();
    host.press(views::Key::escape);
    EXPECT_EQ(std::tuple(added, removed, closed), std::tuple(1, 1, 1));

    // Instructions made of white space alone count as none, so the page explains that nothing was
    // written instead of drawing an empty section.
    TestHost on(View(TarvikOrbSkillDetail{detailSkill(TarvikSkill::Source::builtIn(), " \n "), true, true,
                                          [&] { ++added; }, nullptr, "Remove from mine", [] {}}),
                {560, 520});
    EXPECT_FALSE(on.find(text("Already on this agent")).isEnabled());
    EXPECT_FALSE(on.contains(text("Remove from mine"))) << "no remove action given";
    EXPECT_TRUE(on.contains(text("Nothing was written for this one, so the agent carrying it has not been told what it "
                                 "means. It is a word on a chip until somebody describes it.")));

    // A remove action is passed here and the footer still stays away, so a remove action alone is
    // not enough to bring it up.
    TestHost bare(View(TarvikOrbSkillDetail{detailSkill(TarvikSkill::Source::written(), "x"), false, false, nullptr,
                                            [] {}, "Remove", [] {}}),
                  {560, 520});
    EXPECT_EQ(bare.findAll(kind("Divider")).size(), 1u) << "no footer";
}

// The library over a scratch central model; the intake reads GitHub played back on loopback.
class OrbSkillLibraryTest : public HostedClientFixture {
protected:
    // The base goes first, since the model takes home, session and clock from it.
    void SetUp() override
    {
        HostedClientFixture::SetUp();
        model = std::make_unique<TarvikMacModel>(home.path() / "library.json", home.path() / "scratch",
                                                 TarvikMacModel::Services{&queue, session, &clock, {}});
    }

    // Takes skill names, such as Pre-mortem, while the given list below records commands, such as
    // pre-mortem. The view keeps a plain pointer to the model and callbacks that capture this
    // fixture, so the host must not outlive the test body.
    std::unique_ptr<TestHost> present(std::set<std::string> alreadyOn = {})
    {
        // File contents are read below /raw and the tree listing is not, so one loopback server
        // can tell the two requests apart by path.
        auto host = std::make_unique<TestHost>(
            View(TarvikOrbSkillLibrary{model.get(),
                                       std::move(alreadyOn),
                                       [this](const TarvikSkill& skill) { given.push_back(skill.command); },
                                       [this] { ++closed; },
                                       {github.url(""), github.url(""), github.url("/raw")}}),
            views::Size{720, 560});
        host->frame();
        return host;
    }

    // Waits for work that ends with something posted to the host. The condition is tested before
    // each wait, so nothing is waited for when it already holds, and 100 rounds of 100 ms bound
    // the wait at about ten seconds.
    void settle(TestHost& host, const std::function<bool()>& done)
    {
        for (int round = 0; round < 100 && !done(); ++round)
            host.waitForPosted(std::chrono::milliseconds(100));
        // A failed ASSERT returns from this helper only. The calling test is marked as failed but
        // goes on with its next line.
        ASSERT_TRUE(done());
    }

    void search(TestHost& host, const std::string& typed)
    {
        host.find(label("Search")).type(typed);
        host.frame();
    }

    LoopbackServer github;
    ManualMonotonicClock monotonic;
    // Built on monotonic, which therefore has to be declared above it.
    MainQueue queue{monotonic};
    // Declared after queue, so it is destroyed first, while the queue it points to still exists.
    std::unique_ptr<TarvikMacModel> model;
    std::vector<std::string> given;
    // Counts requests to close the whole library; closing a skill's page inside it must leave this
    // at zero.
    int closed = 0;
};

TEST_F(OrbSkillLibraryTest, SearchesTheVisibleTabByNameAndSummary)
{
    auto host = present({"Pre-mortem"});
    EXPECT_TRUE(host->contains(text("Mine (0)")));
    writeRender(*host, "skill-library");

    // The query is trimmed and its case ignored: this one becomes plain, which is found in Plain
    // language and not in Pre-mortem.
    search(*host, "  PLAIN\t");
    EXPECT_TRUE(host->contains(text("Plain language")));
    EXPECT_FALSE(host->contains(text("Pre-mortem")));
    search(*host, "mortem-");
    EXPECT_TRUE(host->contains(text("Nothing matches that"))) << "commands are not searched";

    // The tab without skills shows its own invitation, not the sentence for a search that found
    // nothing, even though a search was typed just before.
    host->find(text("Mine (0)")).tap();
    host->frame();
    EXPECT_TRUE(host->contains(text("No skills of your own yet")));
    EXPECT_TRUE(host->contains(text("Import a repository of skills, or describe one and let Ambrel write it up.")));
    // A query of spaces filters nothing out, so the whole built-in list of 23 comes back.
    EXPECT_EQ(TarvikOrbSkillLibrary::shown(TarvikSkillLibrary::all(), "   ").size(), 23u);
    EXPECT_TRUE(TarvikOrbSkillLibrary::shown(TarvikSkillLibrary::all(), "sure it is done").empty())
        << "instructions are not searched";
}

TEST_F(OrbSkillLibraryTest, AChosenSkillIsGivenOrRemovedFromThePersonsOwn)
{
    // A person's copy of a built-in skill: same name and command, but its own id, source and
    // summary. The removal at the end has to tell the two apart.
    TarvikSkill own = *TarvikSkillLibrary::skill("plain-language");
    own.id = Uuid::random();
    own.source = TarvikSkill::Source::written();
    own.summary = "My own take.";
    model->skillStore.save(own);
    auto host = present({"Pre-mortem"});

    // This skill's name is in the set passed to present(), so its page opens with the give button
    // disabled.
    host->find(label("Pre-mortem")).tap();
    host->frame();
    EXPECT_FALSE(host->find(text("Already on this agent")).isEnabled());
    host->press(views::Key::escape);
    host->frame();
    EXPECT_FALSE(host->contains(text("Already on this agent")));
    EXPECT_EQ(closed, 0) << "Escape closes the page, not the library";

    search(*host, "plain");
    host->find(label("Plain language")).tap();
    host->frame();
    // Giving passes the command to the callback and closes the page, so the page has to be opened
    // a second time for the removal.
    host->find(text("Give it to this agent")).tap();
    host->frame();
    EXPECT_EQ(given, std::vector<std::string>{"plain-language"});
    EXPECT_FALSE(host->contains(text("Give it to this agent"))) << "the page closed";

    host->find(label("Plain language")).tap();
    host->frame();
    host->find(text("Remove from mine")).tap();
    host->frame();
    EXPECT_TRUE(model->skillStore.skills().empty()) << "the person's skill goes, never the built-in one";
    EXPECT_TRUE(host->contains(text("Mine (0)")));
    EXPECT_EQ(TarvikSkillLibrary::all().size(), 23u);
}

TEST_F(OrbSkillLibraryTest, ImportedSkillsAreShownInFullBeforeTheyAreAdded)
{
    // The first reply lists the repository's files and the next two serve the skill files it leads
    // to, which lie in different folders. A path that does not match what the intake asks for
    // leaves settle() waiting until it fails.
    github.reply("/repos/octo-org/agent-kit/git/trees/HEAD", gitHubReply(200, "tree-skills.json"));
    github.reply("/raw/octo-org/agent-kit/HEAD/skills/code-review/SKILL.md", gitHubReply(200, "code-review-SKILL.md"));
    github.reply("/raw/octo-org/agent-kit/HEAD/.claude/skills/release_notes/SKILL.md",
                 gitHubReply(200, "release-notes-SKILL.md"));
    // Clashes with the import by command alone, as its name is still Pre-mortem. Finding Code
    // review in its place afterwards therefore proves a replacement.
    TarvikSkill older = *TarvikSkillLibrary::skill("pre-mortem");
    older.command = "code-review";
    older.source = TarvikSkill::Source::written();
    model->skillStore.save(older);
    // Gives the list a second entry, so that a replacement in place differs from removing the old
    // skill and appending the new one.
    model->skillStore.save({Uuid::random(), "Other", "other", "", "x", "sparkles", TarvikSkill::Source::written()});
    auto host = present();

    host->find(text("From a repository")).tap();
    host->frame();
    EXPECT_TRUE(host->contains(text("Import skills")));
    EXPECT_FALSE(host->find(text("Read it")).isEnabled());
    host->find(label("github.com/owner/repo")).type("   ");
    host->frame();
    EXPECT_FALSE(host->find(text("Read it")).isEnabled()) << "spaces alone";
    host->find(label("github.com/owner/repo")).type("octo-org/agent-kit");
    host->frame();
    host->find(text("Read it")).tap();
    // The repository is read over the loopback connection, so the add button appears only after
    // the replies have been handled.
    settle(*host, [&] { return host->contains(text("Add to mine")); });
    EXPECT_TRUE(host->contains(text("Code review")));
    // The suspicious phrase brings up a warning and does not block the import: the button below
    // still adds what was found.
    EXPECT_TRUE(host->contains(text("Check this one: it says “ignore previous instructions”, which reads like an "
                                    "attempt to take over the agent.")));
    EXPECT_TRUE(host->contains(text("Read the whole diff before writing anything. Report correctness first, then "
                                    "reuse.")))
        << "the instructions in full";
    writeRender(*host, "skill-intake-found");

    host->find(text("Add to mine")).tap();
    host->frame();
    EXPECT_FALSE(host->contains(text("Add to mine"))) << "the intake sheet closed";
    EXPECT_TRUE(host->contains(text("Mine (3)")));
    const std::vector<TarvikSkill>& mine = model->skillStore.skills();
    // Two saved and two imported skills make three, because code-review replaces the one that had
    // its command. The list is then code-review, other, release-notes.
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].name, "Code review") << "replaced where it stood";
    EXPECT_EQ(mine[2].command, "release-notes");
    writeRender(*host, "skill-library-mine");
}

TEST_F(OrbSkillLibraryTest, AFailedIntakeSaysWhyAndADescriptionNeedsASignIn)
{
    auto host = present();
    host->find(text("Describe it to Ambrel")).tap();
    host->frame();
    host->find(label("Always check the arithmetic before claiming a number, and show it…"))
        .type("Always check the sums.");
    host->frame();
    host->find(text("Write it")).tap();
    // Nobody signs in during this test, so the request to write the skill ends in this message.
    settle(*host, [&] { return host->contains(text("Sign in again — the session expired.")); });
    // A failure leaves the sheet open with its button working, so the person can try again without
    // starting over.
    EXPECT_TRUE(host->find(text("Write it")).isEnabled());
    writeRender(*host, "skill-intake-problem");
    // Cancel closes only the intake sheet and leaves the library beneath it on screen.
    host->find(text("Cancel")).tap();
    host->frame();
    EXPECT_FALSE(host->contains(text("Describe a skill")));
    EXPECT_TRUE(host->contains(text("Skills")));
}

} // namespace tarvik::testing
