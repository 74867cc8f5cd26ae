/*
 * Launches the built application as a separate process and judges it by its exit status, its
 * printed text, the files it leaves and, on an X server, its windows. The fixture gives each test
 * fresh folders, and options() turns a list of arguments into a launch confined to them; a test
 * then adjusts that launch and passes it to Process::run or to onXServerOfItsOwn. Tests that need
 * a running application keep it on a second thread, wait for its instance socket, and stop and
 * join that thread before reading its result. One-shot modes run to their end, and several tests
 * then take the absence of the socket as proof that no full application was started.
 */
#include "Support/FolderEvents.hpp"
#include "Support/SilentBus.hpp"
#include "Support/TempFolder.hpp"
#include "Support/XServer.hpp"
#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikMacApp/Entry/InstanceLink.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/AppDocument/DocumentBudget.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Drive/DrivePlan.hpp"
#include "bench/BigLibrary.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::testing {

// The built application, started headless in folders of its own: its data under TARVIK_HOME, its
// instance socket under XDG_RUNTIME_DIR, and a backend address where nothing answers.
class ApplicationTest : public ::testing::Test {
protected:
    // The runtime folder must exist before a launch names it as XDG_RUNTIME_DIR, and that
    // variable's specification asks for a folder only its owner can enter, hence the permissions.
    void SetUp() override
    {
        std::filesystem::create_directories(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    }

    // Takes the arguments by value because the application's own path is put in front of them.
    // That path is therefore argument 0 of the launch, which is why the tests of -args expect it
    // at [0]. The caller gets a plain value to change before running: more environment, an input,
    // separate error output.
    Process::Options options(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), TARVIK_VIRUVIREDARO);
        Process::Options options;
        options.arguments = std::move(arguments);
        options.environment = {
            {"QT_QPA_PLATFORM", "offscreen"},
            {"TARVIK_HOME", (home / "home").string()},
            {"XDG_RUNTIME_DIR", runtime().string()},
            {"TARVIK_BACKEND_URL", "http://127.0.0.1:9"},
            {"PATH", "/usr/bin:/bin"},
        };
        // A sanitizer build's application reads the same list of library leaks as the tests.
        if (const char* leaks = std::getenv("LSAN_OPTIONS"))
            options.environment["LSAN_OPTIONS"] = leaks;
        // A launch that hangs comes back with timedOut set after a minute instead of holding up
        // the whole run. Tests of windows and frames check that flag to tell a hang from a wrong
        // answer.
        options.timeout = std::chrono::seconds(60);
        return options;
    }

    // Runs the shell `commands`, with the built application as "$1", on an X server of its own (a
    // free display, 1280 by 800), which is stopped after them; ends with the commands' status.
    Process::Result onXServerOfItsOwn(const std::string& commands) const
    {
        // An empty argument list is enough here: what to run comes from the shell commands, and
        // this launch supplies the environment, the time limit and the folders.
        auto run = options({});
        // Puts temporary files in the test's own folder, so they go when it goes.
        run.environment["TMPDIR"] = home.path().string();
        // The qualified name is needed: inside the class the bare name finds this one-parameter
        // method, which hides the free function of the same name.
        return tarvik::testing::onXServerOfItsOwn(std::move(run), commands, {TARVIK_VIRUVIREDARO});
    }

    // Lies beside the data folder, not inside it: TARVIK_HOME is "home" within the temporary
    // folder and this is "runtime" within the same one.
    std::filesystem::path runtime() const { return home / "runtime"; }
    // The path the tests expect the application to listen on. waitForInstance() makes the folder
    // around it but not the socket, so the file's existence still says that an application was
    // started.
    std::filesystem::path socket() const { return runtime() / "viruviredaro" / "instance.sock"; }

    // Waits, without polling, for the running application's instance socket to be put in place:
    // it appears only once the application listens there.
    bool waitForInstance() const
    {
        // The folder is made ahead of the application, since it has to be there before changes in
        // it can be watched. The permissions match those of the runtime folder above it.
        std::filesystem::create_directories(socket().parent_path());
        std::filesystem::permissions(socket().parent_path(), std::filesystem::perms::owner_all);
        // The condition is a real hand-off with nothing in it, not a look for the file, so it
        // holds only when something answers on the socket.
        return tarvik::testing::waitForChangeIn(socket().parent_path(),
                                                [&] { return TarvikInstanceLink::handOff(socket(), {}); });
    }

    // Test fixtures are built anew for each test, so neither a library, a stored key nor a socket
    // carries over from one test to the next. It also has to outlive the processes started in it,
    // which holds because they are run and joined inside the test body.
    TempFolder home;
};

