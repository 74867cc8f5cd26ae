#include "TarvikMacApp/OrbWindow/OrbAgentPicker.hpp"
#include "TarvikMacApp/OrbWindow/OrbModelList.hpp"
#include "TarvikUI/ModelCatalogue/Model.hpp"

#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarvik::views;
namespace views = tarvik::views;

namespace {

const std::vector<std::string> pickerHired{"luna", "atlas", "forge", "nova", "iris", "aegis", "mira"};

void renderPicker(TestHost& host, const std::string& name)
{
    std::filesystem::create_directories("renders");
    EXPECT_TRUE(host.writePng("renders/" + name + "@2x.png", 2));
}

} // namespace

TEST(OrbAgentPicker, MatchesTheTrimmedQueryOnIdsAndDisplayNames)
{
    const TarvikOrbAgentPicker picker{.hired = pickerHired, .chosen = {}, .onPick = {}};
    std::vector<std::string> everyone{"orb"};
    everyone.insert(everyone.end(), pickerHired.begin(), pickerHired.end());
    const struct {
        const char* query;
        std::vector<std::string> rows;
    } cases[] = {
        {"", everyone},
        {" \t ", everyone},
        {"  ARCH\t", {"atlas"}},          // the display name Architect, matched in lower case
        {"tech res", {"nova"}},           // a space inside the query matches inside the name
        {"or", {"orb", "forge"}},         // ids are matched as they stand; no name holds "or"
        {"engineer", {"forge", "iris", "aegis"}},
        {"nobody", {}},
    };
    for (const auto& example : cases)
        EXPECT_EQ(picker.results(example.query), example.rows) << '"' << example.query << '"';
}

TEST(OrbAgentPicker, ShowsChosenAgentsCheckedAndReportsPicks)
{
    std::vector<std::string> picked;
    TestHost host(View(TarvikOrbAgentPicker{.hired = pickerHired,
                                            .chosen = {"forge"},
                                            .onPick = [&picked](const std::string& id) { picked.push_back(id); }}),
                  {260, 300});
    host.frame();
    EXPECT_EQ(host.findAll(kind("Symbol")).size(), 2u); // the magnifying glass and one checkmark
    host.find(text("Engineer")).tap();
    host.find(text("Ambrel")).tap();
    EXPECT_EQ(picked, (std::vector<std::string>{"forge", "orb"}));
    renderPicker(host, "agent-picker");

    host.find(text("Search agent or team")).tap();
    host.type("secu");
    EXPECT_TRUE(host.contains(text("Security Engineer")));
    EXPECT_FALSE(host.contains(text("Ambrel")));
}

TEST(OrbModelList, PicksOnlyConnectedModelsAndMarksTheChosenOne)
{
    std::vector<std::string> picked;
    const auto models = TarvikModel::sample();
    const auto wired = std::find_if(models.begin(), models.end(), [](const auto& m) { return TarvikModel::isWired(m.name); });
    const auto unwired =
        std::find_if(models.begin(), models.end(), [](const auto& m) { return !TarvikModel::isWired(m.name); });
    ASSERT_NE(wired, models.end());
    ASSERT_NE(unwired, models.end());
    const auto soonCount =
        std::count_if(models.begin(), models.end(), [](const auto& m) { return !TarvikModel::isWired(m.name); });

    // The chosen model may be one that is not connected: the checkmark still marks it.
    TestHost host(View(TarvikOrbModelList{.chosen = unwired->name,
                                          .onPick = [&picked](const std::string& name) { picked.push_back(name); }}),
                  {240, 340 * 3});
    host.frame();
    EXPECT_EQ(static_cast<long>(host.findAll(text("soon")).size()), soonCount);
    EXPECT_EQ(host.findAll(kind("Symbol")).size(), 1u);

    host.find(text(unwired->name)).tap();
    host.find(text(wired->name)).tap();
    EXPECT_EQ(picked, std::vector<std::string>{wired->name});

    host.find(text(unwired->name)).hover();
    EXPECT_EQ(host.tooltip(), "Not connected yet — nothing would answer as it.");
    host.find(text(wired->name)).hover();
    EXPECT_EQ(host.tooltip(), std::nullopt);
    renderPicker(host, "model-list");
}

TEST(OrbModelList, AChosenNameOutsideTheCatalogueChecksNoRow)
{
    TestHost host(View(TarvikOrbModelList{.chosen = "Imaginary 9", .onPick = [](const std::string&) {}}), {240, 340});
    host.frame();
    EXPECT_TRUE(host.findAll(kind("Symbol")).empty());
}
