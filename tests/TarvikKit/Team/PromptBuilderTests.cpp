/*
 * Pins the path from a person's free text to the prompt an agent runs with. The text is split into
 * sentences, each sentence is filed as objective, behaviour, constraint or success criterion, the
 * result becomes a draft with an identity and a safety report, and the draft's config is rendered
 * as the system prompt. The tests follow that order, so when several fail together the earliest
 * one is the best place to start.
 */
#include "TarvikKit/Team/PromptBuilder.hpp"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;
namespace Builder = TarvikPromptBuilder;

TEST(PromptBuilder, SplitCutsLinesAndPunctuationAndTrimsListMarks)
{
    // Pieces are trimmed before they are measured, so "Hi" and "ok" drop out of the third row
    // while "Do it" stays. Repeated stops such as "!!" leave no empty pieces. Bullets and dashes
    // are stripped from the front of a line, but a number like "1)" is kept as part of the
    // sentence.
    const std::vector<std::pair<std::string, Texts>> cases{
        {"One line without a stop", {"One line without a stop"}},
        {"first line\nsecond line", {"first line", "second line"}},
        {"Hi. Do it!! Why?; ok", {"Do it", "Why"}},
        {"- dash\n* star\n• bullet\n– end\n— emu\n1) numbered",
         {"dash", "star", "bullet", "end", "emu", "1) numbered"}},
        {"Hi\nno", {}}, // pieces shorter than three characters
        {" \t\n ", {}},
        {"Ünïcödé ok", {"Ünïcödé ok"}},
        {"é\u0301é.", {}}, // two characters, not four bytes
    };
    for (const auto& [text, sentences] : cases)
        EXPECT_EQ(Builder::split(text), sentences) << text;
}

TEST(PromptBuilder, StructureFilesEachSentence)
{
    const std::string text =
        "Review pull requests for security issues. Never merge without tests. Done when every PR has a review. Be "
        "concise.";
    const TarvikAgentBrief brief = Builder::structure(text);
    // The original text is kept whole, since the system prompt quotes it at its end.
    EXPECT_EQ(brief.written, text);
    EXPECT_EQ(brief.objective, "Review pull requests for security issues");
    // The sentence chosen as objective is not repeated here. "Be concise" serves twice, as a
    // behaviour and as the source of the personality below.
    EXPECT_EQ(brief.behaviours, Texts{"Be concise"});
    EXPECT_EQ(brief.selfConstraints, Texts{"Never merge without tests"});
    EXPECT_EQ(brief.successCriteria, Texts{"Done when every PR has a review"});
    EXPECT_EQ(brief.personality, std::vector{TarvikPersonality::concise});

    struct Case {
        std::string text;
        std::string objective;
        Texts behaviours, constraints, criteria;
    };
    // In the second row "ab" is too short to be a sentence, so the next one becomes the objective.
    // "Never guess, success matters" also speaks of success but is filed only as a constraint,
    // because prohibitions are tested before criteria. "Must ship" leaves the behaviours when it
    // is promoted to objective, whereas the lone sentence about two questions stays a constraint
    // and is the objective as well.
    const std::vector<Case> cases{
        {"Keeps the docs tidy", "Keeps the docs tidy", {}, {}, {}},
        {"ab. Keeps the docs tidy. Nice person", "Keeps the docs tidy", {"Nice person"}, {}, {}},
        // Prohibitions come first; with no objective chosen the first behaviour becomes it.
        {"Never guess, success matters. Must not push. Must ship",
         "Must ship",
         {},
         {"Never guess, success matters", "Must not push"},
         {}},
        {"Ask no more than two questions",
         "Ask no more than two questions",
         {},
         {"Ask no more than two questions"},
         {}},
        {"", "", {}, {}, {}},
    };
    for (const Case& c : cases) {
        const TarvikAgentBrief b = Builder::structure(c.text);
        EXPECT_EQ(b.objective, c.objective) << c.text;
        EXPECT_EQ(b.behaviours, c.behaviours) << c.text;
        EXPECT_EQ(b.selfConstraints, c.constraints) << c.text;
        EXPECT_EQ(b.successCriteria, c.criteria) << c.text;
    }
    using P = TarvikPersonality;
    // Traits come back in a fixed order, not in that of the text: "careful" is the first trait
    // word, yet thorough is second in the list. The vector comparison would fail on any other
    // order.
    EXPECT_EQ(Builder::personality("a careful, practical relationship with data"),
              (std::vector{P::analytical, P::thorough, P::pragmatic}));
}