// Covers the plain start and the orderly stop. Asking the thread to stop makes Process::run end
// the application and report cancelled, while the normal exit with status 0 shows that the
// application wound itself down and was not cut off by a signal.
TEST_F(ApplicationTest, RunsUntilItIsAskedToEnd)
{
    // Declared before the thread that writes it, so it is destroyed after it. If the assertion
    // below leaves the test early, the jthread's destructor asks for the stop and joins, and the
    // application does not outlive the test.
    std::optional<Process::Result> result;
    std::jthread application([&](std::stop_token stop) { result = Process::run(options({}), stop); });
    ASSERT_TRUE(waitForInstance()) << "the application did not start";
    application.request_stop();
    // The result is written on the other thread, so it may be read only after this join.
    application.join();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->cancelled);
    EXPECT_TRUE(result->exitedNormally()) << "ended by signal " << result->signal;
    EXPECT_EQ(result->exitCode, 0) << result->output;
    EXPECT_EQ(result->output, "") << "a plain start prints nothing";
}

TEST_F(ApplicationTest, PairingPrintsTheCodeToTypeOnThePhone)
{
    // Ended as soon as the code's line is printed.
    std::stop_source stop;
    // Output arrives in chunks that need not match lines, so they are gathered and the newline is
    // looked for in the whole text so far. This copy is also what the final check compares.
    std::string printed;
    auto run = options({"-pair", "-code", "ab23 cd45"});
    run.onOutput = [&](std::string_view chunk) {
        printed += chunk;
        if (printed.find('\n') != std::string::npos)
            stop.request_stop();
    };
    // Pairing would go on waiting for a phone, so the stop request from onOutput is what ends the
    // run. The typed "ab23 cd45" is expected back in capitals with a dash, AB23-CD45.
    const auto result = Process::run(run, stop.get_token());
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exitedNormally()) << "ended by signal " << result.signal;
    EXPECT_EQ(printed, "Pairing code: AB23-CD45\n");
}

TEST_F(ApplicationTest, PrintsItsArgumentsIntoTheOutputFile)
{
    const auto file = home / "out.txt";
    // The last -out follows -args and has no path after it. It must be listed as an ordinary
    // argument, [5], without undoing the redirection that the first one set up. "two words" stays
    // a single entry, [4], as no shell splits it.
    const auto result = Process::run(options({"-out", file.string(), "-args", "two words", "-out"}));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "") << "standard output went to the file";
    EXPECT_EQ(home.read(file), std::string("[0] ") + TARVIK_VIRUVIREDARO + "\n[1] -out\n[2] " + file.string() +
                                   "\n[3] -args\n[4] two words\n[5] -out\n");

    const auto direct = Process::run(options({"-args", "-out"}));
    EXPECT_EQ(direct.exitCode, 0);
    EXPECT_EQ(direct.output, std::string("[0] ") + TARVIK_VIRUVIREDARO + "\n[1] -args\n[2] -out\n")
        << "an -out without a path leaves standard output where it was";
}

// Each entry is looked for on its own, so the order and layout of the help text may change freely,
// but dropping an option from it fails with that option's name. "-handoff," carries its comma
// because a bare "-handoff" would also be found inside "-handoffprobe".
TEST_F(ApplicationTest, HelpPrintsTheLaunchArgumentsAndEnds)
{
    const auto result = Process::run(options({"--help"}));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output.starts_with("Usage: viruviredaro")) << result.output;
    for (const char* argument : {"-out FILE",
                                 "-args",
                                 "-screen search",
                                 "-pet",
                                 "-demoCharacters",
                                 "-brain FOLDER",
                                 "-providerkey",
                                 "-generate image|video|audio|3d",
                                 "--help",
                                 "-selftest",
                                 "-shot SCREEN FILE",
                                 "-live SCREEN FILE",
                                 "-png FILE",
                                 "-reply FILE",
                                 "-dmgart FILE",
                                 "-agentsheet [FILE]",
                                 "-orbsheet [FILE]",
                                 "-authprobe EMAIL",
                                 "-whoami",
                                 "-credits",
                                 "-askprobe",
                                 "-routeprobe",
                                 "-handoffprobe",
                                 "-toolprobe",
                                 "-runprobe",
                                 "-wiredump",
                                 "-buildagent",
                                 "-skillprobe",
                                 "-skillimport",
                                 "-skillwrite",
                                 "-computerprobe",
                                 "-mission",
                                 "-handoff,",
                                 "-vercelwhy",
                                 "-github",
                                 "-keyconnectors",
                                 "-sendmail",
                                 "-desktop",
                                 "-scenario",
                                 "-connectors",
                                 "-window",
                                 "-deploy",
                                 "-web",
                                 "-here"})
        EXPECT_NE(result.output.find(argument), std::string::npos) << argument;
    EXPECT_FALSE(std::filesystem::exists(socket())) << "no application was started";
}

