/*
 * Carries out what a finished reply asked for and hands the result back to an agent. carryOut()
 * picks a path: a command on this computer or the cloud one, another tool call, or a handoff. Slow
 * work runs in onWorker(), which yields a Resume closure that takes the model again. That closure
 * first checks whether the task was stopped and, if so, takes the bubble down. Otherwise the
 * result is noted in the chat and passed to answer() as an observation, while commandsLeft and
 * toolsLeft count down what may still be run.
 */
#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikMacApp/AgentTools/ComputerUse.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/ReplyLoop.hpp"

#include <algorithm>
#include <future>
#include <utility>

namespace {

std::string macToolsQuoted(const std::string& text)
{
    return "`" + text + "`";
}

} // namespace

// ---- What comes after a reply ----

void TarvikMacModel::ReplyLoop::carryOut(TarvikMacModel& model, const Work& work)
{
    // A command comes before any other request, and a folder on this computer before a cloud
    // computer. With neither at hand it falls through, so a handoff in the same reply can still
    // happen.
    if (work.command && model.commandsLeft >= 1) {
        if (work.folder)
            return model.runHere(*work.command, *work.folder, work.agent, work.chat, work.hop);
        if (work.computer)
            return model.runOnComputer(*work.command, *work.computer, work.agent, work.chat, work.hop);
    }
    bool dropped = false;
    // The run-command tool is left out because its work arrives as work.command. Without this
    // test, a command that could not run above would be sent to runTool().
    if (work.toolCall && work.toolCall->name != TarvikMacTooling::runCommand().name) {
        if (model.toolsLeft >= 1) {
            // Spent before the call starts, so a call that fails still counts, and nudge() later
            // sees what remains after this one.
            --model.toolsLeft;
            return runTool(model, *work.toolCall, work);
        }
        // Dropped without a word, the person would see the agent simply stop.
        recordNote(model, work.chat,
                   "Did not use " + macToolsQuoted(work.toolCall->name) +
                       ": this message has used up the tool calls it may make.",
                   work.agent);
        // Remembered so that nothingToRun() does not add a second note below. A handoff in the
        // same reply still goes ahead.
        dropped = true;
    }
    if (work.handoff && work.handoffAllowed) {
        model.note(*work.handoff, work.agent, work.chat);
        // The agent taking over starts with a fresh five commands, while toolsLeft carries on from
        // where it was. Only a handoff raises the hop; tool and command results go back with the
        // same one.
        model.commandsLeft = 5;
        return model.answer(work.handoff->request, work.handoff->to, work.chat, work.hop + 1);
    }
    if (work.stored)
        return;
    model.live = std::nullopt;
    if (!dropped)
        nothingToRun(model, work);
}

// Explains in the chat why a reply led to nothing. A command is present in two of the cases: the
// allowance is spent, or there was no place to run it. The text set first covers a reply with no
// command at all.
void TarvikMacModel::ReplyLoop::nothingToRun(TarvikMacModel& model, const Work& work)
{
    std::string text = "The reply asked to run a command but did not say which one.";
    if (work.command && model.commandsLeft < 1)
        text = "Did not run " + macToolsQuoted(*work.command) + ": this message has used up the commands it may run.";
    else if (work.command)
        text = "Did not run " + macToolsQuoted(*work.command) +
               ": no folder on this computer is in use and no cloud computer is running.";
    recordNote(model, work.chat, std::move(text), work.agent);
}

// Builds a text that is appended to a tool observation, and is empty until the second search. With
// two searches and three calls left the agent is told to open a page; with two searches and one
// call left it is told to answer now.
std::string TarvikMacModel::nudge(int afterSearches, int toolsLeft)
{
    if (afterSearches < 2)
        return {};
    const std::string searches = std::to_string(afterSearches);
    if (toolsLeft <= 1)
        return "\n\nYou have searched " + searches +
               " times and this is your last step. Answer now with what you have, and say plainly which parts you "
               "could not confirm.";
    return "\n\nYou have already searched " + searches +
           " times. Searching again will keep returning the same kind of list. Open one of the pages you already "
           "found with web_fetch, or answer with what you have and say what is still unconfirmed.";
}

