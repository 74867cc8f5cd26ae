/*
 * Tests the settings sheet from its pure helpers up to its drawn pixels, then the wrapping row
 * layout by itself. The fixture holds the record behind a binding, counts calls to close and
 * stands in for the open panel, so a test acts on the sheet and reads the outcome from these
 * three. Writes made by a test go the other way, into the record, and have to appear in the sheet.
 * Hosts refer back to the fixture and so must not outlive it.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Library/ComputerName.hpp"
#include "TarvikMacApp/MacChrome/FlowRow.hpp"
#include "TarvikMacApp/MacSettings/MacSettingsSheet.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/ViewsTesting.hpp"

#include <QImage>
#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::pixelAt;
using tarvik::testing::writeRender;
using SettingsSection = TarvikMacSettingsSheet::Section;
namespace views = tarvik::views;

// The record the sheet edits, held the way the library holds it: every write notifies.
class MacSettingsSheetTest : public ::testing::Test {
protected:
    Binding<TarvikMacSettings> binding() { return Binding<TarvikMacSettings>(store); }

    std::unique_ptr<TestHost> show(EnvironmentValues environment = {})
    {
        // The closing callback counts and leaves the sheet standing, which lets one test close it
        // several times.
        return std::make_unique<TestHost>(TarvikMacSettingsSheet{binding(), [this] { ++closes; }}, Size{720, 560},
                                          std::move(environment));
    }

    // The open panel a sheet sees: answers `chosen` and keeps what it was asked.
    EnvironmentValues withOpenPanel(std::optional<std::vector<std::string>> chosen)
    {
        // The answer is copied into the closure, while the questions go to the fixture, so those
        // from several hosts end up in one list. An answer of none plays a cancelled panel.
        return EnvironmentValues{}.with<OpenPanelKey>([this, chosen](const OpenPanelOptions& options) {
            asked.push_back(options);
            return chosen;
        });
    }

    Tracked<TarvikMacSettings> store;
    int closes = 0;
    std::vector<OpenPanelOptions> asked;
};

namespace {

// The text fields of the profile, top to bottom.
Element sheetField(TestHost& host, std::size_t index)
{
    // Index 0 is the name and 1 the handle. at() throws when a field is missing, where plain
    // indexing would read past the end.
    return host.findAll(views::kind("TextField")).at(index);
}

} // namespace

TEST(TarvikMacSettingsSheet, CleanHandleKeepsLowercaseLettersNumbersAndUnderscoresFromTheFirstLetter)
{
    // Everything before the first letter goes, then whatever is no letter, number or underscore:
    // "42_ray" loses "42_", while "_x_y" keeps its inner underscore. Without any letter nothing is
    // left, as with "123". The limit of 20 counts characters, not bytes.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"Night Owl", "nightowl"},
        {"Blue-Fox.2", "bluefox2"},
        {"42_ray", "ray"},
        {"_x_y", "x_y"},
        {"\u00C9clair", "\u00E9clair"},
        {"123", ""},
        {"", ""},
        {"r\u0661\u0662", "r\u0661\u0662"},                         // Arabic-Indic digits are numbers
        {"\u0416\u0443\u043A", "\u0436\u0443\u043A"},               // Cyrillic lower-cases
        {"e\u0301t\u00E9", "e\u0301t\u00E9"},                       // a combining accent stays with its letter
        {"abcdefghijklmnopqrstuvwxyzabcd", "abcdefghijklmnopqrst"}, // 30 letters keep 20
        {"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
         "\u00E9\u00E9\u00E9\u00E9\u00E9",
         "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
         "\u00E9\u00E9\u00E9"}, // 20 characters, 40 bytes
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikMacSettingsSheet::cleanHandle(entry.typed), entry.stored) << entry.typed;
}

TEST(TarvikMacSettingsSheet, SectionsComeFromTheirExactRawValuesInColumnOrder)
{
    // Raw values match to the letter: a capital or a trailing blank yields no section instead of
    // falling back to one.
    const struct {
        const char* raw;
        std::optional<SettingsSection> section;
    } cases[] = {
        {"profile", SettingsSection::Case::profile},
        {"appearance", SettingsSection::Case::appearance},
        {"work", SettingsSection::Case::work},
        {"integrations", SettingsSection::Case::integrations},
        {"Profile", std::nullopt},
        {"", std::nullopt},
        {"profile ", std::nullopt},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(SettingsSection::fromRawValue(entry.raw), entry.section) << entry.raw;

    Tracked<TarvikMacSettings> store;
    TestHost host(TarvikMacSettingsSheet{Binding<TarvikMacSettings>(store), [] {}}, {720, 560});
    double above = 0;
    for (const char* title : {"Settings", "Profile", "Appearance", "Work", "Integrations", "Close"}) {
        // Each title has to lie strictly below the one before, so the loop checks the column's
        // order and not just that the titles exist.
        const double y = host.find(views::text(title)).frame().y;
        EXPECT_GT(y, above) << title;
        above = y;
    }
}

TEST_F(MacSettingsSheetTest, EveryKeystrokeWritesTheRecordAndTheHandleIsCleanedAsItIsTyped)
{
    auto host = show();
    sheetField(*host, 0).tap();
    // Typed in two parts, with a look at the record in between, to show that no commit or change
    // of focus is needed.
    host->type("Ad");
    EXPECT_EQ(store.peek().displayName, "Ad");
    host->type("a");
    EXPECT_EQ(store.peek().displayName, "Ada");

    Element handle = sheetField(*host, 1);
    handle.tap();
    // A digit cannot open a handle, so the record stays empty and the field has to drop the
    // character too.
    host->type("4");
    EXPECT_EQ(store.peek().handle, "");
    EXPECT_EQ(handle.text(), "");
    // The capitals fall to lower case and the blank disappears, but the closing 4 stays because
    // letters now precede it.
    host->type("Night Owl4");
    EXPECT_EQ(store.peek().handle, "nightowl4");
    EXPECT_EQ(handle.text(), "nightowl4");

    // A paste writes the whole text at once.
    TarvikMacSettingsSheet::handleBinding(binding()).set("Grace Hopper the Rear Admiral");
    // Without blanks the name has 25 letters; the first 20 end after the "ad" of "admiral".
    EXPECT_EQ(store.peek().handle, "gracehoppertherearad");
    EXPECT_EQ(store.peek().displayName, "Ada");
}

TEST_F(MacSettingsSheetTest, APictureIsChosenByItsPathAndRemoved)
{
    tarvik::testing::TempFolder folder;
    const std::string picture = (folder / "me.png").string();
    tarvik::testing::writePicture(picture, 8, 8);

    {
        // This host ends with its block. Its question stays in the fixture's list, so the second
        // host's is at index 1.
        auto host = show(withOpenPanel(std::nullopt));
        EXPECT_FALSE(host->contains(views::text("Remove")));
        host->find(views::text("Choose a picture…")).tap();
        EXPECT_EQ(store.peek().avatarPath, std::nullopt);
    }
    // The second panel answers with a path, and the record must take that path as it is.
    auto host = show(withOpenPanel(std::vector<std::string>{picture}));
    host->find(views::text("Choose a picture…")).tap();
    EXPECT_EQ(store.peek().avatarPath, picture);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].canChooseFiles);
    EXPECT_FALSE(asked[1].canChooseDirectories);
    EXPECT_FALSE(asked[1].allowsMultipleSelection);
    EXPECT_EQ(asked[1].prompt, "Choose");
    EXPECT_EQ(asked[1].allowedContentTypes, std::vector<std::string>{"image/*"});

    host->find(views::text("Remove")).tap();
    EXPECT_EQ(store.peek().avatarPath, std::nullopt);
    EXPECT_FALSE(host->contains(views::text("Remove")));
}

TEST_F(MacSettingsSheetTest, TheAddressIsShownOnlyAndNotSignedInWhenThereIsNone)
{
    auto host = show();
    EXPECT_TRUE(host->contains(views::text("Not signed in")));
    TarvikMacSettings signedIn = store.peek();
    signedIn.email = "ada@example.com";
    // The whole record is replaced from outside the sheet; the frame that follows lets the sheet
    // take it up.
    store.set(signedIn);
    host->frame();
    EXPECT_TRUE(host->contains(views::text("ada@example.com")));
    EXPECT_FALSE(host->contains(views::text("Not signed in")));
    EXPECT_EQ(host->findAll(views::kind("TextField")).size(), 2u); // name and handle: the address is not a field
}

TEST_F(MacSettingsSheetTest, CloseAndEscapeRunOnlyOnClose)
{
    auto host = show();
    host->find(views::text("Close")).tap();
    EXPECT_EQ(closes, 1);
    host->press(Key::escape);
    EXPECT_EQ(closes, 2);
    // Also while a field is being edited.
    sheetField(*host, 0).tap();
    host->press(Key::escape);
    EXPECT_EQ(closes, 3);
    // Equal to a fresh record: closing writes nothing, not even after a field had the focus.
    EXPECT_EQ(store.peek(), TarvikMacSettings{});
}

TEST_F(MacSettingsSheetTest, ChangingTheThemeRestylesTheSheetAtOnce)
{
    auto host = show();
    host->setScale(2);
    writeRender(*host, "settings-profile-light");
    // Measured once and used for both themes, which holds as long as a theme changes colours and
    // not the layout.
    const auto title = host->find(views::text("Settings")).frame();
    // Finds the ink by its distance in lightness from the ground, so one search serves dark text
    // on white and light text on black. Edge pixels blended with the ground lie closer to it and
    // lose to the core of a stroke.
    const auto inkOfTitle = [&] {
        const QImage image = host->render();
        // The text pixel furthest from the ground.
        const QColor ground = pixelAt(image, 4, 4, 2);
        QColor furthest = ground;
        for (int y = int(title.y * 2); y < int(title.maxY() * 2); ++y)
            for (int x = int(title.x * 2); x < int(title.maxX() * 2); ++x)
                if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) >
                    std::abs(furthest.lightness() - ground.lightness()))
                    furthest = image.pixelColor(x, y);
        return std::pair{ground, furthest};
    };
    const auto [lightGround, lightInk] = inkOfTitle();
    EXPECT_EQ(lightGround, QColor(255, 255, 255));
    EXPECT_LE(lightInk.lightness(), 20);

    TarvikMacSettings dark = store.peek();
    dark.theme = TarvikMacTheme::Case::black;
    store.set(dark);
    writeRender(*host, "settings-profile-black");
    const auto [darkGround, darkInk] = inkOfTitle();
    EXPECT_EQ(darkGround, QColor(0, 0, 0));
    EXPECT_GE(darkInk.lightness(), 235);
}

TEST_F(MacSettingsSheetTest, TheWorkSectionSetsTheModelAndWhereNewChatsRun)
{
    TarvikMacSettings start;
    // Neither the model name nor the server matches a row on offer, so the page opens with nothing
    // chosen.
    start.modelName = "no such model";
    start.defaultRun = TarvikRunLocation::server("build.example.com");
    store.set(start);
    auto host = show();
    host->find(views::text("Work")).tap();
    EXPECT_TRUE(host->contains(views::text("MODEL")));
    EXPECT_TRUE(host->contains(views::text("NEW CHATS RUN ON")));
    // One symbol for each section in the column. The Work page brings two more while no run
    // location is chosen, and a third once one is.
    const std::size_t columnSymbols = SettingsSection::allCases().size();
    // A stored server keeps both rows unchosen, and nothing is written by showing them.
    EXPECT_EQ(host->findAll(views::kind("Symbol")).size(), columnSymbols + 2);
    // Opening the page must not swap the unknown model or the server for a default.
    EXPECT_EQ(store.peek(), start);

    const std::vector<TarvikModel> models = TarvikModel::sample();
    // The second model is indexed below, so the test stops here if the samples are too few.
    ASSERT_GE(models.size(), 2u);
    for (const TarvikModel& model : models)
        EXPECT_TRUE(host->contains(views::text(model.name))) << model.name;
    host->find(views::text(models[1].name)).tap();
    EXPECT_EQ(store.peek().modelName, models[1].name);
    // A second tap on the chosen model keeps it; the rows choose and do not toggle.
    host->find(views::text(models[1].name)).tap();
    EXPECT_EQ(store.peek().modelName, models[1].name);

    EXPECT_FALSE(host->contains(views::text("A server")));
    host->find(views::text("ViruviRedaro Cloud")).tap();
    EXPECT_EQ(store.peek().defaultRun, TarvikRunLocation::cloud());
    EXPECT_EQ(host->findAll(views::kind("Symbol")).size(), columnSymbols + 3); // the check mark
    host->find(views::text(TarvikRunLocation::thisMac().title())).tap();
    EXPECT_EQ(store.peek().defaultRun, TarvikRunLocation::thisMac());
    host->setScale(2);
    writeRender(*host, "settings-work");
}

TEST_F(MacSettingsSheetTest, ANewSheetOpensOnTheProfile)
{
    {
        // The first sheet is left on Work and destroyed at the end of this block. The record lives
        // on, so the next sheet would open on Work if the section were kept there.
        auto host = show();
        host->find(views::text("Work")).tap();
        EXPECT_FALSE(host->contains(views::text("NAME")));
    }
    auto host = show();
    EXPECT_TRUE(host->contains(views::text("NAME")));
    EXPECT_TRUE(host->contains(views::text("HANDLE")));
    EXPECT_TRUE(host->contains(views::text("EMAIL")));
}

TEST(FlowRow, WrapsAtTheEdgeAndAsksForOneRowWithATrailingGap)
{
    struct Case {
        const char* name;
        std::optional<double> width; // none: the width is left open
        std::vector<Size> items;
        std::vector<Point> expected;
        Size expectedSize;
    };
    // The gap is 6 both ways. 94 + 6 + 100 is exactly 200 and stays on one row; one point more
    // wraps, and the next row starts at 20 + 6 = 26. In a width of 120 the third item would need
    // 162, so it goes below the taller neighbour at 30 + 6 = 36, for a height of 56. With the
    // width open, 50 + 6 + 60 and the trailing 6 ask for 122.
    const Case cases[] = {
        {"one row", 200, {{50, 20}, {50, 20}}, {{0, 0}, {56, 0}}, {200, 20}},
        {"exact fit stays", 200, {{94, 20}, {100, 20}}, {{0, 0}, {100, 0}}, {200, 20}},
        {"one point over wraps", 200, {{94, 20}, {101, 20}}, {{0, 0}, {0, 26}}, {200, 46}},
        {"top-aligned rows as high as their tallest",
         120,
         {{50, 30}, {50, 10}, {50, 20}},
         {{0, 0}, {56, 0}, {0, 36}},
         {120, 56}},
        {"wider than the row stays alone", 100, {{40, 20}, {150, 20}}, {{0, 0}, {0, 26}}, {100, 46}},
        {"open width", std::nullopt, {{50, 20}, {60, 25}}, {{0, 0}, {56, 0}}, {122, 25}},
        {"open and empty", std::nullopt, {}, {}, {0, 0}},
    };
    for (const auto& entry : cases) {
        std::vector<View> items;
        for (std::size_t i = 0; i < entry.items.size(); ++i)
            items.push_back(
                tarvik::testing::box(entry.items[i].width, entry.items[i].height, "item" + std::to_string(i)));
        View flow = FlowRow(6)(std::move(items)).id("flow");
        // With a given width the row wraps inside it and takes the height it needs. With none,
        // both directions take their ideal size, which puts all items on one row.
        flow = entry.width ? flow.frame({.width = *entry.width}).fixedSize(false, true) : flow.fixedSize();
        TestHost host(flow, {800, 600});
        const Rect bounds = host.find(views::id("flow")).frame();
        EXPECT_EQ(bounds.size(), entry.expectedSize) << entry.name;
        for (std::size_t i = 0; i < entry.expected.size(); ++i) {
            const Rect item = host.find(views::id("item" + std::to_string(i))).frame();
            // Positions are taken relative to the row, so it does not matter where the larger host
            // places it.
            EXPECT_EQ((Point{item.x - bounds.x, item.y - bounds.y}), entry.expected[i]) << entry.name << " " << i;
        }
    }
}
