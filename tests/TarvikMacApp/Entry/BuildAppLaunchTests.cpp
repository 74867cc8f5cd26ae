/*
 * Launches the built application with -buildapp or -playapp and checks its printed feed, its exit
 * status and the packages it leaves on disk. The fixture supplies a local backend and a home
 * folder; launch() writes the session into the secrets file there and points the child process at
 * both through its environment. Tests then take file paths out of the output with named() and read
 * those files, often feeding a package into the next launch. A last test calls the argument parser
 * directly, with no process or backend.
 */
#include "BackendSupport/BackendFixture.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/AppWindows/PackageWatch.hpp"
#include "TarvikMacApp/Entry/BuildAppLaunch.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileSecretStore.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

namespace build_app_launch_tests {

using tarvik::Process;

// The built application asked to build an app, headless, against the local backend's shipped
// recordings, signed in with the session the desktop sign-in keeps and without any provider key.
class BuildAppLaunch : public tarvik::testing::BackendFixture {
protected:
    void SetUp() override
    {
        // The backend has to be running before the sign-in, whose session launch() later writes
        // out for the child.
        start(shippedRecordings());
        user = signIn("ada@example.org");
    }

    Process::Result launch(std::vector<std::string> arguments, bool signedIn = true)
    {
        // Each launch starts from no stored secrets, so a session left by an earlier launch cannot
        // sign in a run meant to be signed out. Removing a file that does not exist is no error.
        std::filesystem::remove(tarvik::folders::appFolder() / "secrets.json");
        if (signedIn) {
            // appFolder() in this process has to be the folder the child finds through
            // TARVIK_HOME, or the child would not see this session.
            tarvik::FileSecretStore store(tarvik::folders::appFolder() / "secrets.json");
            store.set(TarvikKeychain::service, TarvikOrbAuth::emailAccount, "ada@example.org");
            store.set(TarvikKeychain::service, TarvikOrbAuth::refreshAccount, user.refresh);
        }
        Process::Options options;
        options.arguments = {TARVIK_VIRUVIREDARO};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        // TARVIK_SECRETS selects the file store, matching the FileSecretStore filled above. The
        // backend address and key are read from the running server at each launch.
        options.environment = {{"TARVIK_HOME", home.path().string()},
                               {"TARVIK_SECRETS", "file"},
                               {"TARVIK_BACKEND_URL", server->url()},
                               {"TARVIK_BACKEND_KEY", server->publishableKey()},
                               {"PATH", "/usr/bin:/bin"}};
        options.timeout = std::chrono::seconds(120);
        return Process::run(options);
    }

    // The file a line beginning with `label` names, which must be there.
    static std::filesystem::path named(const std::string& output, const std::string& label)
    {
        // The leading line break makes the label match only at the start of a line, which also
        // means that a label on the very first line is not found.
        const auto at = output.find("\n" + label);
        EXPECT_NE(at, std::string::npos) << label << " missing from:\n" << output;
        // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used in one that returns a
        // value, so a missing label returns an empty path here before the offsets are computed.
        if (at == std::string::npos)
            return {};
        // The 1 steps over the line break. In "x\nPackage: /a/b\n" the match is at 1 and the label
        // has 9 characters, so the path starts at 11 and runs for 4 characters up to the next
        // break.
        const auto start = at + 1 + label.size();
        const std::filesystem::path file = output.substr(start, output.find('\n', start) - start);
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        return file;
    }

