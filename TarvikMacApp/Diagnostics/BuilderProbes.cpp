/*
 * Puts the model-assisted authoring calls through their paces and prints what comes back as
 * labelled text. The probes that need the model first take up the kept sign-in and wait until the
 * library is read, because the model name they pass on comes from its settings; the repository
 * import needs neither. Settings and agent definitions are read on the main thread, a worker makes
 * the slow call, and the job it returns prints the report on the main thread and calls `end` with
 * the exit status. Failures of those calls are turned into a sentence on the worker, so they
 * arrive as part of the report.
 */
#include "TarvikMacApp/Diagnostics/BuilderProbes.hpp"

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Pipeline/Brief.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikMacApp/Skills/OrbSkillIntake.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace TarvikMacBuilderProbes {

namespace {

using Job = tarvik::WorkHandoff::Job;
using Written = TarvikOrbBuilderReader::Written;

// The key under which the written agent is registered and its brief then asked for; both uses must
// name the same one.
constexpr const char* probeAgentID = "custom.probe";
// Caps the listing, not the count: eight skills still report "found: 8" but list six.
constexpr std::size_t importShown = 6;
constexpr std::int64_t summaryShown = 120;

// The text comes from a model or a repository, so it passes through `terminalText` before it
// reaches the terminal, with its line breaks kept. The flush puts the whole report out before the
// caller goes on to `end`.
void printLines(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        std::printf("%s\n", tarvik::text::terminalText(line, tarvik::text::LineBreaks::kept).c_str());
    std::fflush(stdout);
}

// Lets output show at once even when it goes to a pipe or a file, where stdout would otherwise be
// held back in blocks.
void unbuffered()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

// A failure of any of the authoring calls, as one sentence.
std::string readable(const std::exception& failure)
{
    return TarvikOrbSkillIntake::sentence(failure);
}

// The person's chosen model, as a catalogue model. Main thread only.
std::string modelName(const Context& context)
{
    return TarvikModel::resolvedName(context.model.library.peek().settings.modelName);
}

// The model named in the settings is the one of the person's library, which the model reads on a
// worker as the application starts, and again when it moves to the account's own library.
void whenRestored(const Context& context, std::function<void()> then)
{
    // Both flags must be down: the first covers the start-up read, the second the move to the
    // account's own library. When they already are, `then` runs at once, inside this call.
    if (!context.model.restoring.peek() && !context.model.switchingLibrary.peek())
        return then();
    // Looks again every 50 ms without a limit. The main thread stays free in between, which it
    // must be for the model to finish the restore.
    context.wait = tarvik::MainQueue::shared().after(std::chrono::milliseconds(50),
                                                     [context, then] { whenRestored(context, then); });
}

// Takes up the kept sign-in (the keyring is asked on a worker), then asks for an access token on a
// worker and hands it, present or not, to `then` on the main thread once the library is read.
void withAccessToken(const Context& context, std::function<void(std::optional<std::string> token)> then)
{
    TarvikMacScenario::withAccessToken(
        context.model.auth, context.work,
        [context, then](std::optional<std::string> token) { whenRestored(context, [token, then] { then(token); }); });
}

// A written agent, or the sentence of why none came back.
struct Writing {
    // Holds a value only on success, so callers test this field and read `failure` when it is
    // empty.
    std::optional<Written> agent;
    std::string failure;
};

// Has `model` write an agent from `brief` on a worker and hands what came back to `then`.
void write(const Context& context, const std::string& brief, const std::optional<std::string>& token,
           std::function<void(Writing)> then)
{
    // The capture list is evaluated here, on the main thread, so the worker gets a finished model
    // name and does not touch the library.
    context.work.start([brief = tarvik::text::trimmingWhitespaceAndNewlines(brief), token, model = modelName(context),
                        then](std::stop_token stop) -> Job {
        // An exception ends up in `failure` instead of leaving the worker, so `then` is called on
        // both outcomes.
        Writing writing;
        try {
            writing.agent = TarvikOrbBuilderReader::written(brief, token, model, stop);
        } catch (const std::exception& failure) {
            writing.failure = readable(failure);
        }
        return [writing, then] { then(writing); };
    });
}

// Makes a full definition of what the writer returned. Whatever the writer does not supply is set
// to the narrow side: a read-only grant, suggestions only, no capabilities or rules, and no agents
// spawned.
TarvikAgentDefinition probeAgent(const Written& agent)
{
    return {.id = probeAgentID,
            .version = 1,
            .origin = TarvikAgentOrigin::user,
            .domain = agent.domain,
            .name = agent.name,
            .role = agent.role,
            .summary = agent.summary,
            .mission = agent.mission,
            .capabilities = {},
            .skills = agent.skills,
            .skillNotes = agent.skillNotes,
            .ruleIDs = {},
            .grant = TarvikCapabilityGrant::readOnly(),
            .autonomy = TarvikAutonomy::suggest,
            .model = std::nullopt,
            .maySpawn = 0,
            .maxDepth = 2};
}

// Puts the separator before each piece but the first, so "a" and "b" with " | " give "a | b", and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator)
{
    std::string text;
    for (std::size_t index = 0; index < pieces.size(); ++index)
        text += (index == 0 ? "" : std::string(separator)) + pieces[index];
    return text;
}

// The root in `variable` without its trailing slashes, or `fallback` when it is not set.
std::string rootFrom(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    // A variable set to nothing counts as not set. The fallback is returned as it is, past the
    // trimming and the address check below.
    if (!value || !*value)
        return fallback;
    std::string root = value;
    while (root.ends_with('/'))
        root.pop_back();
    // Checked here, before any request is made, so a refused address stops the import with a
    // message that names the variable.
    if (!tarvik::connectors::isSecureAddress(root))
        throw TarvikOrbSkillIntake::Problem(std::string(variable) +
                                            " is neither an https address nor one on this computer, so GitHub "
                                            "was not read.");
    return root;
}

} // namespace

std::vector<std::string> agentLines(const Written& agent)
{
    std::vector<std::string> lines{"name:    " + agent.name, "role:    " + agent.role,
                                   "domain:  " + std::string(tarvik::rawName(agent.domain)),
                                   "summary: " + agent.summary};
    for (const auto& skill : agent.skills) {
        const auto note = agent.skillNotes.find(skill);
        lines.push_back("skill:   " + skill + " \u2014 " +
                        (note != agent.skillNotes.end() ? note->second : std::string("\u2014 no description")));
    }
    lines.push_back("mission: " + agent.mission);
    return lines;
}

// Copies the question piece by piece. With "Use {skill} now" and "Maths", the placeholder is found
// at 4, "Use " and "Maths" are appended, the search resumes at 4 + 7 = 11, and " now" closes the
// result.
std::string withSkill(std::string_view question, const std::vector<std::string>& skills)
{
    static constexpr std::string_view placeholder = "{skill}";
    const std::string skill = skills.empty() ? "your first skill" : skills.front();
    std::string asked;
    for (std::size_t at = 0;;) {
        const std::size_t found = question.find(placeholder, at);
        asked += question.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at);
        if (found == std::string_view::npos)
            return asked;
        asked += skill;
        // Moves on in `question`, not in the text being built, so a skill whose own name holds
        // "{skill}" is inserted once and not expanded again.
        at = found + placeholder.size();
    }
}

