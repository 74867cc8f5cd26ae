/*
 * Exercises the appearance section by tapping, dragging and typing in a hosted view, then reading
 * both the settings record and the drawn pixels. The fixture owns the tracked record; the section
 * edits it through a binding, so a tap shows in the record and in the next render alike. The pixel
 * helpers turn view frames given in points into image positions at scale 2, which the fixture's
 * show() sets up. File panels are shared by the whole process, so a test may swap in its own and
 * the fixture puts the Qt ones back.
 */
#include "../OrbWindow/ChosenFiles.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/MacChrome/MacPalette.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikMacApp/MacSettings/MacAppearanceSection.hpp"

#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace tarvik::views;
using tarvik::testing::ChosenFiles;
using tarvik::testing::TempFolder;
using tarvik::testing::writePicture;
using tarvik::testing::writeRender;
namespace views = tarvik::views;

namespace {

// The section over the settings' own background, as the sheet shows it.
struct AppearanceOnGround {
    // Not owned: the record has to outlive the host that shows this view. The fixture holds it as
    // a member while hosts are locals of a test, so hosts go first.
    Tracked<TarvikMacSettings>* settings;

    View body() const
    {
        return macAppearanceSection(Binding<TarvikMacSettings>(*settings))
            .padding(22)
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
            .background(View(TarvikMacBackground(settings->get())));
    }
};

// The level (0...1) of the strongest ink of a text drawn in grey: the darkest pixel on a light
// ground, the lightest on a dark one.
double inkLevel(TestHost& host, const std::string& shown, bool darkGround)
{
    const QImage image = host.render();
    const Rect frame = host.find(views::text(shown)).frame();
    // Starts at the ground's end of the scale, so the first pixel with more ink replaces it: 0 on
    // a dark ground, 255 on a light one.
    int extreme = darkGround ? 0 : 255;
    // Frames are in points and the image has two pixels to a point. With another scale on the host
    // this loop would read the wrong pixels.
    for (int y = int(frame.y * 2); y < int(frame.maxY() * 2); ++y)
        for (int x = int(frame.x * 2); x < int(frame.maxX() * 2); ++x) {
            // In a grey the three channels are equal, so green alone gives the level.
            const int level = image.pixelColor(x, y).green();
            extreme = darkGround ? std::max(extreme, level) : std::min(extreme, level);
        }
    return extreme / 255.0;
}

// The colour where a swatch's ring would be: the middle of the top edge of the miniature, which
// stands 6 points above the title and is 50 high.
QColor ringSpot(TestHost& host, const std::string& title)
{
    const Rect shown = host.find(views::text(title)).frame();
    // From the title's top, 6 points of gap and 50 of miniature make 56 up to the top edge;
    // doubling gives pixels.
    return host.render().pixelColor(int(shown.midX() * 2), int((shown.y - 56) * 2));
}

// Each channel may differ by up to 23 of 255, which leaves room for blending at the ring's edge
// while still telling it from a swatch without one.
bool isAction(const QColor& colour)
{
    const QColor action = QColor::fromRgbF(float(TarvikMacPalette::action.r), float(TarvikMacPalette::action.g),
                                           float(TarvikMacPalette::action.b));
    return std::abs(colour.red() - action.red()) < 24 && std::abs(colour.green() - action.green()) < 24 &&
           std::abs(colour.blue() - action.blue()) < 24;
}

} // namespace

class AppearanceSectionTest : public ::testing::Test {
protected:
    // The shared panels outlive a test, so a fake one left in place would answer in the tests that
    // follow.
    void TearDown() override { FilePanels::setShared(std::make_shared<QtFilePanels>()); }

    std::unique_ptr<TestHost> show(TarvikMacSettings initial = {})
    {
        // The record is filled before the host is built, so the first frame already shows the
        // initial settings. A second call replaces the record that an earlier host also looks at.
        settings.set(std::move(initial));
        auto host = std::make_unique<TestHost>(View(AppearanceOnGround{&settings}), Size{534, 560},
                                               withFilePanels(EnvironmentValues{}));
        host->setScale(2);
        host->frame();
        return host;
    }
    // Peeks at the record, so a test sees what the section wrote rather than what it draws.
    TarvikMacSettings current() { return settings.peek(); }

    Tracked<TarvikMacSettings> settings;
};

