// tarvik-backend: the local stand-in of the hosted backend.
//
//   tarvik-backend [--port N] [--host ADDRESS] [--data DIR] [--replay DIR]
//
// Provider keys, the search service and the mail server come from the environment (see README).

#include "TarvikBackend/BackendServer.hpp"

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace tarvik::backend;
    auto parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc), BackendOptions::fromEnvironment());
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::cerr << "tarvik-backend: " << *problem << "\n";
        return 2;
    }
    auto& options = std::get<BackendOptions>(parsed);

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
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "tarvik-backend: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
