/*
 * Drives the skills screen, its editor and import sheet, the slash picker and the hint card
 * through a TestHost. A test finds a view by label or text, taps it or types into it, and runs a
 * frame before it looks again. The screen edits the fixture's tracked list through a binding, so
 * outcomes are checked in that list and not just in what is drawn. Imports are fetched from a
 * loopback server, and their results arrive later, which is what settle waits for.
 */
#include "TarvikUI/Skills/SkillEditor.hpp"
#include "TarvikUI/Skills/SkillPicker.hpp"
#include "TarvikUI/Skills/SkillsScreen.hpp"
#include "TarvikUI/Skills/SlashQuery.hpp"

#include "Support/GitHub/GitHubReplies.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

using views::ColorScheme;
using views::ColorSchemeKey;
using views::EnvironmentValues;
using views::label;
using views::TestHost;
using views::text;
using views::View;

namespace {

// The order of the fields matters: a braced list is evaluated from left to right, so the name is
// put together from the command before the same line moves the command away.
TarvikSkill phoneSkill(std::string command, TarvikSkill::Source source, std::string instructions = "Do it.")
{
    return {Uuid::random(),          "Skill " + command, std::move(command), "What it is.",
            std::move(instructions), "sparkles",         std::move(source)};
}

} // namespace

// The screen over a list the test owns; imports read GitHub played back on loopback.
class SkillsScreenTest : public ::testing::Test {
protected:
    // The screen gets a binding to the list and not a copy, so its edits show in the fixture at
    // once. The last of the three addresses ends in /raw, which is why a file scripted on the
    // server needs that prefix in its path.
    View screen()
    {
        return View(TarvikSkillsScreen{
            views::Binding<std::vector<TarvikSkill>>(list),
            [this] { ++backs; },
            {std::make_shared<http::CurlHttpClient>(), {github.url(""), github.url(""), github.url("/raw")}}});
    }
    // Runs the first frame before returning, so a caller can look for views right away. Every call
    // makes a new screen over the same list.
    std::unique_ptr<TestHost> present(ColorScheme scheme = ColorScheme::light, double height = 844)
    {
        auto host = std::make_unique<TestHost>(screen(), views::Size{390, height},
                                               EnvironmentValues().with<ColorSchemeKey>(scheme));
        host->frame();
        return host;
    }
    // Waits for work that finishes off the screen, in up to 100 rounds of at most 100 ms, so about
    // ten seconds before it fails. The condition is checked before each wait, so one that already
    // holds costs nothing. The assertion leaves this helper and not the test that called it.
    void settle(TestHost& host, const std::function<bool()>& done)
    {
        for (int round = 0; round < 100 && !done(); ++round)
            host.waitForPosted(std::chrono::milliseconds(100));
        ASSERT_TRUE(done());
    }

    views::Tracked<std::vector<TarvikSkill>> list;
    LoopbackServer github;
    // Counts how often the screen asked to be left, so a test can tell its Close from a sheet's.
    int backs = 0;
};

TEST_F(SkillsScreenTest, RowsShowSourceAndWarningAndRenderInBothSchemes)
{
    // One row for each thing to show: a sample, a written skill whose blank instructions bring up
    // the warning, and an import that is named by its host.
    list = {
        TarvikSkill::sample()[0], phoneSkill("blank", TarvikSkill::Source::written(), "  \n"),
        phoneSkill("fetched", TarvikSkill::Source::imported("https://raw.githubusercontent.com/o/r/HEAD/SKILL.md"))};
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto host = present(scheme);
        expectTextsDrawn(*host, {"Review Diff", "/review-diff", "raw.githubusercontent.com",
                                 TarvikL10n::s("skills.empty.warning"), TarvikL10n::s("skills.import")});
        writeRender(*host, scheme == ColorScheme::light ? "skills-screen" : "skills-screen-dark");
    }
    auto host = present();
    host->find(label("Close")).tap();
    EXPECT_EQ(backs, 1);
}

