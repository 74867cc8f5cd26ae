#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/AgentRichText.hpp"
#include "TarvikUI/Tools/TypewriterText.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace typewriter_test {

// A host whose text the test replaces, as a stream's owner does; `shown` hides and shows the view.
struct Stream {
    Tracked<std::string> text{std::string()};
    Tracked<bool> shown{true};
};

struct StreamView {
    Stream* stream;
    View body() const { return If(stream->shown.get(), View(TarvikTypewriterText(stream->text.get(), false))); }
};

// A little over one step, so the frame clock's rounding never leaves a step for the next advance.
constexpr double oneStep = TarvikTypewriterText::stepSeconds + 0.0001;

std::string letters(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

bool showsWhole(TestHost& host, const std::string& text)
{
    return host.contains(label(text));
}

// Steps taken until `text` shows whole, the first one at once.
int stepsToReveal(TestHost& host, const std::string& text)
{
    int steps = 1;
    while (!showsWhole(host, text) && steps < 10'000) {
        host.advance(oneStep);
        ++steps;
    }
    return steps;
}

} // namespace typewriter_test

using namespace typewriter_test;

TEST(TypewriterText, StepsGrowWithTheBacklog)
{
    const struct {
        std::size_t length;
        int steps;
    } cases[] = {{100, 29}, {17, 15}, {49, 24}, {5, 5}};
    for (const auto& c : cases) {
        Stream stream;
        stream.text.set(letters(c.length));
        TestHost host(View(StreamView{&stream}), {600, 200});
        EXPECT_EQ(stepsToReveal(host, letters(c.length)), c.steps) << c.length;
    }
}

TEST(TypewriterText, CatchesUpWithAGrowingTextAndResumesWhereItStopped)
{
    Stream stream;
    stream.text.set("Hello");
    TestHost host(View(StreamView{&stream}), {600, 200});
    EXPECT_EQ(stepsToReveal(host, "Hello"), 5);
    stream.text.set("Hello world");
    host.frame();
    EXPECT_TRUE(host.contains(label("Hello ")) || host.contains(label("Hello w"))) << "continues, not from the start";
    EXPECT_EQ(stepsToReveal(host, "Hello world"), 6);

    // A shorter text shows whole at once.
    stream.text.set("Hi");
    host.frame();
    EXPECT_TRUE(showsWhole(host, "Hi"));

    // Leaving stops the reveal: nothing is scheduled for a view that is gone.
    stream.text.set(letters(100));
    host.frame();
    stream.shown.set(false);
    host.advance(1);
    EXPECT_FALSE(host.isAnimating());
    stream.shown.set(true);
    host.frame();

    // Grapheme clusters are never split: a family emoji counts as one character.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    stream.text.set(family + family);
    host.frame();
    EXPECT_EQ(stepsToReveal(host, family + family), 1);
}

TEST(TypewriterText, ShowsEverythingAtOnceWithReducedMotion)
{
    Stream stream;
    stream.text.set(letters(300));
    TestHost host(View(StreamView{&stream}), {600, 400}, EnvironmentValues().with<ReduceMotionKey>(true));
    EXPECT_TRUE(showsWhole(host, letters(300)));
    stream.text.set(letters(400));
    host.frame();
    EXPECT_TRUE(showsWhole(host, letters(400)));
    EXPECT_FALSE(host.isAnimating());
}

// Mid-reveal, a long text draws its whole text's first lines and its own last ones: the row must
// look exactly as the part shown, laid out alone, does.
TEST(TypewriterText, ARevealedPartDrawsAsThatPartAlone)
{
    std::string text;
    while (text.size() < 600)
        text += "The agent reads the **plan** and writes a *short* note, ";
    const std::size_t steps = 30; // 12 characters each while much is hidden
    TestHost revealing(View(TarvikTypewriterText(text, false)), {320, 600});
    for (std::size_t step = 1; step < steps; ++step)
        revealing.advance(oneStep);
    TestHost alone(View(TarvikAgentRichText{text.substr(0, steps * 12), false}), {320, 600});
    revealing.setScale(2);
    alone.setScale(2);
    EXPECT_EQ(revealing.render(), alone.render());
    tarvik::testing::writeRender(revealing, "typewriter-revealing");
}
