/*
 * Puts a question to an agent through the application's own model, then prints and judges the
 * transcript. Once the library is open and a worker has found a session, it starts a chat, asks,
 * and checks once a second whether the reply is still in flight. The report then prints the turns,
 * can write the newest reply to a file on a worker, and ends with the check for sources. Waiting
 * is done with timers held in the run, so the main thread is not blocked between checks.
 */
#include "TarvikMacApp/Diagnostics/WindowScenario.hpp"

#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace TarvikMacScenario {

namespace {

using Job = tarvik::WorkHandoff::Job;
using Author = TarvikLinkTurn::Author;

// Counted in checks one second apart, so about five minutes.
constexpr int windowWaitLimit = 300;
constexpr std::int64_t windowLiveExcerpt = 200;
constexpr std::int64_t windowTurnExcerpt = 700;
// The application's model opens the account's library on workers; the scenario asks in it only
// once it is open, or after this many checks 50 ms apart.
constexpr int windowReadyChecks = 1200;
const std::string windowDefaultQuestion = "Look up what the newest iPhone is and what it costs, then tell me.";
const std::string windowSourcesMarker = "**Sources**";

// Line breaks are kept because many of the lines passed here begin with one of their own. The
// flush puts a line out at once even when the output is a pipe.
void windowPrint(const std::string& line)
{
    std::printf("%s\n", tarvik::text::terminalText(line, tarvik::text::LineBreaks::kept).c_str());
    std::fflush(stdout);
}

void windowPrintAll(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        windowPrint(line);
}

// The value after the first `flag`, or none when the flag is absent or the last argument.
std::optional<std::string> windowValue(const std::string& flag)
{
    // Kept in a local because the search and the end test must use iterators of the same list.
    const auto arguments = processArguments();
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end() || std::next(found) == arguments.end())
        return std::nullopt;
    return *std::next(found);
}

bool windowModelReady(const TarvikMacModel& model)
{
    // While either is under way, the library in the model may not be the one the question belongs
    // in.
    if (model.restoring.peek() || model.switchingLibrary.peek())
        return false;
    const auto& stage = model.auth.stage();
    // When signed in, the loaded library must carry the email of the sign-in. In the other stages
    // there is no account to match, so the model counts as ready.
    return stage.kind != TarvikOrbAuth::Stage::Kind::signedIn || model.library.peek().settings.email == stage.text;
}

// Returns a copy, which the report can carry to a worker and back. No open chat, or an open id the
// library does not hold, gives an empty list.
std::vector<TarvikLinkTurn> windowOpenTurns(const TarvikMacModel& model)
{
    const auto& open = model.openChatID.peek();
    if (!open)
        return {};
    const auto* chat = model.library.peek().chat(*open);
    if (!chat)
        return {};
    return chat->turns.elements();
}

void windowSources(const AskThrough& run, const std::vector<TarvikLinkTurn>& turns)
{
    heading("Does the answer say where it came from?");
    windowPrintAll(sourcesLines(turns, !run.model.sourcesThisTurn.empty()));
    run.done();
}

void windowReport(const AskThrough& run, int waited)
{
    windowPrint("waited " + std::to_string(waited) + "s");
    // A reply still live at this point means that the time limit ended the wait; the report goes
    // on with what there is.
    if (const auto& live = run.model.live.peek())
        windowPrint(inFlightLine(live->agent, live->failure, live->text));
    else
        windowPrint("reply finished");
    windowPrint("commands left " + std::to_string(run.model.commandsLeft) + ", tools left " +
                std::to_string(run.model.toolsLeft));

    heading("The transcript, as the window would show it");
    const auto turns = windowOpenTurns(run.model);
    // transcriptLines and sourcesLines both read the last turn, so an empty list has to leave
    // here.
    if (turns.empty()) {
        windowPrint("FAILED: nothing was written at all");
        return run.done();
    }
    windowPrintAll(transcriptLines(turns));

    const auto path = windowValue("-replyto");
    // Searched from the back, to find the agent's newest turn rather than its first.
    const auto reply = std::find_if(turns.rbegin(), turns.rend(),
                                    [](const TarvikLinkTurn& turn) { return turn.author == Author::tarvik; });
    if (!path || reply == turns.rend())
        return windowSources(run, turns);
    // `reply` points into the local `turns`, so its text is copied for the worker. The sources
    // check waits for the job, which keeps it after the line about the file.
    run.work.start([run, turns, path = *path, text = reply->text](std::stop_token) -> Job {
        std::string line = "\nwrote the reply to " + path;
        try {
            tarvik::writeAtomically(path, text);
        } catch (const tarvik::FileError& error) {
            line = "\ncould not write the reply to " + path + ": " + error.reason;
        }
        return [run, turns, line] {
            windowPrint(line);
            windowSources(run, turns);
        };
    });
}