// The key goes into this computer's secret store and nowhere else: not to the output, and an
// empty line takes it out again.
TEST_F(ApplicationTest, ProviderKeyStoresTheKeyReadFromStandardInputAndAnEmptyLineRemovesIt)
{
    // Wherever the private file store keeps its file under the application's folder.
    const auto secretsFile = [&] {
        // Iterating throws when the folder does not exist, so stored() is usable only after a
        // first launch has created the application's data there.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "home")) {
            if (entry.path().filename() == "secrets.json")
                return entry.path();
        }
        return std::filesystem::path();
    };
    // Each call is a complete launch with its own standard input. Later calls find what earlier
    // ones stored because they share the fixture's home folder, so the order of the steps below
    // matters.
    const auto run = [&](std::vector<std::string> arguments, std::optional<std::string> input) {
        auto launch = options(std::move(arguments));
        // Selects the store whose contents the test can read back from disk.
        launch.environment["TARVIK_SECRETS"] = "file";
        launch.input = std::move(input);
        // Keeps error text out of the output, which is compared whole, and makes it available for
        // the failure messages.
        launch.separateErrorOutput = true;
        return Process::run(launch);
    };
    // Searches the file again on each call, so it shows the state after the latest launch. When
    // nothing is stored it gives an empty string.
    const auto stored = [&] { return tarvik::readFileIfPresent(secretsFile()).value_or(""); };
    const auto kept = run({"-providerkey", "xai"}, "  xai-test-key-123 \n");
    EXPECT_EQ(kept.exitCode, 0) << kept.errorOutput;
    EXPECT_EQ(kept.output, "Stored the xAI key on this computer.\n");
    EXPECT_NE(stored().find("xai-test-key-123"), std::string::npos) << "kept trimmed, under its account";
    EXPECT_NE(stored().find("agent.xai"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(socket())) << "no application was started";

    const auto kie = run({"-providerkey", "kie"}, "kie-key\n");
    EXPECT_EQ(kie.exitCode, 0) << kie.errorOutput;
    EXPECT_NE(stored().find("kie.api"), std::string::npos);

    const auto removed = run({"-providerkey", "xai"}, "\n");
    EXPECT_EQ(removed.exitCode, 0) << removed.errorOutput;
    EXPECT_EQ(removed.output, "Removed the xAI key from this computer.\n");
    EXPECT_EQ(stored().find("xai-test-key-123"), std::string::npos);
    // Besides showing that removal touches one account, this proves the file was found and read;
    // on an empty string the check above it would hold by itself.
    EXPECT_NE(stored().find("kie-key"), std::string::npos) << "the other provider's key stays";

    const auto unknown = run({"-providerkey", "gemini"}, "k\n");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.errorOutput.find("anthropic, openai, xai, kimi or kie"), std::string::npos);
    // Ten thousand characters with no line end are refused as a whole. The search below is for a
    // short run of k, so a key cut to some shorter length and then stored would be noticed too.
    const auto endless = run({"-providerkey", "openai"}, std::string(10000, 'k'));
    EXPECT_EQ(endless.exitCode, 1);
    EXPECT_EQ(stored().find("kkkk"), std::string::npos);
}

