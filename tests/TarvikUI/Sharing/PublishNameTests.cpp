/*
 * Checks how text becomes a web name. normalise turns whatever was typed into a candidate, problem
 * gives the first rule a candidate breaks, suggestion starts a name from a document's, and host
 * gives the address it is served at. Tables of cases drive the checks and stream the failing input
 * into the message. The look-alike test also holds these rules against shareCodes::isStorableCode,
 * so that the two sides cannot drift apart.
 */
#include "Support/LookAlikeNames.hpp"
#include "TarvikKit/Sharing/ShareCodes.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Sharing/PublishName.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {

using Problem = TarvikPublishName::Problem;

TEST(PublishName, TypedTextIsNormalisedToACandidate)
{
    // A candidate need not be a valid name: "-hello" and "x-" keep their edge hyphen, and "" stays
    // empty. Runs collapse after characters are dropped, so the two spaces around the emoji leave
    // one hyphen. The cut comes at 32 characters, not bytes, as the é row shows.
    const struct {
        const char* typed;
        const char* candidate;
    } cases[] = {
        {"My Cool App", "my-cool-app"},
        {" hello", "-hello"},
        {"Café!", "café"},
        {"Cafe\u0301", "caf\u00E9"}, // an accent written as a combining mark joins its letter as one code point
        {"a__b  c", "a-b-c"},
        {"x--", "x-"},
        {"ÄRGER", "ärger"},
        {"\u00BD off", "\u00BD-off"},
        {"tab\tand\u00A0nbsp", "tabandnbsp"},
        {"emoji 🚀 app", "emoji-app"},
        {"", ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN", "abcdefghijklmnopqrstuvwxyzabcdef"},
        {"ééééééééééééééééééééééééééééééééééé", "éééééééééééééééééééééééééééééééé"},
    };
    for (const auto& attempt : cases)
        EXPECT_EQ(TarvikPublishName::normalise(attempt.typed), attempt.candidate) << attempt.typed;
}

TEST(PublishName, TheFirstProblemOfACandidateIsReported)
{
    const std::optional<Problem> none;
    // The order of the rules matters: "-abc!" has an edge hyphen and a bad character, and the
    // hyphen wins. Nothing is normalised here, so "Admin" fails on its capital before it could
    // count as reserved.
    const struct {
        const char* name;
        std::optional<Problem> problem;
    } cases[] = {
        {"a", Problem::tooShort},
        {"ab", Problem::tooShort},
        {"", Problem::tooShort},
        {"abc", none},
        {"abcdefghijklmnopqrstuvwxyzabcdef", none},
        {"abcdefghijklmnopqrstuvwxyzabcdefg", Problem::tooLong},
        {"-abc!", Problem::edgeHyphen},
        {"ab-", Problem::edgeHyphen},
        {"a-b", none},
        {"my--app", none},
        {"Admin", Problem::badCharacter},
        {"admin", Problem::reserved},
        {"admins", none},
        {"café", none},
        {"cafe\u0301", Problem::badCharacter},
        {"123", none},
        {"漢字漢字", Problem::badCharacter},
        {"my app", Problem::badCharacter},
        // No host-name form: a fraction, and a label longer than 63 bytes once encoded.
        {"\u00BD-off", Problem::badCharacter},
        {"aαаաბꙁⴀꝃbβбբგꙃⴁꝅcγвգდꙅⴂꝇdδгդეꙇⴃꝉ", Problem::badCharacter},
    };
    for (const auto& attempt : cases)
        EXPECT_EQ(TarvikPublishName::problem(attempt.name), attempt.problem) << attempt.name;
    EXPECT_EQ(TarvikPublishName::message(Problem::tooShort), TarvikL10n::s("publish.name.short", {3}));
    // Both sides of the line above would agree on a text with its number left out, so the 3 itself
    // is looked for.
    EXPECT_NE(TarvikPublishName::message(Problem::tooShort).find('3'), std::string::npos);
}

// The backend stores a web name by the same rule, so what the one refuses the other does too.
TEST(PublishName, TheLookAlikesOfATakenNameOrAPathAreNoNameTheBackendWouldStore)
{
    // Taken names must pass every check unchanged, or refusing their look-alikes would prove
    // little.
    for (const std::string_view taken : takenWebNames) {
        EXPECT_EQ(TarvikPublishName::normalise(taken), taken);
        EXPECT_FALSE(TarvikPublishName::problem(taken)) << taken;
        EXPECT_TRUE(shareCodes::isStorableCode(taken)) << taken;
    }
    for (const std::string_view lookAlike : lookAlikeWebNames) {
        // Either outcome is enough: the look-alike is rewritten into another name, or it is
        // refused as it stands.
        EXPECT_TRUE(TarvikPublishName::normalise(lookAlike) != lookAlike || TarvikPublishName::problem(lookAlike))
            << lookAlike;
        EXPECT_FALSE(shareCodes::isStorableCode(lookAlike)) << lookAlike;
    }
    // Relies on the second entry of takenWebNames being "café" with é as one code point.
    EXPECT_EQ(TarvikPublishName::normalise("Cafe\u0301"), takenWebNames[1]) << "typed, it names the taken one";
}

TEST(PublishName, ADocumentNameSuggestsANameAndANameItsHost)
{
    // "Go" gives "go", which is too short, so "my-" goes in front; with nothing left, "site"
    // stands in. "Admin" still suggests the reserved "admin", leaving the refusal to problem().
    const struct {
        const char* document;
        const char* suggestion;
    } cases[] = {
        {"Weather", "weather"}, {"Go", "my-go"}, {"!!", "my-site"},  {"", "my-site"},
        {"  ", "my--"},         {"A", "my-a"},   {"Admin", "admin"},
    };
    for (const auto& attempt : cases)
        EXPECT_EQ(TarvikPublishName::suggestion(attempt.document), attempt.suggestion) << attempt.document;
    EXPECT_EQ(TarvikPublishName::host("weather"), "weather.viruviredaro.app");
    EXPECT_EQ(TarvikPublishName::host("café"), "xn--caf-dma.viruviredaro.app");
    EXPECT_EQ(TarvikPublishName::servedSuffix(), ".viruviredaro.app \u2192");
}

} // namespace
} // namespace tarvik::testing
