/*
 * Checks how agents get their orb look: read from a JSON list, taken from the built-in set, or
 * derived from an id and a domain. The file tests write temporary JSON and pass its path to read.
 * The lookup tests go from look to derived, which yields the built-in look when the id has one.
 * Derived colours are checked by range and stability rather than by exact value. A last test
 * covers removing a prefix from a string.
 */
#include "TarvikUI/DesignSystem/OrbAgents.hpp"

#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Attribute = TarvikOrbAgentLook::Attribute;
using tarvik::testing::TempFolder;

TEST(OrbAgents, ReadsUsableAgentsInFileOrder)
{
    TempFolder folder;
    // Three of the five entries are dropped without spoiling the rest: b because attribute names
    // are case-sensitive, c because #123 is too short, and d because it has no body. The leading #
    // is optional and the unknown key extra is ignored, so a and e remain.
    const auto file = folder.write("OrbAgents.json", R"({"agents": [
        {"id": "a", "body": "#112233", "face": "445566", "role": "778899", "attribute": "moon", "extra": "x"},
        {"id": "b", "body": "#112233", "face": "445566", "role": "778899", "attribute": "Moon"},
        {"id": "c", "body": "#123", "face": "445566", "role": "778899", "attribute": "spark"},
        {"id": "d", "face": "445566", "role": "778899", "attribute": "eye"},
        {"id": "e", "body": "000000", "face": "FFFFFF", "role": "808080", "attribute": "shield"}
    ]})");
    const auto looks = TarvikOrbAgents::read(file);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0].id, "a");
    EXPECT_EQ(looks[0].body, (tarvik::views::Color{0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0, 1}));
    EXPECT_EQ(looks[1].id, "e");
    EXPECT_EQ(looks[1].attribute, Attribute::shield);
}

TEST(OrbAgents, UnusableFilesGiveNoLooks)
{
    TempFolder folder;
    const char* bodies[] = {
        R"({"agents": [{"id": "a", "body": "#112233", "face": "445566", "role": "778899", "attribute": "moon"},
                       {"id": 7}]})", // one value that is not text spoils the whole list
        R"([1, 2])",
        R"({"agents": "none"})",
        "not json",
    };
    for (const char* body : bodies) {
        EXPECT_TRUE(TarvikOrbAgents::read(folder.write("OrbAgents.json", body)).empty()) << body;
    }
    EXPECT_TRUE(TarvikOrbAgents::read(folder / "missing.json").empty());
}

TEST(OrbAgents, BuiltInLooksAreFoundByLowerCasedId)
{
    ASSERT_FALSE(TarvikOrbAgents::all().empty());
    const auto atlas = TarvikOrbAgents::look("ATLAS");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->id, "atlas");
    EXPECT_FALSE(TarvikOrbAgents::look("nobody"));
    // The domain does not matter for a built-in id: the result is the whole atlas look, attribute
    // included.
    EXPECT_EQ(TarvikOrbAgents::derived("Atlas", "legal review"), *atlas);
    for (const char* id : {"orb", "luna", "atlas", "forge", "nova", "iris", "aegis", "mira"})
        EXPECT_TRUE(TarvikOrbAgents::look(id)) << id;
}

TEST(OrbAgents, DerivedLooksAreStableAndInRange)
{
    const auto a = TarvikOrbAgents::derived("notes-bot", "");
    EXPECT_EQ(a, TarvikOrbAgents::derived("notes-bot", ""));
    EXPECT_EQ(a.id, "notes-bot");
    // The hash covers the id as given, so letter case changes the colour.
    EXPECT_NE(TarvikOrbAgents::derived("Notes-Bot", "").body, a.body);

    for (const char* id : {"a", "notes-bot", "x1", "helper-42", "zeta", "Q"}) {
        const auto look = TarvikOrbAgents::derived(id, "");
        // The largest channel is the HSV brightness, and (max - min) / max is the saturation. A
        // body with max 0.84 and min 0.40 has saturation 0.44 / 0.84, about 0.524, which lies
        // inside both ranges.
        const double max = std::max({look.body.r, look.body.g, look.body.b});
        const double min = std::min({look.body.r, look.body.g, look.body.b});
        EXPECT_GE(max, 0.82 - 1e-9) << id;
        EXPECT_LE(max, 0.86 + 1e-9) << id;
        EXPECT_GE((max - min) / max, 0.5 - 1e-9) << id;
        EXPECT_LE((max - min) / max, 0.54 + 1e-9) << id;
        EXPECT_NEAR(std::max({look.face.r, look.face.g, look.face.b}), 0.32, 1e-9) << id;
    }
}

TEST(OrbAgents, DerivedAttributeFollowsDomainWordsThenTheHash)
{
    struct Case {
        const char* id;
        const char* domain;
        Attribute expected;
    };
    // Words match as parts of the id or the domain, whatever their case: qa-bot gives eye with an
    // empty domain, and DATA science gives lens.
    const Case cases[] = {
        {"notes-bot", "Research", Attribute::lens},
        {"notes-bot", "Legal review", Attribute::shield},
        {"qa-bot", "", Attribute::eye},
        {"smart-one", "", Attribute::moon}, // "art" inside the id
        {"helper", "Marketing", Attribute::flag},
        {"helper", "business", Attribute::schema},
        {"helper", "DATA science", Attribute::lens},
        {"x", "research review", Attribute::lens}, // the first row wins
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikOrbAgents::derived(c.id, c.domain).attribute, c.expected) << c.id << " / " << c.domain;

    // Without a matching word, the hash picks one of the seven, stable per id, spark included.
    bool sawSpark = false;
    // The ids are fixed, u0 up to u199, so each run tries the same ones; the loop ends at the
    // first spark.
    for (int i = 0; i < 200 && !sawSpark; ++i)
        sawSpark = TarvikOrbAgents::derived("u" + std::to_string(i), "").attribute == Attribute::spark;
    EXPECT_TRUE(sawSpark);
}

} // namespace

namespace {

TEST(DropPrefix, OnlyAtTheStart)
{
    EXPECT_EQ(tarvik::dropPrefix("team:ABC", "team:"), "ABC");
    // A string equal to the prefix leaves an empty string, which is distinct from the no-value
    // result for a string that does not start with it.
    EXPECT_EQ(tarvik::dropPrefix("team:", "team:"), "");
    EXPECT_FALSE(tarvik::dropPrefix("my team:ABC", "team:"));
}

} // namespace
