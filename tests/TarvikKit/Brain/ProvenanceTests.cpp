/*
 * Checks how recorded facts are tied to the files they came from, and how measured figures are
 * shown and compared with forecasts. A fingerprint is a digest over sorted path and hash pairs; a
 * provenance stores one and is later held against a view of the current files to give its state.
 * The measure tests cover text, range, drift and the limits within which a forecast counts as
 * honest. Both types are also read from and written to JSON, where optional fields may be absent
 * and unknown names are refused.
 */
#include "TarvikKit/Brain/Measure.hpp"
#include "TarvikKit/Brain/Provenance.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

// Named, so that its helpers stay apart from other test files built in the same unit.
namespace provenance_tests {

using Kind = TarvikProvenanceKind;
using State = TarvikBrainState;

// Digests computed outside this code base (Python's hashlib) over the bytes the format prescribes.
constexpr const char* emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* a1b2Digest =
    "37664b19301f46515688d5a22cb9ee1852e0b6443e28c7f36340a13962f0c4f7";                              // a\0 1\0 b\0 2\0
constexpr const char* a1Digest = "8bf19097aa1a235b67bc19aeb90770185deaaf102d9fdf4a1d43ed63f5fa42d3"; // a\0 1\0
constexpr const char* aMissingDigest = "ea6fde9e840d240a4f5df3d85b5ad6183060057bd18dff9c453ba4061117f83b"; // a\0 \0

// The digest of plain contents is bare hex, while a fingerprint carries the "sha256:" prefix.
// Sorting by path makes the order of the pairs irrelevant, so both orders of a and b give one
// value.
TEST(FingerprintTest, HashesSortedPathsAndHashesWithZeroBytesBetween)
{
    EXPECT_EQ(TarvikFingerprint::ofContents(""), emptyDigest);
    EXPECT_EQ(TarvikFingerprint::of(std::vector<std::pair<std::string, std::string>>{}),
              std::string("sha256:") + emptyDigest);
    EXPECT_EQ(TarvikFingerprint::of({{"b", "2"}, {"a", "1"}}), std::string("sha256:") + a1b2Digest);
    EXPECT_EQ(TarvikFingerprint::of({{"a", "1"}, {"b", "2"}}), std::string("sha256:") + a1b2Digest);
    // With a list of paths and a map, the list decides what is hashed: b is in the map but not in
    // the list and leaves no trace.
    EXPECT_EQ(TarvikFingerprint::of(std::vector<std::string>{"a"}, {{"a", "1"}, {"b", "2"}}),
              std::string("sha256:") + a1Digest);
    EXPECT_EQ(TarvikFingerprint::of(std::vector<std::string>{"a"}, {{"b", "2"}}),
              std::string("sha256:") + aMissingDigest)
        << "a path missing from the map counts with the empty hash";
    EXPECT_NE(TarvikFingerprint::of({{"a", "1"}, {"a", "2"}}), TarvikFingerprint::of({{"a", "2"}, {"a", "1"}}))
        << "pairs with one path keep their given order";
}

// Sorting and hashing use different forms of a path. For sorting, the decomposed name is composed
// first, so it comes after "f.ts"; comparing raw bytes would put it first, since 0x65 is below
// 0x66. For hashing, the bytes stay as given, so the two spellings of one name yield different
// fingerprints.
TEST(FingerprintTest, OrdersPathsByTheirNormalisedCharacters)
{
    // "é" written decomposed begins with the byte of "e", yet as a character it comes after "f".
    const std::string decomposed = "e\xCC\x81.ts";
    const std::string composed = "\xC3\xA9.ts";
    constexpr const char* sortedByCharacter = "4f10037070d9b93fe7bdba44c8f82cae955b9caee6105ca17cfbcbfcec3e6ab1";
    EXPECT_EQ(TarvikFingerprint::of({{decomposed, "1"}, {"f.ts", "2"}}), std::string("sha256:") + sortedByCharacter);
    EXPECT_NE(TarvikFingerprint::of({{composed, "1"}, {"f.ts", "2"}}),
              TarvikFingerprint::of({{decomposed, "1"}, {"f.ts", "2"}}))
        << "the bytes hashed are the path as given";
}

// The first rule that fits decides. Facts that are not derived, or lack a fingerprint or inputs,
// are verified without looking at files, and so is anything held against an unknown view. Then a
// fact whose inputs are all gone is orphaned. Only after that are fingerprints compared: equal
// means verified, different means unverified.
TEST(ProvenanceTest, StatesFollowTheRulesInOrder)
{
    const std::map<std::string, std::string> files{{"a.ts", "1"}, {"b.ts", "2"}};
    const std::string both = TarvikFingerprint::of(std::vector<std::string>{"a.ts", "b.ts"}, files);
    // Records b.ts as missing. Held against a view that has just a.ts, it gives the same
    // fingerprint again, so a file already gone at recording time does not count as a change.
    const std::string withoutB = TarvikFingerprint::of(std::vector<std::string>{"a.ts", "b.ts"}, {{"a.ts", "1"}});
    std::string upper = both;
    // Skips the seven characters of "sha256:", so only the hex part changes case. The comparison
    // is exact, and the fact comes out unverified.
    std::transform(upper.begin() + 7, upper.end(), upper.begin() + 7, ::toupper);
    const auto fact = [](Kind kind, std::optional<std::string> fingerprint, std::vector<std::string> inputs) {
        return TarvikProvenance{kind, {}, std::nullopt, std::move(fingerprint), std::move(inputs)};
    };
    // A known view with no files differs from an unknown one: the first says the inputs are gone
    // and orphans the fact, the second says nothing and leaves it verified.
    const auto known = TarvikFileView::known(files);
    const auto onlyA = TarvikFileView::known({{"a.ts", "1"}});
    const struct {
        const char* name;
        TarvikProvenance provenance;
        TarvikFileView view;
        State state;
    } cases[] = {
        {"stated with every input gone", fact(Kind::stated, both, {"x.ts"}), known, State::verified},
        {"inferred with every input gone", fact(Kind::inferred, both, {"x.ts"}), known, State::verified},
        {"derived without fingerprint", fact(Kind::derived, std::nullopt, {"a.ts"}), known, State::verified},
        {"derived without inputs", fact(Kind::derived, both, {}), known, State::verified},
        {"against an unknown view", fact(Kind::derived, "sha256:0", {"a.ts"}), TarvikFileView::unknown(),
         State::verified},
        {"all inputs gone", fact(Kind::derived, both, {"x.ts", "y.ts"}), known, State::orphaned},
        {"an empty known view", fact(Kind::derived, both, {"a.ts"}), TarvikFileView::known({}), State::orphaned},
        {"unchanged", fact(Kind::derived, both, {"a.ts", "b.ts"}), known, State::verified},
        {"one of two gone", fact(Kind::derived, both, {"a.ts", "b.ts"}), onlyA, State::unverified},
        {"gone already when recorded", fact(Kind::derived, withoutB, {"a.ts", "b.ts"}), onlyA, State::verified},
        {"changed", fact(Kind::derived, both, {"a.ts", "b.ts"}), TarvikFileView::known({{"a.ts", "9"}, {"b.ts", "2"}}),
         State::unverified},
        {"stored in upper case", fact(Kind::derived, upper, {"a.ts", "b.ts"}), known, State::unverified},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.provenance.state(c.view), c.state) << c.name;
}

// Absent optional fields are left out when writing, as the missing fingerprint shows. When
// reading, a null fingerprint equals an absent one, but inputs must be present and the kind must
// be a known name.
TEST(ProvenanceTest, ReadsAndWritesItsJson)
{
    const auto stated = TarvikProvenance::stated(tarvik::Date{5}, "working copy");
    const auto written = tarvik::json::encode(stated);
    EXPECT_EQ(tarvik::json::dump(written), R"({"kind":"stated","at":5.0,"sourceRef":"working copy","inputs":[]})");
    EXPECT_EQ(tarvik::json::decode<TarvikProvenance>(written), stated);
    EXPECT_EQ(tarvik::json::decode<TarvikProvenance>(
                  tarvik::json::parse(R"({"kind":"derived","at":1,"inputs":["a"],"fingerprint":null})")),
              (TarvikProvenance{Kind::derived, tarvik::Date{1}, std::nullopt, std::nullopt, {"a"}}));
    for (const char* bad : {R"({"kind":"derived","at":1})", R"({"kind":"guessed","at":1,"inputs":[]})"})
        EXPECT_THROW(tarvik::json::decode<TarvikProvenance>(tarvik::json::parse(bad)), tarvik::json::DecodeError)
            << bad;
}

// An estimate is shown as a range even when its spread is zero, and the sign of the spread does
// not matter: 10 with -4 gives 6 to 14. Other origins show one number with the unit behind it.
// Rounding -0.04 to one digit keeps the minus sign.
TEST(MeasureTest, TextAndRange)
{
    const struct {
        TarvikMeasure measure;
        std::string unit;
        int digits;
        std::string text;
    } cases[] = {
        {TarvikMeasure::counted(3, "parts"), "", 1, "3.0"},
        {TarvikMeasure::estimated(10, -4, "guess"), "", 0, "6\u201314"},
        {TarvikMeasure::estimated(40, 0, "guess"), "", 0, "40\u201340"},
        {TarvikMeasure::derived(2.34, "share"), "%", 1, "2.3%"},
        {TarvikMeasure::measured(-0.04, "drift"), "", 1, "-0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.measure.text(c.unit, c.digits), c.text);
    EXPECT_EQ(TarvikMeasure::estimated(10, -4, "guess").range(), (std::pair{6.0, 14.0}));
    EXPECT_EQ(TarvikMeasure::counted(3, "parts").range(), std::nullopt);
    // Walks the whole name table instead of a written list, so an origin added to the table is
    // checked here too.
    for (const auto& [origin, name] : tarvik::EnumNames<TarvikMeasureOrigin>::table)
        EXPECT_EQ(isExact(origin), origin != TarvikMeasureOrigin::estimated) << name;
}

// Drift is the difference divided by the forecast: (105 - 100) / 100 = 0.05. Without a spread, 5
// percent is already too much, while 4.9 percent is honest. With a spread, the range decides and
// its ends count: 90 and 110 pass against 100 with 10, and 110.01 does not. A forecast of zero has
// drift 0 and counts as honest, which avoids dividing by zero.
TEST(MeasureTest, DriftAndHonesty)
{
    const auto predicted = TarvikMeasure::stated(100, "forecast");
    const auto spread = TarvikMeasure::estimated(100, 10, "forecast");
    const struct {
        TarvikMeasure predicted;
        double actual;
        double drift;
        bool honest;
    } cases[] = {
        {predicted, 105, 0.05, false},   {predicted, 104.9, 0.049, true},
        {predicted, 95.5, -0.045, true}, {TarvikMeasure::stated(0, "forecast"), 500, 0, true},
        {spread, 110, 0.1, true},        {spread, 90, -0.1, true},
        {spread, 110.01, 0.1001, false},
    };
    for (const auto& c : cases) {
        const TarvikReconciliation reconciliation{"load", "Load", c.predicted,
                                                  TarvikMeasure::measured(c.actual, "run")};
        EXPECT_NEAR(reconciliation.drift(), c.drift, 1e-9) << c.actual;
        EXPECT_EQ(reconciliation.wasHonest(), c.honest) << c.actual;
    }
}

TEST(MeasureTest, JsonLeavesOutAnAbsentSpreadAndRefusesUnknownOrigins)
{
    EXPECT_EQ(tarvik::json::dump(tarvik::json::encode(TarvikMeasure::counted(2, "parts"))),
              R"({"value":2.0,"origin":"counted","basis":"parts"})");
    EXPECT_EQ(tarvik::json::decode<TarvikMeasure>(
                  tarvik::json::parse(R"({"value":2,"origin":"counted","basis":"parts","spread":null})")),
              TarvikMeasure::counted(2, "parts"));
    // The bad inputs are an unknown origin, a missing basis and a negative spread. JSON is
    // stricter here than the estimated factory, which takes -4 and still gives a proper range.
    for (const char* bad : {R"({"value":2,"origin":"guessed","basis":"x"})", R"({"value":2,"origin":"counted"})",
                            R"({"value":2,"origin":"estimated","basis":"x","spread":-1})"})
        EXPECT_THROW(tarvik::json::decode<TarvikMeasure>(tarvik::json::parse(bad)), tarvik::json::DecodeError) << bad;
}

} // namespace provenance_tests