// Goes through the mode in stages: the examples, the findings of the document check, a full
// description, the written package and icons, and last the files and names it cannot read. Faults
// found in a document are only reported: the example with the usual bugs still ends with status 0.
TEST_F(ApplicationTest, PlayAppPrintsADocumentAndWritesItBackWithItsIcons)
{
    for (const char* example : {"example:habitTracker", "example:habitTrackerWithTheUsualBugs"}) {
        const auto result = Process::run(options({"-playapp", example}));
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find("App: Habits\n"), std::string::npos) << result.output;
    }
    // What the document check finds is printed, one line each, after the state keys.
    const auto clean = Process::run(options({"-playapp", "example:habitTracker"}));
    EXPECT_EQ(clean.output.find("FAILED: "), std::string::npos) << clean.output;
    const auto buggy = Process::run(options({"-playapp", "example:habitTrackerWithTheUsualBugs"}));
    // Cutting the text from the state keys up to the package line and comparing it whole fixes the
    // number and order of the findings, where single searches would let an extra one pass. The
    // sentences come through TarvikL10n, so their wording is not repeated here.
    const auto afterKeys = buggy.output.find("State keys: none\n");
    ASSERT_NE(afterKeys, std::string::npos) << buggy.output;
    EXPECT_EQ(buggy.output.substr(afterKeys, buggy.output.find("Package: ") - afterKeys),
              "State keys: none\n"
              "FAILED: habits: " +
                  TarvikL10n::s("check.nofill", {"habits"}) +
                  "\n"
                  "FAILED: home · Add a habit: " +
                  TarvikL10n::s("check.deadbutton", {"Add a habit"}) +
                  "\n"
                  "FAILED: settings: " +
                  TarvikL10n::s("check.linktonothing", {"settings"}) +
                  "\n"
                  "FAILED: streak: " +
                  TarvikL10n::s("check.unwritten", {"streak"}) + "\n");
    // Takes the example that has no failures and adds a single screen that nothing leads to. Such
    // a screen is reported as SUSPECT, a different word from the FAILED lines above.
    TarvikAppDocument wandering = TarvikAppExample::habitTracker();
    wandering.screens.push_back(TarvikScreenDoc("attic", "Attic", TarvikElement(TarvikElement::Spacer{})));
    home.write("attic.tarvikapp", wandering.encoded());
    const auto suspect = Process::run(options({"-playapp", (home / "attic.tarvikapp").string()}));
    EXPECT_NE(suspect.output.find("SUSPECT: attic: " + TarvikL10n::s("check.unreachable", {"Attic"}) + "\n"),
              std::string::npos)
        << suspect.output;
    // The full example has values for all the printed parts: tabs, a collection with a row, icon,
    // theme and state. The expected fields and state keys stand in alphabetical order, and since
    // whole lines are searched for, another order would fail.
    const auto salon = Process::run(options({"-playapp", "example:groomingSalon"}));
    ASSERT_EQ(salon.exitCode, 0) << salon.output;
    for (const char* line :
         {"App: Pampered Paws\n", "Tagline: Boutique grooming, booked in four taps.\n", "Icon symbol: pawprint.fill\n",
          "Theme: accent #E8734A, ground wash, corner 20, typeface rounded\n",
          "Screen home: \"Home\", tab icon house.fill, small title\n",
          "Screen confirm: \"Review & confirm\", large title\n", "Tabs: home, services\n",
          "Collection pets: breed (text), name (text), notes (text), size (text); not shared\n",
          "  Row: breed Border Collie, name Marlow, notes Sheds heavily in spring., size Large\n",
          "State keys: chosenGroomer, chosenPet, chosenService, filter, requests, step\n"})
        EXPECT_NE(salon.output.find(line), std::string::npos) << line << salon.output;
    // What an agent walking the salon may touch is printed after the package.
    const auto drive = TarvikDriveSurface::of(TarvikAppExample::groomingSalon());
    // The expected names come from computing the same surface in the test process, so the check
    // follows the example when its screens or buttons change.
    EXPECT_NE(salon.output.find("Drive: screens " + drive.screens.front() + ", "), std::string::npos) << salon.output;
    EXPECT_FALSE(drive.buttons.empty());
    EXPECT_NE(salon.output.find("; buttons " + drive.buttons.front()), std::string::npos) << salon.output;
    EXPECT_FALSE(std::filesystem::exists(socket())) << "no application was started";

    // Returns the rest of the line after a label as a path, or an empty path if the label is
    // missing. For "Package: /a/b" the label is 9 characters and the newline stands at 13, so 13 -
    // 0 - 9 = 4 characters are taken: "/a/b".
    const auto addressAfter = [&](const std::string& output, const std::string& label) {
        const auto start = output.find(label);
        return start == std::string::npos ? std::filesystem::path()
                                          : std::filesystem::path(output.substr(
                                                start + label.size(), output.find('\n', start) - start - label.size()));
    };
    const auto package = addressAfter(salon.output, "Package: ");
    EXPECT_EQ(package.filename(), "Pampered Paws.tarvikapp");
    for (const auto& [label, pixels] : {std::pair{"Icon 1024: ", 1024}, std::pair{"Icon 180: ", 180}}) {
        // Loading the file proves more than its existence: a missing or unreadable image gives a
        // null QImage, whose width and height are 0, and fails both checks.
        const QImage icon(QString::fromStdString(addressAfter(salon.output, label).string()));
        EXPECT_EQ(icon.width(), pixels) << label;
        EXPECT_EQ(icon.height(), pixels) << label;
    }

    // The written package plays the same document.
    const auto again = Process::run(options({"-playapp", package.string()}));
    EXPECT_EQ(again.exitCode, 0) << again.output;
    // Compares only what is printed before the first "Screen home"; anything after that is left
    // out of the comparison.
    EXPECT_EQ(again.output.substr(0, again.output.find("Screen home")),
              salon.output.substr(0, salon.output.find("Screen home")));

    const auto damaged = home / "damaged.tarvikapp";
    // Valid JSON of the wrong shape: "screens" is an object where a list belongs. The message has
    // to name the file, the key and the mismatch, all on one line.
    home.write("damaged.tarvikapp", R"({"name":"Broken","screens":{}})");
    const auto failed = Process::run(options({"-playapp", damaged.string()}));
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.output, "Cannot read " + damaged.string() +
                                 ": typeMismatch at \"screens\": Expected array but found an object instead.\n");
    const auto unknown = Process::run(options({"-playapp", "example:chess"}));
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(std::count(unknown.output.begin(), unknown.output.end(), '\n'), 1) << unknown.output;
}

