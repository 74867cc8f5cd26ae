/*
 * Drives the new project sheet through a test host and checks what it reports back through its
 * four actions. Taps and typed text go in through the host, the sheet calls the recorder's
 * lambdas, and the tests read the recorded projects and counters. Text fields are found by their
 * localized placeholder, buttons by id. The last test also writes a picture for each colour
 * scheme.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Creation/NewProjectSheet.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {
using views::id;
using views::label;
using views::TestHost;
using views::text;

// A sheet whose actions are recorded.
struct ProjectSheetRecorder {
    std::vector<TarvikProject> created;
    int picks = 0;
    int clears = 0;
    int dismissals = 0;

    // The actions capture this recorder, so it has to outlive the host showing the sheet; the
    // tests declare it first for that reason.
    views::View sheet(std::optional<std::vector<std::uint8_t>> icon = std::nullopt)
    {
        return views::View(TarvikNewProjectSheet{icon, [this] { ++picks; }, [this] { ++clears; },
                                                 [this](const TarvikProject& project) { created.push_back(project); },
                                                 [this] { ++dismissals; }});
    }
};

views::EnvironmentValues projectScheme(views::ColorScheme scheme)
{
    return views::EnvironmentValues().with<views::ColorSchemeKey>(scheme);
}

} // namespace

TEST(TarvikNewProjectSheet, AFreshSheetFocusesTheNameAndCreatesNothingUntilANameIsTyped)
{
    ProjectSheetRecorder recorder;
    TestHost host(recorder.sheet(), {390, 844});
    // Looks the button up again and renders anew on each call, so it sees the current state. The
    // sample lies 24 units in from the left edge at half height.
    const auto createCentre = [&] {
        const auto frame = host.find(id("newproject.create")).frame();
        return pixelAt(host.render(), frame.x + 24, frame.y + frame.height / 2, host.scale());
    };
    // Nothing has been tapped yet, so the focus comes from the sheet itself, and the host.type
    // calls below land in the name field.
    EXPECT_EQ(host.focused(), host.find(label(TarvikL10n::s("newproject.name.placeholder"))).node());
    EXPECT_FALSE(host.find(id("newproject.create")).isEnabled());
    const QColor dimmed = createCentre();
    // Both ways of creating are tried without a visible name: tapping the disabled button, and
    // pressing Return after blanks.
    host.find(id("newproject.create")).tap();
    host.type("   \n");
    EXPECT_TRUE(recorder.created.empty());

    host.type("x");
    EXPECT_TRUE(host.find(id("newproject.create")).isEnabled());
    // At full opacity the capsule is darker than at 0.4 over the light sheet.
    EXPECT_LT(createCentre().lightness(), dimmed.lightness());
}

TEST(TarvikNewProjectSheet, CreatesATrimmedRecordFromTheButtonOrReturnWithANewIdEachTime)
{
    ProjectSheetRecorder recorder;
    TestHost host(recorder.sheet(), {390, 844});
    // The spaces around the name are trimmed to "word", and a summary of only blanks becomes
    // empty.
    host.find(label(TarvikL10n::s("newproject.name.placeholder"))).type("  word  ");
    host.find(label(TarvikL10n::s("newproject.summary.placeholder"))).type(" \t");
    host.find(id("newproject.create")).tap();
    // Return in the name field submits the same contents again, so the sheet neither clears nor
    // locks itself after the first creation.
    host.find(label(TarvikL10n::s("newproject.name.placeholder"))).type("\n");
    ASSERT_EQ(recorder.created.size(), 2u);
    const TarvikProject& made = recorder.created[0];
    EXPECT_EQ(made.name, "word");
    EXPECT_EQ(made.summary, "");
    EXPECT_EQ(made.kind, TarvikProjectKind::app);
    EXPECT_TRUE(made.files.empty());
    EXPECT_FALSE(made.isPinned);
    EXPECT_EQ(made.iconData, std::nullopt);
    EXPECT_EQ(made.updated, TarvikL10n::s("project.updated.now"));
    EXPECT_NE(recorder.created[1].id(), made.id());
    // Rebuilds the second record with the first one's id, so the comparison below covers the
    // remaining fields. Assigning to an existing element does not reallocate the vector, which
    // keeps the reference `made` valid.
    recorder.created[1] = TarvikProject(made.id(), recorder.created[1].name, recorder.created[1].kind,
                                        recorder.created[1].summary, recorder.created[1].iconData,
                                        recorder.created[1].files, recorder.created[1].updated,
                                        recorder.created[1].isPinned);
    EXPECT_EQ(recorder.created[1], made);
}

TEST(TarvikNewProjectSheet, TheGameChipChangesTheDetailAndTheRecord)
{
    ProjectSheetRecorder recorder;
    TestHost host(recorder.sheet(), {390, 844});
    const std::string gameDetail = TarvikL10n::s("project.game.detail");
    // A fresh sheet starts on the app kind, so the game text must be absent before the tap.
    EXPECT_FALSE(host.contains(text(gameDetail)));
    host.find(id("game")).tap();
    // Moves time on before looking, because the old detail must be gone and not merely joined by
    // the new one.
    host.advance(1);
    EXPECT_TRUE(host.contains(text(gameDetail)));
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("project.app.detail"))));
    host.find(label(TarvikL10n::s("newproject.name.placeholder"))).type("Orbit\n");
    ASSERT_EQ(recorder.created.size(), 1u);
    EXPECT_EQ(recorder.created[0].kind, TarvikProjectKind::game);
}

TEST(TarvikNewProjectSheet, TheIconBadgeAsksToPickOrToClearAndEscapeDismisses)
{
    const std::vector<std::uint8_t> icon{1, 2, 3};
    // With no icon the badge offers the library and a tap asks to pick; with one it offers the
    // default and a tap asks to clear. A new recorder per pass keeps the counts to a single tap.
    for (const bool hasIcon : {false, true}) {
        ProjectSheetRecorder recorder;
        TestHost host(recorder.sheet(hasIcon ? std::optional(icon) : std::nullopt), {390, 844});
        auto button = host.find(id("newproject.icon"));
        EXPECT_EQ(button.accessibility().label,
                  TarvikL10n::s(hasIcon ? "newproject.icon.default" : "newproject.icon.library"));
        button.tap();
        EXPECT_EQ(recorder.picks, hasIcon ? 0 : 1);
        EXPECT_EQ(recorder.clears, hasIcon ? 1 : 0);
        // The tap only asks: the recorder changes no icon, so the project still carries the one
        // the sheet was given.
        host.find(label(TarvikL10n::s("newproject.name.placeholder"))).type("Kept\n");
        ASSERT_EQ(recorder.created.size(), 1u);
        EXPECT_EQ(recorder.created[0].iconData, hasIcon ? std::optional(icon) : std::nullopt);
        host.press(views::Key::escape);
        // A total of 1 also shows that creating the project did not dismiss the sheet.
        EXPECT_EQ(recorder.dismissals, 1);
    }
}

TEST(TarvikNewProjectSheet, RendersInLightAndDark)
{
    for (const auto scheme : {views::ColorScheme::light, views::ColorScheme::dark}) {
        ProjectSheetRecorder recorder;
        TestHost host(recorder.sheet(), {390, 844}, projectScheme(scheme));
        host.find(label(TarvikL10n::s("newproject.name.placeholder"))).type("Orbit");
        expectTextsDrawn(host, {TarvikL10n::s("newproject.title"), TarvikL10n::s("project.game"),
                                TarvikL10n::s("newproject.create")});
        writeRender(host, std::string("new-project-") + (scheme == views::ColorScheme::dark ? "dark" : "light"));
    }
}

} // namespace tarvik::testing