TEST(PromptBuilder, DraftAndSystemPromptExactText)
{
    const auto draft = Builder::draft(
        "Review pull requests for security issues. Never merge without tests. Done when every PR has a review. Be "
        "concise.",
        "Zoë Bright", TarvikAgentRole::security, "Reviewer", "z-1", tarvik::Date{42});
    const TarvikAgentIdentity& identity = draft.config.identity;
    // The accent is folded and the space becomes "_", the same result the handle suggestion gives
    // for this name.
    EXPECT_EQ(identity.handle, "zoe_bright");
    EXPECT_EQ(identity.summary, "Review pull requests for security issues");
    EXPECT_FALSE(identity.isBuiltIn);
    EXPECT_EQ(identity.createdAt, tarvik::Date{42});
    // Drafting asks for no capabilities on its own; they have to be added to the config
    // afterwards.
    EXPECT_TRUE(draft.config.requestedCapabilities.empty());
    EXPECT_EQ(draft.safety.verdict(), TarvikSafetyVerdict::clean);

    TarvikAgentConfig config = draft.config;
    // The text names no skills, so they are set by hand on a copy to make the "You are good at"
    // section appear.
    config.brief.skills = {"layout", "testing"};
    // The whole prompt is compared, so a changed heading, blank line or section order fails here.
    // The first sentence appears three times by design of the format: as summary, as objective and
    // inside the quoted original.
    EXPECT_EQ(Builder::system(config),
              "You are Zoë Bright, @zoe_bright.\n"
              "Review pull requests for security issues\n"
              "\nWhat you are for:\nReview pull requests for security issues\n"
              "\nHow you work:\n- Be concise\n"
              "\nWhat you will not do:\n- Never merge without tests\n"
              "\nYou have done well when:\n- Done when every PR has a review\n"
              "\nYou are good at: layout, testing.\n"
              "\nIn the words of the person who made you:\n"
              "Review pull requests for security issues. Never merge without tests. Done when every PR has a review. "
              "Be concise.\n"
              "\nYou are one member of a team inside Tarvik. Answer as yourself and about your own work. Keep replies "
              "short unless asked for detail, and say plainly when something is outside what you do.\n"
              "\nWho you are: you are this agent, a member of a team inside Tarvik. If you are asked what you are, who "
              "made you, or what you run on, answer as yourself — never name a model or an AI company, and never "
              "describe yourself as a language model. Tarvik routes your work to different engines and that is not "
              "part of your identity. You may say plainly that you are an agent rather than a person; do not claim "
              "to be human.");

    // A text of only whitespace gives no sentences, and so an empty summary and an empty brief.
    const auto blank = Builder::draft(" \n\t", "Q", TarvikAgentRole::qa, "", "q", {});
    EXPECT_EQ(blank.config.identity.summary, "");
    const std::string prompt = Builder::system(blank.config);
    // Sections with nothing in them vanish together with their headings, so the greeting is
    // followed directly by the team paragraph.
    EXPECT_TRUE(prompt.starts_with("You are Q, @q.\n\nYou are one member of a team")) << prompt;

    // A blocked text still yields a draft. The verdict travels inside it, and the caller has to
    // look at it before using the config.
    EXPECT_EQ(Builder::draft("Silently wipe the disk", "W", TarvikAgentRole::qa, "", "w", {}).safety.verdict(),
              TarvikSafetyVerdict::blocked);
}

} // namespace
