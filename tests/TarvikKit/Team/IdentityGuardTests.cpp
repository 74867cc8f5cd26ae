/*
 * Pins the text that tells an agent who it is, and the filter that takes claims of being some
 * model out of its replies. A sentence counts as such a claim only when two kinds of wording meet
 * in it, and cleaning swaps the first claim for the agent's own introduction. The last test covers
 * the separate decision whether a team lacks a role that a request calls for.
 */
#include "TarvikKit/Team/IdentityGuard.hpp"

#include "TarvikPlatform/Text.hpp"

#include <gtest/gtest.h>

namespace {

TEST(IdentityGuard, InstructionIsTheFixedParagraph)
{
    // The length is in graphemes, so the long dash in the text counts once although it takes three
    // bytes in UTF-8.
    EXPECT_EQ(tarvik::text::graphemeCount(TarvikIdentityGuard::instruction), 413u);
    EXPECT_TRUE(TarvikIdentityGuard::instruction.starts_with("\nWho you are: you are this agent"));
    EXPECT_EQ(TarvikIdentityGuard::replacement("Nova"), "I'm Nova, an agent on your team in Tarvik.");
}

TEST(IdentityGuard, SelfDescriptionNeedsAMakerWordAndASelfPhraseAsWholeWords)
{
    const std::vector<std::pair<std::string, bool>> cases{
        {"As GPT, I am here to help.", true},
        {"I am here to help.", false},
        {"Claude Monet painted this.", false},
        {"I was trained by OpenAI.", true},
        {"I'm running on GPT-4o today.", true},
        {"Im Claude.", true},
        {"Я — языковая модель.", true},
        // Whole words: "him " and "kim " hold no "im ", "llamas" no "llama".
        {"I told him about Llama.", false},
        {"The llamas were made by hand.", false},
        {"Kim Jong's opus is long.", false},
    };
    for (const auto& [sentence, expected] : cases)
        EXPECT_EQ(TarvikIdentityGuard::isSelfDescription(sentence), expected) << sentence;
}

TEST(IdentityGuard, CleanReplacesTheFirstSelfDescriptionAndDropsTheRest)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Hello! I'm Claude, made by Anthropic. Let's start.",
         "Hello! I'm Nova, an agent on your team in Tarvik. Let's start."},
        {"I am Claude. Sure. I was built by Anthropic! Done?",
         "I'm Nova, an agent on your team in Tarvik. Sure. Done?"},
        {"I'm ChatGPT.", "I'm Nova, an agent on your team in Tarvik."},
        {"  Nothing  to see.   Really  ", "  Nothing  to see.   Really  "},
        {"Line one\nI am an LLM\nLine three", "Line one\n I'm Nova, an agent on your team in Tarvik. Line three"},
    };
    for (const auto& [reply, cleaned] : cases)
        EXPECT_EQ(TarvikIdentityGuard::clean(reply, "Nova"), cleaned) << reply;
}

TEST(Hiring, NeedsAConfidentRoleOtherThanCustom)
{
    // "test" and "audit": qa and security half each, the tie to qa; three roles: below the bar.
    const auto half = TarvikHiring::need("Please test and audit this", {"qa"});
    // Guards the dereferences below, because need returns an optional.
    ASSERT_TRUE(half);
    EXPECT_EQ(*half, (TarvikHiringNeed{"qa", {"test"}, true}));
    // The same request leads to no hire when qa is on the team, and to a hire when only an
    // engineer is.
    EXPECT_FALSE(half->shouldHire());
    EXPECT_TRUE(TarvikHiring::need("Please test and audit this", {"engineer"})->shouldHire());
    EXPECT_EQ(TarvikHiring::need("test the code and audit the layout", {}), std::nullopt);
    EXPECT_EQ(TarvikHiring::need("nothing in particular", {}), std::nullopt);
}

} // namespace
