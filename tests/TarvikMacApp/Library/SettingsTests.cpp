/*
 * Checks how the settings are read, written, compared and handed to views. Reading is lenient: a
 * field that can't be read takes its default while the others keep their values, and the caller
 * can ask which lists were lost on the way. Writing keeps a fixed key order and leaves unset
 * fields out. The last tests cover the two opacities derived from stored strengths, equality, and
 * passing settings through the view environment.
 */
#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikPlatform/Json.hpp"

#include "Fixtures.hpp"

#include <gtest/gtest.h>

namespace {

// Calls the settings' own read function rather than the general decode, because only that one
// takes the place to report losses. Without it, losses go unreported.
TarvikMacSettings readSettings(std::string_view text, tarvik::ReadLosses* losses = nullptr)
{
    return TarvikMacSettings::read(tarvik::json::parse(text), {}, losses);
}

TEST(MacSettings, EmptyObjectReadsAsTheDefaults)
{
    const auto settings = readSettings("{}");
    EXPECT_EQ(settings, TarvikMacSettings{});
    EXPECT_EQ(settings.theme, TarvikMacTheme(TarvikMacTheme::Case::light));
    EXPECT_TRUE(settings.font.isSystem());
    EXPECT_EQ(settings.modelName, "Claude Opus 5");
    EXPECT_EQ(settings.defaultRun, TarvikRunLocation::thisMac());
    EXPECT_DOUBLE_EQ(settings.panelOpacity(), 0.575);
    EXPECT_DOUBLE_EQ(settings.veiledBackgroundOpacity(), 0.432);
}

TEST(MacSettings, WritesKeysInOrderAndLeavesAbsentOnesOut)
{
    const auto written = tarvik::json::encode(TarvikMacSettings{});
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items())
        keys.push_back(key);
    // The keys come in this order, not sorted by name. Optional fields without a value, such as
    // the avatar path and the token, have no key at all instead of a null.
    EXPECT_EQ(keys, (std::vector<std::string>{"theme", "font", "translucency", "backgroundStrength", "displayName",
                                              "handle", "email", "modelName", "defaultRun", "hiredAgents", "ledger"}));
    EXPECT_EQ(tarvik::json::decode<TarvikMacSettings>(written), TarvikMacSettings{});

    const auto full = library::fullLibrary().settings;
    const auto fullWritten = tarvik::json::encode(full);
    // With the optional fields filled in, the media key closes the object, so the last key shows
    // that they were written and where.
    EXPECT_EQ(std::prev(fullWritten.end()).key(), "mediaKey");
    EXPECT_EQ(tarvik::json::decode<TarvikMacSettings>(tarvik::json::parse(tarvik::json::dump(fullWritten))), full);
}

TEST(MacSettings, EachBadFieldFallsBackAlone)
{
    // Each case pairs a settings text with what must hold afterwards. Several put a good field
    // beside the bad one, to show that the good one survives.
    struct Case {
        const char* json;
        std::function<bool(const TarvikMacSettings&)> holds;
    };
    // A wrong type, an unknown name and null all lead to the default: "7" as a string leaves
    // translucency at 0.5. Values of the right type are kept even at their limits, so 0 stays 0
    // and an empty model name stays empty. One bad element empties the whole list of hired agents.
    const std::vector<Case> cases{
        {R"({"theme":"Black","handle":"h"})", [](auto& s) { return s.theme.rawValue() == "light" && s.handle == "h"; }},
        {R"({"theme":3})", [](auto& s) { return s.theme.rawValue() == "light"; }},
        {R"({"theme":null})", [](auto& s) { return s.theme.rawValue() == "light"; }},
        {R"({"theme":"black"})", [](auto& s) { return s.theme.rawValue() == "black"; }},
        {R"({"translucency":"7"})", [](auto& s) { return s.translucency == 0.5; }},
        {R"({"translucency":0})", [](auto& s) { return s.translucency == 0 && s.panelOpacity() == 1; }},
        {R"({"font":{"family":2},"email":"a@b"})", [](auto& s) { return s.font.isSystem() && s.email == "a@b"; }},
        {R"({"modelName":""})", [](auto& s) { return s.modelName.empty(); }},
        {R"({"defaultRun":{"server":{"_0":"h"}}})",
         [](auto& s) { return s.defaultRun == TarvikRunLocation::server("h"); }},
        {R"({"defaultRun":{"server":{}}})", [](auto& s) { return s.defaultRun == TarvikRunLocation::thisMac(); }},
        {R"({"defaultRun":{"thisMac":{},"cloud":{}}})",
         [](auto& s) { return s.defaultRun == TarvikRunLocation::thisMac(); }},
        {R"({"defaultRun":{"moon":{}}})", [](auto& s) { return s.defaultRun == TarvikRunLocation::thisMac(); }},
        {R"({"defaultRun":"cloud"})", [](auto& s) { return s.defaultRun == TarvikRunLocation::thisMac(); }},
        {R"({"hiredAgents":["a",1]})", [](auto& s) { return s.hiredAgents.empty(); }},
        {R"({"ledger":{},"displayName":"Ada"})",
         [](auto& s) { return s.ledger.spends.empty() && s.displayName == "Ada"; }},
        {R"({"githubToken":5,"avatarPath":"/a.png"})",
         [](auto& s) { return !s.githubToken && s.avatarPath == "/a.png"; }},
    };
    for (const auto& testCase : cases)
        EXPECT_TRUE(testCase.holds(readSettings(testCase.json))) << testCase.json;
    // With something other than an object there are no fields to fall back one by one, so the read
    // as a whole fails.
    EXPECT_THROW(readSettings("[]"), tarvik::json::DecodeError);
}

