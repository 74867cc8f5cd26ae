/*
 * Pins down the wording the builder sends to the model: the user turn, the follow-up after a
 * failed answer, the system text, and the knowledge modules folded into it. Expected strings are
 * written out here a second time, so a change of wording in the builder fails until both sides
 * agree. The encyclopedia tests check which modules a platform and brief select and how their
 * contents are joined; the system-text test then checks that joined result in its place between
 * the other sections. Temporary folders play the part of the installed modules, except in the last
 * test, which reads the shipped ones.
 */
#include "Support/TempFolder.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Builder/Encyclopedia.hpp"
#include "TarvikServices/Builder/Prompts.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <variant>

namespace {

namespace Prompts = tarvik::builderPrompts;
using tarvik::testing::TempFolder;

// The mode instructions are copied word for word and not taken from the builder, because comparing
// its output with its own constants would pass whatever they said.
constexpr std::string_view buildInstruction =
    "Mode: Build. Return a complete document unless you must ask questions first. If the brief is vague, return "
    "questions and omit document — never invent critical product decisions.";
constexpr std::string_view planInstruction =
    "Mode: Plan. Return thought + todos (3–8 concrete steps) and questions if anything is unclear. Do NOT return a "
    "document. Leave narration empty. The user will confirm before any build.";
constexpr std::string_view thinkingInstruction =
    "Mode: Thinking. Take a deeper pass: consider edge cases, naming, and empty states. Still return the envelope. "
    "Ask questions when unsure rather than guessing.";

// Returns a new, equal document on each call, so the expected JSON and the document handed to the
// prompt builder come from separate objects. They match as long as the encoding depends on content
// alone.
TarvikAppDocument promptSmallApp()
{
    TarvikAppDocument document{.name = "Jar"};
    document.screens.emplace_back("home", "Home", TarvikElement::Column{0, {}});
    return document;
}

TEST(BuilderPrompts, UserTurnOfEachModeForNewAndRevisedApps)
{
    const std::string revisedJSON = promptSmallApp().encoded();
    // Closes the turn of a revised app in place of "Return the envelope JSON only.", which ends
    // the turn of a new one.
    const std::string keepNames = "\n\nReturn the whole envelope, not a patch. Keep every collection name and field "
                                  "name that already exists — the user has data in them.";
    struct Case {
        std::string brief;
        bool revising;
        TarvikMode mode;
        std::string expected;
    };
    // Two rules for the brief show here. A blank one, empty or just whitespace, is replaced by the
    // sentence about the attached photo, whether the app is new or revised. Any other goes in
    // untouched: "  two  spaces \n" keeps its spaces and its line end, which together with the
    // blank line after it makes three line ends in a row before the closing sentence.
    const std::vector<Case> cases{
        {"a habit tracker", false, TarvikMode::plan,
         std::string(planInstruction) + "\n\nBrief:\n\na habit tracker\n\nReturn the envelope JSON only."},
        {"  two  spaces \n", false, TarvikMode::build,
         std::string(buildInstruction) + "\n\nBrief:\n\n  two  spaces \n\n\nReturn the envelope JSON only."},
        {" \n\t ", false, TarvikMode::thinking,
         std::string(thinkingInstruction) +
             "\n\nBrief:\n\nBuild a small useful app from the attached photo.\n\nReturn the envelope JSON only."},
        {"add a dark mode", true, TarvikMode::build,
         std::string(buildInstruction) + "\n\nHere is the app as it stands:\n\n" + revisedJSON +
             "\n\nChange it so that: add a dark mode" + keepNames},
        {"", true, TarvikMode::plan,
         std::string(planInstruction) + "\n\nHere is the app as it stands:\n\n" + revisedJSON +
             "\n\nChange it so that: Build a small useful app from the attached photo." + keepNames},
    };
    for (const Case& c : cases) {
        // No existing document is what makes the turn one for a new app. The document is wrapped
        // in an optional here because a bare document and nullopt have no common type for the
        // conditional.
        const auto existing = c.revising ? std::optional(promptSmallApp()) : std::nullopt;
        EXPECT_EQ(Prompts::userPrompt(c.brief, existing, c.mode), c.expected) << c.brief;
    }
}

TEST(BuilderPrompts, FollowUpHasItsSectionsInOrder)
{
    const TarvikStack swiftUI = TarvikStack::forPlatform(TarvikPlatform::ios);
    // Each problem becomes one "- where: what" line in the order given, so the first reads "- home
    // · Save: Save does nothing".
    const std::vector<TarvikDocumentProblem> two{
        {TarvikDocumentProblem::Kind::deadButton, "home · Save", "Save does nothing",
         TarvikDocumentProblem::Severity::broken},
        {TarvikDocumentProblem::Kind::linkToNothing, "detail", "No screen detail",
         TarvikDocumentProblem::Severity::broken},
    };
    const std::string problemsSection = Prompts::followUp(two, false, swiftUI);
    const std::string head = "These checks failed on the document you returned. Fix exactly these and change "
                             "nothing else. Keep questions empty.\n\n- home · Save: Save does nothing\n- detail: No "
                             "screen detail\n\nWhat each fix looks like:\n- A control wired to nothing";
    // Compares the start and the end but not the fixes between them, so their wording can change
    // freely as long as the first still opens with "A control wired to nothing". On a text shorter
    // than the head, substr returns what there is and the comparison fails without throwing.
    EXPECT_EQ(problemsSection.substr(0, head.size()), head);
    const std::string tail = "move the element into the row it belongs to.\n\nOmit `files` — the project has already "
                             "been received and must not be repeated.\n\nReturn the same envelope shape: thought, "
                             "plan, narration, document.";
    // Must stop the test when it fails: a shorter text would make the unsigned subtraction below
    // wrap round, and substr would throw on the huge offset.
    ASSERT_GE(problemsSection.size(), tail.size());
    EXPECT_EQ(problemsSection.substr(problemsSection.size() - tail.size()), tail);

    // With no problems, the section on failed checks disappears altogether. Asking for the files
    // also changes the last line, which now ends in "document, files" so that the shape asked for
    // matches the request.
    EXPECT_EQ(Prompts::followUp({}, true, TarvikStack::forPlatform(TarvikPlatform::android)),
              "Your answer had no `files`, so there is a preview and nothing to open. Return the whole project this "
              "time, in **Jetpack Compose** — entry point, every screen, models, a design-system file and a README, "
              "matching the document you just wrote. No stubbed bodies.\n\nReturn the same envelope shape: thought, "
              "plan, narration, document, files.");
    // With neither problems nor missing files, just the closing line on the envelope shape is
    // left.
    EXPECT_EQ(Prompts::followUp({}, false, swiftUI),
              "Return the same envelope shape: thought, plan, narration, document.");
    // Problems and missing files together: the order to omit the files has to go, since it would
    // contradict the request for the whole project in the same message.
    const std::string both = Prompts::followUp(two, true, swiftUI);
    EXPECT_EQ(both.find("Omit `files`"), std::string::npos);
    EXPECT_NE(both.find("in **SwiftUI** — entry point"), std::string::npos);
}

TEST(BuilderEncyclopedia, ModulesFollowPlatformAndTheFirstMatchingDomain)
{
    // The first brief holds words of two domains, "habit tracker" and "game", and the game wins,
    // so the order in which domains are tried is part of the result. Capitals make no difference,
    // as the bill brief shows. "track" alone and "trackmate" select nothing, although "Track my
    // water" selects the trackers, so a loosened match would show up here.
    const std::vector<std::pair<std::string, std::optional<std::string>>> briefs{
        {"a habit tracker game", "03-domains/games-3d.md"},
        {"Track my water", "03-domains/trackers.md"},
        {"a bookshop", "03-domains/booking-services.md"},
        {"SPLIT THE BILL with friends", "03-domains/finance-trading.md"},
        {"a recipe box", "03-domains/content-feed.md"},
        {"our neighbourhood", "03-domains/social-community.md"},
        {"trackmate", std::nullopt},
        {"a calculator", std::nullopt},
        {"track", std::nullopt},
    };
    for (const auto& [brief, module] : briefs)
        EXPECT_EQ(TarvikEncyclopedia::domainModule(brief), module) << brief;

    // A brief without a domain gives seven modules, in an order that matters because the brain
    // joins them in it. A matched domain is added right after the stack module, at index 5, which
    // makes eight for the mood journal.
    EXPECT_EQ(TarvikEncyclopedia::modules(TarvikPlatform::web, "a calculator"),
              (std::vector<std::string>{"00-pipeline/build-loop.md", "00-pipeline/real-data.md",
                                        "01-design/visual-quality.md", "05-document/elements.md",
                                        "02-stacks/web-vite-react.md", "00-pipeline/self-critique.md",
                                        "00-pipeline/repair.md"}));
    const auto eight = TarvikEncyclopedia::modules(TarvikPlatform::android, "a mood journal");
    // Stops the test on a wrong size, because the indexing below does no bounds check.
    ASSERT_EQ(eight.size(), 8U);
    EXPECT_EQ(eight[4], "02-stacks/android.md");
    EXPECT_EQ(eight[5], "03-domains/trackers.md");
}

TEST(BuilderEncyclopedia, BrainJoinsTheReadableModulesAndSkipsTheRest)
{
    TempFolder folder;
    // Surrounding whitespace is trimmed from a module, so the expected text below holds "Loop
    // text." with nothing around it.
    folder.write("00-pipeline/build-loop.md", "\n  Loop text.  \n\n");
    // Blank once trimmed, so the module is left out, heading included.
    folder.write("00-pipeline/real-data.md", " \n\t\n");
    // The byte 0xFF can't occur in UTF-8, so this module counts as unreadable and is dropped
    // without spoiling the others.
    folder.write("01-design/visual-quality.md", std::string("bad \xff byte"));
    folder.write("02-stacks/expo-universal.md", "Expo text.");
    folder.write("03-domains/trackers.md", "Tracker text.");
    const TarvikEncyclopedia::Root root = folder.path();

    // Of the eight modules for this platform and brief, three have usable text. The separator
    // stands between those three and not where a module was skipped, so there are no empty
    // sections and no rule at the end.
    EXPECT_EQ(TarvikEncyclopedia::brain(TarvikPlatform::expo, "a habit app", root),
              "<<< 00-pipeline/build-loop.md >>>\n\nLoop text.\n\n---\n\n<<< 02-stacks/expo-universal.md >>>\n\n"
              "Expo text.\n\n---\n\n<<< 03-domains/trackers.md >>>\n\nTracker text.");
    // The folder has no iOS stack module, and this brief asks for no domain, which leaves the loop
    // text alone.
    EXPECT_EQ(TarvikEncyclopedia::brain(TarvikPlatform::ios, "a calculator", root),
              "<<< 00-pipeline/build-loop.md >>>\n\nLoop text.");
    EXPECT_EQ(TarvikEncyclopedia::brain(TarvikPlatform::ios, "a habit app", std::nullopt), "");

    // Three readable modules are there already, yet the folder doesn't count as mounted: the
    // answer hangs on the elements module, which must exist and hold more than whitespace.
    EXPECT_FALSE(TarvikEncyclopedia::isMounted(root));
    folder.write("05-document/elements.md", "\n\n");
    EXPECT_FALSE(TarvikEncyclopedia::isMounted(root));
    folder.write("05-document/elements.md", "Elements.");
    EXPECT_TRUE(TarvikEncyclopedia::isMounted(root));
}

TEST(BuilderPrompts, SystemTextNamesThePlatformStackAndEncyclopedia)
{
    TempFolder folder;
    // The one module in the folder, so the section under "The bar" can be compared exactly for
    // each platform and whatever domain the brief might select.
    folder.write("05-document/elements.md", "ELEMENTS");
    const std::string example = TarvikAppExample::groomingSalon().encoded();
    const std::string opening = "You are Tarvik's builder. You produce two things from one brief, and they are "
                                "the same app seen twice:\n\n1. `document` — the app as data.";
    const std::string rulesEnd = "When the brief references another chat (@\"…\"), treat that transcript as source "
                                 "material.";
    struct Case {
        TarvikPlatform platform;
        std::string stackLine;
        std::string pathLine;
    };
    // The path lines carry the surrounding punctuation too, and the iOS one runs on to the next
    // heading, which fixes where the sample envelope ends.
    const std::vector<Case> cases{
        {TarvikPlatform::ios, "in **SwiftUI**, written in **swift**. This is what the user opens",
         "    { \"path\": \"Sources/App/App.swift\", \"contents\": \"…real swift…\" }\n  ]\n}\n\n## The bar\n\n"},
        {TarvikPlatform::android, "in **Jetpack Compose**, written in **kotlin**.",
         "{ \"path\": \"app/src/main/java/MainActivity.kt\", \"contents\": \"…real kotlin…\" }"},
        {TarvikPlatform::web, "in **React + TypeScript**, written in **typescript**.",
         "{ \"path\": \"src/App.tsx\", \"contents\": \"…real typescript…\" }"},
        {TarvikPlatform::expo, "in **Expo + React Native**, written in **typescript**.",
         "{ \"path\": \"app/(tabs)/index.tsx\", \"contents\": \"…real typescript…\" }"},
    };
    for (const Case& c : cases) {
        const TarvikStack stack = TarvikStack::forPlatform(c.platform);
        // Spells the platform names out by hand, so the upper-casing in the prompt is compared
        // with a result and not with itself. The last branch takes whatever is not one of the
        // first three, here expo.
        const std::string upper = c.platform == TarvikPlatform::web       ? "WEB"
                                  : c.platform == TarvikPlatform::ios     ? "IOS"
                                  : c.platform == TarvikPlatform::android ? "ANDROID"
                                                                          : "EXPO";
        const std::string text = Prompts::systemPrompt(c.platform, "anything", folder.path());
        EXPECT_EQ(text.substr(0, opening.size()), opening);
        EXPECT_NE(text.find(c.stackLine), std::string::npos) << upper;
        EXPECT_NE(text.find("\n\nTHE PLATFORM IS " + upper + ". Every file you write is " +
                            std::string(stack.language.rawValue()) + " or a config/asset file"),
                  std::string::npos);
        EXPECT_NE(text.find("THE DESIGN IS THE PLATFORM'S OWN: " + std::string(stack.designSystem()) +
                            ". Getting the language right"),
                  std::string::npos);
        EXPECT_NE(text.find(c.pathLine), std::string::npos) << upper;
        // This search and the next two span the seam between neighbouring sections, so a lost
        // blank line or a swapped section fails even if both texts are present.
        EXPECT_NE(text.find("## The bar\n\n<<< 05-document/elements.md >>>\n\nELEMENTS\n\n## The worked example\n\n"),
                  std::string::npos);
        EXPECT_NE(text.find("every enum spelling.\n\n" + example + "\n\n## Non-negotiables\n\n- Every screen"),
                  std::string::npos);
        EXPECT_NE(text.find("is one `list` and one `button` is rejected.\n- Every collection carries `records`"),
                  std::string::npos);
        EXPECT_NE(text.find("`John Doe` or `jane.doe@example.com`.\n- `theme.accent` is six hex digits"),
                  std::string::npos);
        ASSERT_GE(text.size(), rulesEnd.size());
        EXPECT_EQ(text.substr(text.size() - rulesEnd.size()), rulesEnd);
    }
    // Without a root the brain is empty, but the heading stays. Its blank line and the one before
    // the next heading then meet, which is why four line ends stand in a row.
    const std::string bare = Prompts::systemPrompt(TarvikPlatform::web, "a game", std::nullopt);
    EXPECT_NE(bare.find("\"contents\": \"…real typescript…\" }\n  ]\n}\n\n## The bar\n\n\n\n## The worked example"),
              std::string::npos);
}

// The shipped vocabulary must keep up with the document code: a kind added there and not here
// would be one the model never learns to write.
template <class Variant>
std::vector<std::string> promptCaseNames()
{
    std::vector<std::string> names;
    // Expands over the indices of the variant and appends the names in the order of its
    // alternatives. An alternative without a caseName stops the compilation, so a new kind can't
    // slip past unnoticed.
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (names.emplace_back(std::variant_alternative_t<I, Variant>::caseName), ...);
    }
    (std::make_index_sequence<std::variant_size_v<Variant>>());
    return names;
}

