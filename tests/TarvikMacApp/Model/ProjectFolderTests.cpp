/*
 * Runs the model's project folder and console against real folders, files and shell commands.
 * Opening a folder starts a worker that reads the sources and builds the brain, and the result is
 * put in place only when the main queue runs, so the tests pump it until folderReading is empty;
 * commands are awaited in the same way through `running`. On top of that come the limits on
 * reading, the filing and comparing of snapshots, the dropping of a result that a later opening
 * has overtaken, and the line index of the console, which is checked against a plain split of the
 * text.
 */
#include "Support/TarvikHome.hpp"
#include "Support/TempFolder.hpp"
#include "Support/WrittenText.hpp"
#include "TarvikMacApp/Entry/BrainLaunch.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Library/Fixtures.hpp"
#include "TarvikMacApp/Model/ComputerTesting.hpp"
#include "TarvikMacApp/Model/ConsoleLines.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

using tarvik::testing::TempFolder;

namespace {

// The approval is part of the command, and commands built from the same script compare equal,
// which the check on lastResult relies on.
TarvikCommand projectShellCommand(const std::string& script)
{
    return TarvikCommand::raw("sh", {"-c", script}, "sh", TarvikCommandApproval::human({}));
}

// Sorted because the order of a folder walk is up to the file system, so only the set of paths can
// be compared.
std::vector<std::string> projectPathsOf(const std::vector<TarvikSourceFile>& files)
{
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back(file.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A main queue that tells when something was handed to it, so that a test can wait until a worker
// has handed its result back without running it.
class CountingQueue {
public:
    // The handler runs when something is posted, possibly on a worker's thread, so the count is
    // guarded. The lock is released before notifying, so that a woken waiter does not have to wait
    // for it again.
    CountingQueue()
    {
        queue.setWakeHandler([this] {
            {
                const std::lock_guard lock(m_mutex);
                ++m_posted;
            }
            m_arrived.notify_all();
        });
    }
    std::size_t posted()
    {
        const std::lock_guard lock(m_mutex);
        return m_posted;
    }
    // Blocks without running the queue, which leaves the posted work pending. Gives up after 60
    // seconds and returns false.
    bool waitUntilPosted(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::seconds(60), [&] { return m_posted >= count; });
    }

    tarvik::MainQueue queue;

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    // Only ever grows, so a test notes the value beforehand and waits for one more than that.
    std::size_t m_posted = 0;
};

// Pumps `queue` until the folder being opened has its brain (or its absence) in place.
void settleOpening(TarvikMacModel& model, tarvik::MainQueue& queue)
{
    // Ends early when the reading is done and after 600 waits of 100 ms, one minute, at the
    // latest; the caller's checks then fail instead of the test hanging.
    for (int round = 0; round < 600 && model.folderReading.peek(); ++round)
        queue.waitAndDrain(std::chrono::milliseconds(100));
}

} // namespace

// The central model's project folder and console over real folders and real commands.
class ProjectFolderTest : public ::testing::Test {
protected:
    void settleConsole()
    {
        for (int round = 0; round < 600 && model().running.peek(); ++round)
            harness.queue.waitAndDrain(std::chrono::milliseconds(100));
        // Runs what is still queued after the command has been marked as ended, so that the checks
        // see the settled console.
        harness.queue.drain();
    }

    TarvikMacModel& model() { return *harness.model; }

    // Opens the folder and waits until what its worker read and built is in place.
    void openFolder(const std::filesystem::path& path)
    {
        model().open(path);
        // Needed because open returns while the worker is still reading; without it the brain
        // could be absent or still on its way.
        settleOpening(model(), harness.queue);
    }

