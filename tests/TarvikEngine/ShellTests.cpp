/*
 * Exercises command construction, executable lookup and the runner that starts real child
 * processes. Most tests wrap a small script with shell(), run it in a temporary folder and check
 * the result's exit code, output and time-out flag. The lookup and environment tests change
 * variables of the test process itself and undo that before they end. The time-out test goes
 * further and watches a grandchild through a Linux process handle.
 */
#include "TarvikEngine/Shell.hpp"

#include "Support/ErrorOf.hpp"
#include "Support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tarvik::testing::TempFolder;
using namespace std::chrono_literals;

namespace {

// Hands the script to sh as a single argument, so cases can use redirections, traps and $$ without
// any quoting here.
TarvikCommand shell(const std::string& script)
{
    return TarvikCommand::raw("sh", {"-c", script}, "sh", TarvikCommandApproval::human({}));
}

// Fixes the expected error type, so a test passes only the call that should fail.
template <typename Operation>
auto shellErrorOf(Operation&& operation)
{
    return tarvik::testing::errorOf<TarvikShellError>(std::forward<Operation>(operation));
}

TEST(CommandTest, ScriptCommandsRunTheInterpreterThroughEnv)
{
    auto node = TarvikCommand::script(TarvikScriptInterpreter::node, "/p/a/main.js");
    EXPECT_EQ(node.executable(), "/usr/bin/env");
    EXPECT_EQ(node.arguments(), (std::vector<std::string>{"node", "/p/a/main.js"}));
    // The label keeps only the script's file name, while display() shows the whole command line.
    EXPECT_EQ(node.label(), "node main.js");
    EXPECT_EQ(node.display(), "/usr/bin/env node /p/a/main.js");
    EXPECT_EQ(TarvikScriptInterpreters::fromRawValue("python3"), TarvikScriptInterpreter::python3);
    EXPECT_EQ(TarvikScriptInterpreters::fromRawValue("ruby"), std::nullopt);
}

TEST(ShellTest, ResolvesOnlyOnTheFixedSearchPath)
{
    TempFolder temp;
    auto own = temp.write("bin/tarvik-own-tool", "#!/bin/sh\n");
    // The tool is executable and its folder becomes the whole PATH below, so a lookup that
    // consulted PATH would find it and fail the test.
    fs::permissions(own, fs::perms::owner_all);
    auto plain = temp.write("plain", "x");
    // Copied into a string because the later setenv may invalidate the pointer getenv returned.
    // The change affects the whole process, so the old value is put back at the end.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (temp.path() / "bin").c_str(), 1);

    EXPECT_EQ(TarvikShell::resolve("env"), fs::path("/usr/bin/env"));
    // A full path is accepted even outside the search path, as long as it names an executable
    // file.
    EXPECT_EQ(TarvikShell::resolve(own.string()), own);
    // In turn: a bare name found only through PATH, a file without execute permission, a directory
    // and an empty name. Each error carries the name as it was given.
    for (std::string missing : {std::string("tarvik-own-tool"), plain.string(), std::string("/usr"), std::string("")})
        EXPECT_EQ(shellErrorOf([&] { TarvikShell::resolve(missing); }), TarvikShellError::executableNotFound(missing));
    ::setenv("PATH", path.c_str(), 1);
}

TEST(ShellTest, RefusesBeforeStartingAnything)
{
    TempFolder temp;
    // touch would create this file, so its absence at the end shows that the command never ran for
    // either bad folder.
    auto marker = temp.path() / "started";
    auto file = temp.write("file.txt", "x");
    TarvikShell runner;
    auto touch = TarvikCommand::raw("touch", {marker.string()}, "touch", TarvikCommandApproval::human({}));
    for (const fs::path& folder : {file, temp.path() / "missing"})
        EXPECT_EQ(shellErrorOf([&] { runner.run(touch, folder, 10s); }),
                  TarvikShellError::notADirectory(folder.string()));
    auto unknown = TarvikCommand::raw("tarvik-no-such-tool", {}, "x", TarvikCommandApproval::human({}));
    EXPECT_EQ(shellErrorOf([&] { runner.run(unknown, temp.path(), 10s); }),
              TarvikShellError::executableNotFound("tarvik-no-such-tool"));
    EXPECT_FALSE(fs::exists(marker));
}

TEST(ShellTest, ReportsExitOutputAndEnvironment)
{
    TempFolder temp;
    TarvikShell runner;
    struct Case {
        std::string script;
        std::int32_t exitCode;
        std::string output;
    };
    // Standard error and standard output share one stream in the order written. Octal 377 is the
    // byte 0xFF, which is invalid UTF-8 and comes back as U+FFFD, the bytes EF BF BD; the literal
    // is split so that "b" is not read as part of the hex escape. A child killed by a signal
    // reports the signal number, here 9. The folder is made canonical because its path may contain
    // symbolic links.
    const Case cases[] = {
        {"echo err >&2; echo out", 0, "err\nout\n"},
        {"exit 3", 3, ""},
        {"printf 'a\\377b'", 0,
         "a\xEF\xBF\xBD"
         "b"},
        {"pwd", 0, fs::canonical(temp.path()).string() + "\n"},
        {"kill -9 $$", 9, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto result = runner.run(shell(c.script), temp.path(), 30s);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.output, c.output);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.succeeded(), c.exitCode == 0);
        EXPECT_EQ(result.command, shell(c.script));
    }