// Files written as an attacker writes them, past what a window may build: the sentence is all that
// is printed, before the app's description, its package and icons, and any window.
TEST_F(ApplicationTest, PlayAppRefusesAnAppPastTheBudgetBeforeMakingAnythingOfIt)
{
    // Writes the JSON of an app with the given number of screens, each a column of that many
    // dividers. The first divider is part of the opening text, so the loop starts at 1 and a count
    // of 1 adds nothing more. Screens get the ids s0, s1 and so on, which keeps them distinct.
    const auto dividerColumns = [](std::size_t screens, std::size_t dividers) {
        std::string column = R"({"column":{"spacing":0,"_1":[{"divider":{}})";
        for (std::size_t i = 1; i < dividers; ++i)
            column += R"(,{"divider":{}})";
        column += "]}}";
        std::string text = R"({"name":"Lines","screens":[)";
        for (std::size_t i = 0; i < screens; ++i)
            text += std::string(i ? "," : "") + R"({"id":"s)" + std::to_string(i) + R"(","title":"S","root":)" +
                    column + "}";
        return text + "]}";
    };
    // Started without a locale, the application writes counts as English does.
    const struct {
        // Each case passes one limit by one. The column counts as an element too, so 10,000
        // dividers make 10,001. In the other case 201 screens of a column and one divider hold 402
        // elements, far under that limit, so only the screen limit can refuse it. The figures in
        // the sentences are written out and must be changed along with the constants in
        // TarvikDocumentBudget.
        const char* file;
        std::string text;
        std::string refusal;
    } cases[] = {
        {"lines.tarvikapp", dividerColumns(1, TarvikDocumentBudget::mostElements),
         TarvikL10n::s("app.budget.elements", {"10,001", "10,000"})},
        {"screens.tarvikapp", dividerColumns(TarvikDocumentBudget::mostScreens + 1, 1),
         TarvikL10n::s("app.budget.screens", {"201", "200"})},
    };
    for (const auto& attempt : cases) {
        home.write(attempt.file, attempt.text);
        const auto file = (home / attempt.file).string();
        const auto refused = Process::run(options({"-playapp", file}));
        EXPECT_EQ(refused.exitCode, 1) << attempt.file;
        // Compared whole, so a single line of description printed ahead of the refusal would fail
        // here.
        EXPECT_EQ(refused.output, "Cannot play " + file + ": " + attempt.refusal + "\n");
    }
}

TEST_F(ApplicationTest, AModeThisBuildLacksSaysSoAndEndsWithStatusTwo)
{
    // A table, so that another missing mode can be covered by adding its arguments and its
    // sentence.
    const struct {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {{"-demoNothing"}, "-demoNothing is not available in this build.\n"},
    };
    for (const auto& [arguments, output] : cases) {
        const auto result = Process::run(options(arguments));
        EXPECT_EQ(result.exitCode, 2) << output;
        EXPECT_EQ(result.output, output);
    }
}

TEST_F(ApplicationTest, AnUnknownOptionIsRefusedWithStatusTwoBeforeAnyWindow)
{
    // The known -pet comes first, so this also shows that the whole list is checked before any of
    // it is acted on: the run ends with status 2 instead of showing the companion.
    auto asked = options({"-pet", "-bogus"});
    asked.separateErrorOutput = true;
    const auto result = Process::run(asked);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errorOutput.find("unknown option -bogus"), std::string::npos) << result.errorOutput;

    // An option that would steer the terminal is shown, not obeyed.
    auto steering = options({"-pet", "-x\x1b]0;owned\x07"});
    steering.separateErrorOutput = true;
    const auto steered = Process::run(steering);
    EXPECT_EQ(steered.exitCode, 2);
    EXPECT_EQ(steered.errorOutput.find('\x1b'), std::string::npos) << steered.errorOutput;
    EXPECT_NE(steered.errorOutput.find("unknown option -x\\u001b]0;owned"), std::string::npos) << steered.errorOutput;
}

// One accepted switch does not carry an unknown one along: the sentence names only the second, and
// it is the whole output.
TEST_F(ApplicationTest, AnUnknownDemoSwitchStillSaysSoAndEndsWithStatusTwo)
{
    const auto result = Process::run(options({"-demoReviewPrompt", "-demoNoSuchWindow"}));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, "-demoNoSuchWindow is not available in this build.\n");
}

// The gallery page's switches given together open its one window, beside the main window.
TEST_F(ApplicationTest, TheGalleryPageSwitchesOpenOneWindowBesideTheMainOne)
{
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool"})
        if (!std::filesystem::exists(tool))
            GTEST_SKIP() << tool << " is missing; scripts/setup installs it";
    // xdotool's --sync holds the script until a matching window is visible, so the count is not
    // taken too early. The anchored name keeps other windows out of the count. The wait after the
    // kill lets the script end only once the application has.
    const auto result = onXServerOfItsOwn(R"sh("$1" -demoGallery -autoAdd -demoChrome -noAutoSheets &
app=$!
xdotool search --sync --onlyvisible --name '^Gallery$' >/dev/null
echo "windows: $(xdotool search --onlyvisible --name '^Gallery$' | wc -l)"
kill "$app"
wait "$app"
)sh");
    EXPECT_NE(result.output.find("windows: 1\n"), std::string::npos) << result.output;
}

