/*
 * Checks the two pick lists of the window, one for agents and one for models. Filtering and single
 * rows are tested by calling the view's own methods, while checkmarks and taps are tested on a
 * drawn host. Checkmarks are counted as "Symbol" views, so adding another icon to either list
 * changes the expected counts. Picks come back through a callback that appends to a local vector,
 * which shows both what was reported and in which order.
 */
#include "TarvikMacApp/OrbTheme/OrbModelList.hpp"
#include "TarvikMacApp/OrbWindow/OrbAgentPicker.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::testing::writeRender;
namespace views = tarvik::views;

namespace {

// The order matters: expected rows follow it, as "engineer" gives forge, iris, aegis.
const std::vector<std::string> pickerHired{"luna", "atlas", "forge", "nova", "iris", "aegis", "mira"};

} // namespace

TEST(OrbAgentPicker, MatchesTheTrimmedQueryOnIdsAndDisplayNames)
{
    const TarvikOrbAgentPicker picker{.hired = pickerHired, .chosen = {}, .onPick = {}};
    // A blank query lists "orb" first and then the seven hired agents, eight rows in all, though
    // "orb" is not in the hired list.
    std::vector<std::string> everyone{"orb"};
    everyone.insert(everyone.end(), pickerHired.begin(), pickerHired.end());
    const struct {
        const char* query;
        std::vector<std::string> rows;
    } cases[] = {
        {"", everyone},
        {" \t ", everyone},
        {"  ARCH\t", {"atlas", "nova"}}, // Architect and Tech Researcher, matched in lower case
        {"tech res", {"nova"}},          // a space inside the query matches inside the name
        {"or", {"orb", "forge"}},        // ids are matched as they stand; no name holds "or"
        {"engineer", {"forge", "iris", "aegis"}},
        {"nobody", {}},
    };
    for (const auto& example : cases)
        EXPECT_EQ(picker.results(example.query), example.rows) << '"' << example.query << '"';
}

TEST(OrbAgentPicker, ShowsChosenAgentsCheckedAndReportsPicks)
{
    // Declared before the host because the callback keeps a reference to it.
    std::vector<std::string> picked;
    TestHost host(View(TarvikOrbAgentPicker{.hired = pickerHired,
                                            .chosen = {"forge"},
                                            .onPick = [&picked](const std::string& id) { picked.push_back(id); }}),
                  {260, 300});
    host.frame();
    EXPECT_EQ(host.findAll(kind("Symbol")).size(), 2u); // the magnifying glass and one checkmark
    // Rows are found by display name but reported by id. Engineer is already checked and is still
    // reported, so the callback alone does not tell adding from removing.
    host.find(text("Engineer")).tap();
    host.find(text("Ambrel")).tap();
    EXPECT_EQ(picked, (std::vector<std::string>{"forge", "orb"}));
    writeRender(host, "agent-picker");

    // The tap gives the search field the focus, which typing needs.
    host.find(label("Search agent or team")).tap();
    host.type("secu");
    EXPECT_TRUE(host.contains(text("Security Engineer")));
    EXPECT_FALSE(host.contains(text("Ambrel")));
}

TEST(OrbModelList, PicksConnectedModelsAndMarksTheChosenOne)
{
    std::vector<std::string> picked;
    const auto models = TarvikModel::sample();
    // One model is chosen and a different one is tapped, so two are needed.
    ASSERT_GE(models.size(), 2u);
    TestHost host(View(TarvikOrbModelList{.chosen = models[1].name,
                                          .onPick = [&picked](const std::string& name) { picked.push_back(name); }}),
                  {240, 340});
    host.frame();
    EXPECT_EQ(host.findAll(kind("Symbol")).size(), 1u);
    // Equal vertical centres show that the only checkmark sits on the chosen model's row.
    EXPECT_EQ(host.find(kind("Symbol")).frame().midY(), host.find(text(models[1].name)).frame().midY());
    host.find(text(models[0].name)).tap();
    EXPECT_EQ(picked, std::vector<std::string>{models[0].name});
    writeRender(host, "model-list");
}

TEST(OrbModelList, AModelNotConnectedIsMarkedSoon)
{
    TarvikModel unconnected;
    unconnected.name = "Imaginary 9";
    const TarvikOrbModelList list{.chosen = "Imaginary 9", .onPick = [](const std::string&) {}};
    // The rows are built directly because the unconnected model is not in the catalogue. Putting a
    // connected one beside it shows that "soon" appears on the first row only.
    TestHost host(VStack({list.row(unconnected), list.row(TarvikModel::sample().front())}), {240, 80});
    host.frame();
    EXPECT_EQ(host.findAll(text("soon")).size(), 1u);
    EXPECT_EQ(host.findAll(kind("Symbol")).size(), 1u); // the checkmark can mark an unconnected model
}

TEST(OrbModelList, AChosenNameOutsideTheCatalogueChecksNoRow)
{
    TestHost host(View(TarvikOrbModelList{.chosen = "Imaginary 9", .onPick = [](const std::string&) {}}), {240, 340});
    host.frame();
    EXPECT_TRUE(host.findAll(kind("Symbol")).empty());
}