std::vector<std::string> importLines(const std::vector<TarvikSkill>& skills)
{
    std::vector<std::string> lines{"found: " + std::to_string(skills.size())};
    // The smaller of the two sizes bounds the loop, so a short or empty list is not read past its
    // end.
    for (std::size_t index = 0; index < std::min(skills.size(), importShown); ++index) {
        const TarvikSkill& skill = skills[index];
        lines.push_back("- " + skill.name + "  [/" + skill.command + "]");
        lines.push_back("    " + tarvik::text::prefix(skill.summary, summaryShown));
        lines.push_back("    instructions: " + std::to_string(tarvik::text::graphemeCount(skill.instructions)) +
                        " chars");
    }
    return lines;
}

std::vector<std::string> skillLines(const TarvikSkill& skill)
{
    return {"name: " + skill.name, "command: /" + skill.command, "summary: " + skill.summary,
            "instructions: " + skill.instructions};
}

tarvik::github::Hosts gitHubHosts()
{
    // A default-made value holds the standard hosts. The two variables are read independently, so
    // setting one leaves the other at its default.
    const tarvik::github::Hosts standard;
    tarvik::github::Hosts hosts;
    hosts.api = rootFrom("TARVIK_GITHUB_API", standard.api);
    hosts.raw = rootFrom("TARVIK_GITHUB_RAW", standard.raw);
    return hosts;
}