TEST_F(ApplicationTest, StartedWithPetItShowsTheDesktopCompanionInTheCornerOnEveryDesktop)
{
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/xprop"})
        if (!std::filesystem::exists(tool))
            GTEST_SKIP() << tool << " is missing; scripts/setup installs it";
    // The companion's window as the window system sees it once it is shown.
    const auto result = onXServerOfItsOwn(R"("$1" -pet &
app=$!
window=$(xdotool search --sync --onlyvisible --name '^Desktop companion$' | head -n 1)
xdotool getwindowgeometry "$window" && xprop -id "$window" _NET_WM_DESKTOP
shown=$?
kill "$app"
wait "$app"
test "$shown" = 0)");
    // The script keeps the status of the two window queries in "shown" before kill and wait
    // replace it, and ends with that. A 0 therefore means the window was found and its desktop
    // property could be read.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The left edge is 1280 - 190 - 28 = 1062 and the top edge 800 - 190 - 28 = 582, with 190 the
    // window's width and height. A change to the size or the margin moves these numbers as well.
    EXPECT_NE(result.output.find("Position: 1062,582"), std::string::npos)
        << "28 points in from the right and bottom of the 1280 by 800 screen:\n"
        << result.output;
    EXPECT_NE(result.output.find("Geometry: 190x190"), std::string::npos) << result.output;
    // 4294967295 is 0xFFFFFFFF, the value the window manager specification reserves for a window
    // on all desktops.
    EXPECT_NE(result.output.find("_NET_WM_DESKTOP(CARDINAL) = 4294967295"), std::string::npos)
        << "shown on every virtual desktop:\n"
        << result.output;
}

// The bus accepts the application's attention but gives no reply, so a start that waited on it
// would run into the time limit. Success takes three things: the run ends, a frame is drawn and
// the missing bus is reported.
TEST_F(ApplicationTest, ASessionBusThatNeverAnswersIsDoneWithoutAndTheWindowStillDraws)
{
    if (!std::filesystem::exists("/usr/bin/Xvfb"))
        GTEST_SKIP() << "Xvfb is missing; scripts/setup installs it";
    // The toolkit's accessibility bridge would wait on this bus on the window's thread for good.
    const tarvik::testing::SilentBus silent(home / "silent-bus");
    // The two variables stand in front of the command, so they reach the application alone.
    // TARVIK_EXIT_AFTER_FIRST_FRAME lets it end by itself, so the script needs no kill, and 2>&1
    // brings its messages into the output searched below.
    const auto result = onXServerOfItsOwn("DBUS_SESSION_BUS_ADDRESS='" + silent.address() +
                                          "' TARVIK_EXIT_AFTER_FIRST_FRAME=1 \"$1\" 2>&1");
    EXPECT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("first frame"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("session bus did not answer"), std::string::npos)
        << "the person is told why the keyring and notifications are missing:\n"
        << result.output;
}

// The start-up benchmark's report: a library big enough to be still reading when the window first
// draws, so that the frame showing its chats is a later one, asked for once the reading is over.
TEST_F(ApplicationTest, ReportsTheFirstFrameShowingALibraryStillReadWhenTheWindowFirstDrew)
{
    // Saved before the launch, at the place the application reads under its TARVIK_HOME, which is
    // the "home" folder inside the fixture's folder.
    TarvikMacLibraryStore::save(tarvik::bench::bigLibrary(), home / "home/.local/share/Tarvik/library.json");
    auto run = options({});
    run.environment["TARVIK_EXIT_AFTER_FIRST_FRAME"] = "1";
    const auto result = Process::run(run);
    EXPECT_FALSE(result.timedOut) << "no frame was reported: " << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Exact equality also requires that the line is printed once, although more than one frame is
    // drawn.
    EXPECT_EQ(result.output, "first frame\n");
}

// Only the shell's last line reaches the output, since the application's own printing is sent to
// /dev/null.
TEST_F(ApplicationTest, APlayedAppsWindowEndsOnTheQuitSignalAsWhenClosed)
{
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool"})
        if (!std::filesystem::exists(tool))
            GTEST_SKIP() << tool << " is missing; scripts/setup installs it";
    // SIGTERM once the preview window is shown.
    const auto result = onXServerOfItsOwn(R"("$1" -playapp example:habitTracker >/dev/null &
app=$!
xdotool search --sync --onlyvisible --name '^Habits$' >/dev/null
kill -TERM "$app"
wait "$app"
echo "ended with $?")");
    EXPECT_FALSE(result.timedOut) << "the window stayed open";
    // The shell's wait gives 128 plus the signal number for a process that a signal killed, which
    // for SIGTERM would be 143. Seeing 0 shows that the application caught the signal and closed
    // in its usual way.
    EXPECT_NE(result.output.find("ended with 0\n"), std::string::npos) << result.output;
}

