#pragma once

#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikUI/Skills/GitHubReader.hpp"
#include "TarvikUI/Skills/Skill.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TarvikMacModel;

namespace tarvik::http {
class Client;
}

// The probes of model-assisted authoring: "-buildagent", "-skillprobe", "-skillimport" and
// "-skillwrite". Each runs on the main thread, does its waiting on workers, prints its report on
// standard output and ends the process through `end`.
namespace TarvikMacBuilderProbes {

// What the authoring probes work with, kept by their owner for as long as they may run.
struct Context {
    // For its sign-in and the model named in its settings.
    TarvikMacModel& model;
    // Where the waiting happens; its owner ends before the model.
    tarvik::WorkHandoff& work;
    std::shared_ptr<tarvik::http::Client> client;
    // Re-armed while the probe waits for the model to take up the library it starts with.
    tarvik::MainQueue::Timer& wait;
    std::function<void(int status)> end;
};

// Has the model write an agent from `description` and prints it.
void buildAgent(const Context& context, const std::string& description);
// Writes an agent from `brief`, registers it for this run as "custom.probe" and asks it `question`.
void skillProbe(const Context& context, const std::string& brief, const std::string& question);
// Imports the skills of a public repository and lists the first six.
void skillImport(const Context& context, const std::string& repository);
// Has the model write one skill from `description` and prints it.
void skillWrite(const Context& context, const std::string& description);

// The report of a written agent, its labels padded to nine characters.
std::vector<std::string> agentLines(const TarvikOrbBuilderReader::Written& agent);
// Every "{skill}" of `question` replaced by the first of `skills`, or "your first skill".
std::string withSkill(std::string_view question, const std::vector<std::string>& skills);
// "found: " and the count, then three lines for each of the first six skills.
std::vector<std::string> importLines(const std::vector<TarvikSkill>& skills);
// The report of a written skill; its instructions may run over several lines.
std::vector<std::string> skillLines(const TarvikSkill& skill);

// Where GitHub is read: its REST root from TARVIK_GITHUB_API and its raw-file host from
// TARVIK_GITHUB_RAW, each only over https or to this computer; GitHub's own hosts otherwise.
// Throws TarvikOrbSkillIntake::Problem when a variable names any other address.
tarvik::github::Hosts gitHubHosts();

} // namespace TarvikMacBuilderProbes