void TarvikMacModel::note(const TarvikMacRouting::Handoff& handoff, const std::string& from, const tarvik::Uuid& chat)
{
    ReplyLoop::recordNote(*this, chat,
                          "**" + TarvikOrbCopy::name(from) + "** → **" + TarvikOrbCopy::name(handoff.to) +
                              "**: " + handoff.request,
                          from);
}

// ---- Agent tools ----

void TarvikMacModel::ReplyLoop::runTool(TarvikMacModel& model, const TarvikMacTooling::Call& call, const Work& work)
{
    // The task and the bubble are taken now, so the closure that runs later checks and takes down
    // the ones this call belongs to, not whatever is current by then.
    const std::stop_source task = currentTask(model);
    const auto shown = bubble(model);
    onWorker(model, task.get_token(),
             [&model, &auth = model.auth, call, work, task, shown,
              services = TarvikMacAgentTools::Services::standard()](std::stop_token stop) -> Resume {
                 // The captured services are const inside this lambda, so a copy is needed to set
                 // the consent callback. It is set here because the worker's stop token exists
                 // only once the worker runs.
                 auto asking = services;
                 asking.consent = [&model, stop](const std::string& action, const std::string& reason) {
                     return model.askFromWorker(action, reason, stop);
                 };
                 // Stays empty if run() throws, which is how the closure below tells a failed call
                 // from an answered one.
                 std::optional<TarvikMacAgentTools::Outcome> outcome;
                 try {
                     outcome = TarvikMacAgentTools::run(call, work.computer, tokenSource(auth, stop), asking, stop);
                 } catch (const std::exception&) {
                     // The runner turns a failed service into an outcome; what it still throws is a
                     // stopped transfer, or a call that could not be carried out, which is said below.
                 }
                 return [call, work, task, shown, outcome = std::move(outcome)](TarvikMacModel& model) {
                     if (task.stop_requested())
                         return takeDown(model, shown);
                     std::string observation;
                     if (!outcome) {
                         // The person gets a short note, while the agent gets a longer observation
                         // telling it how to go on, so the conversation does not end on a failed
                         // call.
                         recordNote(model, work.chat,
                                    "Tried to use " + macToolsQuoted(call.name) +
                                        " and could not — the request it made could not be carried out.",
                                    work.agent);
                         observation = "Your " + call.name +
                                       " call could not be carried out: the arguments were missing or unusable. Try "
                                       "it again with what it asks for, or answer without it and say what you could "
                                       "not check.";
                     } else {
                         for (const auto& source : outcome->sources) {
                             // Sources are told apart by url alone, so a page found by two
                             // searches in one turn is listed once.
                             const bool known = std::any_of(
                                 model.sourcesThisTurn.begin(), model.sourcesThisTurn.end(),
                                 [&source](const TarvikMacSource& listed) { return listed.url == source.url; });
                             if (!known)
                                 model.sourcesThisTurn.push_back(source);
                         }
                         recordNote(model, work.chat, outcome->note, work.agent, outcome->evidence);
                         // Counted before the observation is built, so the second search already
                         // gets the nudge for two.
                         if (call.name == TarvikMacAgentTools::webSearch().name)
                             ++model.searchesThisTurn;
                         // What a service answered is data for the model, never the person's words.
                         observation = TarvikContent{outcome->observation, TarvikTrust::toolResult, call.name,
                                                     std::nullopt}
                                           .rendered() +
                                       nudge(model.searchesThisTurn, model.toolsLeft);
                     }
                     model.answer(observation, work.agent, work.chat, work.hop);
                 };
             });
}

// ---- Commands on this computer ----