    ::setenv("TARVIK_ENGINE_SECRET", "leak", 1);
    // The variable set just above exists in the parent only; the exact list of names below shows
    // that the child does not inherit it.
    auto env = runner.run(TarvikCommand::raw("env", {}, "env", TarvikCommandApproval::human({})), temp.path(), 30s);
    ::unsetenv("TARVIK_ENGINE_SECRET");
    std::vector<std::string> names;
    std::istringstream lines(env.output);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line.substr(0, line.find('=')));
    // env prints in no promised order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HOME", "LANG", "PATH"}));
    // The closing newline makes this match the whole value, not just the start of a longer one.
    EXPECT_NE(env.output.find("PATH=" + std::string(TarvikShell::searchPath) + "\n"), std::string::npos);
    EXPECT_NE(env.output.find("LANG=en_US.UTF-8\n"), std::string::npos);
}

TEST(ShellTest, StreamsOutputAsItArrives)
{
    TempFolder temp;
    std::string streamed;
    auto result = TarvikShell().run(shell("for i in 1 2 3; do echo line $i; done"), temp.path(), 30s,
                                    [&](std::string_view chunk) { streamed += chunk; });
    EXPECT_EQ(result.output, "line 1\nline 2\nline 3\n");
    // Only the joined text is compared, since the chunk boundaries depend on timing.
    EXPECT_EQ(streamed, result.output);
}

// Time-outs: the terminate signal goes to the whole process group, a program that ignores it is
// killed after the grace period, and a run the time-out stopped never counts as a success.
TEST(ShellTest, TimeOutStopsTheWholeGroupAndIsNeverASuccess)
{
    TempFolder temp;
    TarvikShell runner;
    struct Case {
        std::string script;
        std::int32_t exitCode;
    };
    // With exec, sleep replaces the shell and dies from SIGTERM, 15. An empty trap ignores that
    // signal, so the run ends with SIGKILL, 9. The last script catches it and exits with 0, yet
    // must still count as timed out and failed.
    const Case cases[] = {
        {"exec sleep 60", 15},
        {"trap '' TERM; while :; do sleep 1; done", 9},
        {"trap 'exit 0' TERM; while :; do sleep 1; done", 0},
    };
    // A second is long enough for the shell to start, set its trap and print on a loaded machine.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto result = runner.run(shell(c.script), temp.path(), 1s);
        EXPECT_TRUE(result.timedOut);
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_GE(result.duration, 1.0);
    }

    // The grandchild keeps the output pipe open; the run can only end once it is gone too.
    auto result = runner.run(shell("sleep 60 & echo $!; wait"), temp.path(), 1s);
    EXPECT_TRUE(result.timedOut);
    // stoi throws on empty text, so the test stops here if the shell printed nothing.
    ASSERT_FALSE(result.output.empty());
    // The output is the background sleep's process id from $!, and stoi stops at the newline after
    // it.
    const pid_t grandchild = std::stoi(result.output);
    // Waits on the process's own exit notice; it only comes if the group was signalled.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, grandchild, 0));
    if (handle >= 0) {
        pollfd exited{handle, POLLIN, 0};
        // A process handle becomes readable when its process ends. The 30-second wait is shorter
        // than what is left of the 60-second sleep, so a natural end cannot satisfy this check.
        EXPECT_EQ(::poll(&exited, 1, 30'000), 1);
        ::close(handle);
    } else {
        // No such process: the grandchild was already gone and reaped before the handle could be
        // opened, which is just as good.
        EXPECT_EQ(errno, ESRCH);
    }
}

} // namespace