    // The order of these members matters: the home folder and the clock exist before the harness
    // builds its model, and the model is destroyed before both.
    tarvik::testing::TarvikHome home;
    TempFolder folder;
    tarvik::ManualClock clock;
    ComputerModelHarness harness{clock};
};

// The files are chosen to show the rules of the walk. An extension counts in any case and in its
// variants, such as .TSX and .mjs; hidden files and folders, dependencies and build output are
// passed over; other kinds of file are left out.
TEST_F(ProjectFolderTest, ReadsTheFourLanguagesOutsideHiddenDependencyAndBuildFolders)
{
    folder.write("Package.swift", "// swift-tools-version:5.9");
    folder.write("Sources/App/Deep/Main.swift", "print(1)");
    folder.write("web/index.TSX", "export {}");
    folder.write("web/app.mjs", "export {}");
    folder.write("android/Main.kt", "fun main() {}");
    folder.write("node_modules/left-pad/index.js", "module.exports = 1");
    folder.write("Pods/Lib/Lib.swift", "");
    folder.write("build/Generated.swift", "");
    folder.write(".hidden/Secret.swift", "");
    folder.write(".Dotfile.swift", "");
    folder.write("notes.md", "# notes");
    folder.write("data.json", "{}");
    // Two bytes that cannot occur in UTF-8 stand in front, so the file is skipped in spite of its
    // extension. The length of 11 covers those two and the nine characters after them.
    folder.write("web/broken.ts", std::string("\xff\xfe not text", 11));

    const auto files = TarvikMacModel::readSources(folder.path(), 4000);
    EXPECT_EQ(projectPathsOf(files), (std::vector<std::string>{"Package.swift", "Sources/App/Deep/Main.swift",
                                                               "android/Main.kt", "web/app.mjs", "web/index.TSX"}));
    const auto main = std::find_if(files.begin(), files.end(),
                                   [](const auto& file) { return file.path == "Sources/App/Deep/Main.swift"; });
    ASSERT_NE(main, files.end());
    EXPECT_EQ(main->contents, "print(1)");
    EXPECT_EQ(TarvikMacModel::readSources(folder.path(), 2).size(), 2u) << "the walk stops at the limit";
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(TarvikMacModel::readSources(folder / "missing", 4000).empty());
}

TEST_F(ProjectFolderTest, OpeningAFolderDetectsItAndBuildsABrainOnlyFromSources)
{
    folder.write("docs/notes.md", "# notes");
    folder.write("package.json", "{}");
    // Left in the console to show that opening a folder clears it.
    model().output = "old output";
    openFolder(folder.path());
    EXPECT_EQ(model().projectPath.peek(), folder.path().string());
    ASSERT_TRUE(model().project.peek());
    // The package.json alone decides the kind of project; it is not a source file, so it gives no
    // brain.
    EXPECT_EQ(model().project.peek()->kind, TarvikFolderProjectKind::node);
    EXPECT_EQ(model().output.peek(), "");
    EXPECT_EQ(model().brain.peek(), std::nullopt) << "no source file, no brain";
    EXPECT_TRUE(model().states.peek().empty());
    EXPECT_TRUE(model().snapshots.peek().empty());

    // One source file is the whole difference from the first opening, and it is enough for a
    // brain, named after the folder's last path component.
    folder.write("src/index.ts", "export const answer = 42;");
    openFolder(folder.path());
    ASSERT_TRUE(model().brain.peek());
    EXPECT_EQ(model().brain.peek()->name, folder.path().filename().string());
}

// The expected texts are patterns because the running time varies. They must match the whole
// console: the command line, its output with stdout and stderr alike, an empty line and the
// closing line with the mark for success or failure.
TEST_F(ProjectFolderTest, TheConsoleShowsTheCommandItsOutputAndHowItEnded)
{
    const struct {
        std::string script;
        std::string output;
    } cases[] = {
        {"echo built", "\\$ sh -c echo built\nbuilt\n\n✓ finished in [0-9]+s"},
        {"echo broken >&2; exit 2", "\\$ sh -c echo broken >&2; exit 2\nbroken\n\n✕ exit 2 after [0-9]+s"},
    };
    for (const auto& [script, output] : cases) {
        model().open(folder.path());
        model().run(projectShellCommand(script));
        // Checked before any pumping: the command is marked as running from the moment run
        // returns.
        EXPECT_TRUE(model().running.peek());
        settleConsole();
        EXPECT_TRUE(std::regex_match(model().output.peek(), std::regex(output))) << model().output.peek();
        ASSERT_TRUE(model().lastResult.peek());
        EXPECT_EQ(model().lastResult.peek()->command, projectShellCommand(script));
    }

    model().run(TarvikCommand::raw("tarvik-no-such-program", {}, "missing", TarvikCommandApproval::human({})));
    settleConsole();
    // The console starts with the new command although the folder was not opened again, so each
    // run begins with an empty console.
    EXPECT_TRUE(model().output.peek().starts_with("$ tarvik-no-such-program\n\n✕ ")) << model().output.peek();
    // The value 2 comes from the last case of the table; there is no exit code for a program that
    // could not be started.
    EXPECT_EQ(model().lastResult.peek()->exitCode, 2) << "a command that never started keeps the last result";
}

TEST_F(ProjectFolderTest, TheConsoleKeepsTheLastFourMebibytesBehindANoteAndClosesLast)
{
    // 10 MiB of numbered lines, in many chunks; the last line is known.
    model().open(folder.path());
    // Ten rounds of 1,048,576 x characters arrive without a line feed between them, and the empty
    // echo ends that one long line. The total is well past what the console keeps, so the front
    // has to be cut while output still comes in.
    model().run(projectShellCommand("i=0; while [ $i -lt 10 ]; do head -c 1048576 /dev/zero | tr '\\0' x; "
                                    "i=$((i+1)); done; echo; echo the-last-line"));
    settleConsole();
    const std::string& output = model().output.peek();
    const std::string note(TarvikMacModel::consoleDropNote);
    ASSERT_TRUE(output.starts_with(note)) << output.substr(0, 80);
    // Searched from the end, so that everything before it can be checked as the command's own
    // output.
    const auto closing = output.rfind("\n✓ finished in ");
    ASSERT_NE(closing, std::string::npos);
    EXPECT_TRUE(output.substr(0, closing).ends_with("\nthe-last-line\n"))
        << "every chunk comes before the closing line";
    // The two bounds together show that neither too much nor too little is kept. The margin of 64
    // bytes leaves room for the closing line and for where the cut falls.
    EXPECT_LE(output.size() - note.size(), TarvikMacModel::consoleKept + 64);
    EXPECT_GE(closing - note.size(), TarvikMacModel::consoleKept - 64);

    // Trimming cuts at a character's start and the note is never repeated.
    model().output = std::string();
    // One byte below the limit. The é takes two bytes in UTF-8, so adding it gives one byte too
    // many and forces the first cut.
    model().appendOutput(std::string(TarvikMacModel::consoleKept - 1, 'a'));
    model().appendOutput("é");
    EXPECT_TRUE(model().output.peek().starts_with(note + "a"));
    // Goes over the limit again, now with a note already in front. That note has to be replaced,
    // not kept as text behind a second one, which the search from position 1 would find.
    model().appendOutput("é");
    EXPECT_EQ(model().output.peek().find(note, 1), std::string::npos);
    EXPECT_TRUE(model().output.peek().ends_with("éé"));
    EXPECT_LE(model().output.peek().size() - note.size(), TarvikMacModel::consoleKept);
}

TEST_F(ProjectFolderTest, OneCommandAtATimeAndOnlyWithAFolderOpen)
{
    // No folder has been opened yet, so this must leave no trace in the console.
    model().run(projectShellCommand("echo never"));
    EXPECT_EQ(model().running.peek(), std::nullopt);
    EXPECT_EQ(model().output.peek(), "");

    // A FIFO holds the first command at its read until the test writes to it, so it is certain to
    // be running when the second one is tried.
    const auto gate = folder / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    model().open(folder.path());
    model().run(projectShellCommand("read line < gate; echo \"$line\""));
    // A copy of the console as the first command left it, against which the ignored command is
    // measured.
    const std::string started = model().output.peek();
    model().run(projectShellCommand("echo second"));
    EXPECT_EQ(model().output.peek(), started) << "a second command while one runs is ignored";
    // Opening the FIFO for writing waits until the shell has opened it for reading. The temporary
    // stream is closed at the end of the statement, which sends the line.
    std::ofstream(gate) << "let through\n";
    settleConsole();
    EXPECT_TRUE(model().output.peek().starts_with(started + "let through\n\n✓ finished in ")) << model().output.peek();
}

TEST_F(ProjectFolderTest, OpeningAChatOpensItsProjectFolderOnlyWhenAnotherIsOpen)
{
    folder.write("package.json", "{}");
    auto chat = library::chat(1);
    chat.repoPath = folder.path().string();
    model().library = TarvikMacLibrary{{library::folder(100, "Work", {chat})}, {}};

    // The path and the kind of project are checked without pumping the queue, so they are in place
    // as soon as open returns; only the sources and the brain come later.
    model().open(chat.id);
    EXPECT_EQ(model().projectPath.peek(), folder.path().string());
    ASSERT_TRUE(model().project.peek());

    // The folder is open already: it is not read again, so the console keeps its text.
    model().output = "built";
    // Opening a folder clears the console, so the text surviving shows that the folder was not
    // opened a second time.
    model().open(chat.id);
    EXPECT_EQ(model().output.peek(), "built");
}

// What a path leads to decides, not its name: each entry below ends in .ts, yet the pipe, the
// device and the link that leaves the folder are passed over. A link that stays inside is read
// like a file.
TEST_F(ProjectFolderTest, ReadingAFolderNeverWaitsOnOrFollowsWhatIsNotAFileInside)
{
    folder.write("src/a.ts", "export const a = 1;");
    folder.write("src/target.ts", "export const t = 1;");
    TempFolder outside;
    outside.write("secret.ts", "export const key = 'hunter2';");
    ASSERT_EQ(::mkfifo((folder / "src/pipe.ts").c_str(), 0600), 0) << "a FIFO would block a plain read for ever";
    // An endless source: reading it to the end would never finish.
    std::filesystem::create_symlink("/dev/zero", folder / "src/zero.ts");
    std::filesystem::create_symlink(outside / "secret.ts", folder / "src/escape.ts");
    std::filesystem::create_symlink("target.ts", folder / "src/inside.ts");
    // At 9 MiB it is over the limit for a single file; the budget test below reads files of 8 MiB
    // in full.
    folder.write("src/huge.ts", std::string(9 * 1024 * 1024, 'x'));

    const auto files = TarvikMacModel::readSources(folder.path(), 4000);
    EXPECT_EQ(projectPathsOf(files), (std::vector<std::string>{"src/a.ts", "src/inside.ts", "src/target.ts"}));
    const auto inside = std::find_if(files.begin(), files.end(),
                                     [](const auto& file) { return file.path == "src/inside.ts"; });
    ASSERT_NE(inside, files.end());
    // The file is listed under the link's own path but carries the contents of the file it points
    // to.
    EXPECT_EQ(inside->contents, "export const t = 1;");
}

TEST_F(ProjectFolderTest, OpeningReadsTheFirstFilesOfTheWalkUpToTheLimit)
{
    for (int index = 0; index < 5000; ++index)
        folder.write("src/f" + std::to_string(index) + ".ts", "export const v" + std::to_string(index) + " = 1;");
    // A limit above the number of files returns the whole walk, in the order in which a shorter
    // reading would meet the same files.
    const auto all = TarvikMacModel::readSources(folder.path(), 6000);
    ASSERT_EQ(all.size(), 5000u);
    openFolder(folder.path());
    ASSERT_TRUE(model().brain.peek());
    const auto& components = model().brain.peek()->components;
    // Opening a folder reads at most 4000 files, and here each file read becomes one component.
    ASSERT_EQ(components.size(), 4000u);
    std::vector<std::string> firstInWalk;
    for (std::size_t index = 0; index < 4000; ++index)
        firstInWalk.push_back(all[index].path);
    // The brain lists its components by id, while the walk follows the file system, so the
    // expected paths are sorted before comparing.
    std::sort(firstInWalk.begin(), firstInWalk.end());
    std::vector<std::string> built;
    for (const auto& component : components)
        built.push_back(component.id);
    EXPECT_EQ(built, firstInWalk);
    EXPECT_EQ(model().states.peek().size(), 4000u);

    // What the limit left out is counted, not passed over, and the brain printed from the folder
    // says so beside how many files it read.
    folder.write("notes.md", "# not a source file");
    TarvikMacModel::LeftOut leftOut;
    EXPECT_EQ(TarvikMacModel::readSources(folder.path(), 4000, {}, {}, &leftOut).size(), 4000u);
    // 5000 source files less the 4000 read gives 1000; notes.md is not a source file and is not
    // counted. The false says that the count is complete, not cut short.
    EXPECT_EQ(leftOut, (TarvikMacModel::LeftOut{1000, false}));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Printing goes to the given streams, so temporary files can catch it, and the return value of
    // 0 is the success code.
    ASSERT_EQ(TarvikBrainLaunch::from(tarvik::LaunchArguments({"viruviredaro", "-brain", folder.path().string()}))
                  ->run(out, err),
              0);
    const std::string printed = tarvik::testing::writtenTextClosing(out);
    std::fclose(err);
    // A search backwards from position 0 can match only at the very start, so this tests how the
    // text begins.
    EXPECT_EQ(printed.rfind("4000 files read, 4000 components", 0), 0u) << printed;
    EXPECT_NE(printed.find("\nLeft out: 1000 more source files, past the limit of 4000 files read\n"),
              std::string::npos)
        << printed;
}

// With a limit of 2, five files leave 5 - 2 = 3 out. With a limit of 10 nothing is left out, and
// the counter keeps its default value.
TEST_F(ProjectFolderTest, AReadingPastItsLimitCountsTheSourceFilesItLeftOut)
{
    for (int index = 0; index < 5; ++index)
        folder.write("src/f" + std::to_string(index) + ".ts", "export const v = 1;");
    TarvikMacModel::LeftOut leftOut;
    EXPECT_EQ(TarvikMacModel::readSources(folder.path(), 2, {}, {}, &leftOut).size(), 2u);
    EXPECT_EQ(leftOut, (TarvikMacModel::LeftOut{3, false}));
    TarvikMacModel::LeftOut none;
    EXPECT_EQ(TarvikMacModel::readSources(folder.path(), 10, {}, {}, &none).size(), 5u);
    EXPECT_EQ(none, TarvikMacModel::LeftOut{});
}

TEST_F(ProjectFolderTest, ASnapshotIsFiledWhenTheFactsChangeAndTheNewestFiftyAreKept)
{
    folder.write("src/app.ts", "import './user'");
    folder.write("src/user.ts", "export class User {}");
    openFolder(folder.path());
    ASSERT_EQ(model().snapshots.peek().size(), 1u);
    const auto& first = model().snapshots.peek().front();
    EXPECT_EQ(first.label, folder.path().filename().string());
    EXPECT_EQ(first.brain, *model().brain.peek());
    EXPECT_FALSE(first.document);
    // Copied, because the reference above points into a list that later openings change.
    const auto firstID = first.id;
    for (const auto& [id, state] : model().states.peek())
        EXPECT_EQ(state, TarvikBrainState::verified) << id;

    // Reopening unchanged files builds the same facts at a later time: nothing new to keep.
    clock.advance(60);
    // The clock has moved by 60 but the files have not changed. The stamps differ and the facts do
    // not, so no second snapshot is filed.
    openFolder(folder.path());
    EXPECT_EQ(model().snapshots.peek().size(), 1u);

    // With one snapshot filed already, change 1 makes two and change 49 makes fifty. Change 50
    // would make 51, so the oldest goes and the count stays at fifty.
    for (int change = 1; change <= 50; ++change) {
        folder.write("src/user.ts", "export class User { v = " + std::to_string(change) + " }");
        openFolder(folder.path());
        EXPECT_EQ(model().snapshots.peek().size(), std::min<std::size_t>(change + 1, 50));
    }
    EXPECT_NE(model().snapshots.peek().front().id, firstID) << "the 51st snapshot pushed out the oldest";

    // The facts filed last are compared with, also after a chat without a folder took the brain
    // away, and after another folder's brain was filed in between.
    const auto lastID = model().snapshots.peek().back().id;
    // A chat without a repoPath: opening it closes the project folder and takes the brain away,
    // but the snapshots stay.
    const auto chat = library::chat(1);
    model().library = TarvikMacLibrary{{library::folder(100, "Work", {chat})}, {}};
    model().open(chat.id);
    ASSERT_EQ(model().brain.peek(), std::nullopt);
    openFolder(folder.path());
    EXPECT_EQ(model().snapshots.peek().back().id, lastID) << "the same facts again";
    TempFolder other;
    other.write("lib/other.ts", "export const other = 1;");
    // The other folder's facts are filed now, so when the first folder is opened again it differs
    // from the last one filed and is filed once more, though the same facts are already in the
    // list.
    openFolder(other.path());
    openFolder(folder.path());
    const auto& kept = model().snapshots.peek();
    ASSERT_EQ(kept.size(), 50u);
    // Two snapshots were added to a full list, so the one that had been last, at index 49, has
    // moved to 47, with the other folder at 48 and the repeated one at 49.
    EXPECT_EQ(kept[47].id, lastID);
    EXPECT_EQ(kept[48].label, other.path().filename().string());
    EXPECT_EQ(kept[49].label, folder.path().filename().string());
    TarvikBrain again = kept[49].brain;
    EXPECT_TRUE(TarvikMacModel::sameFacts(again, kept[47].brain));
}

// The comparison relies on each record's own equality: a field added to a component, an edge or a
// provenance is compared without anything else to change, and only the stamp is left out.
TEST_F(ProjectFolderTest, SharedBrainAndSnapshotsStayOnePointerUntilTheFieldIsAssignedAgain)
{
    folder.write("src/app.ts", "import './user'");
    folder.write("src/user.ts", "export class User {}");
    openFolder(folder.path());
    const auto brain = model().sharedBrain();
    const auto snapshots = model().sharedSnapshots();
    ASSERT_TRUE(brain);
    EXPECT_EQ(*brain, *model().brain.peek());
    // Compares pointers, not contents: asking again without a new assignment must give the same
    // object and no new copy.
    EXPECT_EQ(model().sharedBrain(), brain);
    EXPECT_EQ(model().sharedSnapshots(), snapshots);

    folder.write("src/user.ts", "export class User { v = 1 }");
    openFolder(folder.path());
    const auto rebuilt = model().sharedBrain();
    // Assigning a new brain makes a new shared object, while `brain` still holds the earlier one.
    ASSERT_NE(rebuilt, brain);
    EXPECT_EQ(*rebuilt, *model().brain.peek());
    EXPECT_EQ(model().sharedSnapshots()->size(), 2u);
    // The holder of the older list still sees one entry while the model has two, so it can go on
    // reading while the model changes.
    EXPECT_EQ(snapshots->size(), 1u) << "a copy handed out earlier never changes";

    const auto chat = library::chat(1);
    model().library = TarvikMacLibrary{{library::folder(100, "Work", {chat})}, {}};
    model().open(chat.id);
    EXPECT_FALSE(model().sharedBrain()) << "no brain, no shared brain";
}

TEST_F(ProjectFolderTest, SnapshotComparisonSeesEveryFieldButTheStamp)
{
    folder.write("src/app.ts", "import './user'");
    folder.write("src/user.ts", "export class User {}");
    const auto read = TarvikMacModel::readFolder(folder.path(), clock);
    ASSERT_TRUE(read && read->brain);
    // The table below changes the first component and the first edge, so both must exist.
    ASSERT_FALSE(read->brain->components.empty());
    ASSERT_FALSE(read->brain->edges.empty());
    const TarvikBrain built = *read->brain;

    using Change = void (*)(TarvikBrain&);
    // `same` says whether the two brains still count as equal after the change. Only the time
    // stamps and the brain's own name and project id may differ; a change to any other field in
    // the table must make them unequal.
    const struct {
        const char* field;
        Change change;
        bool same;
    } cases[] = {
        {"component stamp",
         [](TarvikBrain& b) { b.components[0].provenance.at = b.components[0].provenance.at.adding(60); }, true},
        {"edge stamp", [](TarvikBrain& b) { b.edges[0].provenance.at = b.edges[0].provenance.at.adding(60); }, true},
        {"brain's own fields", [](TarvikBrain& b) { b.name = "other", b.projectID = tarvik::Uuid::random(); }, true},
        {"component id", [](TarvikBrain& b) { b.components[0].id += "x"; }, false},
        {"component name", [](TarvikBrain& b) { b.components[0].name += "x"; }, false},
        {"component kind", [](TarvikBrain& b) { b.components[0].kind = TarvikComponentKind::external; }, false},
        {"component summary", [](TarvikBrain& b) { b.components[0].summary += "x"; }, false},
        {"component paths", [](TarvikBrain& b) { b.components[0].paths.push_back("x.ts"); }, false},
        {"component tests", [](TarvikBrain& b) { b.components[0].tests.push_back("x"); }, false},
        {"component decisions", [](TarvikBrain& b) { b.components[0].decisions.push_back("x"); }, false},
        {"provenance kind", [](TarvikBrain& b) { b.components[0].provenance.kind = TarvikProvenanceKind::stated; },
         false},
        {"provenance source", [](TarvikBrain& b) { b.components[0].provenance.sourceRef = "main"; }, false},
        {"provenance fingerprint", [](TarvikBrain& b) { b.components[0].provenance.fingerprint = std::nullopt; },
         false},
        {"provenance inputs", [](TarvikBrain& b) { b.components[0].provenance.inputs.push_back("x.ts"); }, false},
        {"edge from", [](TarvikBrain& b) { b.edges[0].from += "x"; }, false},
        {"edge to", [](TarvikBrain& b) { b.edges[0].to += "x"; }, false},
        {"edge kind", [](TarvikBrain& b) { b.edges[0].kind = TarvikEdgeKind::tests; }, false},
        {"edge evidence", [](TarvikBrain& b) { b.edges[0].evidence.push_back("x"); }, false},
        {"edge fingerprint", [](TarvikBrain& b) { b.edges[0].provenance.fingerprint = "sha256:0"; }, false},
        {"one component more", [](TarvikBrain& b) { b.components.push_back(b.components[0]); }, false},
        {"one edge fewer", [](TarvikBrain& b) { b.edges.pop_back(); }, false},
    };
    for (const auto& [field, change, same] : cases) {
        TarvikBrain fresh = built;
        TarvikBrain kept = built;
        // Only this copy is changed, so the difference between the two is the one the entry names.
        change(kept);
        EXPECT_EQ(TarvikMacModel::sameFacts(fresh, kept), same) << field;
        EXPECT_EQ(TarvikMacModel::sameFacts(kept, fresh), same) << field << ", the other way";
        // Ignoring the stamps must not be done by altering the caller's brain, so this one has to
        // come out of both comparisons as it went in.
        EXPECT_EQ(fresh, built) << field << ": the fresh brain keeps its own stamps";
    }
}

TEST_F(ProjectFolderTest, ALaterOpeningOrAChatWithoutAFolderDropsTheFolderBeingRead)
{
    folder.write("src/app.ts", "import './user'");
    folder.write("src/user.ts", "export class User {}");
    TempFolder small;
    small.write("lib/first.ts", "export const first = 1;");
    TempFolder large;
    // Many files keep the first worker busy, so that the second opening most likely comes while
    // the reading is still under way.
    for (int index = 0; index < 3000; ++index)
        large.write("lib/f" + std::to_string(index) + ".ts", "export const v = 1;");
    auto chat = library::chat(1);
    const struct {
        const TempFolder* first;
        // Whether the first opening has handed its brain back, not yet applied, before the second.
        bool handedBack;
        // Otherwise a chat without a folder is opened.
        bool thenAFolder;
    } cases[] = {{&small, true, true}, {&large, false, true}, {&small, true, false}};
    for (const auto& [first, handedBack, thenAFolder] : cases) {
        // A new queue for each case, declared before the model that points to it, so that it
        // outlives the model.
        CountingQueue counting;
        auto services = TarvikMacModel::Services::standard();
        services.queue = &counting.queue;
        services.clock = &clock;
        const auto opened = TarvikMacModel::scratch(std::move(services));
        opened->library = TarvikMacLibrary{{library::folder(100, "Work", {chat})}, {}};
        // Clears what creation and the library assignment posted, so that the next post counted is
        // the one the opened folder's worker makes.
        counting.queue.drain();
        const std::size_t before = counting.posted();

        opened->open(first->path());
        EXPECT_EQ(opened->folderReading.peek(), std::optional<std::size_t>(0)) << "the reading shows at once";
        EXPECT_EQ(opened->brain.peek(), std::nullopt) << "the folder is read and built on a worker";
        if (handedBack) {
            // The first result is now waiting in the queue but has not been run. The second
            // opening comes in between, so the result must be recognised as outdated when it is
            // finally run.
            ASSERT_TRUE(counting.waitUntilPosted(before + 1));
        }
        if (thenAFolder)
            opened->open(folder.path());
        else
            opened->open(chat.id);
        settleOpening(*opened, counting.queue);
        // Runs anything still queued, so that an outdated result would have been applied by now
        // and would show in the checks.
        counting.queue.drain();

        EXPECT_EQ(opened->folderReading.peek(), std::nullopt);
        // After the chat without a folder nothing may remain of the folder that was being read: no
        // path, no brain and no snapshot.
        if (!thenAFolder) {
            EXPECT_EQ(opened->projectPath.peek(), std::nullopt);
            EXPECT_EQ(opened->brain.peek(), std::nullopt);
            EXPECT_TRUE(opened->snapshots.peek().empty());
            continue;
        }
        ASSERT_TRUE(opened->brain.peek()) << handedBack;
        EXPECT_EQ(opened->brain.peek()->name, folder.path().filename().string());
        EXPECT_EQ(opened->brain.peek()->components.size(), 2u);
        EXPECT_EQ(opened->states.peek().size(), 2u);
        EXPECT_EQ(opened->projectDocument.peek()->sources->size(), 2u);
        // One snapshot, not two: the overtaken reading must not be filed either, even where it was
        // finished first.
        ASSERT_EQ(opened->snapshots.peek().size(), 1u) << "the first folder's brain was never assigned";
        EXPECT_EQ(opened->snapshots.peek().front().label, folder.path().filename().string());
    }
}

// A folder handed over by somebody else can hold more than any project: a tree of more entries
// than the walk visits, and files that add up to more than is read in all.
TEST_F(ProjectFolderTest, ReadingAFolderStopsAtItsEntryAndByteBudgets)
{
    // Links to a few empty files, as a file system allows some tens of thousands of links to one.
    TempFolder many;
    std::filesystem::path empty;
    // Ten entries more than the 200,000 the walk visits, so that the budget and not the end of the
    // folder stops it.
    for (int index = 0; index < 200'010; ++index) {
        const std::string name = std::to_string(index) + ".ts";
        // A new file at 0, 50,000, 100,000, 150,000 and 200,000, five in all; the entries between
        // are hard links to the latest one, so no file gets more than 50,000 names.
        if (index % 50'000 == 0)
            empty = many.write(name, "");
        else
            ASSERT_EQ(::link(empty.c_str(), (many / name).c_str()), 0);
    }
    // The file limit of 1,000,000 is far out of reach here, so only the entry budget can give this
    // number.
    EXPECT_EQ(TarvikMacModel::readSources(many.path(), 1'000'000).size(), 200'000u)
        << "no more entries are visited than the budget, whatever the file limit";
    // Counting what the file limit left out stays within the same budget, which leaves the rest unknown.
    TarvikMacModel::LeftOut leftOut;
    EXPECT_EQ(TarvikMacModel::readSources(many.path(), 4000, {}, {}, &leftOut).size(), 4000u);
    // 200,000 entries visited less 4000 read gives 196,000. The true says that counting stopped at
    // the budget, so there may be more.
    EXPECT_EQ(leftOut, (TarvikMacModel::LeftOut{196'000, true}));

    constexpr std::size_t eightMiB = 8 * 1024 * 1024;
    for (int index = 0; index < 40; ++index) {
        const auto path = folder.write("big/" + std::to_string(index) + ".ts", "");
        // Growing an empty file fills it with zero bytes, which avoids writing 8 MiB of text for
        // each of the 40 files.
        std::filesystem::resize_file(path, eightMiB);
    }
    const auto files = TarvikMacModel::readSources(folder.path(), 4000);
    const std::size_t bytes = std::accumulate(
        files.begin(), files.end(), std::size_t{0},
        [](std::size_t sum, const auto& file) { return sum + file.contents.size(); });
    // The 40 files hold 320 MiB together, and 256 MiB divided by 8 MiB is 32, so the last eight
    // are not read although each is within the limit for one file.
    EXPECT_EQ(files.size(), 32u);
    EXPECT_EQ(bytes, 256 * 1024 * 1024u) << "every file within its own limit, until the whole budget is spent";
}

namespace {

// The plain reference for the index. What follows the last line feed is always a line, even when
// empty: "a\n" gives "a" and "", and an empty text gives one empty line.
std::vector<std::string> consoleLinesSplit(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The index is handed the text on each call, so the text must be the one the index was last
// brought up to date with.
std::vector<std::string> consoleLinesOf(const TarvikConsoleLines& index, const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t line = 0; line < index.count(); ++line)
        lines.emplace_back(index.line(text, line));
    return lines;
}

// One step on the text and its index: append a chunk, or cut the front before `cut` and put the
// note there.
struct ConsoleStep {
    std::string append;
    // Zero means that the step appends; any other value makes it a cut, and `append` is then not
    // used.
    std::size_t cut = 0;
};

} // namespace

// The index kept step by step must always give the lines a fresh split of the text gives.
TEST(ConsoleLines, KeptInStepWithTheTextAsItGrowsAndIsCut)
{
    // Ends with a line feed, so whatever remains after a cut starts on a line of its own.
    const std::string note = "[earlier output was not kept]\n";
    // In the cut inside a line, 14 bytes take away the first line with its line feed (11) and
    // "sec", leaving the note, "ond line" and "third". In the repeated cut, the text is 43 bytes
    // after "dddd" is added: the note's 30 and 13 more. Cutting 40 removes the old note along with
    // the text up to the middle of "dddd", and a new note goes before "dd".
    const struct {
        const char* name;
        std::vector<ConsoleStep> steps;
    } cases[] = {
        {"nothing", {}},
        {"empty chunks", {{""}, {""}}},
        {"a line split over chunks", {{"$ npm run build\ncomp"}, {"iling"}, {" done\n"}, {"\n"}}},
        {"line feeds only", {{"\n\n"}, {"\n"}}},
        {"a cut inside a line", {{"first line\nsecond line\nthird"}, {"", 14}, {" and more\n"}}},
        {"a cut at a line's start", {{"one\ntwo\nthree\n"}, {"", 4}}},
        {"a cut right after a line feed's line", {{"one\ntwo\n"}, {"", 3}, {"x"}}},
        {"cuts again behind the note", {{"aaaa\nbbbb\ncccc\n"}, {"", 7}, {"dddd\n"}, {"", 40}, {"tail"}}},
        {"a cut shorter than the note", {{"ab\ncd"}, {"", 1}, {"ef\n"}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::string text;
        TarvikConsoleLines index;
        for (const ConsoleStep& step : entry.steps) {
            if (step.cut > 0) {
                // The text changes first, and the index is told only how much was cut and what
                // took its place. A note longer than the cut moves the remaining lines back: after
                // a cut of 1 byte each start lies 29 bytes later.
                text.replace(0, step.cut, note);
                index.replaceFront(step.cut, note);
            } else {
                text += step.append;
                // The index gets the text already grown, with the size of the new part at its end,
                // so only that part needs to be searched for line feeds.
                index.append(text, step.append.size());
            }
            // Checked after each step and not only at the end, so a failure points to the step
            // that broke the index, and an error cannot be hidden by a later cut.
            ASSERT_EQ(consoleLinesOf(index, text), consoleLinesSplit(text)) << text;
        }
        TarvikConsoleLines fresh;
        // Building the index in one go from the finished text must give the same lines as keeping
        // it step by step.
        fresh.reset(text);
        EXPECT_EQ(consoleLinesOf(fresh, text), consoleLinesSplit(text));
    }
}
