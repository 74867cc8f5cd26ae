/*
 * Checks the model sheet in two ways: its selection rules are called directly as static functions,
 * and the sheet itself is built inside a TestHost, then tapped, sent keys and searched by text, id
 * or accessibility trait. Callbacks write into local variables, so a test can compare what was
 * reported with what is on screen. The presenter tests go through an owner view that holds a
 * binding to the open flag, which shows when the sheet closes itself. The last test writes images
 * in the light and dark schemes.
 */
#include "TarvikUI/Composer/ModelSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace model_sheet_tests {

using namespace tarvik::views;

// The id is random, so two models with the same name still get rows of their own. Leaving out the
// effort means that none is stored, which differs from storing one the model does not offer.
TarvikModel catalogueModel(std::string name, bool active, std::optional<std::string> effort = std::nullopt,
                           std::string blurb = "Careful and thorough")
{
    TarvikModel model;
    model.id = tarvik::Uuid::random();
    model.name = std::move(name);
    model.blurb = std::move(blurb);
    model.isActive = active;
    model.effort = std::move(effort);
    return model;
}

// Finds the row by the model's id rather than its name and looks for the selected trait. The
// result therefore depends on what accessibility reports, not on a drawn checkmark; the symbol
// count in the row test covers the drawing.
bool isSelected(TestHost& host, const TarvikModel& model)
{
    const auto traits = host.find(id(model.id.string())).accessibility().traits;
    return std::ranges::find(traits, AccessibilityTrait::isSelected) != traits.end();
}

TEST(ModelSheetRules, TheActiveModelAndItsEffort)
{
    const auto opus = catalogueModel("Claude Opus 5", false);
    const auto haiku = catalogueModel("Claude Haiku 4.5", true);
    const auto kimi = catalogueModel("Kimi K3", true);
    // Opus comes first but is inactive, so haiku wins over kimi by list order alone. With no
    // active model the first entry stands in, and an empty list gives an empty result.
    EXPECT_EQ(TarvikModelSheet::activeModel({opus, haiku, kimi})->id, haiku.id) << "the first of two active models";
    EXPECT_EQ(TarvikModelSheet::activeModel({opus, catalogueModel("GPT-5.5", false)})->id, opus.id) << "none active";
    EXPECT_FALSE(TarvikModelSheet::activeModel({}));

    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::string shown;
    };
    // A stored effort is shown if the model offers it. Otherwise the model's own default appears,
    // and that default differs by model: medium for Claude Opus 5, fast for Claude Haiku 4.5 and
    // standard for Kimi K3.
    const Case cases[] = {
        {"Claude Opus 5", TarvikModel::effortMax(), TarvikModel::effortMax()},
        {"Claude Opus 5", std::nullopt, TarvikModel::effortMedium()},
        {"Claude Haiku 4.5", TarvikModel::effortMax(), TarvikModel::effortFast()}, // not among its options
        {"Kimi K3", "whatever", TarvikModel::effortStandard()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikModelSheet::currentEffort(catalogueModel(c.name, true, c.stored)), c.shown) << c.name;
}