// Keeps one application running and starts others in the same folders. A link is handed over
// silently with status 0, requests that need a new start are refused with status 1, and a mode
// that needs no library still runs.
TEST_F(ApplicationTest, ALaterStartHandsItsLinkToTheRunningOneAndEnds)
{
    std::optional<Process::Result> first;
    std::jthread application([&](std::stop_token stop) { first = Process::run(options({}), stop); });
    // Without this wait the second start could come before the first one listens, and would then
    // become the running application itself.
    ASSERT_TRUE(waitForInstance());
    const auto later = Process::run(options({"viruviredaro://auth-callback?state=s"}));
    EXPECT_EQ(later.exitCode, 0);
    EXPECT_EQ(later.output, "");
    // What only a new start could do is refused plainly, rather than dropped.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-pair"}, {"-pet"}, {"-demoChrome"}}) {
        const auto refused = Process::run(options(arguments));
        EXPECT_EQ(refused.exitCode, 1) << arguments.front();
        EXPECT_EQ(refused.output,
                  "ViruviRedaro is already running. Quit it first to start it with " + arguments.front() + ".\n");
    }
    // A probe would write the running one's library; the modes that run alone touch none.
    const auto probe = Process::run(options({"-pet", "-whoami"}));
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_EQ(probe.output,
              "ViruviRedaro is already running: quit it first, or give this run a TARVIK_HOME of its own.\n");
    const auto alone = Process::run(options({"-args"}));
    EXPECT_EQ(alone.exitCode, 0);
    EXPECT_EQ(alone.output, std::string("[0] ") + TARVIK_VIRUVIREDARO + "\n[1] -args\n");
    // Stopped only after all the later starts, each of which needs the first one to be still
    // running. Its status 0 shows that the hand-off and the refusals did not disturb it.
    application.request_stop();
    application.join();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->exitCode, 0);
}

} // namespace tarvik::testing

