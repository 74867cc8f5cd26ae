/*
 * Checks that moving a universe to a new brain files the state it leaves in its history, and that
 * the whole, history included, survives a trip through JSON. Each advance appends one snapshot, so
 * the oldest state comes first.
 */
#include "../KitTesting.hpp"
#include "TarvikKit/Brain/Universe.hpp"

#include <gtest/gtest.h>

namespace universe_tests {

TarvikBrain named(std::string name)
{
    TarvikBrain brain;
    brain.name = std::move(name);
    return brain;
}

tarvik::Bytes bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

TEST(UniverseTest, AdvanceKeepsTheStateItLeaves)
{
    const tarvik::ManualClock clock{tarvik::Date{100}};
    TarvikUniverse universe{"u1", "Lean", "Fewer parts ship sooner", named("start"), bytes("doc0"), {"ada"}, {}};
    // The label describes the step being taken, yet it is stored with the state left behind:
    // "first step" sits beside the brain "start". The new document replaces the old one even when
    // it is absent, so the second call leaves the universe without one.
    universe.advance(named("second"), bytes("doc1"), "first step", clock);
    universe.advance(named("third"), std::nullopt, "", clock);

    ASSERT_EQ(universe.history.size(), 2u);
    EXPECT_EQ(universe.history[0].brain.name, "start");
    EXPECT_EQ(universe.history[0].document, bytes("doc0"));
    EXPECT_EQ(universe.history[0].label, "first step");
    EXPECT_EQ(universe.history[0].agents, (std::vector<std::string>{"ada"}));
    EXPECT_EQ(universe.history[0].takenAt, tarvik::Date{100});
    EXPECT_EQ(universe.history[1].brain.name, "second");
    EXPECT_EQ(universe.history[1].document, bytes("doc1")) << "the document left behind is kept";
    EXPECT_EQ(universe.history[1].label, "");
    EXPECT_NE(universe.history[0].id, universe.history[1].id);
    EXPECT_EQ(universe.brain.name, "third");
    EXPECT_EQ(universe.document, std::nullopt);
    EXPECT_EQ(universe.id, "u1");
    EXPECT_EQ(universe.agents, (std::vector<std::string>{"ada"}));
}

TEST(UniverseTest, ReadsStrictlyApartFromTheDocument)
{
    // The id is plain text as far as reading goes: one that is no UUID comes back unchanged.
    TarvikUniverse universe{"not-a-uuid", "Lean", "h", named("b"), std::nullopt, {"ada"}, {}};
    universe.advance(named("c"), std::nullopt, "step");
    const auto written = kit::write(universe);
    EXPECT_FALSE(written.contains("document"));
    EXPECT_FALSE(written.at("history")[0].contains("document")) << "the snapshot had no document either";
    EXPECT_EQ(kit::roundTrip(universe), universe);

    universe.document = bytes("fo");
    // Documents are written as Base64; two bytes fill three characters and need one "=" of
    // padding.
    EXPECT_EQ(kit::write(universe).at("document"), "Zm8=");
    EXPECT_EQ(kit::roundTrip(universe), universe);

    auto withNull = kit::write(universe);
    withNull["document"] = nullptr;
    EXPECT_EQ(kit::read<TarvikUniverse>(tarvik::json::dump(withNull)).document, std::nullopt);
    // Just the document may be missing or null. Other keys raise an error that names the path to
    // the gap, with the index for entries of the history.
    for (const char* key : {"history", "agents", "id"}) {
        auto object = kit::write(universe);
        object.erase(key);
        EXPECT_EQ(kit::readFailure<TarvikUniverse>(tarvik::json::dump(object)).path, key);
    }
    auto broken = kit::write(universe);
    broken["history"][0].erase("agents");
    EXPECT_EQ(kit::readFailure<TarvikUniverse>(tarvik::json::dump(broken)).path, "history[0].agents");
}

// Equality has to include the final flag, or two axes that read the same measure in opposite
// directions would pass as one.
TEST(UniverseTest, AxesDifferingOnlyInDirectionDiffer)
{
    const TarvikMeasure measure = TarvikMeasure::counted(3, "parts");
    EXPECT_NE((TarvikUniverseAxis{"parts", "Parts", measure, true}),
              (TarvikUniverseAxis{"parts", "Parts", measure, false}));
}

} // namespace universe_tests
