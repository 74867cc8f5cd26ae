/*
 * Checks the built-in example documents and the mock builder that is set up with them. The first
 * test looks at the structure of the examples and at links between their parts, such as a preset
 * value that must match a picker option. The second takes MockBuilder through its outcomes: its
 * own document under a new name, a given document handed back, a stored exception thrown, and a
 * cancellation.
 */
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Builder/MockBuilder.hpp"

#include "Support/ErrorOf.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

std::vector<std::string> screenIds(const std::vector<TarvikScreenDoc>& screens)
{
    std::vector<std::string> ids;
    for (const auto& screen : screens)
        ids.push_back(screen.id);
    return ids;
}

TEST(TarvikAppExample, BuildsTheThreeExamples)
{
    const auto salon = TarvikAppExample::groomingSalon();
    EXPECT_EQ(screenIds(salon.screens), (std::vector<std::string>{"home", "services", "booking", "confirm"}));
    EXPECT_EQ(screenIds(salon.tabScreens()), (std::vector<std::string>{"home", "services"}));
    EXPECT_EQ(salon.screens[0].largeTitle, false) << "home opens with a hero";
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(salon.screens[i].largeTitle, true);
    ASSERT_EQ(salon.collections.size(), 2u);
    EXPECT_EQ(salon.collections[0].records->size(), 3u);
    EXPECT_EQ(salon.collections[1].records->size(), 3u);
    EXPECT_EQ(salon.initialState.size(), 6u);
    const auto& rows = *salon.collections[0].records;
    // The preset groomer is the reference here: the first and third records and the picker's first
    // option must carry the same name, or the preset would not match the choice the picker offers.
    const std::string master = salon.initialState.at("chosenGroomer").asText();
    EXPECT_EQ(rows[0].at("groomer").asText(), master);
    EXPECT_EQ(rows[2].at("groomer").asText(), master);
    // Finds the picker by position: the third screen is "booking", and the picker is the sixth
    // child of its column. std::get throws when the kind there is another, so these indexes must
    // follow a change to the example's layout.
    const auto& groomerPicker = std::get<TarvikElement::Picker>(
        std::get<TarvikElement::Column>(salon.screens[2].root.kind()).children[5].kind());
    EXPECT_EQ(groomerPicker.options[0].label, master);
    for (const auto& option : groomerPicker.options)
        EXPECT_NE(option.label, rows[1].at("groomer").asText()) << "the fourth groomer is no option";

    const auto habits = TarvikAppExample::habitTracker();
    EXPECT_EQ(habits.screens.size(), 2u);
    EXPECT_FALSE(habits.collections.at(0).records);
    EXPECT_EQ(habits.initialState, (std::map<std::string, TarvikValue>{{"draftTitle", TarvikValue::text("")},
                                                                       {"draftNote", TarvikValue::text("")}}));
    const auto buggy = TarvikAppExample::habitTrackerWithTheUsualBugs();
    EXPECT_EQ(buggy.screen("settings"), nullptr) << "its navigation leads nowhere";
    EXPECT_TRUE(buggy.initialState.empty());

    auto changed = TarvikAppExample::groomingSalon();
    changed.name = "Other";
    EXPECT_EQ(TarvikAppExample::groomingSalon().name, "Pampered Paws") << "every call builds afresh";
}

TEST(MockBuilder, NamesRevisesFailsAndCancels)
{
    const MockBuilder builder(TarvikAppExample::habitTracker(), std::chrono::seconds(0));
    const TarvikBuilding& building = builder;
    // With no document given, the name is the request's first four words. They are split at white
    // space and joined by single blanks, so "  tea\n\tclub " gives "tea club". A blank request
    // leaves the name the mock's document has.
    EXPECT_EQ(building.build("dog grooming salon with online booking", std::nullopt, {}).document->name,
              "dog grooming salon with");
    EXPECT_EQ(building.build("  tea\n\tclub ", std::nullopt, {}).document->name, "tea club");
    EXPECT_EQ(building.build("   ", std::nullopt, {}).document->name, "Habits");
    EXPECT_EQ(builder.document.name, "Habits") << "a build never changes the mock's document";

    // With a document given, the request's words change nothing: the salon comes back as it was,
    // and the mock's habit tracker is not used.
    const auto revised = building.build("make it blue", TarvikAppExample::groomingSalon(), {});
    EXPECT_EQ(revised.document, TarvikAppExample::groomingSalon());

    const MockBuilder failing(TarvikAppExample::habitTracker(), std::chrono::seconds(0),
                              std::make_exception_ptr(std::runtime_error("no model")));
    EXPECT_THROW(failing.build("x", TarvikAppExample::groomingSalon(), {}), std::runtime_error);

    // Cancelled while it waits an hour: the cancellation ends it, and the error is not consulted.
    const MockBuilder slowFailing(TarvikAppExample::habitTracker(), std::chrono::hours(1),
                                  std::make_exception_ptr(std::runtime_error("no model")));
    std::stop_source stop;
    // The request may come before the build starts or while it waits, and both must end in
    // TarvikBuildCancelled. The thread is declared after the stop source it uses, so it is joined
    // before the source is destroyed.
    std::jthread canceller([&] { stop.request_stop(); });
    EXPECT_THROW(slowFailing.build("x", std::nullopt, stop.get_token()), TarvikBuildCancelled);
}

} // namespace
