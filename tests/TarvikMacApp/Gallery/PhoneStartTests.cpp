/*
 * Tests how the start screen's driver turns dictated words into early requests, using a clock that
 * moves only when a test moves it. ScriptedStart owns the clock, the queue and the driver and
 * collects the printed lines. A test feeds words with heard(), steps on with at(), which also
 * fires the timers then due, and compares the lines with the decisions it expects. The last test
 * puts the driver's own screen in a host and checks that a send reaches the demo and drops the
 * armed request.
 */
#include "TarvikMacApp/Gallery/PhoneStart.hpp"

#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace phoneStartTests {

using namespace std::chrono_literals;
using tarvik::views::TestHost;

// The driver on a clock and queue the test moves, printing into a list.
struct ScriptedStart {
    // The driver is given pointers to the queue and clock and a callback holding `this`, so a
    // ScriptedStart must stay where it was built.
    ScriptedStart()
        : start(TarvikPhoneStart::make({
              .queue = &queue,
              .clock = &clock,
              .print = [this](const std::string& line) { lines.push_back(line); },
          }))
    {}
    // Moves the clock to `seconds` after the script began and fires what is due.
    void at(double seconds)
    {
        // Seconds as a double, such as 3.2, are not a whole number of nanoseconds in binary, so
        // they are rounded to the clock's unit.
        const auto target = begin +
                            std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
        // Times count from the start of the script, so at(2.5) after at(2.0) moves the clock by
        // 0.5 s. Within a script they must not go backwards.
        clock.advance(target - clock.now());
        queue.runDueTimers();
    }

    // The order of these members matters: the queue is built on the clock, and the driver, which
    // uses both, comes last so that it is built after them and destroyed before them.
    tarvik::ManualMonotonicClock clock;
    tarvik::MainQueue queue{clock};
    tarvik::MonotonicClock::TimePoint begin = clock.now();
    std::vector<std::string> lines;
    std::shared_ptr<TarvikPhoneStart> start;
};

TEST(PhoneStart, DrivesTheDictationPolicyAndPrintsEachDecision)
{
    ScriptedStart script;
    const std::string armed = "book a table for two";
    const std::string longer = "book a table for two at seven tonight please";
    script.start->heard("book");
    script.at(1.0);
    script.start->heard("book a table for");
    script.at(2.0);
    // The spaces around the words are dropped, as the armed line below shows.
    script.start->heard(" " + armed + " ");
    EXPECT_TRUE(script.start->isRequesting()) << "armed at 2.0 s of speech";
    script.at(2.5);
    // Longer than the armed text, yet no line is printed for it; the next one, at 3.0 s, is
    // queued.
    script.start->heard(armed + " at seven");
    script.at(3.0);
    script.start->heard(longer);
    // The request armed at 2.0 s was still running at 3.0 s, when the longer text was queued, and
    // is over by now.
    script.at(3.2);
    EXPECT_TRUE(script.start->isRequesting()) << "the refinement is armed when the sample request ends";
    EXPECT_EQ(script.start->policy().lastArmedText, longer);
    script.start->heard(longer + " near");
    script.start->speechEnded();
    // Far past the end of the refinement, so a late timer would show up as an extra line.
    script.at(10);
    EXPECT_EQ(script.lines, (std::vector<std::string>{
                                "speculate: arm \u201Cbook a table for two\u201D",
                                "speculate: queue \u201C" + longer + "\u201D",
                                "speculate: finished, refine \u201C" + longer + "\u201D",
                                "speculate: cancel",
                            }));
    EXPECT_FALSE(script.start->isRequesting());

    // A new dictation counts its time afresh; a request ending with nothing queued says nothing.
    script.lines.clear();
    // The clock stands at 10 s here, so the two seconds needed for arming are reached at 12.0 s.
    script.start->heard("one two three four");
    script.at(11.9);
    script.start->heard("one two three four five");
    EXPECT_TRUE(script.lines.empty()) << "1.9 s into the second dictation";
    script.at(12.0);
    script.start->heard("one two three four five");
    script.at(13.2);
    EXPECT_FALSE(script.start->isRequesting());
    // The request has already ended, but its text is still armed, so the send has something to
    // cancel.
    script.start->sent();
    EXPECT_EQ(script.lines,
              (std::vector<std::string>{"speculate: arm \u201Cone two three four five\u201D", "speculate: cancel"}));
    script.lines.clear();
    script.start->sent();
    EXPECT_TRUE(script.lines.empty()) << "a send with nothing to cancel says nothing";
}

TEST(PhoneStart, ARequestOfAnOwnerThatIsGoneNeverEnds)
{
    ScriptedStart script;
    script.start->heard("one two three four");
    script.at(2);
    // The words are the same as before, so it is the two seconds gone by that arm the request.
    script.start->heard("one two three four");
    ASSERT_TRUE(script.start->isRequesting());
    // Lets go of the driver while its request is running. The queue and the clock stay in the
    // script, so at(5) still fires what is due, now without an owner.
    script.start.reset();
    script.at(5);
    EXPECT_EQ(script.lines.size(), 1u) << "only the arming";
}

TEST(PhoneStart, TheScreenSendsToTheDemoAfterCancelling)
{
    ScriptedStart script;
    // Declared before the view and the host, whose callbacks write into it by reference.
    std::vector<std::string> demo;
    tarvik::views::View view = script.start->view({
        .hasSentFirstMessage = false,
        .onMenu = [&demo] { demo.push_back("menu"); },
        .onAttach = [&demo] { demo.push_back("attach"); },
        .onSend = [&demo](const std::string& text, const std::vector<TarvikSkill>&) { demo.push_back("send:" + text); },
    });
    TestHost host(view, {390, 844});
    host.frame();
    EXPECT_TRUE(host.contains(tarvik::views::text("Opus 5")));
    EXPECT_TRUE(host.contains(tarvik::views::text(TarvikL10n::s("composer.model.effort.high"))));
    host.find(tarvik::views::label(TarvikL10n::s("bar.menu.label"))).tap();

    // Words armed by dictation, then a send: the owner cancels first and the demo hears the text.
    script.start->heard("one two three four");
    script.at(2);
    script.start->heard("one two three four");
    host.find(tarvik::views::kind("TextField")).type("hello");
    // Draws the composer with the typed text before the right button is looked for under its send
    // label.
    host.frame();
    host.find(tarvik::views::label(
                  TarvikComposerRightButton::accessibilityLabel(TarvikComposerView::RightIdentity::send)))
        .tap();
    EXPECT_EQ(demo, (std::vector<std::string>{"menu", "send:hello"}));
    EXPECT_EQ(script.lines.back(), "speculate: cancel");
    EXPECT_FALSE(script.start->isRequesting());
}

} // namespace phoneStartTests
