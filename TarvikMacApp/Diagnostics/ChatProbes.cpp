/*
 * Sends single questions through the chat pipeline and prints what came back as labelled lines.
 * Apart from the ask probe, the probes obtain an access token, prepare brief or prompt on the main
 * thread and leave the model call to a worker, whose returned job prints and calls `end`. The ask
 * probe instead drives a scratch model and polls it until no reply is under way. There the order
 * matters: the window's model has to renew and store the sign-in before the scratch model takes it
 * up. The functions that word the reports make no calls to the model, so they can be used on their
 * own.
 */
#include "TarvikMacApp/Diagnostics/ChatProbes.hpp"

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/AgentTools/ComputerUse.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Pipeline/Brief.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TarvikMacChatProbes {

namespace {

using Job = tarvik::WorkHandoff::Job;

// Asked by the tool probe when "-ask" is not given.
constexpr const char* chatProbeQuestion = "Which version of Python is on the machine?";
// The route probe decides with this model, whatever the settings or "-model" name.
constexpr const char* chatProbeRouter = "Claude Haiku 4.5";

// Replies are text from a model, so each line goes through `terminalText` first, keeping its line
// breaks. The flush matters because `end` usually follows at once.
void chatProbePrint(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        std::printf("%s\n", tarvik::text::terminalText(line, tarvik::text::LineBreaks::kept).c_str());
    std::fflush(stdout);
}

// Writes out what is still held before the buffering is switched off; from then on progress lines
// show as they are printed.
void chatProbeUnbuffered()
{
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

// The value right after the first `flag` among the process's arguments; none when the flag is
// absent or the last argument.
std::optional<std::string> chatProbeSubFlag(const std::string& flag)
{
    const auto arguments = TarvikMacScenario::processArguments();
    if (arguments.empty())
        return std::nullopt;
    // Starts after the first argument, the program's own name. The value is taken as it stands:
    // for "app -wire x" the flag "-wire" gives "x", and it would equally give another flag that
    // happened to follow.
    const auto at = std::find(arguments.begin() + 1, arguments.end(), flag);
    if (at == arguments.end() || at + 1 == arguments.end())
        return std::nullopt;
    return *(at + 1);
}

// Errors of the pipeline's own type carry their wording in `errorDescription`; others fall back to
// `what`.
std::string chatProbeFailure(const std::exception& error)
{
    if (const auto* run = dynamic_cast<const TarvikMacRunError*>(&error))
        return run->errorDescription();
    return error.what();
}

// A chosen name is passed on unchanged, while the one in the settings goes through `resolvedName`.
// It reads the library, so call it on the main thread.
std::string chatProbeModel(const Context& context, const std::optional<std::string>& chosen)
{
    return chosen ? *chosen : TarvikModel::resolvedName(context.model.library.peek().settings.modelName);
}

// One reply of the pipeline on a worker; `then` gets it, or the failure's description, on the main
// thread.
void chatProbeReply(const Context& context, const std::string& question, const std::string& brief,
                    const std::string& model, const std::string& token, TarvikMacChatRun::Listener listener,
                    std::vector<TarvikMacTooling::Tool> tools,
                    std::function<void(const TarvikMacReply* reply, const std::string& failure)> then)
{
    // The arguments are copied into the job, because the caller has returned by the time the
    // worker runs.
    context.work.start([question, brief, model, token, listener, tools, then](std::stop_token stop) -> Job {
        try {
            const TarvikMacReply reply = TarvikMacChatRun::reply(oneTurn(question), brief, model, token, listener,
                                                                 tools, stop);
            // The pointer refers to the copy held by this job. It is valid during the call to
            // `then` and must not be kept; a null pointer is what marks a failure.
            return [reply, then] { then(&reply, {}); };
        } catch (const std::exception& error) {
            return [failure = chatProbeFailure(error), then] { then(nullptr, failure); };
        }
    });
}

// Looks at the scratch model once per tick and re-arms itself while the reply is under way. `left`
// counts the look about to be made: with 3 waits it looks at 3, 2 and 1, and gives up if the reply
// is still live on the third.
void askPoll(const Context& context, const tarvik::Uuid& chat, AskPatience patience, int left)
{
    context.wait = tarvik::MainQueue::shared().after(patience.every, [context, chat, patience, left] {
        TarvikMacModel& scratch = *context.scratch;
        const auto& live = scratch.live.peek();
        // Tested before the waiting below, so a failed reply is reported at once and not polled
        // until patience runs out.
        if (live && live->failure) {
            chatProbePrint({"ask failed: " + *live->failure});
            return context.end(1);
        }
        if (live && left > 1)
            return askPoll(context, chat, patience, left - 1);
        if (live) {
            chatProbePrint({"ask failed: no reply within ten minutes"});
            return context.end(1);
        }
        // Reached when nothing is live any more, which is read as a finished reply. The text comes
        // from the chat's last turn and is empty when the chat is gone or has no turns.
        const TarvikMacChat* asked = scratch.library.peek().chat(chat);
        const std::string last = asked && !asked->turns.empty() ? asked->turns.back().text : std::string();
        chatProbePrint(askLines(last, scratch.library.peek().settings.ledger));
        scratch.flushLibrary();
        context.end(0);
    });
}

} // namespace

// The variable can shorten the waiting but not lengthen it; an unusable value leaves the standard
// number in place.
AskPatience AskPatience::standard()
{
    AskPatience patience;
    if (const char* named = std::getenv("TARVIK_ASKPROBE_WAITS")) {
        int waits = 0;
        const auto read = std::from_chars(named, named + std::strlen(named), waits);
        // The number must fill the whole value and lie between 1 and the standard count. "5s"
        // stops at the "s" and is ignored, as are "0", an empty value and one too large for an
        // int. `read.ptr` can be read safely because it points at most to the closing null.
        if (read.ec == std::errc() && *read.ptr == '\0' && waits >= 1 && waits <= patience.waits)
            patience.waits = waits;
    }
    return patience;
}

// The first identifier is the turn's and the second the chat's. Both are new on each call, so two
// questions do not share a conversation.
std::vector<TarvikLinkTurn> oneTurn(const std::string& question)
{
    return {{tarvik::Uuid::random(), tarvik::Uuid::random(), question, TarvikLinkTurn::Author::person, question,
             tarvik::SystemClock::shared().now(), std::nullopt, std::nullopt}};
}

// Puts "orb" in front of the named team without removing duplicates: a team of "orb" and "forge"
// gives "orb", "orb", "forge".
std::vector<std::string> roster(const std::vector<std::string>& team)
{
    std::vector<std::string> all{"orb"};
    all.insert(all.end(), team.begin(), team.end());
    return all;
}

// Drops all entries equal to `agent` and keeps the order of the rest. An agent that is not in the
// roster leaves it whole.
std::vector<std::string> colleagues(const std::vector<std::string>& roster, const std::string& agent)
{
    std::vector<std::string> others;
    std::copy_if(roster.begin(), roster.end(), std::back_inserter(others),
                 [&](const std::string& member) { return member != agent; });
    return others;
}

// The reply is cut to 160 while the ledger's figures are given in full, including what it counts
// as unreported.
std::vector<std::string> askLines(const std::string& lastTurn, const TarvikUsageLedger& ledger)
{
    return {"ask reply: " + tarvik::text::prefix(lastTurn, 160),
            "ask ledger: " + std::to_string(ledger.total()) + " tokens, " + std::to_string(ledger.spends.size()) +
                " spend(s), uncounted " + std::to_string(ledger.unreported())};
}

// Optional parts print as "-", so a decision has four lines whatever it contains; no decision at
// all is a single line.
std::vector<std::string> routeLines(const std::optional<TarvikMacRouting::Decision>& decision)
{
    if (!decision)
        return {"route: no decision"};
    return {"route: " + decision->agent + " (" + TarvikOrbCopy::name(decision->agent) + ")",
            "because: " + decision->because, "suggested: " + decision->suggested.value_or("-"),
            "create instead: " + decision->createInstead.value_or("-")};
}

std::vector<std::string> handoffLines(const std::string& reply, const std::vector<std::string>& roster)
{
    // Splits the reply into the text to show and the work passed on, if any. The raw reply is
    // printed above the split so that the two can be compared.
    const auto [shown, passed] = TarvikMacRouting::handoff(reply, roster);
    std::vector<std::string> lines{"raw: " + reply, "---", "shown: " + shown};
    if (!passed) {
        lines.emplace_back("handoff -> none");
        return lines;
    }
    lines.push_back("handoff -> " + passed->to + " (" + TarvikOrbCopy::name(passed->to) + ")");
    lines.push_back("asking: " + passed->request);
    return lines;
}

// A tool call takes precedence. Without one, the reply's text is searched for a command written as
// a marker, which shows whether the model used that way instead.
std::vector<std::string> toolLines(const TarvikMacReply& reply)
{
    if (reply.toolCall)
        return {"tool call: " + reply.toolCall->name, "arguments: " + reply.toolCall->arguments,
                "command: " + reply.toolCall->command().value_or("-")};
    return {"tool call: none", "marker: " + TarvikMacComputerUse::command(reply.text).second.value_or("-"),
            "said: " + tarvik::text::prefix(reply.text, 200)};
}

std::vector<std::string> runLines(std::int64_t chunks, const TarvikMacReply& reply)
{
    // A count that was not reported prints as "-", which keeps it apart from a reported 0.
    const auto count = [](const std::optional<std::int64_t>& tokens) {
        return tokens ? std::to_string(*tokens) : std::string("-");
    };
    return {"probe chunks: " + std::to_string(chunks), "probe reply: " + tarvik::text::prefix(reply.text, 200),
            "probe usage: in=" + count(reply.input) + " out=" + count(reply.output)};
}

namespace {

// The sign-in is kept as one renewal token that each renewal replaces. The window's model renews
// its own as it opens; the scratch model takes up the stored sign-in only after that renewal is
// written, or both would renew with the same token and one of them would be signed out.
void askAfterTheWindowsRenewal(const Context& context, std::function<void(std::optional<std::string> kept)> then)
{
    // While the window's model is still restoring, its sign-in may not be there yet, so this looks
    // again every 50 ms and starts no work.
    if (context.model.restoring.peek()) {
        context.wait = tarvik::MainQueue::shared().after(std::chrono::milliseconds(50),
                                                         [context, then] { askAfterTheWindowsRenewal(context, then); });
        return;
    }
    // `auth` is captured by reference, so the window's model must outlive this job. The calls
    // inside can block, which is why they run on a worker.
    context.work.start([&auth = context.model.auth, then](std::stop_token stop) -> Job {
        // Called for its effect: the token itself is not used here. The wait for the keychain
        // writes, up to 60 seconds, has to follow it, and the stored sign-in is read last; read
        // earlier, it could be the one just replaced.
        auth.accessToken(stop);
        auth.awaitKeychainWrites(std::chrono::seconds(60));
        const auto kept = TarvikOrbAuth::keptSignIn();
        return [kept, then] { then(kept); };
    });
}

} // namespace

void askProbe(const Context& context, const std::string& text, const std::optional<std::string>& model,
              const std::optional<std::string>& agent, AskPatience patience)
{
    // Everything happens in a throw-away library: the person's own is never touched.
    context.scratch = TarvikMacModel::scratch();
    askAfterTheWindowsRenewal(context, [context, text, model, agent, patience](std::optional<std::string> kept) {
        TarvikMacModel& scratch = *context.scratch;
        // The sign-in is restored before the question is asked, since the scratch model starts
        // without the window's session.
        scratch.auth.restore(kept);
        const TarvikMacChat chat{tarvik::Uuid::random(),
                                 "probe",
                                 std::nullopt,
                                 std::nullopt,
                                 TarvikRunLocation::thisMac(),
                                 std::nullopt,
                                 tarvik::SystemClock::shared().now(),
                                 tarvik::SystemClock::shared().now(),
                                 {},
                                 0};
        // The model name goes into the scratch settings, so it applies to this run alone. The chat
        // is filed in the first folder, or in none when the library has no folders.
        scratch.library.mutate([&](TarvikMacLibrary& library) {
            if (model)
                library.settings.modelName = *model;
            const std::optional<tarvik::Uuid> first = library.folders.empty()
                                                          ? std::nullopt
                                                          : std::optional(library.folders.front().id);
            library.add(chat, first);
        });
        // `ask` is given no chat, so the new one is opened first; the poll below looks for the
        // answer in that same chat.
        scratch.openChatID = chat.id;
        scratch.ask(text, agent.value_or("orb"));
        // The first look comes after one interval, not at once.
        askPoll(context, chat.id, patience, patience.waits);
    });
}

// Has the dispatcher choose an agent for `task`. A missing session prints the same "no decision"
// line as a call that yields none, and both end with 0.
void routeProbe(const Context& context, const std::string& task, const std::vector<std::string>& team)
{
    TarvikMacScenario::withAccessToken(
        context.model.auth, context.work, [context, task, team](std::optional<std::string> token) {
            if (!token) {
                chatProbePrint(routeLines(std::nullopt));
                return context.end(0);
            }
            // The dispatcher's question reads the agent catalogue, here on the main thread; only the
            // model call goes to a worker.
            const std::vector<std::string> members = roster(team);
            const std::vector<std::string> catalogue = TarvikOrbCopy::everyone();
            const std::string asking = TarvikMacRouting::prompt(task, members, catalogue);
            context.work.start([asking, members, catalogue, token, end = context.end](std::stop_token stop) -> Job {
                auto decision = TarvikMacRouting::decide(asking, members, catalogue, *token, chatProbeRouter, stop);
                return [decision, end] {
                    chatProbePrint(routeLines(decision));
                    end(0);
                };
            });
        });
}

// Asks one agent a question with its colleagues named in the brief, then checks whether the reply
// passes the work on. A missing session ends with 1, but a failed reply is printed and ends with
// 0.
void handoffProbe(const Context& context, const std::string& agent, const std::string& question,
                  const std::vector<std::string>& team)
{
    chatProbeUnbuffered();
    TarvikMacScenario::withAccessToken(
        context.model.auth, context.work, [context, agent, question, team](std::optional<std::string> token) {
            if (!token) {
                chatProbePrint({"handoff: no session"});
                return context.end(1);
            }
            const std::vector<std::string> members = roster(team);
            // The rule in the brief names the colleagues without the agent itself, whereas the
            // reply is later read against the full roster.
            const std::vector<std::string> others = colleagues(members, agent);
            chatProbePrint({"handoff: signed in", "handoff: colleagues " + tarvik::text::joined(others, ",")});
            std::string brief = TarvikMacChatRun::brief(agent);
            // The rule may be absent, and the brief then goes out unchanged.
            if (const auto rule = TarvikMacRouting::handoffRule(others))
                brief += "\n\n" + *rule;
            chatProbeReply(context, question, brief, chatProbeModel(context, chatProbeSubFlag("-model")), *token, {},
                           {}, [members, end = context.end](const TarvikMacReply* reply, const std::string& failure) {
                               if (!reply)
                                   chatProbePrint({"handoff failed: " + failure});
                               else
                                   chatProbePrint(handoffLines(reply->text, members));
                               end(0);
                           });
        });
}

// Shows how a model asks for a command to be run: the brief carries the written rule and the
// request offers the tool as well, so `toolLines` can tell which way was taken. The call is
// printed and this probe does not run it.
void toolProbe(const Context& context, const std::string& model)
{
    chatProbeUnbuffered();
    TarvikMacScenario::withAccessToken(
        context.model.auth, context.work, [context, model](std::optional<std::string> token) {
            if (!token) {
                chatProbePrint({"tool: no session"});
                return context.end(1);
            }
            const std::string brief = TarvikMacChatRun::brief("forge") + "\n\n" +
                                      TarvikMacComputerUse::rule(5).value_or("");
            chatProbeReply(context, chatProbeSubFlag("-ask").value_or(chatProbeQuestion), brief, model, *token, {},
                           {TarvikMacTooling::runCommand()},
                           [end = context.end](const TarvikMacReply* reply, const std::string& failure) {
                               chatProbePrint(reply ? toolLines(*reply)
                                                    : std::vector<std::string>{"tool failed: " + failure});
                               end(0);
                           });
        });
}

// Sends one question to "orb" and reports the number of pieces, the start of the reply and the
// token counts. Unlike the hand-off and tool probes, it ends with 1 when the reply fails.
void runProbe(const Context& context, const std::string& text, const std::optional<std::string>& model)
{
    TarvikMacScenario::withAccessToken(
        context.model.auth, context.work, [context, text, model](std::optional<std::string> token) {
            if (!token) {
                chatProbePrint({"probe: no session \u2014 sign in first"});
                return context.end(1);
            }
            // The start-up task reads "-model" for "-askprobe"; here it is read by the same rule.
            const std::string chosen = chatProbeModel(context, model ? model : chatProbeSubFlag("-model"));
            chatProbePrint({"probe: " + chosen});
            // The pipeline may hand over pieces off the main thread: the counter takes its lock.
            TarvikMacChatRun::Listener counting{[](std::string_view piece, std::size_t) {
                // Empty pieces are left out, so the count covers pieces that carried text.
                if (!piece.empty())
                    TarvikMacProbeCounter::add();
            }};
            chatProbeReply(context, text, TarvikMacChatRun::brief("orb"), chosen, *token, counting, {},
                           [end = context.end](const TarvikMacReply* reply, const std::string& failure) {
                               if (!reply) {
                                   chatProbePrint({"probe failed: " + failure});
                                   return end(1);
                               }
                               // The counter is read once the reply is complete and back on the
                               // main thread, so the total is not taken while the reply is still
                               // being made.
                               chatProbePrint(runLines(TarvikMacProbeCounter::value(), *reply));
                               end(0);
                           });
        });
}

// Prints the text returned by `dump` for `model` as one entry with its line breaks kept.
void wireDump(const Context& context, const std::string& model, bool whole)
{
    TarvikMacScenario::withAccessToken(
        context.model.auth, context.work, [context, model, whole](std::optional<std::string> token) {
            if (!token) {
                chatProbePrint({"dump: no session"});
                return context.end(1);
            }
            // "-wire" is read while the capture list is built, on the main thread, and stays empty
            // when the flag is absent.
            context.work.start([model, whole, wire = chatProbeSubFlag("-wire"), token = *token,
                                end = context.end](std::stop_token stop) -> Job {
                // `dump` takes the opposite sense of `whole`, hence the negation; passing it
                // straight through would swap the two forms.
                auto text = TarvikMacChatRun::dump(model, token, !whole, wire, stop);
                return [text, end] {
                    chatProbePrint({text});
                    end(0);
                };
            });
        });
}

} // namespace TarvikMacChatProbes