TEST_F(AppearanceSectionTest, TheCurrentThemeCarriesTheRingAndTheTitlesFollowTheChosenTheme)
{
    auto host = show();
    writeRender(*host, "appearance-light");
    EXPECT_TRUE(isAction(ringSpot(*host, "Light")));
    EXPECT_FALSE(isAction(ringSpot(*host, "Dark")));
    // The tolerance is on the 0...1 level: 0.06 stands for about 15 of 255, and 0.05 either way
    // accepts roughly 3 to 28. The current theme's title is the dark one, the others are a paler
    // 0.38.
    EXPECT_NEAR(inkLevel(*host, "Light", false), 0.06, 0.05);
    for (const char* other : {"Grey", "Dark", "Black"})
        EXPECT_NEAR(inkLevel(*host, other, false), 0.38, 0.05) << other;

    host->find(views::text("Black")).hover();
    EXPECT_EQ(host->tooltip(), "True black \u2014 cheaper on an OLED display.");

    host->find(views::text("Dark")).tap();
    EXPECT_EQ(current().theme, TarvikMacTheme(TarvikMacTheme::Case::dark));
    writeRender(*host, "appearance-dark");
    EXPECT_TRUE(isAction(ringSpot(*host, "Dark")));
    EXPECT_FALSE(isAction(ringSpot(*host, "Light")));
    // On the dark ground the scale turns round, so the chosen title is now the lightest at 0.96,
    // and the sentence below is fainter than an unchosen title.
    EXPECT_NEAR(inkLevel(*host, "Dark", true), 0.96, 0.05);
    EXPECT_NEAR(inkLevel(*host, "Light", true), 0.62, 0.05);
    EXPECT_NEAR(inkLevel(*host, "Panels let 50% of what is behind them through.", true), 0.42, 0.05);
}

TEST_F(AppearanceSectionTest, TheTranslucencySentenceTruncatesThePercentage)
{
    // The percentage is cut, not rounded: 0.29 times 100 is 28.999999999999996 in a double, which
    // gives 28. Below 0.08 the panels count as solid, negatives included, while values above 1 are
    // not clamped. 1e300 is far past what 64 bits hold and ends at the largest signed value.
    const struct {
        double translucency;
        const char* sentence;
    } cases[] = {
        {0.5, "Panels let 50% of what is behind them through."},
        {0.079, "Panels are solid."},
        {0.08, "Panels let 8% of what is behind them through."},
        {0.29, "Panels let 28% of what is behind them through."},
        {1, "Panels let 100% of what is behind them through."},
        {-2, "Panels are solid."},
        {1.5, "Panels let 150% of what is behind them through."},
        {1e300, "Panels let 9223372036854775807% of what is behind them through."},
    };
    for (const auto& example : cases) {
        TarvikMacSettings settings;
        settings.translucency = example.translucency;
        auto host = show(settings);
        EXPECT_TRUE(host->contains(views::text(example.sentence))) << example.translucency;
    }
}

TEST_F(AppearanceSectionTest, TheSlidersWriteTranslucencyAndStrengthAtOnce)
{
    TempFolder folder;
    writePicture(folder / "dunes.png", 120, 80);
    TarvikMacSettings initial;
    initial.backgroundPath = (folder / "dunes.png").string();
    auto host = show(initial);
    auto sliders = host->findAll(views::kind("Slider"));
    // An assertion and not an expectation, because both elements are indexed below. The second
    // slider is there because a picture is set.
    ASSERT_EQ(sliders.size(), 2u);
    EXPECT_LE(sliders[0].frame().width, 320);

    const Rect translucency = sliders[0].frame();
    // The default translucency is 0.5, so the drag takes hold of the knob at the middle and pulls
    // it almost to the left end.
    host->drag({translucency.x + translucency.width / 2, translucency.midY()},
               {translucency.x + 4, translucency.midY()});
    EXPECT_LT(current().translucency, 0.08);
    EXPECT_TRUE(host->contains(views::text("Panels are solid.")));

    // Looked up afresh, since the first drag has changed the sentence and the old frame may no
    // longer hold.
    const Rect strength = host->findAll(views::kind("Slider"))[1].frame();
    host->drag({strength.x + strength.width * 0.6, strength.midY()}, {strength.maxX() - 2, strength.midY()});
    EXPECT_GT(current().backgroundStrength, 0.95);
    EXPECT_LT(current().translucency, 0.08) << "each slider writes its own field";
}

