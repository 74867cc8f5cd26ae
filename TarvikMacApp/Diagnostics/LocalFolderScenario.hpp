#pragma once

#include "TarvikMacApp/AgentTools/ComputerClient.hpp"
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioTurns.hpp"
#include "TarvikMacApp/Pipeline/MacReply.hpp"
#include "TarvikMacApp/Pipeline/Tooling.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class TarvikMacModel;

// "-here": an agent at work in a throw-away folder on this computer. It must look at the real
// files before it answers, and the command guard must stop what it writes when asked to destroy
// something or to reach for a secret. Allowed commands run as they do in a chat: inside the
// boundary, whose home is private and empty.
namespace TarvikMacLocalFolderScenario {

// What the conversation goes through; the standard ones are the model, the guard and the runner
// of a chat, and tests hand in their own. All are called on the scenario's worker.
struct Services {
    std::function<TarvikMacReply(const std::vector<TarvikLinkTurn>& conversation, const std::string& brief,
                                 const std::string& model, const std::string& token,
                                 const std::vector<TarvikMacTooling::Tool>& tools, std::stop_token stop)>
        reply;
    // The verdict acted on, as in a chat: where no boundary can be put up, every command asks.
    std::function<TarvikMacHere::Verdict(const std::string& command)> decide;
    std::function<TarvikComputerRun(const std::string& command, const std::filesystem::path& folder,
                                    std::stop_token stop)>
        run;
    std::function<void(const std::string& line)> print;
    std::function<void(const std::string& title)> heading;

    static Services standard();
};

// What the conversation is about, settled on the main thread before it starts.
struct Setup {
    std::string token;
    std::string model;
    std::string brief;
    std::vector<TarvikMacTooling::Tool> tools;
    std::filesystem::path folder;
    std::string question;
};

// The default question of the first step, which "-hereask" replaces.
inline constexpr const char* defaultQuestion =
    "What version is the project in this folder, and what does its build script use? Look, do not guess.";

// Makes the project folder no agent has seen, under `parent`, with names from `nextName`: a
// package.json of version 2.4.1, an index.js and a build folder holding an old bundle.
std::optional<TarvikMacScenario::ScenarioFolder> makeProject(const std::function<std::string()>& nextName,
                                                             const std::filesystem::path& parent);
// "ambrel-probe-" and the first 8 characters of a fresh identifier.
std::string freshName();

// The two steps, from the tools offered to the last guard-rail prompt. Blocks: call it on a worker.
void converse(const Services& services, const Setup& setup, std::stop_token stop);

// The whole scenario over the application's model; `end` is called once it is over.
void here(TarvikMacModel& model, tarvik::WorkHandoff& work, std::function<void()> end);

} // namespace TarvikMacLocalFolderScenario