TEST(ModelSheetView, ChecksEveryActiveRowAndNoneWhenNoneIsActive)
{
    struct Case {
        const char* name;
        std::vector<bool> active;
    };
    const Case cases[] = {{"none active", {false, false}}, {"two active", {true, true}}, {"one", {false, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first model keeps the default blurb and the second gets an empty one, so the blurb
        // text must be found exactly once whichever rows are active.
        std::vector<TarvikModel> models{catalogueModel("Claude Opus 5", c.active[0]),
                                        catalogueModel("GPT-5.5", c.active[1], std::nullopt, "")};
        TestHost host(View(TarvikModelSheet{models}), {390, 700});
        for (std::size_t index = 0; index < models.size(); ++index)
            EXPECT_EQ(isSelected(host, models[index]), c.active[index]) << models[index].name;
        // With two active rows this expects 2 + 1 = 3 symbols, and with none 0 + 1 = 1. Falling
        // back to the first model for the effort must not put a checkmark on its row.
        EXPECT_EQ(host.findAll(kind("Symbol")).size(),
                  std::ranges::count(c.active, true) + 1u) // the checkmarks and the thinking row's chevron
            << "one checkmark per active row";
        EXPECT_EQ(host.findAll(text("Careful and thorough")).size(), 1u) << "an empty blurb shows only the name";
    }
}

TEST(ModelSheetView, PickingAnEffortReportsTheActiveModelAndReturnsToTheList)
{
    // The active model is second in the list, so a report that wrongly used the first row would
    // carry the name Claude Opus 5 and fail below.
    const std::vector<TarvikModel> models{catalogueModel("Claude Opus 5", false),
                                          catalogueModel("GPT-5.5", true, TarvikModel::effortLow())};
    std::vector<std::pair<std::string, std::string>> efforts;
    int selected = 0;
    int dismissed = 0;
    // The callbacks capture the counters by reference, so those are declared before the host and
    // outlive it.
    TestHost host(View(TarvikModelSheet{models, std::nullopt, [&](const TarvikModel&) { ++selected; },
                                        [&](const TarvikModel& model, const std::string& label) {
                                            efforts.emplace_back(model.name, label);
                                        },
                                        [](const TarvikModel&) {}, [&] { ++dismissed; }}),
                  {390, 700});
    EXPECT_TRUE(host.contains(text(TarvikModel::effortLow()))) << "the thinking row shows the current effort";
    host.find(text(TarvikL10n::s("model.thinking.level"))).tap();
    // The effort pane takes the place of the list, so a model name that is gone shows that the
    // pane is open.
    EXPECT_FALSE(host.contains(text("Claude Opus 5")));
    // GPT-5.5 offers low, medium and high.
    EXPECT_TRUE(host.contains(text(TarvikModel::effortHigh())));
    EXPECT_FALSE(host.contains(text(TarvikModel::effortMax())));
    host.find(text(TarvikModel::effortHigh())).tap();
    host.advance(1);
    // Stops the test here if nothing was reported, because efforts[0] on an empty vector would be
    // undefined.
    ASSERT_EQ(efforts.size(), 1u);
    EXPECT_EQ(efforts[0], std::pair(std::string("GPT-5.5"), TarvikModel::effortHigh()));
    EXPECT_TRUE(host.contains(text("Claude Opus 5"))) << "back on the list";
    EXPECT_EQ(selected, 0);

    // Escape on the pane goes back; escape on the list asks to close.
    host.find(text(TarvikL10n::s("model.thinking.level"))).tap();
    // Lets the change to the pane finish before the key is pressed. The first escape must leave
    // dismissed at 0, and the second, now on the list, raises it to 1.
    host.advance(1);
    host.press(Key::escape);
    host.advance(1);
    EXPECT_TRUE(host.contains(text("Claude Opus 5")));
    EXPECT_EQ(dismissed, 0);
    host.press(Key::escape);
    EXPECT_EQ(dismissed, 1);
}

// Stands in for a screen that presents the sheet. The open flag and the log belong to the test, so
// both can be read after the view has changed or closed.
struct ModelSheetOwner {
    Binding<bool> open;
    std::vector<TarvikModel> models;
    std::vector<std::string>* reported;

    View body() const
    {
        // Copies the pointer so that the callbacks capture it instead of this; they then do not
        // depend on how long this view value lives.
        auto log = reported;
        return tarvik::withModelSheet(
            Color::white, open, models, [log](const TarvikModel& model) { log->push_back("model " + model.name); },
            [log](const TarvikModel&, const std::string& label) { log->push_back("effort " + label); });
    }
};

TEST(ModelSheetView, ThePresenterClosesOnAModelOrATapOutsideButNotOnAnEffort)
{
    Tracked<bool> open{true};
    std::vector<std::string> reported;
    const Binding<bool> binding(open);
    const std::vector<TarvikModel> models{catalogueModel("Claude Opus 5", true), catalogueModel("GPT-5.5", false)};
    TestHost host(View(ModelSheetOwner{binding, models, &reported}), {390, 800});

    host.find(text(TarvikL10n::s("model.thinking.level"))).tap();
    host.find(text(TarvikModel::effortHigh())).tap();
    EXPECT_TRUE(open.peek()) << "an effort leaves the sheet open";

    host.find(text("GPT-5.5")).tap();
    EXPECT_FALSE(open.peek());
    // The order matters: the effort was reported while the sheet stayed open, and the model came
    // with the tap that closed it.
    EXPECT_EQ(reported, (std::vector<std::string>{"effort " + TarvikModel::effortHigh(), "model GPT-5.5"}));
    // The flag turns false with the tap itself, but the content is looked for only after time has
    // been advanced.
    host.advance(1);
    EXPECT_FALSE(host.contains(text("GPT-5.5")));

    // Opens the sheet from outside the host, so a frame is run and time advanced before the tap.
    open.set(true);
    host.frame();
    host.advance(1);
    host.tap({195, 780}); // below the card
    EXPECT_FALSE(open.peek());
    // Still the two earlier entries: closing by a tap outside reports neither a model nor an
    // effort.
    EXPECT_EQ(reported.size(), 2u);
}

TEST(ModelSheetView, Renders)
{
    auto models = TarvikModel::sample();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string suffix = scheme == ColorScheme::dark ? "-dark" : "";
        TestHost host(View(TarvikModelSheet{models}).padding(20), {340, 520},
                      EnvironmentValues().with<ColorSchemeKey>(scheme));
        // Checks that the texts were drawn before the image is written, so an empty rendering
        // fails instead of only leaving a blank picture.
        tarvik::testing::expectTextsDrawn(host, {models[0].name, TarvikL10n::s("model.thinking.level")});
        tarvik::testing::writeRender(host, "model-sheet" + suffix);
        host.find(text(TarvikL10n::s("model.thinking.level"))).tap();
        host.advance(1);
        tarvik::testing::expectTextsDrawn(host, {TarvikModel::effortMax()});
        tarvik::testing::writeRender(host, "model-sheet-effort" + suffix);
    }
}

} // namespace model_sheet_tests
