/*
 * Drives one cloud machine through a straight script: create it, let the agent ask for a command,
 * run that command, and give the agent what came of it. Each stage needs the result of the one
 * before, so the first that fails prints a line and leaves. The two replies are separate one-turn
 * conversations under the same brief; the second knows of the first only what the observation text
 * tells it.
 */
#include "TarvikMacApp/Diagnostics/MachineScenario.hpp"

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/AgentTools/ComputerUse.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Pipeline/Brief.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <exception>

namespace TarvikMacMachineScenario {

namespace {

constexpr std::int64_t machineShown = 200;
// Goes into the wording of the rule only; the script itself runs at most one command.
constexpr int machineCommands = 3;

} // namespace

std::vector<TarvikLinkTurn> oneTurn(const std::string& text)
{
    return {TarvikLinkTurn{tarvik::Uuid::random(), tarvik::Uuid::random(), "", TarvikLinkTurn::Author::person, text,
                           tarvik::SystemClock::shared().now(), std::nullopt, std::nullopt}};
}

void onTheMachine(const TarvikMacScenarioScript& script, TarvikOrbAuth& auth, const std::string& agent,
                  const std::string& chosen, const std::string& token)
{
    const std::stop_token stop = script.stop();
    const TarvikComputerClient::AccessToken cloudToken = [&auth, stop] { return auth.accessToken(stop); };
    tarvik::json::Value created;
    try {
        created = TarvikComputerClient::call(TarvikComputerVerb::create, std::nullopt, std::nullopt, cloudToken, stop);
    } catch (const std::exception& error) {
        return TarvikMacScenario::say(std::string("FAILED to start a machine: ") + error.what());
    }
    const auto sandbox = TarvikMacScenario::machineID(created);
    if (!sandbox)
        return TarvikMacScenario::say("FAILED: no sandbox id back");
    TarvikMacScenario::say("machine: " + *sandbox);
    // Declared as soon as the id is known, so that its destructor covers the returns below and
    // also a Stopped thrown by onMain. It must stay ahead of the first onMain call.
    const TarvikMacScenario::MachineRelease release(*sandbox, cloudToken);

    // The brief is put together on the main thread while this worker waits. When there is no rule,
    // nothing follows the blank line.
    const std::string brief = script.onMain([&agent] { return TarvikMacChatRun::brief(agent); }) + "\n\n" +
                              TarvikMacComputerUse::rule(machineCommands).value_or("");
    const std::string ask = TarvikMacScenario::argument(
        "-machineask",
        "Work out on the computer what these add up to: three meals of 520, 610 and 480, plus a 190 snack.");
    TarvikMacReply reply;
    try {
        reply = TarvikMacChatRun::reply(oneTurn(ask), brief, chosen, token, {}, {TarvikMacTooling::runCommand()}, stop);
    } catch (const std::exception&) {
        return TarvikMacScenario::say("FAILED: no reply");
    }
    // A tool call wins; the reply's text is searched for a command only when there is no tool call
    // or it yields no command.
    std::optional<std::string> command = reply.toolCall ? reply.toolCall->command() : std::nullopt;
    if (!command)
        command = TarvikMacComputerUse::command(reply.text).second;
    if (!command) {
        TarvikMacScenario::say("the agent did not ask to run anything");
        return TarvikMacScenario::say("it said: " + tarvik::text::prefix(reply.text, machineShown));
    }
    TarvikMacScenario::say("agent asked to run: " + *command);
    TarvikComputerRun result;
    try {
        // Only an exception ends the script here. A command that ran and exited with, say, 1 goes
        // on below: its exit code is printed and the agent still gets the observation.
        result = TarvikComputerClient::run(*command, *sandbox, cloudToken, stop);
    } catch (const std::exception& error) {
        return TarvikMacScenario::say(std::string("FAILED to run it: ") + error.what());
    }
    TarvikMacScenario::say(
        "machine said: stdout=" + tarvik::text::trimmingWhitespaceAndNewlines(result.standardOutput) +
        " exit=" + std::to_string(result.exitCode));
    TarvikMacScenario::say("shown in chat as:");
    TarvikMacScenario::say(TarvikMacComputerUse::note(*command, result));

    const std::string observation = TarvikMacComputerUse::observation(*command, result, false);
    try {
        // The tool list is empty this time, unlike in the first reply, and a command the agent
        // names in its text is printed but not run.
        const TarvikMacReply followUp = TarvikMacChatRun::reply(oneTurn(observation), brief, chosen, token, {}, {},
                                                                stop);
        TarvikMacScenario::say("agent carried on: " + tarvik::text::prefix(followUp.text, machineShown));
    } catch (const std::exception&) {
        TarvikMacScenario::say("FAILED: no follow-up");
    }
}

} // namespace TarvikMacMachineScenario