TEST_F(AppearanceSectionTest, APictureIsChosenShownAndRemoved)
{
    TempFolder folder;
    writePicture(folder / "dunes.png", 120, 80, Qt::darkYellow);
    auto panels = std::make_shared<ChosenFiles>(std::nullopt);
    // Installed before show() builds the environment with its file panels. The test keeps its own
    // pointer, to read what was asked and to change the answer later.
    FilePanels::setShared(panels);
    auto host = show();
    // Without a picture there is no strength slider and no note about the veil; both come and go
    // with the path.
    EXPECT_EQ(host->findAll(views::kind("Slider")).size(), 1u);
    EXPECT_FALSE(host->contains(views::textContaining("keeps a veil")));

    host->find(views::text("Choose a picture\u2026")).tap();
    ASSERT_EQ(panels->asked.size(), 1u);
    EXPECT_EQ(panels->asked[0].prompt, "Choose");
    EXPECT_EQ(panels->asked[0].allowedContentTypes, std::vector<std::string>{"image/*"});
    EXPECT_FALSE(panels->asked[0].allowsMultipleSelection);
    EXPECT_FALSE(panels->asked[0].canChooseDirectories);
    EXPECT_FALSE(current().backgroundPath) << "a cancelled panel changes nothing";

    const std::string chosen = (folder / "dunes.png").string();
    // The same panel object now answers with a path, so the second tap on the same host takes the
    // accepted branch.
    panels->paths = std::vector<std::string>{chosen};
    host->find(views::text("Choose a picture\u2026")).tap();
    EXPECT_EQ(current().backgroundPath, chosen);
    EXPECT_EQ(current().backgroundStrength, 0.6);
    EXPECT_TRUE(host->contains(views::text("dunes.png")));
    EXPECT_TRUE(host->contains(views::text("Remove")));
    EXPECT_TRUE(host->contains(views::textContaining("keeps a veil")));
    EXPECT_EQ(host->findAll(views::kind("Slider")).size(), 2u);
    EXPECT_FALSE(host->contains(views::text("Missing")));
    writeRender(*host, "appearance-picture");
    // The thumbnail sits 10 points before the name, centred on the name and "Remove".
    const Rect name = host->find(views::text("dunes.png")).frame();
    const double rowMiddle = (name.y + host->find(views::text("Remove")).frame().maxY()) / 2;
    // Ten points back is the thumbnail's right edge and 32 more lands inside it. The picture is
    // one flat colour, so any spot within it gives dark yellow however it is scaled.
    EXPECT_EQ(tarvik::testing::pixelAt(host->render(), name.x - 10 - 32, rowMiddle, 2), QColor(Qt::darkYellow));

    std::filesystem::remove(chosen);
    // A new host over the unchanged record, to see how the section opens when the stored path
    // leads nowhere.
    host = show(current());
    EXPECT_TRUE(host->contains(views::text("Missing")));
    EXPECT_TRUE(host->contains(views::text("dunes.png")));
    EXPECT_EQ(current().backgroundPath, chosen) << "a missing picture is not forgotten";

    host->find(views::text("Remove")).tap();
    EXPECT_FALSE(current().backgroundPath);
    EXPECT_TRUE(host->contains(views::text("Choose a picture\u2026")));
    EXPECT_EQ(host->findAll(views::kind("Slider")).size(), 1u);
}

TEST_F(AppearanceSectionTest, AFontChosenInThePickerRedrawsTheSectionInThatFamily)
{
    auto host = show();
    const std::string sentence = "Panels let 50% of what is behind them through.";
    // Measured in the system font first, as the yardstick for the change of family further down.
    const double proportionalWidth = host->find(views::text(sentence)).frame().width;
    host->find(views::text("System")).tap();
    // Typed in lower case, while the record must receive the family's own spelling from the tapped
    // row.
    host->find(views::kind("TextField")).tap().type("dejavu sans mono");
    host->find(views::text("DejaVu Sans Mono")).tap();
    EXPECT_EQ(current().font.family, "DejaVu Sans Mono");
    // At least 15 percent wider, so that a small shift in layout does not pass for a change of
    // font.
    EXPECT_GT(host->find(views::text(sentence)).frame().width, proportionalWidth * 1.15)
        << "the sentence is drawn in the monospaced family now";
    writeRender(*host, "appearance-font-mono");
}
