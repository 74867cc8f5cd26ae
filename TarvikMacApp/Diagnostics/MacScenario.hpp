#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TarvikOrbAuth;
namespace tarvik {
class WorkHandoff;
}

// What the developer scenarios share: their section headings, their sub-flags and the clean-ups any
// end of the process runs first.
namespace TarvikMacScenario {

// Prints an empty line and then the heading line of a section titled `title`.
void heading(const std::string& title);

// The argument right after the first `flag` among the process's arguments, read afresh on every
// call; `fallback` when the flag is absent or the last argument.
std::string argument(const std::string& flag, const std::string& fallback);
// The same over `arguments` (the executable's path first).
std::string argument(const std::vector<std::string>& arguments, const std::string& flag, const std::string& fallback);

// The process's arguments as the system passed them, the executable's path first.
std::vector<std::string> processArguments();

// Registers `cleanUp` to run once before the process ends, whichever probe or scenario ends it.
void atEnd(std::function<void()> cleanUp);
// Runs every registered clean-up, the latest first, and forgets them. Called by every end of a
// diagnostic run before it ends the process.
void runCleanUps();

// Takes up the kept sign-in (the keyring is asked on a worker), then asks for an access token on a
// worker and hands it to `then` on the main thread: none when nobody is signed in.
void withAccessToken(TarvikOrbAuth& auth, tarvik::WorkHandoff& work,
                     std::function<void(std::optional<std::string> token)> then);

} // namespace TarvikMacScenario

// The process-wide count of streamed pieces a probe reads. The reply pipeline may count off the
// main thread, so every access takes the lock.
class TarvikMacProbeCounter {
public:
    TarvikMacProbeCounter() = delete;

    static void add();
    static std::int64_t value();
};