TEST(MacSettings, DroppedAgentsAndSpendsAreLosses)
{
    // Only agents and spends that were present but unreadable are reported, by key. Empty lists, a
    // null and an unknown theme lose nothing worth reporting, although the theme still falls back.
    const std::vector<std::pair<const char*, tarvik::ReadLosses>> cases{
        {R"({"hiredAgents":["a",1],"ledger":{"spends":[{"id":1}]}})", {"hiredAgents", "ledger"}},
        {R"({"hiredAgents":[],"ledger":{}})", {}},
        {R"({"theme":"pink","hiredAgents":null})", {}},
    };
    for (const auto& [text, expected] : cases) {
        // Made anew for each text, so the losses of one case can't show up in the next.
        tarvik::ReadLosses losses;
        readSettings(text, &losses);
        EXPECT_EQ(losses, expected) << text;
    }
}

TEST(MacSettings, DerivedOpacitiesClamp)
{
    // Both inputs are held to 0 to 1 before use. The expected values fit 1 - 0.85 * translucency
    // and 0.72 * strength: 0.5 gives 0.575 and 0.6 gives 0.432, while 3 counts as 1 and gives
    // 0.15.
    const std::vector<std::tuple<double, double, double, double>> cases{
        // translucency, panelOpacity, backgroundStrength, veiledBackgroundOpacity
        {-0.2, 1, -1, 0},
        {3, 0.15, 5, 0.72},
        {1, 0.15, 1, 0.72},
        {0.5, 0.575, 0.6, 0.432},
    };
    for (const auto& [translucency, panel, strength, veiled] : cases) {
        TarvikMacSettings settings;
        settings.translucency = translucency;
        settings.backgroundStrength = strength;
        EXPECT_DOUBLE_EQ(settings.panelOpacity(), panel) << translucency;
        EXPECT_DOUBLE_EQ(settings.veiledBackgroundOpacity(), veiled) << strength;
    }
}

TEST(MacSettings, EqualityCoversOrderAndLedger)
{
    TarvikMacSettings first;
    first.hiredAgents = {"a", "b"};
    TarvikMacSettings second = first;
    // The same agents in another order make different settings, so reordering them counts as a
    // change.
    second.hiredAgents = {"b", "a"};
    EXPECT_NE(first, second);
    second = first;
    // The two spends share id, date and text and differ in a single number, so equality has to
    // look inside the ledger's entries and not just at their ids or count.
    first.ledger.record(TarvikSpend(library::uuid(1), tarvik::Date{1}, {1, 1}, 0, "x"));
    second.ledger.record(TarvikSpend(library::uuid(1), tarvik::Date{1}, {1, 2}, 0, "x"));
    EXPECT_NE(first, second);
}

TEST(MacSettings, EnvironmentValues)
{
    const tarvik::views::EnvironmentValues empty;
    EXPECT_EQ(macSettings(empty), TarvikMacSettings{});
    // The same object must come back on each call, as the addresses are compared, not the values.
    EXPECT_EQ(&TarvikMacSettingsKey::defaultValue(), &TarvikMacSettingsKey::defaultValue());

    TarvikMacSettings settings;
    settings.font = {"DejaVu Sans"};
    // Placing settings yields a new environment. The empty one is asked again at the end and still
    // answers with the system font.
    const auto placed = withMacSettings(empty, settings);
    EXPECT_EQ(macSettings(placed), settings);
    EXPECT_EQ(macType(placed).font, TarvikMacFont{"DejaVu Sans"});
    EXPECT_TRUE(macType(empty).font.isSystem());
}

} // namespace
