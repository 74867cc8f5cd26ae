/*
 * Runs real programs, mostly small shell scripts, to check how child processes are started, fed,
 * read, limited and ended. Process::run blocks and returns a Result with the output and the way
 * the child ended, while Process::start returns a Child handle to a process that goes on running.
 * Failures to start arrive as Process::Error with a kind. Scripts often print the id of a process
 * they leave behind, so that a test can check whether it is gone. Pipes handed to a child report
 * progress by text and by end of file.
 */
#include "Support/TempFolder.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Task.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace tarvik {
namespace {

using testing::TempFolder;

// The child sees nothing but this, so PATH has to be there for scripts that call sleep, cat or
// head by name.
const std::map<std::string, std::string> plainEnvironment{{"PATH", "/usr/bin:/bin"}};

Process::Options shell(std::string script)
{
    Process::Options options;
    // Anything appended after the script becomes $0, $1 and so on inside it.
    options.arguments = {"/bin/sh", "-c", std::move(script)};
    options.environment = plainEnvironment;
    return options;
}

// Waits (for at most ten seconds) until the process with this id has ended; the group kill is
// delivered asynchronously, so a grandchild may take a moment to die after the run returned.
bool processEnds(pid_t pid)
{
    // A descriptor for a process also works for one that is not our child, which waitpid could not
    // wait for. ESRCH means that it is already gone.
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (watch < 0)
        return errno == ESRCH;
    pollfd exited{watch, POLLIN, 0};
    // The descriptor becomes readable when the process ends. poll then returns 1, and 0 when the
    // ten seconds run out.
    const bool ended = ::poll(&exited, 1, 10'000) == 1;
    ::close(watch);
    return ended;
}

TEST(Process, ReportsHowTheChildEnded)
{
    struct Case {
        const char* script;
        int exitCode;
        int signal;
    };
    // $$ is the shell's own id, so the shell itself dies by the signal. Exit code and signal
    // exclude each other: the one that does not apply is 0.
    for (const Case& c : {Case{"exit 0", 0, 0}, Case{"exit 3", 3, 0}, Case{"kill -KILL $$", 0, SIGKILL},
                          Case{"kill -TERM $$", 0, SIGTERM}}) {
        SCOPED_TRACE(c.script);
        auto options = shell(c.script);
        options.timeout = std::chrono::duration<double>(1e15); // far beyond any clock's range
        auto result = Process::run(options);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.signal, c.signal);
        EXPECT_FALSE(result.timedOut);
        EXPECT_FALSE(result.cancelled);
    }
}

TEST(Process, GivesTheChildExactlyItsArgumentsEnvironmentFolderAndInput)
{
    TempFolder folder;
    Process::Options options;
    options.arguments = {"/usr/bin/env"};
    options.environment = {{"LANG", "en_US.UTF-8"}, {"SPACED", "two words; $HOME"}};
    // env prints its whole environment, so an exact match shows that no variable of the test's own
    // was inherited. $HOME stays as written because no shell is involved.
    EXPECT_EQ(Process::run(options).output, "LANG=en_US.UTF-8\nSPACED=two words; $HOME\n");

    options = shell("pwd; printf '%s|' \"$@\"; cat");
    // "name" becomes $0 and is not part of $@. The other three must arrive untouched: the star is
    // not expanded, $(true) is not run, and the blank does not split a word.
    options.arguments.insert(options.arguments.end(), {"name", "a b", "*", "$(true)"});
    options.workingDirectory = folder.path();
    options.input = "from stdin";
    // pwd prints the resolved path, and the temporary folder may lie behind a symbolic link.
    EXPECT_EQ(Process::run(options).output, fs::canonical(folder.path()).string() + "\na b|*|$(true)|from stdin");

    EXPECT_EQ(Process::run(shell("cat; echo end")).output, "end\n"); // no input: reads end at once
}

TEST(Process, MergesBothStreamsInArrivalOrderAndHandsOutEachPiece)
{
    auto options = shell("echo one; echo two >&2; echo three");
    std::string pieces;
    options.onOutput = [&](std::string_view chunk) { pieces += chunk; };
    auto result = Process::run(options);
    EXPECT_EQ(pieces, "one\ntwo\nthree\n");
    EXPECT_EQ(result.output, ""); // the pieces were the only copy
}

TEST(Process, KeepsStandardErrorApartOnRequest)
{
    // Enough on each stream to fill a pipe, so neither may be left unread while the other drains.
    auto options = shell("printf out; printf err >&2; head -c 200000 /dev/zero | tr '\\0' e >&2; printf more");
    options.separateErrorOutput = true;
    auto result = Process::run(options);
    EXPECT_EQ(result.output, "outmore");
    // The three bytes of err and the 200,000 letters after them.
    ASSERT_EQ(result.errorOutput.size(), 200003u);
    EXPECT_TRUE(result.errorOutput.starts_with("erreee"));
}

TEST(Process, StreamsLargeInputAndOutputWithoutDeadlock)
{
    // One mebibyte is far more than a pipe holds by default. cat stops reading once its output is
    // full, so writing all the input before reading any output would block both sides.
    std::string input(1 << 20, 'x');
    for (std::size_t i = 0; i < input.size(); i += 100)
        input[i] = '\n';
    auto options = shell("cat");
    options.input = input;
    EXPECT_EQ(Process::run(options).output, input);

    // A child that never reads its input must not take this process down with SIGPIPE.
    options = shell("exit 0");
    options.input = input;
    EXPECT_EQ(Process::run(options).exitCode, 0);
}

TEST(Process, FindsProgramsOnTheChildsOwnPath)
{
    TempFolder folder;
    const fs::path tool = folder.write("bin/tarvik-test-tool", "#!/bin/sh\necho found \"$1\"\n");
    fs::permissions(tool, fs::perms::owner_all);
    const fs::path plain = folder.write("bin/not-executable", "#!/bin/sh\n");

    Process::Options options;
    options.arguments = {"tarvik-test-tool", "it"};
    // The folder that does not exist and the empty entry come first, and the search has to get
    // past both.
    options.environment = {{"PATH", "/nowhere::" + (folder / "bin").string()}};
    EXPECT_EQ(Process::run(options).output, "found it\n");

    options.workingDirectory = folder.path();
    // A name with a slash is not looked up on PATH; it is taken relative to the working folder of
    // the child.
    options.arguments = {"bin/tarvik-test-tool", "relative"};
    EXPECT_EQ(Process::run(options).output, "found relative\n");
    // Both relative: the program is found against the folder, which is against ours.
    const fs::path ourFolder = fs::current_path();
    fs::current_path(folder.path().parent_path());
    options.workingDirectory = folder.path().filename();
    const auto relativeRun = Process::run(options);
    // The current folder belongs to the whole test process, so it is put back before the result is
    // looked at.
    fs::current_path(ourFolder);
    EXPECT_EQ(relativeRun.output, "found relative\n");

    struct Case {
        std::vector<std::string> arguments;
        std::string path;
    };
    // Five ways not to find a program: absent from PATH, an empty PATH, a file without execute
    // permission named by its full path, the same file found through PATH, and a folder in place
    // of a file.
    for (const Case& c : {Case{{"tarvik-test-tool"}, "/usr/bin:/bin"}, Case{{"tarvik-test-tool"}, ""},
                          Case{{plain.string()}, "/usr/bin:/bin"}, Case{{"not-executable"}, (folder / "bin").string()},
                          Case{{(folder / "bin").string()}, "/usr/bin:/bin"}}) {
        SCOPED_TRACE(c.arguments.front() + " on " + c.path);
        options = {};
        options.arguments = c.arguments;
        options.environment = {{"PATH", c.path}};
        try {
            Process::run(options);
            ADD_FAILURE() << "started";
        } catch (const Process::Error& error) {
            EXPECT_EQ(error.kind, Process::Error::Kind::programNotFound);
            EXPECT_EQ(error.subject, c.arguments.front());
        }
    }
}

TEST(Process, RefusesAMissingOrFileWorkingFolderBeforeStartingAnything)
{
    TempFolder folder;
    folder.write("file", "x");
    // The script would create this file, so its absence at the end shows that no shell ran in
    // either case.
    const fs::path marker = folder / "ran";
    for (const fs::path& place : {folder / "missing", folder / "file"}) {
        auto options = shell("touch '" + marker.string() + "'");
        options.workingDirectory = place;
        try {
            Process::run(options);
            ADD_FAILURE() << "started in " << place;
        } catch (const Process::Error& error) {
            EXPECT_EQ(error.kind, Process::Error::Kind::notADirectory);
            EXPECT_EQ(error.subject, place.string());
        }
    }
    EXPECT_FALSE(fs::exists(marker));
}

TEST(Process, DoesNotLeakDescriptorsIntoTheChild)
{
    // Deliberately without close-on-exec, as code elsewhere in the application might open one.
    const int opened = ::open("/dev/null", O_RDONLY);
    // dup2 leaves close-on-exec off for the new number, so 57 would reach any child that does not
    // close it. The number is high enough to stand out in the listing.
    const int leaky = ::dup2(opened, 57);
    ::close(opened);
    ASSERT_EQ(leaky, 57);
    // Prints the descriptor numbers that the shell itself has open, one per line.
    auto result = Process::run(shell("for fd in /proc/$$/fd/*; do echo \"${fd##*/}\"; done"));
    ::close(leaky);
    EXPECT_EQ(result.output.find("57"), std::string::npos) << result.output;
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // output begins.
    EXPECT_EQ(result.output.rfind("0\n1\n2\n", 0), 0u) << result.output;
}

TEST(Process, HandsTheGivenDescriptorsOverAsThreeFourAndSoOn)
{
    // Opened in this order they take the lowest free numbers, so handing them over in reverse
    // moves each onto a number another one still occupies.
    std::vector<int> opened;
    for (const char* contents : {"a", "b", "c"}) {
        const int fd = ::memfd_create("handed", MFD_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, contents, 1), 1);
        opened.push_back(fd);
    }
    // The first loop reads the three files; opening them through /dev/fd starts at the beginning,
    // although the write above left the offset at 1. The second lists which of 3 to 7 exist, so an
    // extra descriptor would show.
    auto options = shell("for fd in 3 4 5; do cat /dev/fd/$fd; done; echo; for fd in 3 4 5 6 7; do [ -e /dev/fd/$fd ] "
                         "&& printf '%s ' $fd; done");
    // If the files got 3, 4 and 5, then 5 must become 3 and 3 must become 5 without overwriting
    // each other. The 4 stays where it is, yet has to lose its close-on-exec flag. The child then
    // reads c, b, a.
    options.descriptors = {opened[2], opened[1], opened[0]};
    const auto result = Process::run(options);
    for (int fd : opened)
        ::close(fd);
    EXPECT_EQ(result.output, "cba\n3 4 5 ");

