/*
 * Runs the built application as a separate process with -brain over a temporary project folder and
 * checks what it prints about the changes between two runs. A first run with -json gives a
 * document, which is saved to a file; the test then edits the folder or leaves it alone, and hands
 * that file to a later run through -since. The order of steps matters, as later runs read both the
 * saved documents and the project files that earlier steps left behind.
 */
#include "Support/TempFolder.hpp"
#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvik::testing::brain_change_launch_tests {

class BrainChangeLaunchTest : public ::testing::Test {
protected:
    Process::Result brain(std::vector<std::string> arguments) const
    {
        Process::Options options;
        options.arguments = {TARVIK_VIRUVIREDARO, "-brain", project.path().string()};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // The application's home lies in a temporary folder of its own, so what a run stores there
        // does not land in the project being compared.
        options.environment = {{"TARVIK_HOME", (home / "home").string()}, {"PATH", "/usr/bin:/bin"}};
        options.separateErrorOutput = true;
        options.timeout = std::chrono::seconds(60);
        return Process::run(options);
    }

    // With -json the document comes first, on one line.
    static TarvikBrain document(const Process::Result& result)
    {
        // Without a line break find gives npos and substr takes the whole output, so a document
        // printed without one decodes too.
        return json::decode<TarvikBrain>(json::parse(result.output.substr(0, result.output.find('\n'))));
    }

    static void expectLines(const Process::Result& result, std::initializer_list<const char*> lines)
    {
        // ASSERT_EQ leaves only this helper: a failed run skips the line checks below, but the
        // calling test carries on.
        ASSERT_EQ(result.exitCode, 0) << result.output;
        for (const char* line : lines)
            EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
    }

    TempFolder project, home;
};

TEST_F(BrainChangeLaunchTest, ComparesWithTheEarlierBrainAndChecksWhatTheTextForesaw)
{
    project.write("src/user.ts", "export class User {}");
    project.write("src/billing.ts", "import { User } from './user'");
    project.write("src/views/page.ts", "import './billing'");
    const auto first = brain({"-json"});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    project.write("earlier.json", first.output);

    // The page goes, a cart comes: the user's impact foresees the page and not the cart.
    std::filesystem::remove(project / "src/views/page.ts");
    project.write("src/cart.ts", "export const cart = []");
    const std::string since = (project / "earlier.json").string();
    const auto compared = brain({"-since", since, "-ask", "change the user"});
    // billing.ts imports user.ts and page.ts imports billing.ts, so the text predicts those 3
    // parts. The real change is page.ts and cart.ts: the first was predicted, the second was not,
    // hence 1 of 2 or 50%. The two predicted parts that stayed as they were count as overreach.
    expectLines(compared, {"Parts added: src/cart.ts\n", "Parts removed: src/views/page.ts\n",
                           "Dependencies: 0 added, 1 removed\n",
                           "Prediction check of \"change the user\": hit src/views/page.ts; missed src/cart.ts; "
                           "overreach src/billing.ts, src/user.ts\n",
                           "Recall: 50% (1 of 2 changed parts were predicted)\n"});
    EXPECT_EQ(compared.output.find("New decision"), std::string::npos);
    const auto unasked = brain({"-since", since});
    expectLines(unasked, {"Parts added: src/cart.ts\n"});
    EXPECT_EQ(unasked.output.find("Prediction check"), std::string::npos);

    // Kept as a change in the brain's history, which the next run counts.
    const auto kept = brain({"-since", since, "-ask", "change the user", "-json"});
    ASSERT_EQ(kept.exitCode, 0) << kept.output;
    const TarvikBrain written = document(kept);
    ASSERT_EQ(written.evolution.size(), 1u);
    const TarvikEvolutionEvent& event = written.evolution[0];
    EXPECT_EQ(event.kind, TarvikEvolutionKind::change);
    EXPECT_EQ(event.intent, "change the user");
    // Stops the test before the optional values are dereferenced below.
    ASSERT_TRUE(event.predicted && event.actual);
    EXPECT_EQ(event.predicted->components, 3);
    EXPECT_EQ(event.actual->filesChanged, 2);
    EXPECT_EQ(event.actual->unpredicted, (std::vector<std::string>{"src/cart.ts"}));
    EXPECT_EQ(event.outcome, TarvikEvolutionOutcome::unverified);
    EXPECT_TRUE(document(brain({"-since", since, "-json"})).evolution.empty()) << "without a text nothing is added";

    // Only the first line is the document, so the report after it is cut off. The folder has not
    // changed since that run, hence no added parts, while its one prediction missed cart.ts and so
    // counts as analysed but not complete.
    project.write("later.json", kept.output.substr(0, kept.output.find('\n')));
    expectLines(brain({"-since", (project / "later.json").string()}),
                {"Predictions analysed: 1, complete: 0, share: 0%\n", "Missed by \"change the user\": src/cart.ts\n",
                 "Parts added: none\n"});
}

// A file whose name is not UTF-8 is named in the document so that the same, unchanged folder
// compared with it later shows no change at all.
TEST_F(BrainChangeLaunchTest, AFileNameThatIsNotUtf8SurvivesTheDocument)
{
    // A lone BB byte cannot start a UTF-8 character, while C3 A9 in the next name is a valid
    // two-byte one. The letter o after each escape is no hex digit, so it ends the escape.
    project.write("src/st\xBBore.ts", "export const a = 1;\n");
    project.write("src/st\xC3\xA9ore.ts", "export const b = 2;\n");
    const auto first = brain({"-json"});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    // Saving the document outside the project keeps the compared folder exactly as the first run
    // saw it.
    const TempFolder elsewhere;
    elsewhere.write("earlier.json", first.output);
    const auto compared = brain({"-since", (elsewhere / "earlier.json").string()});
    expectLines(compared, {"Since ", ": 0 of 2 components unverified or orphaned\n", "Parts added: none\n",
                           "Parts removed: none\n"});
    EXPECT_EQ(compared.output.find("Signal Context: bad"), std::string::npos) << compared.output;
}

} // namespace tarvik::testing::brain_change_launch_tests
