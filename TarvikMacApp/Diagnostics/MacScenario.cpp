/*
 * Gives diagnostic runs their common footing: values read from the process's arguments, a last-in,
 * first-out stack of clean-ups, an access token fetched in two rounds, and a locked counter. The
 * stack and the counter are function-local statics, built on first use and shared by the whole
 * process. Fetching a token alternates between threads, so its caller goes on at once and gets the
 * answer through `then`.
 */
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

namespace TarvikMacScenario {

namespace {

// Only the main thread registers and runs them, but a clean-up may register another.
std::mutex& cleanUpsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::function<void()>>& cleanUps()
{
    static std::vector<std::function<void()>> registered;
    return registered;
}

} // namespace

void heading(const std::string& title)
{
    std::printf("\n\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 %s\n", title.c_str());
}

std::string argument(const std::vector<std::string>& arguments, const std::string& flag, const std::string& fallback)
{
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    // A flag standing last has no value after it and counts as absent: with {"app", "-x"}, looking
    // up "-x" answers the fallback. Otherwise the next argument is taken as it is, even if it
    // begins with a dash.
    if (found == arguments.end() || std::next(found) == arguments.end())
        return fallback;
    return *std::next(found);
}

std::string argument(const std::string& flag, const std::string& fallback)
{
    return argument(processArguments(), flag, fallback);
}

std::vector<std::string> processArguments()
{
    // The kernel's copy: each argument ends with a zero byte.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string piece;
    while (std::getline(file, piece, '\0'))
        arguments.push_back(piece);
    return arguments;
}

void atEnd(std::function<void()> cleanUp)
{
    const std::lock_guard lock(cleanUpsMutex());
    cleanUps().push_back(std::move(cleanUp));
}

void runCleanUps()
{
    while (true) {
        // Taken off under the lock but called after the lock is released: a clean-up that calls
        // atEnd would otherwise lock the same non-recursive mutex twice. One registered that way
        // runs next, before the older ones.
        std::function<void()> next;
        {
            const std::lock_guard lock(cleanUpsMutex());
            if (cleanUps().empty())
                return;
            next = std::move(cleanUps().back());
            cleanUps().pop_back();
        }
        next();
    }
}

void withAccessToken(TarvikOrbAuth& auth, tarvik::WorkHandoff& work,
                     std::function<void(std::optional<std::string> token)> then)
{
    using Job = tarvik::WorkHandoff::Job;
    work.start([&auth, &work, then](std::stop_token) -> Job {
        const auto kept = TarvikOrbAuth::keptSignIn();
        return [&auth, &work, kept, then] {
            // Restoring comes before the second job is started, so accessToken finds the kept
            // sign-in in place. `auth` and `work` are held by reference and must outlive both
            // rounds.
            auth.restore(kept);
            work.start([&auth, then](std::stop_token stop) -> Job {
                auto token = auth.accessToken(stop);
                return [token, then] { then(token); };
            });
        };
    });
}

} // namespace TarvikMacScenario

namespace {

struct ProbeCount {
    std::mutex mutex;
    std::int64_t value = 0;
};

ProbeCount& probeCount()
{
    static ProbeCount count;
    return count;
}

} // namespace

void TarvikMacProbeCounter::add()
{
    const std::lock_guard lock(probeCount().mutex);
    ++probeCount().value;
}

std::int64_t TarvikMacProbeCounter::value()
{
    const std::lock_guard lock(probeCount().mutex);
    return probeCount().value;
}