    // This descriptor was closed just above, so handing it over has to fail.
    options.descriptors = {opened[0]};
    EXPECT_THROW(Process::run(options), Process::Error);
}

TEST(Process, RunsTheChildsPreparationBeforeTheProgramAndFailsWithItsError)
{
    auto options = shell("umask");
    options.beforeStart = [] {
        ::umask(077);
        // Zero lets the start go on; any other value is taken as an errno and stops it, as the
        // second half shows.
        return 0;
    };
    EXPECT_EQ(Process::run(options).output, "0077\n");

    options.beforeStart = [] { return EACCES; };
    try {
        Process::run(options);
        ADD_FAILURE() << "started in spite of the failed preparation";
    } catch (const Process::Error& error) {
        EXPECT_EQ(error.kind, Process::Error::Kind::launchFailed);
        EXPECT_NE(std::string(error.what()).find(std::strerror(EACCES)), std::string::npos) << error.what();
    }
}

TEST(Process, TimeOutTerminatesTheWholeGroup)
{
    // Long enough for the shell to start and print under a loaded machine.
    auto options = shell("sleep 1000 & echo $!; wait");
    options.timeout = 1s;
    auto result = Process::run(options);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_GE(result.duration, 1.0);
    ASSERT_FALSE(result.output.empty());
    // The conversion stops at the line end after the number.
    const pid_t grandchild = std::stoi(result.output);
    EXPECT_TRUE(processEnds(grandchild));
}

