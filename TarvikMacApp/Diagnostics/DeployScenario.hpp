#pragma once

#include "TarvikMacApp/AgentTools/ComputerClient.hpp"
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioTurns.hpp"
#include "TarvikMacApp/Pipeline/MacReply.hpp"
#include "TarvikMacApp/Pipeline/Tooling.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class TarvikMacModel;

// "-deploy": an agent on this computer publishes a one-page site to the hosting service, and the
// page is then fetched from the address the commands themselves printed, to see that it is live,
// public and the one deployed. Commands run as in a chat: allowed ones inside the boundary, those
// that need consent only once the person said "Run it", refused ones never.
namespace TarvikMacDeployScenario {

// The page as it was fetched.
struct Page {
    int status = 0;
    // Everything received, of which at most `pageKept` bytes are kept in `body`.
    std::size_t received = 0;
    std::string body;
    // Where the redirects ended.
    std::string landedOn;
};

// The most of a fetched page that is kept to look at.
inline constexpr std::size_t pageKept = std::size_t{4} << 20;
// How long the person has to answer a consent question before it counts as no.
inline constexpr std::chrono::seconds consentWait{120};

// What the scenario goes through; the standard ones are those of a chat, and tests hand in their
// own. All are called on the scenario's worker.
struct Services {
    std::function<TarvikMacReply(const std::vector<TarvikLinkTurn>& conversation, const std::string& brief,
                                 const std::string& model, const std::string& token,
                                 const std::vector<TarvikMacTooling::Tool>& tools, std::stop_token stop)>
        reply;
    std::function<TarvikMacHere::Verdict(const std::string& command)> decide;
    // Puts the command to the person and waits for their answer: true for "Run it".
    std::function<bool(const std::string& command, const std::string& reason, std::stop_token stop)> consent;
    std::function<TarvikComputerRun(const std::string& command, const std::filesystem::path& folder,
                                    TarvikMacHere::Boundary boundary, std::stop_token stop)>
        run;
    // Throws, with a readable message, when the page cannot be fetched.
    std::function<Page(const std::string& address, std::stop_token stop)> fetch;
    std::function<void(const std::string& line)> print;
    std::function<void(const std::string& title)> heading;

    // Those of a chat over the application's model: its consent request and the shared HTTP client.
    static Services standard(TarvikMacModel& model, tarvik::WorkHandoff& work);
};

// What the run is about, settled on the main thread before it starts.
struct Setup {
    std::string token;
    std::string model;
    // The agent's brief with the rule against made-up results.
    std::string brief;
    std::vector<TarvikMacTooling::Tool> tools;
    std::filesystem::path folder;
    // The name of the folder and of the project, and the mark the page must show.
    std::string project;
};

// "ambrel-probe-" and the whole seconds since 1970 of `unixSeconds`.
std::string projectName(double unixSeconds);
// The page deployed: its text names `project`.
std::string pageFor(const std::string& project);
// The deployment address in a command's output: the first one of the hosting service's domain.
std::optional<std::string> deploymentAddress(std::string_view output);

// From the request to the project line. Blocks: call it on a worker.
void converse(const Services& services, const Setup& setup, std::stop_token stop);

// The whole scenario over the application's model; `end` is called once it is over.
void deploy(TarvikMacModel& model, tarvik::WorkHandoff& work, std::function<void()> end);

} // namespace TarvikMacDeployScenario
