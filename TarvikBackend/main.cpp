// tarvik-backend: the local stand-in of the hosted backend.
//
//   tarvik-backend [--port N] [--host ADDRESS] [--data DIR] [--replay DIR] [--starting-credits N]
//                  [--invite-credits N]
//   tarvik-backend credits grant EMAIL N [--data DIR]
//
// Provider keys, the search service and the mail server come from the environment (see README).

#include "TarvikBackend/BackendServer.hpp"
#include "TarvikBackend/CreditsCommand.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <iostream>
#include <thread>

namespace {

// How long a stop waits for the calls that are running.
constexpr auto stopWait = std::chrono::seconds(5);

} // namespace

int main(int argc, char** argv)
{
    using namespace tarvik::backend;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // `credits …` works on the database of the data folder the options name, then ends.
    const bool creditsCommand = !arguments.empty() && arguments.front() == "credits";
    std::vector<std::string> command;
    if (creditsCommand) {
        const auto options = std::find_if(arguments.begin(), arguments.end(),
                                          [](const std::string& word) { return word.starts_with("--"); });
        command.assign(arguments.begin() + 1, options);
        arguments.erase(arguments.begin(), options);
    }
    auto parsed = parseArguments(arguments, BackendOptions::fromEnvironment());
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::cerr << "tarvik-backend: " << *problem << "\n";
        return 2;
    }
    auto& options = std::get<BackendOptions>(parsed);
    if (creditsCommand) {
        try {
            const auto outcome = runCreditsCommand(command, options);
            (outcome.exitCode == 0 ? std::cout : std::cerr) << outcome.message << "\n";
            return outcome.exitCode;
        } catch (const std::exception& error) {
            std::cerr << "tarvik-backend: " << error.what() << "\n";
            return 1;
        }
    }

    // Every client connection and provider call holds a descriptor: the server may use all the
    // system lets it have, and keeps its connections under that.
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < descriptors.rlim_max) {
        descriptors.rlim_cur = descriptors.rlim_max;
        setrlimit(RLIMIT_NOFILE, &descriptors);
    }

    // The serving threads inherit this mask, so the stop signals reach only the wait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        BackendServer server(options);
        std::cout << "tarvik-backend listening on " << server.url() << "\n"
                  << "Publishable key: " << server.publishableKey() << "\n"
                  << "Data folder: " << options.dataFolder.string() << "\n";
        if (options.replayFolder)
            std::cout << "Builds are answered from the recordings in " << options.replayFolder->string() << "\n";
        else if (!options.keys.any())
            std::cout << "No provider key is set, so builds will be refused; use --replay DIR for recorded answers.\n";
        std::cout.flush();
        int received = 0;
        sigwait(&stopSignals, &received);
        // A call that waits on the world outside (a site, a sandbox, a mail server) may run on for
        // minutes: past a few seconds the server ends without it. The store is whole either way:
        // every write it finished is in its journal.
        std::promise<void> stopped;
        std::thread stopping([&server, &stopped] {
            server.stop();
            stopped.set_value();
        });
        if (stopped.get_future().wait_for(stopWait) != std::future_status::ready)
            std::_Exit(0);
        stopping.join();
    } catch (const std::exception& error) {
        std::cerr << "tarvik-backend: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
