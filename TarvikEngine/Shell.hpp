#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include "TarvikEngine/Command.hpp"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

// What one run of a command came to.
struct TarvikCommandResult {
    TarvikCommand command;
    // The exit code, or the number of the signal that ended the program.
    std::int32_t exitCode = 0;
    // Standard output and standard error interleaved as they arrived, as UTF-8.
    std::string output;
    double duration = 0;
    // The time-out fired and the program was stopped, whatever it exited with afterwards.
    bool timedOut = false;

    bool succeeded() const { return exitCode == 0 && !timedOut; }

    friend bool operator==(const TarvikCommandResult&, const TarvikCommandResult&) = default;
};

#define TARVIK_ENUMERATE_SHELL_ERROR_KINDS(X) X(executableNotFound) X(notADirectory) X(launchFailed)
class TarvikShellError : public std::exception {
public:
    enum class Kind { TARVIK_ENUMERATE_SHELL_ERROR_KINDS(TARVIK_ENUM_CASE) };

    static TarvikShellError executableNotFound(std::string executable)
    {
        return {Kind::executableNotFound, std::move(executable)};
    }
    static TarvikShellError notADirectory(std::string folder) { return {Kind::notADirectory, std::move(folder)}; }
    static TarvikShellError launchFailed(std::string description)
    {
        return {Kind::launchFailed, std::move(description)};
    }

    Kind kind;
    std::string text;

    const char* what() const noexcept override;
    friend bool operator==(const TarvikShellError& a, const TarvikShellError& b)
    {
        return a.kind == b.kind && a.text == b.text;
    }

private:
    TarvikShellError(Kind kind, std::string text) : kind(kind), text(std::move(text)) {}
};

TARVIK_ENUM_NAMES(TarvikShellError::Kind, TARVIK_ENUMERATE_SHELL_ERROR_KINDS)

// Runs one program as a child process with a fixed, minimal environment (PATH, HOME and LANG
// only), finds programs only on its own search path, and stops a program that overruns its
// time-out: SIGTERM to its whole process group, then SIGKILL 3 seconds later.
// `run` blocks; call it from a worker thread. Runs share nothing, so any number may be in flight.
class TarvikShell {
public:
    static constexpr std::string_view searchPath =
        "/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin:/opt/homebrew/bin:/opt/homebrew/sbin";
    static constexpr std::chrono::seconds terminationGrace{3};

    using OutputHandler = std::function<void(std::string_view chunk)>;

    // Throws TarvikShellError. Reaching the time-out is not an error: the result says
    // `timedOut`. `onOutput` sees each piece of output as it arrives, on the running thread.
    // A stop request ends the program the same way a time-out does.
    TarvikCommandResult run(const TarvikCommand& command, const std::filesystem::path& in,
                            std::chrono::duration<double> timeout, const OutputHandler& onOutput = {},
                            std::stop_token stop = {}) const;

    // The program a command's executable names; throws `executableNotFound`.
    static std::filesystem::path resolve(std::string_view executable);
};
