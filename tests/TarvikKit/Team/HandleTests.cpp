/*
 * Pins how typed text becomes a handle, which rule a bad handle breaks first, what a display name
 * is turned into, and how a directory assigns handles to owners. The tests on TarvikHandle are
 * tables of independent calls, so their rows can be reordered or extended freely. The directory
 * test instead runs its claims in sequence against one object, and the checks after the loop read
 * the state those claims leave behind.
 */
#include "TarvikKit/Team/Handle.hpp"

#include <gtest/gtest.h>

namespace {

using Problem = TarvikHandle::Problem;
using Claim = TarvikHandleClaim;
using Kind = TarvikHandleClaim::Kind;

TEST(Handle, Normalise)
{
    // Only one leading "@" is dropped, so "@@bob" keeps its second. Spaces, dots and hyphens are
    // replaced one for one: the dot and the space in "Mr. Smith" give two underscores.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  @Bob \n", "bob"},
        {"@@bob", "@bob"},
        {"Mr. Smith-Jones", "mr__smith_jones"},
        {"ÄNNE", "änne"},
        {"Cafe\u0301", "caf\u00e9"}, // a separate accent composes with its letter
        {"", ""},
    };
    for (const auto& [typed, handle] : cases)
        EXPECT_EQ(TarvikHandle::normalise(typed), handle) << typed;
}

TEST(Handle, CheckGivesTheFirstBrokenRule)
{
    // Stored with a capital so that the "nova" and "NOVA" rows both need a comparison that ignores
    // case.
    const std::set<std::string> taken{"Nova"};
    // The rules see the normalised handle: "@" is empty by then and thus too short, and "-bob"
    // starts with a symbol because its hyphen has become "_". For the same reason "Every-One"
    // passes as "every_one" while "EVERYONE" is reserved. Twenty characters are still accepted and
    // twenty-one are not.
    const std::vector<std::pair<std::string, std::optional<Problem>>> cases{
        {"bob", std::nullopt},
        {"@Zoë_2", std::nullopt},
        {"straße", std::nullopt},
        {"жора", std::nullopt},
        {"a\u0663", std::nullopt}, // an Arabic-Indic digit is a number
        {"   ", Problem::tooShort},
        {"@", Problem::tooShort},
        {"abcdefghijklmnopqrst", std::nullopt},
        {"abcdefghijklmnopqrstu", Problem::tooLong},
        {"éééééééééééééééééééé", std::nullopt}, // counted in characters, not bytes
        {"bob!", Problem::badCharacters},
        {"李雷", Problem::badCharacters},
        {"bob😀", Problem::badCharacters},
        {"tarvik\u200d", Problem::badCharacters}, // a joiner that draws nothing is not a way round "tarvik"
        {"no\u200cva", Problem::badCharacters},
        {"nova\ufe0f", Problem::badCharacters},
        {"9lives", Problem::startsWithNumber},
        {"_bob", Problem::startsWithSymbol},
        {"-bob", Problem::startsWithSymbol},
        {"admin", Problem::reserved},
        {"@Tarvik", Problem::reserved},
        {"Every-One", std::nullopt},
        {"EVERYONE", Problem::reserved},
        {"nova", Problem::taken},
        {"NOVA", Problem::taken},
    };
    for (const auto& [handle, problem] : cases) {
        EXPECT_EQ(TarvikHandle::check(handle, taken), problem) << handle;
        EXPECT_EQ(TarvikHandle::isValid(handle, taken), !problem) << handle;
    }
}

TEST(Handle, Suggestion)
{
    // Unlike normalise, a run of separators shrinks to one "_" and the ends are trimmed, and "ë"
    // loses its mark while Cyrillic letters stay. The last name has 19 letters, so the "_" is its
    // twentieth character and survives the cut. A suggestion can still fail check, as "42_things"
    // starts with a number.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Zoë Bright", "zoe_bright"},
        {"  --Ann   O'Neil!! ", "ann_o_neil"},
        {"Жора Иванов", "жора_иванов"},
        {"42 Things", "42_things"},
        {"!!!", ""},
        {"", ""},
        {"Abcdefghijklmnopqrs tuv", "abcdefghijklmnopqrs_"}, // the cut may fall after a "_"
    };
    for (const auto& [name, handle] : cases)
        EXPECT_EQ(TarvikHandle::suggestion(name), handle) << name;
}

TEST(HandleDirectory, ClaimsAndAvailability)
{
    MockHandleDirectory directory(std::map<std::string, std::string>{{"Nova", "user-1"}});

    struct Step {
        std::string handle;
        std::string owner;
        Claim outcome;
    };
    // Order matters: "nova" must still belong to user-1 for the first two outcomes, and the final
    // claim gives it up, since an owner holds one handle at a time.
    const std::vector<Step> steps{
        {"nova", "user-1", {Kind::alreadyYours, std::nullopt}},
        {"@NOVA", "user-2", {Kind::taken, std::nullopt}}, // a look-alike in case is the same handle
        {"root", "user-2", Claim::invalid(Problem::reserved)},
        {"9", "user-2", Claim::invalid(Problem::startsWithNumber)},
        {"Orbit", "user-2", {Kind::claimed, std::nullopt}},
        {"comet", "user-1", {Kind::claimed, std::nullopt}}, // releases "nova"
    };
    for (const Step& step : steps)
        EXPECT_EQ(directory.claim(step.handle, step.owner), step.outcome) << step.handle << " for " << step.owner;

    EXPECT_EQ(directory.owner("orbit"), "user-2");
    EXPECT_EQ(directory.owner("COMET"), "user-1");
    EXPECT_EQ(directory.owner("nova"), std::nullopt);
    EXPECT_TRUE(directory.isAvailable("Nova"));
    EXPECT_FALSE(directory.isAvailable("Comet")) << "not available even to the one who holds it";
    // Nobody has claimed "help" or the empty handle, so being unheld is not enough to be
    // available.
    EXPECT_FALSE(directory.isAvailable("help"));
    EXPECT_FALSE(directory.isAvailable(""));
}

} // namespace