TEST(BuilderEncyclopedia, ShippedModulesAreInstalledAndNameEveryCase)
{
    // Fatal on purpose: the test dereferences the elements module further down, which would be
    // undefined if it weren't there.
    ASSERT_TRUE(TarvikEncyclopedia::isMounted());
    // Runs four platforms against seven briefs, six aimed at the different domains and one at
    // none, so that a path which is listed but not installed gets noticed.
    for (TarvikPlatform platform :
         {TarvikPlatform::ios, TarvikPlatform::android, TarvikPlatform::web, TarvikPlatform::expo})
        for (std::string_view brief : {"a game", "a salon", "a budget", "a habit", "a blog", "a club", "a calculator"})
            for (const std::string& path : TarvikEncyclopedia::modules(platform, brief))
                EXPECT_TRUE(TarvikEncyclopedia::module(path)) << path;

    const std::string elements = *TarvikEncyclopedia::module("05-document/elements.md");
    const auto kinds = promptCaseNames<TarvikElement::Kind>();
    // Pins the number of element kinds, so adding one means coming back here as well as to the
    // shipped text.
    EXPECT_EQ(kinds.size(), 25U);
    std::vector<std::string> all = kinds;
    for (auto names : {promptCaseNames<TarvikAction::Kind>(), promptCaseNames<TarvikSource::Kind>()})
        all.insert(all.end(), names.begin(), names.end());
    // These value names are written by hand and have to be kept in step by hand, unlike the names
    // read from the variants above.
    for (std::string_view value : {"text", "number", "flag"})
        all.emplace_back(value);
    // Looks for the opening of an example in backticks, such as `{"text":{ for text. A name
    // mentioned in prose isn't enough: the module has to show it as the key of a JSON object.
    for (const std::string& name : all)
        EXPECT_NE(elements.find("`{\"" + name + "\":{"), std::string::npos) << name;
}

} // namespace