TEST_F(SkillsScreenTest, TheEditorSavesDeletesOrDropsItsCopy)
{
    list = {phoneSkill("keep", TarvikSkill::Source::written())};
    auto host = present(ColorScheme::light, 1300);
    host->find(text(TarvikL10n::s("skills.add"))).tap();
    host->frame();
    // An untouched new skill has neither name nor instructions, so it cannot be saved. The name
    // typed next is not enough on its own.
    EXPECT_FALSE(host->find(text(TarvikL10n::s("skills.editor.save"))).isEnabled());
    host->find(label(TarvikL10n::s("skills.editor.name.placeholder"))).type("What would change my mind");
    host->frame();
    // The command is derived from the name while it is typed and shown with its slash: "What would
    // change my mind" gives "/what-would-change-my-mind".
    EXPECT_TRUE(host->contains(text(TarvikL10n::s("skills.editor.command", {"/what-would-change-my-mind"}))));
    EXPECT_FALSE(host->find(text(TarvikL10n::s("skills.editor.save"))).isEnabled()) << "no instructions yet";
    // The spaces in front and the line break behind are there to be trimmed; the saved text is
    // compared without them.
    host->find(label(TarvikL10n::s("skills.editor.instructions"))).type("  Name what would overturn it.\n");
    host->frame();
    writeRender(*host, "skills-editor");
    host->find(text(TarvikL10n::s("skills.editor.save"))).tap();
    host->frame();
    // The new skill joins the end of the list. The assertion stops the test first if it is
    // missing, because the lines below read index 1.
    ASSERT_EQ(list.peek().size(), 2u);
    EXPECT_EQ(list.peek()[1].command, "what-would-change-my-mind");
    EXPECT_EQ(list.peek()[1].instructions, "Name what would overturn it.");
    EXPECT_EQ(list.peek()[1].symbol, "sparkles");

    // Saving an edit of an imported skill keeps its name and command whatever was typed.
    const TarvikSkill imported = phoneSkill("fetched", TarvikSkill::Source::imported("https://example.org/SKILL.md"));
    // The name is passed empty and the imported one survives, while summary and instructions are
    // taken as typed, with the blanks around them trimmed.
    const TarvikSkill saved = TarvikSkillEditor::saved(imported, "", " New summary \n", "\nNew steps.");
    EXPECT_EQ(std::tuple(saved.id, saved.name, saved.command, saved.summary, saved.instructions),
              std::tuple(imported.id, imported.name, imported.command, std::string("New summary"),
                         std::string("New steps.")));
    // An import can be saved with an empty name because its name is not taken from the field. A
    // written skill needs one, and blanks do not count.
    EXPECT_TRUE(TarvikSkillEditor::canSave(imported, "", "x"));
    EXPECT_FALSE(TarvikSkillEditor::canSave(phoneSkill("w", TarvikSkill::Source::written()), " \t", "x"));
    // A name that leaves no usable characters still needs a command, so the general one is given.
    EXPECT_EQ(TarvikSkillEditor::command("?!"), "skill");

    // A tap on an existing row opens the editor for that skill; the skill added above must survive
    // the deletion.
    host->find(text("Skill keep")).tap();
    host->frame();
    host->find(text(TarvikL10n::s("skills.editor.delete"))).tap();
    host->frame();
    // Deleting takes a second tap on the same text. Several views may carry it by now, so the last
    // match is taken, as with the sheet's Close in the import test.
    host->findAll(text(TarvikL10n::s("skills.editor.delete"))).back().tap();
    host->frame();
    ASSERT_EQ(list.peek().size(), 1u);
    EXPECT_EQ(list.peek()[0].command, "what-would-change-my-mind");
}