void TarvikMacModel::runHere(const std::string& command, const std::filesystem::path& folder, const std::string& agent,
                             const tarvik::Uuid& chat, int hop)
{
    // Gathers all that the later steps need, since the verdict, the question and the run each
    // happen in a separate callback. The task and bubble are those of the reply that asked.
    const ReplyLoop::HereCommand here{
        command, folder, agent, chat, hop, ReplyLoop::currentTask(*this), ReplyLoop::bubble(*this)};
    // The first verdict may probe whether the boundary can be put up, which starts a process.
    ReplyLoop::onWorker(*this, std::nullopt, [here](std::stop_token) -> ReplyLoop::Resume {
        const auto verdict = TarvikMacHere::decision(here.command, TarvikMacHere::boundaryAvailable());
        return [here, verdict](TarvikMacModel& model) { ReplyLoop::judged(model, here, verdict); };
    });
}

void TarvikMacModel::ReplyLoop::judged(TarvikMacModel& model, const HereCommand& here,
                                       const TarvikMacHere::Verdict& verdict)
{
    // Stopped while the verdict was made: no question goes up and nothing is reported.
    if (here.task.stop_requested())
        return takeDown(model, here.bubble);
    switch (verdict.kind()) {
    case TarvikMacHere::Verdict::Kind::refused:
        // The refusal goes to both sides: a note for the person and, through answer(), a message
        // to the agent. No command is spent, as the count goes down only in runAllowed().
        recordNote(model, here.chat,
                   "Refused on this computer: " + macToolsQuoted(here.command) + "\n\n" + verdict.reason(), here.agent);
        return model.answer(notAllowed(here.command, verdict.reason()), here.agent, here.chat, here.hop);
    case TarvikMacHere::Verdict::Kind::ask:
        return model.consent(
            here.command, verdict.reason(),
            [self = std::weak_ptr<TarvikMacModel*>(model.m_self), here, reason = verdict.reason()](bool allowed) {
                // The answer may come after the model has ended. The weak pointer then fails to
                // lock or holds null, and the answer is dropped.
                const auto alive = self.lock();
                if (!alive || !*alive)
                    return;
                // What the person allowed runs with their own rights, outside the boundary.
                if (allowed)
                    runAllowed(**alive, here, TarvikMacHere::Boundary::fullRights);
                else
                    declined(**alive, here, reason);
            });
    case TarvikMacHere::Verdict::Kind::allowed: return runAllowed(model, here, TarvikMacHere::Boundary::sandboxed);
    }
}

void TarvikMacModel::ReplyLoop::declined(TarvikMacModel& model, const HereCommand& here, const std::string& reason)
{
    // The reply may have been stopped while the question was on screen, so this is checked again
    // although judged() already did.
    if (here.task.stop_requested())
        return takeDown(model, here.bubble);
    recordNote(model, here.chat, "You did not allow this on this computer: " + macToolsQuoted(here.command),
               here.agent);
    model.answer(notAllowed(here.command, "They were asked because: " + reason), here.agent, here.chat, here.hop);
}

// Wording for the agent, shared by a refusal from the verdict and a no from the person; only the
// reason passed in differs.
std::string TarvikMacModel::ReplyLoop::notAllowed(const std::string& command, const std::string& because)
{
    return "You asked to run this on the person's Mac:\n\n$ " + command + "\n\nThey did not allow it. " + because +
           "\n\nThat was their decision, not an error, so do not try it again in another form. Tell them plainly "
           "what you cannot do without it, and either carry on with what is still possible or ask them what they "
           "would like instead.";
}

void TarvikMacModel::ReplyLoop::runAllowed(TarvikMacModel& model, const HereCommand& here,
                                           TarvikMacHere::Boundary boundary)
{
    // Spent only here, when the command is really about to run. runOnComputer() has no verdict to
    // wait for and spends it at once.
    --model.commandsLeft;
    // Stopping the reply does not stop a command already allowed; only its result is dropped.
    onWorker(model, std::nullopt, [here, boundary](std::stop_token stop) -> Resume {
        const TarvikComputerRun result = TarvikMacHere::run(here.command, here.folder, boundary, stop);
        return [here, result](TarvikMacModel& model) {
            if (here.task.stop_requested())
                return takeDown(model, here.bubble);
            recordNote(model, here.chat,
                       "On this computer, in " + here.folder.string() + "\n\n" +
                           TarvikMacComputerUse::note(here.command, result),
                       here.agent);
            // The last argument is true for this computer and false for the cloud one, where
            // runOnComputer() builds the same kind of observation.
            model.answer(TarvikMacComputerUse::observation(here.command, result, true), here.agent, here.chat,
                         here.hop);
        };
    });
}

