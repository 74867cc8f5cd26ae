/*
 * Draws the tool cards, slides, markdown and tool strip in test hosts and checks what they show
 * and how they react to input. Fixed sample texts and silent media players stand in for real
 * content, so no test needs a network or a media stack. Pictures go through shoot, which renders a
 * view in both colour schemes and fails when too few colours appear. Tests that show media set the
 * shared player factory before building a card and clear it at the end.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Tools/MarkdownText.hpp"
#include "TarvikUI/Tools/SlidesView.hpp"
#include "TarvikUI/Tools/ToolArtifactCard.hpp"
#include "TarvikUI/Tools/ToolStrip.hpp"
#include "TarvikViews/AsyncImage.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/MediaPlayer.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

using namespace tarvik::views;
using Artifact = TarvikToolArtifact;

namespace tool_screens_test {

// Three slides come out of this text: the opening heading and one for each "##" line. The counter
// checks below rely on that 3.
const std::string deck = "# Q3 Review\nWhere we stand and what comes next\n"
                         "## Slide 2 \xE2\x80\x94 Wins\n- Revenue up **18%**\n- Churn down to `2.1%`\n"
                         "- Two new markets\n## Slide 3 \xE2\x80\x94 Next\n- Hire two engineers\n";
const std::string notes = "# Launch notes\nThe **beta** opens on Monday. See [the plan](https://x.test/plan).\n"
                          "## Checklist\n- Write the announcement\n- Update the *pricing* page\n---\n"
                          "1. Ship\n2. Measure\n### Owners\nDana and Lee";
const std::string flowchart = "flowchart TD\n  A[Brief] --> B{Approved?}\n  B -->|yes| C[Build]\n  B -->|no| A\n";

// A player with nothing to play, so the players draw without a media stack.
struct SilentPlayer final : MediaPlayer {
    void play() override {}
    void pause() override {}
    void seek(double) override {}
    double currentTime() const override { return 0; }
    double duration() const override { return 0; }
    bool failed() const override { return false; }
    // The observer is dropped and the same token returned each time, so no time callback ever
    // reaches the player's view.
    int addPeriodicTimeObserver(double, std::function<void(double)>) override { return 1; }
    void removeTimeObserver(int) override {}
    std::optional<LoadedImage> currentFrame() const override
    {
        auto frame = std::make_shared<QImage>(320, 180, QImage::Format_RGB32);
        frame->fill(QColor(40, 110, 160));
        // A white sine wave across the middle: with a swing of 20 around row 120 it stays between
        // rows 100 and 140, inside the 180 rows that setPixelColor may touch.
        for (int x = 0; x < 320; ++x)
            frame->setPixelColor(x, 120 + static_cast<int>(20 * std::sin(x / 20.0)), QColor(Qt::white));
        return LoadedImage(frame, 1);
    }
    void setFrameCallback(std::function<void()>) override {}
};
struct SilentPlayers final : MediaPlayerFactory {
    std::shared_ptr<MediaPlayer> make(const std::string&, Content) override { return std::make_shared<SilentPlayer>(); }
};

Artifact made(TarvikTool tool, std::string title, Artifact::Payload payload)
{
    return {tarvik::Uuid::random(), tool, std::move(title), std::move(payload), "made"};
}

// A small picture the image preview shows without any network.
std::string rememberedPicture()
{
    const std::string url = "https://pictures.test/sunset.png";
    auto image = std::make_shared<QImage>(320, 180, QImage::Format_RGB32);
    // Hue runs from 0.05 at the top towards 0.15 at the bottom, and brightness from 1.0 at the
    // left towards 0.6 at the right. The gradient gives the colour count in shoot plenty to find.
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            image->setPixelColor(x, y, QColor::fromHsvF(0.05 + 0.1 * y / 180.0, 0.7, 1.0 - 0.4 * x / 320.0));
    rememberImage(url, LoadedImage(image, 1));
    return url;
}

// Distinct colours in a picture, a few hundred pixels apart: a blank render has one or two.
std::size_t colours(const QImage& image)
{
    // Looks at one pixel in seven each way, so an image of 840 by 840 gives 120 by 120 samples.
    // Details thinner than that can be missed, which only lowers the count.
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

// Renders the view once per colour scheme and expects at least minimumColours sampled colours in
// each picture. This catches a blank or nearly blank render, not a wrong layout.
void shoot(View view, Size size, const std::string& name, std::size_t minimumColours = 20)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string shot = name + (scheme == ColorScheme::dark ? "-dark" : "-light");
        SCOPED_TRACE(shot);
        // The background comes after the frame, so it fills the whole picture and not just the
        // area of the view. Its colour is resolved for the scheme by hand, and the same scheme
        // goes into the environment for the view itself.
        TestHost host(view.padding(16)
                          .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
                          .background(View(TarvikTokens::Colors::canvas().resolved(scheme))),
                      size, EnvironmentValues().with<ColorSchemeKey>(scheme));
        host.setScale(2);
        const QImage image = host.render();
        EXPECT_GE(colours(image), minimumColours);
        // Pictures are written only when the variable names a folder. The colour check above runs
        // either way.
        if (const char* folder = std::getenv("TARVIK_SHOTS"))
            host.writePng(std::string(folder) + "/tool-" + shot + ".png", 2);
    }
}

// Holds the chosen tool outside the view, so a test can both read what a tap wrote and change the
// choice itself.
struct StripModel {
    Tracked<std::optional<TarvikTool>> chosen{std::optional<TarvikTool>()};
};

struct StripHost {
    // Not owned: the model has to outlive each host that shows this view, so the tests declare it
    // first.
    StripModel* model;
    View body() const
    {
        // The binding leads straight to the model's field, so a choice made in the strip lands
        // there.
        return VStack({View(TarvikToolStrip(Binding<std::optional<TarvikTool>>(model->chosen),
                                            std::vector<TarvikTool>(tarvik::allTools.begin(), tarvik::allTools.end()))),
                       Spacer()});
    }
};

} // namespace tool_screens_test

using namespace tool_screens_test;

TEST(ToolScreens, CardShowsEachPreviewKind)
{
    // The factory is shared by the whole process and has to be in place before the audio and video
    // cards are built.
    MediaPlayerFactory::setShared(std::make_shared<SilentPlayers>());
    const struct {
        const char* name;
        Artifact artifact;
        double height;
    } cards[] = {
        {"deck", made(TarvikTool::presentation, "Q3 Review", Artifact::Markdown{deck}), 420},
        {"markdown", made(TarvikTool::docs, "Launch notes", Artifact::Markdown{notes}), 520},
        {"flowchart", made(TarvikTool::diagram, "Approval", Artifact::PlainText{flowchart}), 460},
        {"flowchart-leftright",
         made(TarvikTool::diagram, "",
              Artifact::PlainText{"graph LR\r\n  A[Draft] --> B[Review]\r\n  B --> C((Ship))\r\n"}),
         300},
        {"excerpt",
         made(TarvikTool::research, "Sources",
              Artifact::PlainText{"1. A very long line that runs on "
                                  "past the card's edge and scrolls\n2. b"}),
         260},
        {"audio", made(TarvikTool::music, "Calm loop", Artifact::RemoteFile{"https://x.test/loop.mp3"}), 240},
        {"video", made(TarvikTool::animation, "Waves", Artifact::RemoteFile{"https://x.test/waves.mp4"}), 460},
        {"image", made(TarvikTool::image, "Sunset", Artifact::RemoteFile{rememberedPicture()}), 420},
        {"link", made(TarvikTool::object3d, "Teapot", Artifact::RemoteFile{"https://x.test/teapot.glb"}), 220},
        {"javascript", made(TarvikTool::object3d, "Trap", Artifact::RemoteFile{"javascript:alert(1)//a.png"}), 220},
    };
    // Each card gets its own height, since the previews differ in size, and the name becomes part
    // of the picture's file name.
    for (const auto& card : cards)
        shoot(View(TarvikToolArtifactCard(card.artifact)), {420, card.height}, std::string("card-") + card.name);
    // Cleared so that later tests do not inherit the silent players.
    MediaPlayerFactory::setShared(nullptr);
}

TEST(ToolScreens, CardPicksThePreviewByPayloadAndTool)
{
    MediaPlayerFactory::setShared(std::make_shared<SilentPlayers>());
    // Builds a new host for each artifact. Used as a temporary, the host lives until the end of
    // the full expression, long enough for the contains call on it. Cases with several checks keep
    // it in a variable.
    const auto host = [](Artifact artifact) {
        return std::make_unique<TestHost>(View(TarvikToolArtifactCard(std::move(artifact))), Size{420, 600});
    };
    // A presentation with slides shows the deck; with none, its markdown.
    EXPECT_TRUE(host(made(TarvikTool::presentation, "", Artifact::Markdown{deck}))
                    ->contains(text(TarvikL10n::s("tool.slides.counter", {1, 3}))));
    // The same markdown as above, so only the tool decides between deck and plain document.
    EXPECT_FALSE(host(made(TarvikTool::docs, "", Artifact::Markdown{deck}))
                     ->contains(text(TarvikL10n::s("tool.slides.counter", {1, 3}))));
    // Mermaid under docs is an excerpt, in the code font, written as given; under diagram, a
    // flowchart; a diagram's markdown is markdown, and text that is no flowchart an excerpt.
    EXPECT_TRUE(host(made(TarvikTool::docs, "", Artifact::PlainText{flowchart}))->contains(text(flowchart)));
    const auto drawn = host(made(TarvikTool::diagram, "", Artifact::PlainText{flowchart}));
    EXPECT_FALSE(drawn->contains(text(flowchart)));
    // The node's label appears without its brackets and braces, which shows that the source was
    // parsed and not just hidden.
    EXPECT_TRUE(drawn->contains(text("Approved?")));
    EXPECT_TRUE(host(made(TarvikTool::diagram, "", Artifact::Markdown{"# Plan\n- A --> B"}))->contains(text("Plan")));
    EXPECT_TRUE(host(made(TarvikTool::diagram, "", Artifact::PlainText{"just words"}))->contains(text("just words")));
    EXPECT_EQ(TarvikToolArtifactCard::diagramSeed(""), "diagram");
    EXPECT_EQ(TarvikToolArtifactCard::diagramSeed("Flow"), "Flow");
    // Only web addresses become links or players: anything else is plain text.
    const auto trap = host(made(TarvikTool::music, "", Artifact::RemoteFile{"javascript:alert(1)//a.mp3"}));
    // Both the tool and the .mp3 ending point to a player here, so the scheme alone must rule it
    // out.
    EXPECT_TRUE(trap->contains(text("javascript:alert(1)//a.mp3")));
    EXPECT_FALSE(trap->contains(label(TarvikL10n::s("media.play"))));
    // The counterpart: the same tool and ending with a web address does get a play button.
    EXPECT_TRUE(host(made(TarvikTool::music, "", Artifact::RemoteFile{"https://x.test/a.mp3"}))
                    ->contains(label(TarvikL10n::s("media.play"))));
    MediaPlayerFactory::setShared(nullptr);
}

TEST(ToolScreens, SlidesPageByKeysDotsAndDrag)
{
    const auto slides = TarvikSlideParser::slides(deck);
    TestHost host(View(TarvikSlidesView(slides, "Q3 Review")).padding(16), {420, 320});
    const auto counter = [](long long page) { return text(TarvikL10n::s("tool.slides.counter", {page, 3LL})); };
    EXPECT_TRUE(host.contains(counter(1)));
    EXPECT_TRUE(host.contains(text("Q3 Review")));
    // The tap lands just inside the title's corner and comes before the first arrow key. Page 2
    // after one tap and one key also shows that the tap itself turns no page.
    const Rect card = host.find(text("Q3 Review")).frame();
    host.tap({card.x + 4, card.y + 4});
    host.press(Key::rightArrow);
    EXPECT_TRUE(host.contains(counter(2)));
    EXPECT_TRUE(host.contains(text("Q3 REVIEW"))) << "the kicker is the deck's title";
    host.setScale(2);
    if (const char* folder = std::getenv("TARVIK_SHOTS"))
        host.writePng(std::string(folder) + "/tool-slides-content-light.png", 2);
    // From page 2 the first press reaches page 3 and the second has nowhere left to go.
    host.press(Key::rightArrow);
    host.press(Key::rightArrow);
    EXPECT_TRUE(host.contains(counter(3))) << "the last page stays";
    // Dragging left asks for the next page, which does not exist after the third. Dragging right
    // then goes back one page, to 2.
    host.drag({300, 120}, {100, 120});
    EXPECT_TRUE(host.contains(counter(3)));
    host.drag({100, 120}, {300, 120});
    EXPECT_TRUE(host.contains(counter(2)));
    // A new view in a new host starts at the cover again, whatever page the host above has
    // reached.
    shoot(View(TarvikSlidesView(slides, "Q3 Review")), {420, 300}, "slides-cover");

    // Eight bullets show six; an untitled slide says so.
    const std::vector<TarvikSlide> many{{0, "", {}}, {1, "", {"1", "2", "3", "4", "5", "6", "7", "8"}}};
    TestHost second(View(TarvikSlidesView(many, "")).padding(16), {420, 320});
    second.tap({40, 40});
    second.press(Key::rightArrow);
    // The bullets are named by their position, so finding "6" but not "7" places the limit
    // exactly.
    EXPECT_TRUE(second.contains(text("6")));
    EXPECT_FALSE(second.contains(text("7")));
    EXPECT_TRUE(second.contains(text(TarvikL10n::s("tool.slides.untitled"))));
}

TEST(ToolScreens, MarkdownAndStripRender)
{
    shoot(View(TarvikMarkdownText(notes, 400)), {420, 420}, "markdown");
    // With a negative number in place of the 400 above, not even the heading is drawn.
    EXPECT_FALSE(TestHost(View(TarvikMarkdownText(notes, -1)), {420, 200}).contains(text("Launch notes")));

    // Separate models keep the rendered pictures apart from the strip that is tapped below.
    StripModel strip;
    StripModel shot;
    // The strip is small and plain, so it has to reach only 8 colours instead of 20.
    shoot(View(StripHost{&shot}), {420, 80}, "strip", 8);
    TestHost host(View(StripHost{&strip}), {420, 80});
    EXPECT_EQ(host.findAll(label(tarvik::localizedName(TarvikTool::docs))).size(), 1u);
    host.find(label(tarvik::localizedName(TarvikTool::docs))).tap();
    // A second goes by so that the folding is over before the strip is searched.
    host.advance(1);
    EXPECT_EQ(strip.chosen.peek(), TarvikTool::docs);
    EXPECT_FALSE(host.contains(label(tarvik::localizedName(TarvikTool::music)))) << "the strip folds away";
    // This time the choice is cleared in the model and not by a tap, so the strip has to follow a
    // change from outside and unfold again.
    strip.chosen.set(std::nullopt);
    host.advance(1);
    EXPECT_TRUE(host.contains(label(tarvik::localizedName(TarvikTool::music))));
}