// Ends with 1 when no agent was written and 0 once the report is printed.
void buildAgent(const Context& context, const std::string& description)
{
    withAccessToken(context, [context, description](std::optional<std::string> token) {
        write(context, description, token, [end = context.end](Writing writing) {
            if (!writing.agent) {
                printLines({"buildagent failed: " + writing.failure});
                return end(1);
            }
            printLines(agentLines(*writing.agent));
            end(0);
        });
    });
}

// Runs two model calls in a row: the first writes the agent, the second asks it the question with
// its first skill filled in. Without a written agent or a token it ends with 1; once the question
// is sent it ends with 0, whether an answer or a failure is printed.
void skillProbe(const Context& context, const std::string& brief, const std::string& question)
{
    withAccessToken(context, [context, brief, question](std::optional<std::string> token) {
        write(context, brief, token, [context, question, token](Writing writing) {
            if (!writing.agent) {
                printLines({"skillprobe: nothing written"});
                return context.end(1);
            }
            // Must come before the brief is built below, which is given only the identifier. A
            // definition already under that key is replaced.
            TarvikOrbCopy::extra().insert_or_assign(probeAgentID, probeAgent(*writing.agent));
            const std::string asked = withSkill(question, writing.agent->skills);
            printLines({"agent: " + writing.agent->name, "skills: " + joined(writing.agent->skills, " | "),
                        "asked: " + asked});
            // Tested after the writing, which takes the token as an optional, so the agent's lines
            // are printed even when there is no session to ask it with.
            if (!token) {
                printLines({"skillprobe: no session"});
                return context.end(1);
            }
            const tarvik::Uuid chat = tarvik::Uuid::random();
            // The question is the whole conversation: one turn by the person, with the question as
            // the chat's title too.
            const std::vector<TarvikLinkTurn> conversation{{.id = tarvik::Uuid::random(),
                                                            .chat = chat,
                                                            .chatTitle = asked,
                                                            .author = TarvikLinkTurn::Author::person,
                                                            .text = asked,
                                                            .at = tarvik::SystemClock::shared().now(),
                                                            .agent = std::nullopt,
                                                            .evidence = std::nullopt}};
            // Brief and model name are worked out in the capture list, still on the main thread;
            // the worker receives plain copies.
            context.work.start([conversation, brief = TarvikMacChatRun::brief(probeAgentID), model = modelName(context),
                                token = *token, end = context.end](std::stop_token stop) -> Job {
                std::string line;
                try {
                    line = "answer: " + TarvikMacChatRun::reply(conversation, brief, model, token, {}, {}, stop).text;
                } catch (const std::exception& failure) {
                    line = "skillprobe failed: " + readable(failure);
                }
                return [line, end] {
                    printLines({line});
                    end(0);
                };
            });
        });
    });
}

void skillImport(const Context& context, const std::string& repository)
{
    unbuffered();
    // No sign-in and no wait for the library here, since neither a token nor a model name is used.
    // The captured client pointer keeps the client alive until the job is done.
    context.work.start([repository, client = context.client, end = context.end](std::stop_token stop) -> Job {
        std::vector<std::string> lines;
        try {
            // Made inside the try so that an address refused by `gitHubHosts` is reported as
            // "import failed" like other errors.
            const TarvikOrbSkillIntake::Reader reader{client, gitHubHosts()};
            lines = importLines(TarvikOrbSkillIntake::fromRepository(repository, reader, stop));
        } catch (const std::exception& failure) {
            lines = {"import failed: " + readable(failure)};
        }
        return [lines, end] {
            printLines(lines);
            end(0);
        };
    });
}

// The written skill is printed and not saved. A failure takes the place of the report, and both
// outcomes end with 0.
void skillWrite(const Context& context, const std::string& description)
{
    unbuffered();
    withAccessToken(context, [context, description](std::optional<std::string> token) {
        context.work.start(
            [description, token, model = modelName(context), end = context.end](std::stop_token stop) -> Job {
                // Filled by one branch or the other, so the job below has a single path for
                // printing and ending.
                std::vector<std::string> lines;
                try {
                    lines = skillLines(TarvikOrbSkillIntake::fromDescription(description, token, model, stop));
                } catch (const std::exception& failure) {
                    lines = {"write failed: " + readable(failure)};
                }
                return [lines, end] {
                    printLines(lines);
                    end(0);
                };
            });
    });
}

} // namespace TarvikMacBuilderProbes