// Puts one question in permission, replacing any that was there, and returns without waiting. The
// callback runs when the question is answered, at most once.
void TarvikMacModel::consent(const std::string& command, const std::string& reason, std::function<void(bool)> answered,
                             TarvikMacPermission::Kind kind)
{
    // Shared, so that copies of the answer closure see the same callback. Once one of them has
    // used it, the others find it empty and do nothing.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answered));
    permission = TarvikMacPermission{tarvik::Uuid::random(), command, reason,
                                     [self = std::weak_ptr<TarvikMacModel*>(m_self), once](bool allowed) {
                                         if (!*once)
                                             return;
                                         // Moved into a local before permission is cleared,
                                         // because clearing it may destroy the closure that is
                                         // running. The clearing also has to come before resume(),
                                         // or a new question put up by the callback would be
                                         // wiped.
                                         const auto resume = std::exchange(*once, nullptr);
                                         if (const auto alive = self.lock(); alive && *alive)
                                             (*alive)->permission = std::nullopt;
                                         resume(allowed);
                                     },
                                     kind};
}

// Lets a worker ask the person and blocks that thread until there is an answer. The question
// itself is put up through whileAlive(), so permission is not touched from here. A stop counts as
// a no.
bool TarvikMacModel::askFromWorker(const std::string& action, const std::string& reason, std::stop_token stop)
{
    // A promise can only be moved, while the callback is kept in a std::function, which needs
    // something it can copy. Sharing also keeps the promise valid if the answer comes after this
    // function has given up.
    auto answer = std::make_shared<std::promise<bool>>();
    auto answered = answer->get_future();
    whileAlive([action, reason, answer](TarvikMacModel& model) {
        model.consent(
            action, reason, [answer](bool allowed) { answer->set_value(allowed); },
            TarvikMacPermission::Kind::outsideAction);
    });
    // Waited for in steps, so that a stopped reply, or the model ending, never waits for an answer.
    while (answered.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (stop.stop_requested())
            return false;
    try {
        return answered.get();
    } catch (const std::future_error&) {
        // The question was replaced by another before it was answered.
        return false;
    }
}

// ---- Commands on the cloud computer ----

void TarvikMacModel::runOnComputer(const std::string& command, const std::string& sandbox, const std::string& agent,
                                   const tarvik::Uuid& chat, int hop)
{
    // Spent before the request is sent, so a command that fails to reach the cloud computer counts
    // too.
    --commandsLeft;
    const std::stop_source task = ReplyLoop::currentTask(*this);
    const auto shown = ReplyLoop::bubble(*this);
    // Unlike a command on this computer, this one gets the task's own token, so stopping the reply
    // also reaches the worker.
    ReplyLoop::onWorker(
        *this, task.get_token(), [&auth = auth, command, sandbox, agent, chat, hop, task, shown](std::stop_token stop) {
            TarvikComputerRun result;
            try {
                result = TarvikComputerClient::run(command, sandbox, ReplyLoop::tokenSource(auth, stop), stop);
            } catch (const std::exception& error) {
                // A failed request is turned into a result with the error text and -1, so it takes
                // the same path as a finished command and both the person and the agent learn of
                // it.
                result = {"", error.what(), -1};
            }
            return ReplyLoop::Resume([command, agent, chat, hop, task, shown, result](TarvikMacModel& model) {
                // A stop can also come after the command has finished; its result is then dropped
                // without a note.
                if (task.stop_requested())
                    return ReplyLoop::takeDown(model, shown);
                ReplyLoop::recordNote(model, chat, TarvikMacComputerUse::note(command, result), agent);
                model.refreshWallet();
                model.answer(TarvikMacComputerUse::observation(command, result, false), agent, chat, hop);
            });
        });
}
