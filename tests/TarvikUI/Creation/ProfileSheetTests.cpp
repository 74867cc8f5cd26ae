/*
 * Drives the profile sheet through a test host, over a real model and a mock handle directory. The
 * sheet draws the model's availability as a mark, a line of text and an enabled or disabled save
 * button, and it reports saves and closes to the recorder. Two things move by hand: the recorder's
 * clock and queue carry checks and claims, and host.frame lets the sheet catch up with changes
 * made straight on the model.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Creation/HandleProblemText.hpp"
#include "TarvikUI/Creation/ProfileSheet.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {

using Availability = TarvikProfileModel::Availability;
using State = Availability::State;
using views::id;
using views::TestHost;

struct ProfileSheetRecorder {
    // The order of these members matters: the queue is built from the clock, and the model from
    // the directory and the queue. Destruction runs the other way, so the model goes first.
    ManualMonotonicClock clock;
    MainQueue queue{clock};
    std::shared_ptr<MockHandleDirectory> directory = std::make_shared<MockHandleDirectory>(
        std::map<std::string, std::string>{{"grace", "someone-else"}});
    std::shared_ptr<TarvikProfileModel> model = std::make_shared<TarvikProfileModel>("Ada", "ada", "", std::nullopt,
                                                                                     "user-1", directory, queue);
    int saves = 0;
    int closes = 0;

    views::View sheet()
    {
        return views::View(TarvikProfileSheet{model, [] {}, [this] { ++saves; }, [this] { ++closes; }});
    }
};

} // namespace

TEST(TarvikProfileSheet, ShowsTheMarkAndLineOfEachAvailability)
{
    // A null mark means none is shown. Taken and invalid share the refused mark and differ in
    // their text, while an unchanged handle can be saved without any mark.
    const struct {
        Availability availability;
        const char* mark;
        std::string line;
        bool savable;
    } cases[] = {
        {Availability::of(State::unchanged), nullptr, TarvikL10n::s("profile.username.rules"), true},
        {Availability::of(State::checking), "profile.mark.checking", TarvikL10n::s("profile.username.checking"), false},
        {Availability::of(State::free), "profile.mark.free", TarvikL10n::s("profile.username.free"), true},
        {Availability::of(State::taken), "profile.mark.refused", tarvikHandleProblemText(TarvikHandle::Problem::taken),
         false},
        {Availability::invalid(TarvikHandle::Problem::startsWithNumber), "profile.mark.refused",
         TarvikL10n::s("agent.handle.problem.number"), false},
    };
    ProfileSheetRecorder recorder;
    TestHost host(recorder.sheet(), {390, 844});
    for (const auto& example : cases) {
        SCOPED_TRACE(example.line);
        // Written directly, with no typing or directory involved, so one host can step through all
        // the states; the frame redraws it.
        recorder.model->availability = example.availability;
        host.frame();
        EXPECT_TRUE(host.contains(views::text(example.line)));
        // All three marks are checked on each row, so one left over from the previous row would be
        // noticed.
        for (const char* mark : {"profile.mark.checking", "profile.mark.free", "profile.mark.refused"})
            EXPECT_EQ(host.contains(id(mark)), example.mark && std::string(mark) == example.mark) << mark;
        EXPECT_EQ(host.find(id("profile.save")).isEnabled(), example.savable);
    }
}

TEST(TarvikProfileSheet, TypingAHandleChecksItAndASuccessfulSaveReportsOnce)
{
    ProfileSheetRecorder recorder;
    TestHost host(recorder.sheet(), {390, 844});
    // The second text field is the handle; the typed character lands after the existing "ada".
    host.findAll(views::kind("TextField")).at(1).type("!");
    EXPECT_EQ(recorder.model->handle.get(), "ada!");
    EXPECT_EQ(recorder.model->availability.get(), Availability::invalid(TarvikHandle::Problem::badCharacters));
    EXPECT_FALSE(host.find(id("profile.save")).isEnabled());

    recorder.model->handle = std::string("lovelace");
    // The frame makes the sheet notice the new handle and start the check, which the model's own
    // tests do by calling handleChanged.
    host.frame();
    EXPECT_EQ(recorder.model->availability.get(), Availability::of(State::checking));
    // First the pause runs out and the timer sends the question, then the queue waits for the
    // worker's answer, and the frame after that enables the button for the tap.
    recorder.clock.advance(TarvikProfileModel::checkPause);
    recorder.queue.runDueTimers();
    recorder.queue.waitAndDrain(std::chrono::seconds(10));
    host.frame();
    ASSERT_EQ(recorder.model->availability.get(), Availability::of(State::free));
    ASSERT_TRUE(host.find(id("profile.save")).isEnabled());
    host.find(id("profile.save")).tap();
    // The claim is answered through the queue too, so the save is counted only after this.
    recorder.queue.waitAndDrain(std::chrono::seconds(10));
    EXPECT_EQ(recorder.saves, 1);
    // Saving does not close the sheet by itself; that is left to whoever receives the save.
    EXPECT_EQ(recorder.closes, 0);
    EXPECT_EQ(recorder.directory->owner("lovelace"), "user-1");

    // The handle is still fine, so the blank name alone disables the button.
    recorder.model->name = std::string("  ");
    host.frame();
    EXPECT_FALSE(host.find(id("profile.save")).isEnabled());
}

TEST(TarvikProfileSheet, RendersInLightAndDark)
{
    for (const auto scheme : {views::ColorScheme::light, views::ColorScheme::dark}) {
        ProfileSheetRecorder recorder;
        recorder.model->bio = std::string("Writes the first programs.");
        // Set by hand before the host is built, so the picture shows the free state without
        // running a check.
        recorder.model->availability = Availability::of(State::free);
        TestHost host(recorder.sheet(), {390, 844}, views::EnvironmentValues().with<views::ColorSchemeKey>(scheme));
        expectTextsDrawn(host, {TarvikL10n::s("profile.title"), TarvikL10n::s("profile.username.free"),
                                TarvikL10n::s("profile.save")});
        writeRender(host, std::string("profile-sheet-") + (scheme == views::ColorScheme::dark ? "dark" : "light"));
    }
}

} // namespace tarvik::testing