TEST(Process, ChildIgnoringTerminationIsKilledAfterTheGrace)
{
    // An ignored signal stays ignored across exec, so the sleep does not react to SIGTERM either.
    // The word ready is printed after the trap is set, which keeps the stop below from arriving
    // too early.
    auto options = shell("trap '' TERM; echo ready; exec sleep 1000");
    options.grace = 100ms;
    std::stop_source stop;
    options.onOutput = [&](std::string_view) { stop.request_stop(); };
    auto result = Process::run(options, stop.get_token());
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, SIGKILL);
    // At least the grace of 100 ms lies between the polite signal and the kill.
    EXPECT_GE(result.duration, 0.1);
}

TEST(Process, EverythingTheChildStartedEndsWithIt)
{
    // In the child's group, in a session of its own, and the orphan of a session leader: each
    // would hold the output open and outlive the run if the run were not contained.
    for (const char* script :
         {"sleep 1000 & echo $!", "setsid sleep 1000 & echo $!", "setsid sh -c 'sleep 1000 & echo $!' & wait $!"}) {
        SCOPED_TRACE(script);
        auto options = shell(script);
        options.environment = {{"PATH", "/usr/bin:/bin"}};
        auto result = Process::run(options);
        ASSERT_FALSE(result.output.empty());
        const pid_t descendant = std::stoi(result.output);
        EXPECT_EQ(result.exitCode, 0);
        // Far below the 1000 seconds that the sleeps would hold the output open.
        EXPECT_LT(result.duration, 100.0);
        EXPECT_TRUE(result.endedLeftovers);
        EXPECT_TRUE(processEnds(descendant));
    }
    // Both the background job and the pipeline are finished before the shell exits, so nothing is
    // left to end.
    EXPECT_FALSE(Process::run(shell("sleep 0 & wait; echo done | cat")).endedLeftovers);
}

