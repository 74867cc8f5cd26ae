/*
 * Checks the model catalogue: which names resolve to themselves, what the sample list holds, and
 * which effort labels each model accepts. Names and labels go through similar fallbacks, where a
 * value that isn't accepted is replaced by a default rather than reported. Expected labels come
 * from the same TarvikModel functions as the results, so the tests don't depend on the language,
 * except where a foreign label is the point.
 */
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ModelCatalogue, ResolvedName)
{
    struct Case {
        std::optional<std::string> name;
        std::string expected;
    };
    // Matching is exact, so "grok 4.3" falls back while "Grok 4.3" stays. Kimi K3 falls back too,
    // because it isn't wired.
    const Case cases[] = {
        {std::nullopt, "Claude Haiku 4.5"}, {"", "Claude Haiku 4.5"}, {"Kimi K3", "Claude Haiku 4.5"},
        {"grok 4.3", "Claude Haiku 4.5"},   {"Grok 4.3", "Grok 4.3"}, {"Claude Opus 5", "Claude Opus 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikModel::resolvedName(c.name), c.expected) << c.name.value_or("<none>");
}

TEST(ModelCatalogue, SampleListsElevenModelsWithFreshIds)
{
    const auto first = TarvikModel::sample();
    const auto second = TarvikModel::sample();
    // Stops the test here on a wrong size, since the lines below index into the list.
    ASSERT_EQ(first.size(), 11u);
    EXPECT_EQ(first.front().name, "Claude Opus 5");
    EXPECT_EQ(first.back().name, "Grok 4.3");
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Entries at the same position differ although their names match, because each call to
        // sample gives new ids.
        EXPECT_NE(first[i], second[i]);
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_EQ(first[i].isActive, i == 0);
        EXPECT_TRUE(TarvikModel::isWired(first[i].name));
        EXPECT_EQ(first[i].effort, TarvikModel::defaultEffort(first[i].name));
        // rfind with position 0 returns 0 exactly when the text starts with the prefix, which
        // would mean the key came back instead of a text.
        EXPECT_NE(first[i].blurb.rfind("model.blurb.", 0), 0u) << "no text for " << first[i].name;
    }
    EXPECT_EQ(first[3].brand, TarvikModelBrand::gpt);
    EXPECT_EQ(first[8].brand, TarvikModelBrand::gemini);
    EXPECT_FALSE(TarvikModel::isWired("Kimi K3"));

    // An unknown active name goes to the fallback model, not to the first entry as when no name is
    // given.
    const auto active = TarvikModel::sample(std::string("Not a model"));
    for (const auto& model : active)
        EXPECT_EQ(model.isActive, model.name == "Claude Haiku 4.5");
}

TEST(ModelCatalogue, EffortLevels)
{
    EXPECT_EQ(
        TarvikModel::effortOptions("GPT-5.5"),
        (std::vector<std::string>{TarvikModel::effortLow(), TarvikModel::effortMedium(), TarvikModel::effortHigh()}));
    EXPECT_EQ(TarvikModel::effortOptions("Kimi K3").front(), TarvikModel::effortStandard());
    EXPECT_EQ(TarvikModel::effortOptions("Anything").size(), 2u);
    struct Case {
        std::optional<std::string> label;
        const char* name;
        std::string expected;
    };
    // A label is kept if the model offers it: effortUltra stays for GPT-5.3-Codex but becomes
    // effortMedium for GPT-5.5, which offers low to high. With no label the default depends on the
    // model.
    const Case cases[] = {
        {TarvikModel::effortUltra(), "GPT-5.5", TarvikModel::effortMedium()},
        {TarvikModel::effortUltra(), "GPT-5.3-Codex", TarvikModel::effortUltra()},
        {std::nullopt, "Gemini Flash", TarvikModel::effortFast()},
        {"Niedrig", "Claude Opus 5", TarvikModel::effortMedium()},
        {std::nullopt, "GLM-5.3", TarvikModel::effortStandard()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikModel::resolvedEffort(c.label, c.name), c.expected) << c.name;
    EXPECT_EQ(TarvikModel::sample()[2].effortChoices(),
              (std::vector<std::string>{TarvikModel::effortFast(), TarvikModel::effortExtended()}));
}

} // namespace
