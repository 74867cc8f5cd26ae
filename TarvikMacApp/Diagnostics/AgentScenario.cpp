/*
 * Puts a freshly written agent through seven printed steps, from building and teaching it to
 * routing, answering, machine use and a handoff. `run` restores the kept sign-in, then starts the
 * script on a worker, where the long model calls may block; library settings, stores and briefs
 * are reached through `script.onMain`. The steps share one agent id, one token and one chosen
 * model, and their order matters, since each relies on the agent saved, taught and hired before
 * it. A failed build or a missing library skill ends the script early, while a failed answer or
 * routing is printed and the next step goes on.
 */
#include "TarvikMacApp/Diagnostics/AgentScenario.hpp"

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Diagnostics/MachineScenario.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioScript.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Pipeline/Brief.hpp"
#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"
#include "TarvikMacApp/Pipeline/Routing.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/Skills/Skill.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

namespace TarvikMacAgentScenario {

namespace {

using Job = tarvik::WorkHandoff::Job;
using TarvikMacScenario::say;

// This id ties the steps together: the agent is saved, taught, briefed and hired under it, and the
// routing result is compared with it.
const std::string agentScenarioID = "custom.scenario";
// Used only for the routing decision; building and replies use the model chosen in the library's
// settings.
const std::string agentScenarioRouter = "Claude Haiku 4.5";
const std::string agentScenarioColleague = "nova";
// Counted in rounds of 100 ms, so 600 rounds wait for about 60 seconds.
constexpr int agentScenarioOpeningWaits = 600;

std::string agentScenarioArgument(const std::string& flag, const std::string& fallback)
{
    return TarvikMacScenario::argument(flag, fallback);
}

// "orb" and then the hired agents, read on the main thread.
std::vector<std::string> agentScenarioTeam(const TarvikMacScenarioScript& script, TarvikMacModel& model)
{
    // The team is read afresh on each call, so someone hired between two steps is in the next
    // list.
    return script.onMain([&model] {
        std::vector<std::string> team{"orb"};
        for (std::string& agent : model.hiredTeam())
            team.push_back(std::move(agent));
        return team;
    });
}

TarvikAgentDefinition agentScenarioDefinition(const TarvikOrbBuilderReader::Written& written)
{
    TarvikAgentDefinition definition;
    definition.id = agentScenarioID;
    definition.version = 1;
    definition.origin = TarvikAgentOrigin::user;
    definition.domain = written.domain;
    definition.name = written.name;
    definition.role = written.role;
    definition.summary = written.summary;
    definition.mission = written.mission;
    definition.skills = written.skills;
    definition.skillNotes = written.skillNotes;
    // The written result fills only the descriptive fields. The grant, autonomy and spawning
    // limits are fixed here, so nothing the builder wrote can widen what the agent may do.
    definition.grant = TarvikCapabilityGrant::readOnly();
    definition.autonomy = TarvikAutonomy::suggest;
    definition.maySpawn = 0;
    definition.maxDepth = 2;
    return definition;
}

// Steps 4 and 5: one question to the agent, its reply printed cut to `limit`.
void agentScenarioAnswer(const TarvikMacScenarioScript& script, const std::string& question, const std::string& chosen,
                         const std::string& token, std::int64_t limit)
{
    // Read anew for each question, so it reflects the skills taught by then. It stands outside the
    // try, so an exception from `onMain` goes up to the caller and is not printed as a failed
    // reply.
    const std::string brief = script.onMain([] { return TarvikMacChatRun::brief(agentScenarioID); });
    try {
        const TarvikMacReply reply = TarvikMacChatRun::reply(TarvikMacMachineScenario::oneTurn(question), brief, chosen,
                                                             token, {}, {}, script.stop());
        say(cut(reply.text, limit));
    } catch (const std::exception& error) {
        // A failed reply is only reported, which lets the later steps still run.
        say(std::string("FAILED: ") + error.what());
    }
}

// Keeps the agent and adds the skills to it, then says whether its brief names and instructs each.
void agentScenarioTeach(const TarvikMacScenarioScript& script, TarvikMacModel& model,
                        const TarvikAgentDefinition& definition, const std::vector<TarvikSkill>& skills)
{
    // Saving, teaching, reading the brief and hiring happen in one visit to the main thread, so no
    // other work there comes between them. Capturing by reference works because `onMain` hands
    // back the finished lines before this function goes on.
    const auto taught = script.onMain([&model, &definition, &skills] {
        std::vector<std::string> lines;
        model.customAgentStore.save(definition);
        for (const TarvikSkill& skill : skills) {
            model.overlayStore.add(skill, agentScenarioID);
            lines.push_back("taught: " + skill.name);
        }
        std::string now;
        for (const std::string& skill : TarvikOrbCopy::skills(agentScenarioID))
            now += (now.empty() ? "" : ", ") + skill;
        lines.push_back("skills now: " + now);
        // Taken after every skill has been added; a brief read earlier could not show whether the
        // teaching reached it.
        const std::string agentBrief = TarvikMacChatRun::brief(agentScenarioID);
        for (const TarvikSkill& skill : skills) {
            const bool named = agentBrief.find(skill.name) != std::string::npos;
            // The first 40 characters stand for the whole instructions, so a change further on in
            // the text would not be noticed. Name and instructions are tested apart, because a
            // brief could list a skill without saying how to use it.
            const bool instructed = agentBrief.find(tarvik::text::prefix(skill.instructions, 40)) != std::string::npos;
            lines.push_back("in the brief: " + skill.name + " \u2014 name " + (named ? "yes" : "NO") + ", " +
                            "instructions " + (instructed ? "yes" : "NO"));
        }
        // Hiring puts the agent in the team that the routing step reads, so it has to come before
        // that step.
        model.hire(agentScenarioID);
        return lines;
    });
    for (const std::string& line : taught)
        say(line);
}

// Asks Ambrel who of the team should take the task, and says whether it went to the new agent.
void agentScenarioRoute(const TarvikMacScenarioScript& script, TarvikMacModel& model, const std::string& ask,
                        const std::string& token)
{
    // Read after the agent was hired, so the router can pick it. The same team and catalogue go
    // into the prompt and into `decide`, so the answer is judged against the names the router was
    // shown.
    const std::vector<std::string> team = agentScenarioTeam(script, model);
    const std::vector<std::string> catalogue = script.onMain([] { return TarvikOrbCopy::everyone(); });
    const std::string question = script.onMain([&] { return TarvikMacRouting::prompt(ask, team, catalogue); });
    // Runs on the worker, not inside `onMain`, so the main thread stays free while the router
    // answers.
    const auto decision = TarvikMacRouting::decide(question, team, catalogue, token, agentScenarioRouter,
                                                   script.stop());
    if (!decision) {
        say("FAILED: no routing decision");
    } else {
        const std::string name = script.onMain([&] { return TarvikOrbCopy::name(decision->agent); });
        say("routed to: " + decision->agent + " (" + name + ")");
        say("because:   " + decision->because);
        say("suggests hiring: " + decision->suggested.value_or("\u2014"));
        // Compares ids and not names, since the agent's name is written anew by the builder in
        // each run.
        say(decision->agent == agentScenarioID ? "\u2192 went to the new agent" : "\u2192 did NOT go to the new agent");
    }
}

// Hires a colleague and asks the agent for work it should pass on, then says what it handed over.
void agentScenarioHandOff(const TarvikMacScenarioScript& script, TarvikMacModel& model, const std::string& chosen,
                          const std::string& token)
{
    // Makes sure there is someone besides "orb" to pass work to.
    script.onMain([&model] { model.hire(agentScenarioColleague); });
    std::vector<std::string> colleagues = agentScenarioTeam(script, model);
    // The agent must not be offered itself as a colleague: "orb", "custom.scenario" and "nova"
    // become "orb" and "nova".
    colleagues.erase(std::remove(colleagues.begin(), colleagues.end(), agentScenarioID), colleagues.end());
    const std::string handoffBrief = script.onMain([&colleagues] {
        std::string text = TarvikMacChatRun::brief(agentScenarioID);
        // The rule is optional; without one the agent gets its plain brief, and a handoff is then
        // less to be expected.
        if (const auto rule = TarvikMacRouting::handoffRule(colleagues))
            text += "\n\n" + *rule;
        return text;
    });
    const std::string handoffAsk = agentScenarioArgument(
        "-handoffask", "Plan a day at 1800 kcal, then ask a colleague to find research on whether a calorie deficit "
                       "really works that way.");
    TarvikMacReply reply;
    try {
        reply = TarvikMacChatRun::reply(TarvikMacMachineScenario::oneTurn(handoffAsk), handoffBrief, chosen, token, {},
                                        {}, script.stop());
    } catch (const std::exception&) {
        say("FAILED: no reply");
        return;
    }
    // Splits the reply into the text to show and an optional handoff. The team is read again and
    // is the full one here, with the agent itself still in it.
    const auto parsed = TarvikMacRouting::handoff(reply.text, agentScenarioTeam(script, model));
    // The ellipsis is added whatever the length, unlike in `cut`, so it does not prove that text
    // was left out.
    say("shown: " + tarvik::text::prefix(parsed.first, 220) + "\u2026");
    if (const auto& handoff = parsed.second) {
        const std::string name = script.onMain([to = handoff->to] { return TarvikOrbCopy::name(to); });
        say("handed to: " + handoff->to + " (" + name + ")");
        say("asking:    " + handoff->request);
    } else {
        say("no handoff");
    }
}

void agentScenarioScript(const Context& context, const TarvikMacScenarioScript& script)
{
    TarvikMacModel& model = context.model;
    // Asked for on the worker, with the stop token, as it may have to wait. This one token then
    // serves all seven steps.
    const auto token = model.auth.accessToken(script.stop());
    if (!token)
        return say("no session \u2014 sign in first");
    // The stores follow the account once its library is open; what is saved before would go to
    // the guest's files.
    for (int wait = 0; wait < agentScenarioOpeningWaits &&
                       script.onMain([&model] { return model.restoring.get() || model.switchingLibrary.get(); });
         ++wait) {
        // The wait ends as soon as neither flag is set, and the script goes on even if one still
        // is after the last round. A false result means a stop was asked for, which leaves the
        // script through `Stopped`.
        if (!tarvik::sleepFor(std::chrono::milliseconds(100), script.stop()))
            throw TarvikMacScenarioScript::Stopped();
    }
    // Read after the wait, so the setting comes from the account's library once that has opened.
    const std::string chosen = script.onMain(
        [&model] { return TarvikModel::resolvedName(model.library.get().settings.modelName); });
    say("model: " + chosen);

    TarvikMacScenario::heading("1. Building an agent");
    const std::string brief = agentScenarioArgument(
        "-brief", "an agent who understands nutrition and builds daily meal plans for a goal \u2014 losing weight, "
                  "gaining muscle, allergies");
    TarvikAgentDefinition definition;
    try {
        // Everything after this needs the definition, so a failure here ends the script and does
        // not just skip the step.
        definition = agentScenarioDefinition(TarvikOrbBuilderReader::written(brief, token, chosen, script.stop()));
    } catch (const std::exception& error) {
        return say(std::string("FAILED: ") + error.what());
    }
    say("name:  " + definition.name);
    say("role:  " + definition.role);
    for (const std::string& skill : definition.skills) {
        // A skill may come without a note, so the lookup is checked before the note is used.
        const auto note = definition.skillNotes.find(skill);
        say("skill: " + skill + " \u2014 " +
            (note == definition.skillNotes.end() ? std::string("no description")
                                                 : tarvik::text::prefix(note->second, 90)));
    }

    TarvikMacScenario::heading("2. Teaching it three skills from the library");
    std::vector<TarvikSkill> skills;
    for (const char* command : {"source-everything", "ask-before-assuming", "numbers-first"}) {
        // The lookup gives a null pointer for an unknown command. Found skills are copied, so the
        // list does not lean on the library's own storage.
        if (const TarvikSkill* skill = TarvikSkillLibrary::skill(command))
            skills.push_back(*skill);
    }
    // All three are required. This also guarantees that `skills.front()` in step 5 has something
    // to return.
    if (skills.size() < 3)
        return say("FAILED: library skills missing");
    agentScenarioTeach(script, model, definition, skills);

    TarvikMacScenario::heading("3. Ambrel routing a task in that speciality");
    // The same task is routed in step 3 and then put to the agent in step 4, whether or not the
    // router chose it.
    const std::string ask = agentScenarioArgument("-ask", "Plan me a day of meals at 1800 calories, no dairy");
    agentScenarioRoute(script, model, ask, *token);

    TarvikMacScenario::heading("4. Asking it to do the work");
    agentScenarioAnswer(script, ask, chosen, *token, 400);

    TarvikMacScenario::heading("5. Asking it about a skill it was given");
    // The two arguments surround the quoted name of the first skill. With the defaults and a skill
    // named X the question reads: What does your skill "X" mean, and what do you do when you use
    // it?
    agentScenarioAnswer(script,
                        agentScenarioArgument("-skillask", "What does your skill") + " \"" + skills.front().name +
                            "\" " + agentScenarioArgument("-skillask2", "mean, and what do you do when you use it?"),
                        chosen, *token, 300);

    TarvikMacScenario::heading("6. Giving it the Cloud Computer");
    TarvikMacMachineScenario::onTheMachine(script, model.auth, agentScenarioID, chosen, *token);

    TarvikMacScenario::heading("7. Passing work to a colleague");
    agentScenarioHandOff(script, model, chosen, *token);
    TarvikMacScenario::heading("Done");
}

} // namespace

std::string cut(const std::string& text, std::int64_t limit)
{
    // Length is counted in graphemes, not bytes, so an accented letter or an emoji counts as one.
    // With a limit of 5, "abcde" is returned whole and "abcdefg" becomes "abcde" and an ellipsis,
    // one character over the limit.
    if (static_cast<std::int64_t>(tarvik::text::graphemeCount(text)) <= limit)
        return text;
    return tarvik::text::prefix(text, limit) + "\u2026";
}

void run(const Context& context)
{
    context.work.start([context](std::stop_token) -> Job {
        // Read on a worker and handed to the returned job, so the thread that calls `run` does not
        // wait for it.
        const auto kept = TarvikOrbAuth::keptSignIn();
        return [context, kept] {
            // The sign-in has to be restored before the script starts, because the script's first
            // act is to ask for an access token.
            context.model.auth.restore(kept);
            context.work.start([context](std::stop_token stop) -> Job {
                try {
                    agentScenarioScript(context, TarvikMacScenarioScript(context.work, stop));
                } catch (const TarvikMacScenarioScript::Stopped&) {
                    // A stopped script returns an empty job, so `end` is not called from here.
                    return {};
                }
                // Buffered lines are pushed out before `end` finishes the process.
                std::fflush(stdout);
                // The status is 0 whenever the script returns, even if it stopped early or printed
                // a FAILED line; the outcome is to be read from the output.
                return [end = context.end] { end(0); };
            });
        };
    });
}

} // namespace TarvikMacAgentScenario