TEST(Process, ASessionLeaderStartedByTheChildEndsWithTheTimeOut)
{
    // setsid moves the sleep into a process group of its own, where a signal to the group of the
    // shell does not reach it.
    auto options = shell("setsid sleep 1000 & echo $!; wait");
    options.timeout = 1s; // long enough for the shell to start and print on a loaded machine
    auto result = Process::run(options);
    EXPECT_TRUE(result.timedOut);
    ASSERT_FALSE(result.output.empty());
    EXPECT_TRUE(processEnds(std::stoi(result.output)));
}

TEST(Process, CancellingFromAnotherThreadReturnsPromptly)
{
    // Holds the cancellation back until the child has printed something, so it strikes a running
    // program and not one about to start.
    std::latch started(1);
    std::promise<Process::Result> finished;
    // exec makes the sleep take the place of the shell, so the signal in the result is the one
    // that ended the sleep itself.
    auto options = shell("echo started; exec sleep 1000");
    std::string pieces;
    options.onOutput = [&](std::string_view chunk) {
        pieces += chunk;
        started.count_down();
    };
    Task worker([&](std::stop_token stop) { finished.set_value(Process::run(options, stop)); });
    started.wait();

    const auto cancelledAt = std::chrono::steady_clock::now();
    worker.cancel();
    auto outcome = finished.get_future();
    ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 1s);
    auto result = outcome.get();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.signal, SIGTERM);
    // pieces is filled on the worker thread. Reading it is in order here because the future has
    // already handed over the result of the finished run.
    EXPECT_EQ(pieces, "started\n");

    std::stop_source already;
    already.request_stop();
    try {
        // A stop requested before the start is an error and not a Result marked as cancelled,
        // since there was no child to report on.
        Process::run(shell("exit 0"), already.get_token());
        ADD_FAILURE() << "started";
    } catch (const Process::Error& error) {
        EXPECT_EQ(error.kind, Process::Error::Kind::cancelled);
    }
}