namespace tarvik::testing {

// Follows one small project through the -brain mode: counting, writing the brain as JSON,
// comparing changed files with that earlier brain, asking a question, and checking a plan. The
// steps build on each other, as the edited brain saved midway is what the later -since runs read.
TEST_F(ApplicationTest, BrainBuildsAFolderAndAnswersWhatIsAskedOfIt)
{
    TempFolder project;
    project.write("src/user.ts", "export class User {}");
    project.write("src/billing.ts", "import { User } from './user'");
    // The project's references are the two imports and this "new user()", and three edges are
    // expected. README.md is there to show that it is not counted among the files read.
    project.write("src/views/page.ts", "import './billing'\nnew user()");
    project.write("README.md", "# shop");

    const auto counts = Process::run(options({"-brain", project.path().string()}));
    ASSERT_EQ(counts.exitCode, 0) << counts.output;
    EXPECT_TRUE(counts.output.starts_with("3 files read, 3 components, 3 edges, 3 drawable edges\nui: 1\nmodel: 2\n"))
        << counts.output;

    // A folder of sources the brain does not read says which it reads.
    TempFolder other;
    other.write("main.cpp", "int main() {}");
    // Finding nothing to read is an answer, not an error, so the status stays 0 and a sentence
    // explains the zeros.
    const auto none = Process::run(options({"-brain", other.path().string()}));
    EXPECT_EQ(none.exitCode, 0) << none.output;
    EXPECT_TRUE(none.output.starts_with("0 files read, 0 components, 0 edges, 0 drawable edges\n"
                                        "No file here is one the brain reads: it reads Swift, Kotlin, TypeScript"))
        << none.output;

    const auto written = Process::run(options({"-brain", project.path().string(), "-json"}));
    ASSERT_EQ(written.exitCode, 0) << written.output;
    // Decoding the printed text proves that -json prints nothing but a brain document, and gives
    // the test a brain to edit.
    TarvikBrain kept = json::decode<TarvikBrain>(json::parse(written.output));
    EXPECT_EQ(kept.components.size(), 3u);
    EXPECT_EQ(kept.sourceRef, "working copy");

    // An earlier brain, given a stated constraint and history by hand, set against changed files.
    kept.constraints = {{"c-1",
                         TarvikConstraintGroup::security,
                         "Billing stays as it is.",
                         TarvikConstraintCheck{TarvikConstraintCheck::Kind::forbidPath, "src/billing.ts"},
                         {}},
                        {"c-2", TarvikConstraintGroup::business, "Prices never change silently.", std::nullopt, {}}};
    // A single past change whose forecast fell short: one component predicted, two touched, with
    // src/billing.ts the one missed. It is the source of the expected lines on predictions (1
    // analysed, 0 complete, 0%), on the miss and on the verified evolution.
    kept.evolution = {{.at = Date{1},
                       .kind = TarvikEvolutionKind::change,
                       .intent = "rename users",
                       .predicted = TarvikPrediction{1, 0, "low"},
                       .actual = TarvikActual{2, 1, 0, 0, {"src/billing.ts"}},
                       .outcome = TarvikEvolutionOutcome::verified}};
    // The brain was taken before the two changes that follow, and that gap is what -since
    // measures: user.ts has new contents and page.ts is gone, while billing.ts is untouched. That
    // makes 2 of 3 components unverified or orphaned.
    project.write("earlier.json", json::dump(json::encode(kept)));
    project.write("src/user.ts", "export class Person {}");
    std::filesystem::remove(project / "src/views/page.ts");
    // The two parts of the answer count differently. The comparison speaks of the 3 components in
    // the earlier brain, while the question is answered over the 2 files still present: user.ts is
    // mentioned, at 0 hops, and billing.ts imports it, at 1 hop.
    const auto since = Process::run(options(
        {"-brain", project.path().string(), "-since", (project / "earlier.json").string(), "-ask", "change the user"}));
    ASSERT_EQ(since.exitCode, 0) << since.output;
    for (const char* line :
         {"Since " /* file name follows */, "2 of 3 components unverified or orphaned\n",
          "orphaned src/views/page.ts\n", "unverified src/user.ts\n",
          "Predictions analysed: 1, complete: 0, share: 0%\n", "Missed by \"rename users\": src/billing.ts\n",
          "Verified evolutions: 1\n", "Open regressions: 0\n", "Mentioned: src/user.ts\n",
          "Reached src/user.ts: 0 hops, verified\n", "Reached src/billing.ts: 1 hops via src/user.ts, verified\n",
          "Risk: high, mostly because of how many components it reaches; 2 of 2 components reached, 2 untested, "
          "0 unverified\n",
          "Prediction: 2 components, 0 tests, risk high\n"})
        EXPECT_NE(since.output.find(line), std::string::npos) << line << since.output;
    // Since "unverified" ends in "verified", this one search rules out both words in front of the
    // unchanged file.
    EXPECT_EQ(since.output.find("verified src/billing.ts"), std::string::npos) << "only changed components are listed";

    // Built to set off each finding once. Steps a and b depend on each other, so no order exists.
    // Step a verifies nothing and writes no decision, while b verifies "t". Step a's path has a
    // leading "./" and must still match the forbidden "src/billing.ts", though it is printed as
    // written.
    project.write("plan.json", R"({"intent":"rename","option":"quick","steps":[
        {"id":"a","title":"A","paths":["./src/billing.ts"],"addsDependencies":[],"addsSymbols":[],"verifies":[],
         "supersedes":[],"dependsOn":["b"],"writesDecision":false},
        {"id":"b","title":"B","paths":["src/user.ts"],"addsDependencies":[],"addsSymbols":[],"verifies":["t"],
         "supersedes":[],"dependsOn":["a"],"writesDecision":false}]})");
    // The plan file holds no constraints; c-1 and c-2 come from the earlier brain, so -plan is
    // given together with -since. c-2 was stored without a check and is reported as not covered
    // instead of being passed over.
    const auto plan = Process::run(
        options({"-brain", project.path().string(), "-since", (project / "earlier.json").string(), "-plan",
                 (project / "plan.json").string()}));
    ASSERT_EQ(plan.exitCode, 0) << plan.output;
    for (const char* line : {"Plan: rename (quick), 2 steps\n", "Step a verifies nothing and records no decision.\n",
                             "Steps a, b cannot be put in order: their dependencies run in a circle.\n",
                             "Step a breaks c-1 (Billing stays as it is.): ./src/billing.ts\n",
                             "No check covers c-2: Prices never change silently.\n"})
        EXPECT_NE(plan.output.find(line), std::string::npos) << line << plan.output;

    project.write("broken.json", R"({"brainFormat":1.5})");
    // Both inputs that cannot be used end with status 2 and a single line. Only the start of each
    // sentence is compared, which leaves the detail after "brainFormat: " open.
    for (const auto& [arguments, sentence] :
         {std::pair{
              std::vector<std::string>{"-brain", project.path().string(), "-since", (project / "broken.json").string()},
              "The file " + (project / "broken.json").string() + " does not read as a brain document at brainFormat: "},
          std::pair{std::vector<std::string>{"-brain", (project / "missing").string()},
                    "The folder " + (project / "missing").string() + " does not exist.\n"}}) {
        const auto failed = Process::run(options(arguments));
        EXPECT_EQ(failed.exitCode, 2);
        EXPECT_TRUE(failed.output.starts_with(sentence)) << failed.output;
        EXPECT_EQ(std::count(failed.output.begin(), failed.output.end(), '\n'), 1) << failed.output;
    }
    EXPECT_FALSE(std::filesystem::exists(socket())) << "no application was started";
}

} // namespace tarvik::testing