    // Holds the refresh token that launch() stores. A test that launches signed in more than once
    // has to replace it between launches.
    tarvik::testing::SignedIn user;
};

TEST_F(BuildAppLaunch, BuildsPrintsWritesThePackageAndIconsAndEndsWithoutAPreview)
{
    const Process::Result result = launch({"-buildapp", "a grooming salon", "-nopreview"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;
    EXPECT_TRUE(out.starts_with("Name: Pampered Paws\nThought: Replayed answer (no live model answered): a booking "
                                "app for a grooming salon"))
        << out;
    for (const char* line : {"\nPlan: A home tab with a hero that starts a booking\n",
                             "\nPlan: A booking flow that ends in a confirmation\n", "\nActivity: ", "\n  Edited ",
                             "\nApp: Pampered Paws\n", "\nScreen booking: "})
        EXPECT_NE(out.find(line), std::string::npos) << line << " missing from:\n" << out;
    EXPECT_EQ(out.find("FAILED"), std::string::npos) << "the recorded app passes the check";
    // Each step of the feed says its verb once, then what it touched or what it did.
    const auto explored = out.find("\n  Explored ");
    // The position is used as an index next, so the test must stop here if the step is missing.
    ASSERT_NE(explored, std::string::npos) << out;
    // The searched text is 12 characters long, so this is the first one after the verb, which must
    // be a count. The cast is needed because isdigit is undefined for negative char values.
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(out[explored + 12]))) << out;
    // A match would mean that a step naming a file was followed by a second verb.
    EXPECT_EQ(out.find(".screen Read "), std::string::npos) << out;
    EXPECT_EQ(out.find("\nTokens: 0 in, 0 out\n"), std::string::npos) << "the replay's usage is counted";
    EXPECT_NE(out.find("\nTokens: "), std::string::npos);
    const auto package = named(out, "Package: ");
    EXPECT_EQ(TarvikAppPackage::readFrom(package).name, "Pampered Paws");
    // The returned path is not needed; named() itself checks that the line is there and that the
    // file exists.
    named(out, "Icon 1024: ");
    named(out, "Icon 180: ");
}

// The brief the README gives builds what it asks for from the recordings, a revision of it stays
// that app, and each says it was answered from a recording, as the window playing it does.
TEST_F(BuildAppLaunch, TheReadmesHabitTrackerIsBuiltFromItsRecordingAndSaysSo)
{
    // The line breaks at both ends require the sentence to fill a line of its own.
    const std::string said = "\nRecorded: the backend answered from its recordings, not a model.\n";
    const Process::Result built = launch({"-buildapp", "make me a habit tracker app", "-nopreview"});
    EXPECT_EQ(built.exitCode, 0) << built.output;
    EXPECT_TRUE(built.output.starts_with("Name: Habit Tracker\nThought: Replayed answer (no live model answered): "
                                         "a habit tracker"))
        << built.output;
    EXPECT_NE(built.output.find(said), std::string::npos) << built.output;
    EXPECT_EQ(built.output.find("FAILED"), std::string::npos) << built.output;
    const auto package = named(built.output, "Package: ");
    EXPECT_EQ(TarvikAppPackage::readFrom(package).name, "Habit Tracker");
    EXPECT_TRUE(TarvikPackageBriefs::packageWasRecorded(package));

    // Each launch renews the session it was handed, which a second launch cannot use again.
    user = signIn("ada@example.org");
    const Process::Result revised = launch(
        {"-buildapp", "count the streak of each habit", "-revise", package.string(), "-nopreview"});
    EXPECT_EQ(revised.exitCode, 0) << revised.output;
    EXPECT_TRUE(revised.output.starts_with("Name: Habit Tracker\n")) << revised.output;
    EXPECT_NE(revised.output.find(said), std::string::npos) << revised.output;
    // The revision was written over the same path, so this asks about the revised package and not
    // the first one.
    EXPECT_TRUE(TarvikPackageBriefs::packageWasRecorded(package));

    // The stand-in builder is no recording of the backend's.
    const Process::Result mocked = launch({"-buildapp", "a habit tracker", "-mock", "-nopreview"}, false);
    EXPECT_EQ(mocked.exitCode, 0) << mocked.output;
    EXPECT_EQ(mocked.output.find("Recorded: "), std::string::npos) << mocked.output;
    EXPECT_FALSE(TarvikPackageBriefs::packageWasRecorded(named(mocked.output, "Package: ")));
}

TEST_F(BuildAppLaunch, ABrokenFirstDraftShowsTheFollowUpTurnThatMendsIt)
{
    const Process::Result result = launch({"-buildapp", "a broken grooming salon", "-nopreview"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The name is printed once for each turn. The first draft of this brief fails 3 checks, which
    // starts a second turn on its own within the same launch, and no failure may remain in the
    // final output.
    EXPECT_TRUE(result.output.starts_with("Name: Pampered Paws\nTurn 2: mending 3 failed checks\n"
                                          "Name: Pampered Paws\nThought: "))
        << result.output;
    EXPECT_EQ(result.output.find("FAILED"), std::string::npos) << result.output;
}

TEST_F(BuildAppLaunch, PlanModeEndsWithTheToDosAndTheQuestions)
{
    const Process::Result result = launch({"-buildapp", "a habit tracker", "-mode", "plan", "-nopreview"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The whole passage is searched as one piece, so the to-dos must come before the questions,
    // each option under its question, and the token count directly after the last option.
    EXPECT_NE(result.output.find("To-do: Decide the reminder times\nTo-do: Pick the accent colour\n"
                                 "To-do: Choose what is shared\n"
                                 "Question: Should habits repeat every day or on chosen days?\n"
                                 "  Option: Every day\n  Option: Chosen days\n"
                                 "Question: Who sees the check-ins?\n  Option: Only me\n  Option: A partner\n"
                                 "Tokens: "),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("Package: "), std::string::npos) << "a question ends the build";
}

TEST_F(BuildAppLaunch, TheStandInBuilderNeedsNoAccount)
{
    const Process::Result result = launch({"-buildapp", "a habit tracker", "-mock", "-nopreview"}, false);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(result.output.starts_with("Name: a habit tracker\n")) << result.output;
    EXPECT_NE(result.output.find("\nTokens: 0 in, 0 out\n"), std::string::npos) << result.output;
    named(result.output, "Package: ");

    // A change keeps the app it changes, which the feed reads as the previous document.
    TarvikAppDocument before = TarvikAppExample::groomingSalon();
    const auto package = TarvikAppPackage::write(before);
    const Process::Result revised = launch(
        {"-buildapp", "add a loyalty card", "-revise", package.string(), "-mock", "-nopreview"}, false);
    EXPECT_EQ(revised.exitCode, 0) << revised.output;
    // The brief of this change would be the name if the app were built afresh, so seeing the old
    // name shows that the package given with -revise was read.
    EXPECT_TRUE(revised.output.starts_with("Name: " + before.name + "\n")) << revised.output;
    EXPECT_NE(revised.output.find("\nActivity: "), std::string::npos) << revised.output;
}

TEST_F(BuildAppLaunch, ARevisionIsWrittenOverThePackageItRevisesWithItsBriefKept)
{
    // The package as a person may keep it, wrapped; the revision comes back in the writer's form.
    const TarvikAppDocument salon = TarvikAppExample::groomingSalon();
    const auto package = home / "salon.tarvikapp";
    // The wrapper puts the encoded app under a document key, and the revision has to accept that
    // form as input.
    tarvik::writeAtomically(package, "{\"schema\": 1, \"document\": " + TarvikAppPackage::encode(salon) + "}");
    const Process::Result revised = launch(
        {"-buildapp", "add a loyalty card", "-revise", package.string(), "-mock", "-nopreview"}, false);
    ASSERT_EQ(revised.exitCode, 0) << revised.output;
    const auto written = tarvik::readFileIfPresent(package);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, TarvikAppPackage::encode(salon));
    // The brief is looked up by the package's text, so it is found only if it was recorded for
    // exactly these bytes.
    EXPECT_EQ(TarvikPackageBriefs::find(*written), "add a loyalty card");

    // The app is kept among the made apps too, the package it came from as its first version.
    const auto kept = named(revised.output, "Package: ");
    // One step up from the package is the app's own folder, and the second step is the folder that
    // holds the made apps.
    EXPECT_EQ(kept.parent_path().parent_path(), tarvik::folders::appFolder() / "Apps");
    EXPECT_EQ(tarvik::readFileIfPresent(kept), written);
    // The version is compared as a decoded document and not as text, so the form in which it was
    // stored does not matter here.
    EXPECT_EQ(TarvikAppPackage::readFrom(kept.parent_path() / "Versions" / "1.tarvikapp"), salon);
}

TEST_F(BuildAppLaunch, EachMadeAppKeepsAFolderOfItsOwnThatNothingElseWritesOver)
{
    // Builds with the same brief each time, so that names collide, and returns the package path.
    // With -revise added it changes an existing app instead.
    const auto build = [this](std::vector<std::string> more) {
        std::vector<std::string> arguments{"-buildapp", "a habit tracker", "-mock", "-nopreview"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const Process::Result result = launch(arguments, false);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return named(result.output, "Package: ");
    };
    const auto first = build({});
    const auto apps = tarvik::folders::appFolder() / "Apps";
    EXPECT_EQ(first, apps / "a habit tracker" / "a habit tracker.tarvikapp");
    EXPECT_TRUE(std::filesystem::exists(first.parent_path() / "a habit tracker-icon-1024.png"));
    // The exact bytes of the first package are kept to prove later that neither the example nor
    // the second app touched it.
    const auto madeFirst = tarvik::readFileIfPresent(first);

    // An example of the same name is written back elsewhere, and a second app of the name gets a
    // folder of its own.
    TarvikAppDocument example = TarvikAppExample::habitTracker();
    // Giving the example the made app's name sets up the clash: were both written to the same
    // place, the first package would be lost.
    example.name = "a habit tracker";
    const auto examplePackage = home / "example.tarvikapp";
    tarvik::writeAtomically(examplePackage, TarvikAppPackage::encode(example));
    const Process::Result played = launch({"-playapp", examplePackage.string(), "-nopreview"}, false);
    EXPECT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(named(played.output, "Package: ").parent_path().parent_path(), apps);
    const auto second = build({});
    // Only the folder gets the number 2; the package inside keeps the plain name.
    EXPECT_EQ(second, apps / "a habit tracker 2" / "a habit tracker.tarvikapp");
    EXPECT_EQ(tarvik::readFileIfPresent(first), madeFirst);

    // Each revision keeps the version it replaced, and playing a made app writes no copy of it.
    build({"-revise", first.string()});
    build({"-revise", first.string()});
    EXPECT_EQ(tarvik::readFileIfPresent(first.parent_path() / "Versions" / "1.tarvikapp"), madeFirst);
    EXPECT_TRUE(std::filesystem::exists(first.parent_path() / "Versions" / "2.tarvikapp"));
    const Process::Result made = launch({"-playapp", first.string(), "-nopreview"}, false);
    // Playing a package that already lies among the made apps reports that very path, where the
    // example above was given another.
    EXPECT_EQ(named(made.output, "Package: "), first);
}

TEST_F(BuildAppLaunch, WhatCannotBeBuiltSaysWhyWithStatusOne)
{
    const tarvik::testing::TempFolder photos;
    // 500 KiB and 300 KiB make 800 KiB, over the limit of 700 that the message states, though
    // neither photo exceeds it alone. The contents are plain filler, since only the sizes count
    // for this refusal.
    const auto big = photos.write("big.png", std::string(500 * 1024, 'x'));
    const auto other = photos.write("other.jpg", std::string(300 * 1024, 'y'));
    const struct {
        std::vector<std::string> arguments;
        bool signedIn;
        std::string output;
    } cases[] = {
        {{"-buildapp", "a habit tracker", "-photo", big.string(), "-photo", other.string(), "-nopreview"},
         true,
         "build failed: the photos come to 800 KiB, more than the 700 KiB a build can send.\n"},
        {{"-buildapp", "a habit tracker", "-nopreview"}, false, "build failed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const Process::Result result = launch(c.arguments, c.signedIn);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        // The expected text is compared as the start of the output, so nothing may be printed
        // before the failure.
        EXPECT_TRUE(result.output.starts_with(c.output)) << result.output;
        EXPECT_EQ(result.output.find("Package: "), std::string::npos);
    }
}

} // namespace build_app_launch_tests

namespace build_app_launch_tests {

TEST(BuildAppArguments, AreReadOrRefusedWithTheReason)
{
    const auto from = [](std::vector<std::string> arguments) {
        // The program's name takes the first place, as on a real command line, so that each case
        // lists only its options.
        arguments.insert(arguments.begin(), "viruviredaro");
        return TarvikBuildAppLaunch::from(tarvik::LaunchArguments(std::move(arguments)));
    };
    // std::get throws if the arguments were refused, which fails the test at once instead of
    // checking an empty result.
    const auto read = std::get<TarvikBuildAppLaunch>(
        from({"-buildapp", "a shop", "-mode", "thinking", "-platform", "web", "-photo", "a.png", "-photo", "b.jpg",
              "-revise", "shop.tarvikapp", "-mock", "-nopreview"}));
    EXPECT_EQ(read.brief, "a shop");
    EXPECT_EQ(read.mode, TarvikMode::thinking);
    EXPECT_EQ(read.platform, TarvikPlatform::web);
    // -photo may be given more than once, and the files keep the order in which they were named.
    EXPECT_EQ(read.photos, (std::vector<std::filesystem::path>{"a.png", "b.jpg"}));
    EXPECT_EQ(read.revise, std::filesystem::path("shop.tarvikapp"));
    EXPECT_TRUE(read.mock);
    EXPECT_FALSE(read.preview);

    const struct {
        std::vector<std::string> arguments;
        std::string refusal;
    } refused[] = {
        {{"-buildapp", " \n"}, "-buildapp needs the brief after it, as in: -buildapp \"a habit tracker\""},
        {{"-buildapp", "x", "-mode", "fast"}, "-mode takes one of plan, build and thinking."},
        {{"-buildapp", "x", "-platform"}, "-platform takes one of ios, android, web and expo."},
        {{"-buildapp", "x", "-photo"}, "-photo needs the photo's file after it."},
        {{"-buildapp", "x", "-revise"}, "-revise needs the .tarvikapp package of the app to change after it."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.refusal);
        const auto outcome = from(c.arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
        EXPECT_EQ(std::get<std::string>(outcome), c.refusal);
    }
    const auto unknownModel = from({"-buildapp", "x", "-model", "Nope"});
    ASSERT_TRUE(std::holds_alternative<std::string>(unknownModel));
    // Only the beginning is compared, because the list of model names follows it.
    EXPECT_TRUE(std::get<std::string>(unknownModel).starts_with("There is no model called \"Nope\". Name one of: "));
}

} // namespace build_app_launch_tests