// A pipe whose ends close on exec: a child gets an end only when it is handed over.
std::pair<UniqueFd, UniqueFd> handedPipe()
{
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // The read end comes first, then the write end. From here on the two UniqueFd objects own
    // them.
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

TEST(Process, StartedChildGetsItsDescriptorsAndUserAndIsEndedThroughItsHandle)
{
    auto [firstRead, firstWrite] = handedPipe();
    auto [secondRead, secondWrite] = handedPipe();
    // The sleep closes its copies of 3 and 4. Otherwise the pipes would stay open for as long as
    // it runs, and the reads below would not see the end.
    Process::Options options = shell("id -u >&4; echo first >&3; exec sleep 1000 3>&- 4>&-");
    options.descriptors = {firstWrite.get(), secondWrite.get()};
    // Changing to another user takes privileges, so without them the child is expected to keep the
    // test's own id.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        options.user = Process::User{65534, 65534};
    Process::Child child = Process::start(options);
    // The write ends held here must go as well: a pipe reports its end only when the last writer
    // has closed it.
    firstWrite.reset();
    secondWrite.reset();
    EXPECT_EQ(readToEnd(firstRead.get()), "first\n");
    EXPECT_EQ(readToEnd(secondRead.get()), asRoot ? "65534\n" : std::to_string(::geteuid()) + "\n");
    // Both pipes have ended although the process lives on, as the script closed them on purpose.
    EXPECT_TRUE(child.running());

    const pid_t pid = child.pid();
    child.end();
    EXPECT_FALSE(child.running());
    EXPECT_TRUE(processEnds(pid));
}

TEST(Process, UncontainedRunEndsWithTheChildAndLeavesItsBackgroundRunning)
{
    auto [readyRead, readyWrite] = handedPipe();
    // The sleep gives up 3 but keeps the ordinary output open. The run must therefore return when
    // the shell exits and not wait for the output to end.
    Process::Options options = shell("sleep 1000 3>&- & echo $! >&3; echo done");
    options.descriptors = {readyWrite.get()};
    options.contained = false;
    options.separateErrorOutput = true;
    const auto result = Process::run(options);
    readyWrite.reset();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "done\n");
    EXPECT_FALSE(result.endedLeftovers);
    const pid_t background = std::stoi(readToEnd(readyRead.get()));
    // Opening succeeds only while the process exists, which proves that it survived the run. The
    // same descriptor then serves to kill it, so that it does not linger for 1000 seconds.
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, background, 0));
    ASSERT_GE(watch, 0) << "the background process ended with the run";
    ::syscall(SYS_pidfd_send_signal, watch, SIGKILL, nullptr, 0);
    ::close(watch);

    // A program that cannot start is reported as such, not as a run.
    TempFolder folder;
    const auto junk = folder.write("junk", "\x7f\x01 not a program");
    fs::permissions(junk, fs::perms(0755));
    options.arguments = {junk.string()};
    try {
        Process::run(options);
        ADD_FAILURE() << "started";
    } catch (const Process::Error& error) {
        EXPECT_EQ(error.kind, Process::Error::Kind::launchFailed);
    }
}

TEST(Process, KeepsOnlyTheOutputLimit)
{
    // Both streams exceed the limit of 4096, which applies to each by itself. The exit code 0
    // shows that the child could write everything, so the surplus is read and dropped and not left
    // to block it.
    auto options = shell("head -c 100000 /dev/zero; head -c 5000 /dev/zero >&2");
    options.separateErrorOutput = true;
    options.outputLimit = 4096;
    // The limit has to hold in both ways of running.
    for (const bool contained : {true, false}) {
        options.contained = contained;
        const auto result = Process::run(options);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output.size(), 4096u);
        EXPECT_EQ(result.errorOutput.size(), 4096u);
    }
}

TEST(Process, RunsInTheNamespacesOfAnotherProcess)
{
    const auto unshare = Process::locate("unshare", "/usr/bin:/bin", "/");
    if (!unshare)
        GTEST_SKIP() << "no unshare here";
    auto [readyRead, readyWrite] = handedPipe();
    Process::Options holder;
    // The holder gets fresh namespaces and is root inside its user namespace, which lets it set a
    // host name of its own. It says ready after the name is set, then closes 3 and stays alive so
    // that the namespaces can be joined.
    holder.arguments = {unshare->string(),
                        "--user",
                        "--map-root-user",
                        "--uts",
                        "--net",
                        "--mount",
                        "--ipc",
                        "/bin/sh",
                        "-c",
                        "hostname elsewhere && echo ready >&3 && exec sleep 1000 3>&-"};
    holder.environment = plainEnvironment;
    holder.descriptors = {readyWrite.get()};
    Process::Child child = Process::start(holder);
    readyWrite.reset();
    // If unshare fails, the pipe ends without the word, and the test is skipped instead of
    // hanging.
    if (readToEnd(readyRead.get()) != "ready\n")
        GTEST_SKIP() << "this machine has no user namespaces";

    // In /proc/net/dev the interface lines have a colon and the two heading lines do not, so grep
    // counts interfaces.
    Process::Options inside = shell("hostname; grep -c : /proc/net/dev; pwd");
    inside.namespacesOf = child.handle();
    inside.contained = false;
    inside.workingDirectory = "/tmp";
    const auto result = Process::run(inside);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Only the other network namespace's loopback is listed.
    EXPECT_EQ(result.output, "elsewhere\n1\n/tmp\n");

    inside.contained = true;
    // Joining another process's namespaces and containing the run cannot be combined, and asking
    // for both must throw.
    EXPECT_THROW(Process::run(inside), Process::Error);
}

} // namespace
} // namespace tarvik