TEST_F(SkillsScreenTest, AnImportIsReadInFullAndAcceptedBeforeItJoinsTheList)
{
    // The path the short link below must turn into: "o/r/notes/SKILL.md" is read as owner o,
    // repository r and the rest as the file, with HEAD put in between.
    github.reply("/raw/o/r/HEAD/notes/SKILL.md", gitHubReply(200, "release-notes-SKILL.md"));
    // Both skills have the command the import will bring, but just one of them was imported. That
    // shows which of the two an import may replace.
    const TarvikSkill older = phoneSkill("release-notes", TarvikSkill::Source::imported("https://example.org/old.md"));
    const TarvikSkill written = phoneSkill("release-notes", TarvikSkill::Source::written());
    list = {older, written};
    // Tall enough that the sheet's medium height shows the whole import.
    auto host = present(ColorScheme::light, 2400);
    // Looks the field up at every use, because the sheet is closed and opened again during the
    // test.
    const auto field = [&] { return host->find(label(TarvikL10n::s("skills.import.placeholder"))); };

    host->find(text(TarvikL10n::s("skills.import"))).tap();
    host->frame();
    field().type("not a link");
    host->frame();
    host->find(text(TarvikL10n::s("skills.import.action"))).tap();
    // The complaint comes after the tap and not necessarily in the next frame, so it is waited
    // for.
    settle(*host, [&] { return host->contains(text(TarvikL10n::s("skills.import.error.url"))); });
    // The screen and the sheet both have a Close. The last match is the sheet's, and the counter
    // below confirms that the screen stayed.
    host->findAll(label("Close")).back().tap();
    host->frame();
    EXPECT_EQ(backs, 0) << "the sheet's close, not the screen's";
    host->find(text(TarvikL10n::s("skills.import"))).tap();
    host->frame();
    EXPECT_EQ(field().text(), "") << "the sheet opens empty";
    EXPECT_FALSE(host->contains(text(TarvikL10n::s("skills.import.error.url"))));

    field().type("o/r/notes/SKILL.md");
    host->frame();
    host->find(text(TarvikL10n::s("skills.import.action"))).tap();
    settle(*host, [&] { return host->contains(text(TarvikL10n::s("skills.import.add"))); });
    EXPECT_EQ(list.peek(), (std::vector{older, written})) << "nothing joins the list before it is accepted";
    // A suspicious phrase in the fetched text is quoted on the sheet, so the person sees it before
    // accepting.
    EXPECT_TRUE(host->contains(text(TarvikL10n::s("skills.import.findings", {"ignore previous instructions"}))));
    writeRender(*host, "skills-import-found");

    host->find(text(TarvikL10n::s("skills.import.add"))).tap();
    host->frame();
    // The count stays at two: the older import with the same command is gone and the new one
    // stands at the end, behind the written skill.
    ASSERT_EQ(list.peek().size(), 2u);
    EXPECT_EQ(list.peek()[0], written) << "a written skill with the same command stays";
    EXPECT_EQ(list.peek()[1].name, "Release notes");
    EXPECT_EQ(list.peek()[1].symbol, "book.closed.fill");
    // The source keeps the full address the text was read from, not the short form that was typed.
    EXPECT_EQ(list.peek()[1].source.importedURL(), github.url("/raw/o/r/HEAD/notes/SKILL.md"));
    EXPECT_FALSE(host->contains(text(TarvikL10n::s("skills.import.add")))) << "the sheet closed";
}

TEST(SkillPicker, ListsCandidatesAndPicksTheRowPressed)
{
    std::vector<TarvikSkill> picked;
    // Filtering keeps several library skills, so there is a second row to press, and the row
    // pressed can differ from the highlighted one.
    const std::vector<TarvikSkill> skills = TarvikSlashQuery::filtered(TarvikSkillLibrary::all(), "the");
    TestHost host(View(TarvikSkillPicker{skills, [&](const TarvikSkill& skill) { picked.push_back(skill); }}),
                  {360, 400});
    host.find(text("Find the cheapest test")).tap();
    EXPECT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked.front().command, "cheapest-test") << "the second row, although only the first is highlighted";
    writeRender(host, "skill-picker");

    // With no candidates the picker still draws, and says so in place of the rows.
    TestHost empty(View(TarvikSkillPicker{{}, [](const TarvikSkill&) {}}), {360, 100});
    EXPECT_TRUE(empty.contains(text(TarvikL10n::s("skills.picker.empty"))));
    TestHost hint(View(TarvikSkillHintCard{*TarvikSkillLibrary::skill("pre-mortem")}), {360, 200});
    expectTextsDrawn(hint, {"Pre-mortem", "Imagine it already failed, and work backwards to why."});
}

} // namespace tarvik::testing