// `waited` is the number of seconds so far, starting at 0 right after the question. A reply that
// is gone at the fourth check is reported as "waited 3s".
void windowWait(const AskThrough& run, int waited)
{
    if (!run.model.live.peek() || waited >= windowWaitLimit)
        return windowReport(run, waited);
    run.wait = tarvik::MainQueue::shared().after(std::chrono::seconds(1),
                                                 [run, waited] { windowWait(run, waited + 1); });
}

void windowAsk(const AskThrough& run)
{
    // Set in the library before the question is asked, and not put back by this scenario.
    if (const auto model = windowValue("-model"))
        run.model.library.mutate([&](TarvikMacLibrary& library) { library.settings.modelName = *model; });
    windowPrint("model: " + run.model.library.peek().settings.modelName);
    run.model.startChat("orb", "");
    const std::string question = argument("-question", windowDefaultQuestion);
    windowPrint("asking: " + question);
    run.model.ask(question, "orb");
    windowWait(run, 0);
}

void windowWhenReady(TarvikMacModel& model, tarvik::MainQueue::Timer& wait, std::function<void()> then, int checks)
{
    // 1200 checks 50 ms apart make about a minute. After that `then` runs even though the model is
    // not ready, so the scenario cannot wait for ever.
    if (checks >= windowReadyChecks || windowModelReady(model))
        return then();
    wait = tarvik::MainQueue::shared().after(std::chrono::milliseconds(50), [&model, &wait, then, checks] {
        windowWhenReady(model, wait, then, checks + 1);
    });
}

} // namespace

void whenModelReady(TarvikMacModel& model, tarvik::MainQueue::Timer& wait, std::function<void()> then)
{
    windowWhenReady(model, wait, std::move(then), 0);
}

void askThrough(const AskThrough& run)
{
    whenModelReady(run.model, run.wait, [run] {
        // The model has taken up the kept sign-in itself; the token only says whether there is one.
        run.work.start([run](std::stop_token stop) -> Job {
            // Only the yes or no goes back to the main thread, not the token.
            const bool signedIn = run.model.auth.accessToken(stop).has_value();
            return [run, signedIn] {
                if (!signedIn) {
                    windowPrint("no session — sign in first");
                    return run.done();
                }
                windowAsk(run);
            };
        });
    });
}

std::string inFlightLine(const std::string& agent, const std::optional<std::string>& failure, const std::string& text)
{
    return "still marked in flight — agent " + agent + ", failure: " + failure.value_or("none") +
           ", text: " + tarvik::text::prefix(text, windowLiveExcerpt);
}

// `turns` must not be empty, since the closing verdict reads its last element.
std::vector<std::string> transcriptLines(const std::vector<TarvikLinkTurn>& turns)
{
    std::vector<std::string> lines;
    int empty = 0;
    for (const auto& turn : turns) {
        const bool byAgent = turn.author == Author::tarvik;
        const std::string speaker = !byAgent ? "you" : turn.agent ? TarvikOrbCopy::name(*turn.agent) : "agent";
        // Trimmed first, so an agent's turn of nothing but spaces or line ends counts as an empty
        // bubble.
        const std::string shown = tarvik::text::trimmingWhitespaceAndNewlines(turn.text);
        if (byAgent && shown.empty())
            ++empty;
        lines.push_back("\n[" + speaker + "] " +
                        (shown.empty() ? "(EMPTY BUBBLE — a defect)" : tarvik::text::prefix(shown, windowTurnExcerpt)));
        // Only the length of the evidence is printed: a turn carrying 1200 characters shows that
        // number and none of its text.
        if (turn.evidence)
            lines.push_back("      (carried " + std::to_string(tarvik::text::graphemeCount(*turn.evidence)) +
                            " characters to the agent, not shown)");
    }
    lines.push_back("\nempty bubbles: " + std::to_string(empty));
    const auto& last = turns.back();
    lines.push_back(last.author == Author::tarvik && !last.text.empty() ? "PASS: it ended with something written"
                                                                        : "FAILED: it ended with nothing to read");
    return lines;
}

// Needs at least one turn. Judges by the last turn first, and looks for signs of a lookup only
// when that turn names no sources.
std::vector<std::string> sourcesLines(const std::vector<TarvikLinkTurn>& turns, bool sourcesGathered)
{
    const std::string& last = turns.back().text;
    // Everything from the marker to the end is shown: "It costs 5. **Sources** a, b" gives
    // "**Sources** a, b".
    if (const auto marker = last.find(windowSourcesMarker); marker != std::string::npos)
        return {"PASS: sources are under the answer", last.substr(marker)};
    // A second sign of a lookup beside the model's gathered sources: the word in the text of a
    // turn, matched with its capital.
    const bool searched = std::any_of(turns.begin(), turns.end(), [](const TarvikLinkTurn& turn) {
        return turn.text.find("Searched") != std::string::npos;
    });
    if (sourcesGathered || searched)
        return {"FAILED: it looked things up and did not say where"};
    // Neither a pass nor a failure, as an answer without lookups owes no sources.
    return {"nothing was looked up, so there is nothing to credit"};
}

} // namespace TarvikMacScenario
