/*
 * Runs four checks of the web tools one after another: a search, a page read, a set of refused
 * addresses and a conversation with an agent. The main thread starts a worker with copies of what
 * it needs, and the worker returns a job that prints the result on the main thread and starts the
 * next check. A shared WebState, kept alive by those jobs, carries the conversation. The last
 * check loops between asking for a reply and running the tool it calls, until there is an answer,
 * a failure or no step left.
 */
#include "TarvikMacApp/Diagnostics/WebScenario.hpp"

#include "TarvikMacApp/AgentTools/AgentTools.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioTurns.hpp"
#include "TarvikMacApp/Diagnostics/WindowScenario.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Pipeline/Brief.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikMacApp/Pipeline/MacReply.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include <memory>
#include <optional>
#include <variant>

namespace TarvikMacScenario {

namespace {

using Job = tarvik::WorkHandoff::Job;

const std::string webDefaultSearch = "GPT-5.2 price per million tokens";
const std::string webDefaultPage = "https://example.com/";
const std::string webDefaultQuestion = "What is the newest Claude model right now, and what does it cost per million "
                                       "tokens? Check, do not answer from memory.";
// Bounds the loop between webReply and webAnswered, so an agent that keeps calling tools still
// comes to an end.
constexpr int webStepLimit = 5;
constexpr std::size_t webResultsShown = 5;

// The scenario between its waits; touched on the main thread only.
struct WebState {
    // A copy whose members still refer to the owner's model, work and timer, so the owner has to
    // outlive the state.
    WebRun run;
    // Used for the agent's replies; the web calls go through webToken instead.
    std::string token;
    std::string model;
    std::vector<TarvikMacTooling::Tool> tools;
    std::vector<TarvikLinkTurn> conversation;
    // Number of the reply being asked for, counted from 1. It rises together with `lookups`, which
    // stays one lower.
    int step = 1;
    // Tool results that led to a further reply; the verdict rests on this being above zero.
    int lookups = 0;
};
using WebShared = std::shared_ptr<WebState>;

// Asked afresh for every call; the sign-in object hands tokens out on any worker.
tarvik::backendFunction::AccessToken webToken(TarvikOrbAuth& auth, std::stop_token stop)
{
    // Holds `auth` by reference and `stop` by value, so the sign-in object must live as long as
    // the returned function.
    return [&auth, stop] { return auth.accessToken(stop); };
}

// Puts a backslash before quotes and backslashes, so the closing quote stays unambiguous: say "hi"
// becomes "say \"hi\"".
std::string webQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char character : text) {
        if (character == '"' || character == '\\')
            quoted += '\\';
        // A line end is written out, so that the history stays one line.
        if (character == '\n')
            quoted += "\\n";
        else
            quoted += character;
    }
    return quoted + "\"";
}

void webPrintAll(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
        printLine(line);
}

// Declared ahead because webReply and webAnswered call each other.
void webReply(const WebShared& state);

// Takes one reply on the main thread and decides whether the conversation goes on. A tool call is
// run on a worker and its result fed back through webReply; anything else ends the scenario.
void webAnswered(const WebShared& state, const TarvikMacReply& reply)
{
    const auto& call = reply.toolCall;
    // A call to the run command counts as the final answer too: it is not carried out here, and
    // the reply's text is what gets printed.
    if (!call || call->name == TarvikMacTooling::runCommand().name) {
        printLine("\nit answered: " + tarvik::text::prefix(reply.text, 700));
        // The verdict looks at whether a lookup came first, not at whether the answer is right.
        printLine(state->lookups > 0 ? "PASS: it looked things up " + std::to_string(state->lookups) + " time(s) first"
                                     : "FAILED: it never looked anything up");
        return state->run.done();
    }
    printLine("\ncalled " + call->name + " " + tarvik::text::prefix(call->arguments, 160));
    // `call` is copied because `reply` belongs to the job now running. `auth` is picked out here,
    // on the main thread, so that the worker does not read the shared state.
    state->run.work.start([state, call = *call, &auth = state->run.model.auth](std::stop_token stop) -> Job {
        auto outcome = TarvikMacAgentTools::run(call, std::nullopt, webToken(auth, stop),
                                                TarvikMacAgentTools::Services::standard(), stop);
        return [state, outcome = std::move(outcome)] {
            if (!outcome) {
                printLine("FAILED: the tool did nothing");
                return state->run.done();
            }
            printLine("  -> " + tarvik::text::prefix(outcome->note, 300));
            // The agent's note goes in first and the tool's observation after it as a person's
            // turn, so the next reply has the result as the latest thing said.
            state->conversation.push_back(agentTurn(outcome->note, outcome->evidence));
            state->conversation.push_back(personTurn(outcome->observation));
            // At the fifth step the result is still printed and added, but no sixth reply is asked
            // for. Without this the loop would run for as long as the agent called tools.
            if (state->step == webStepLimit) {
                printLine("ran out of steps after " + std::to_string(webStepLimit) + " lookups");
                return state->run.done();
            }
            ++state->step;
            ++state->lookups;
            webReply(state);
        };
    });
}

// Asks for the agent's next reply. Conversation, tools, model and token are copied into the
// worker, since the state may be touched on the main thread only.
void webReply(const WebShared& state)
{
    state->run.work.start([state, conversation = state->conversation, brief = TarvikMacChatRun::brief("orb"),
                           model = state->model, token = state->token,
                           tools = state->tools](std::stop_token stop) -> Job {
        // Holds either the reply or the text of the error, so both outcomes cross back to the main
        // thread as one value.
        std::variant<TarvikMacReply, std::string> outcome;
        try {
            outcome = TarvikMacChatRun::reply(conversation, brief, model, token, {}, tools, stop);
        } catch (const std::exception& error) {
            // The text is made while the exception is still alive, because replyErrorText has to
            // inspect its real type.
            outcome = replyErrorText(error);
        }
        return [state, outcome = std::move(outcome)] {
            if (const auto* failure = std::get_if<std::string>(&outcome)) {
                printLine("FAILED at step " + std::to_string(state->step) + ": " + *failure);
                printLine(historyLine(state->conversation));
                return state->run.done();
            }
            webAnswered(state, std::get<TarvikMacReply>(outcome));
        };
    });
}

void webAgent(const WebShared& state)
{
    heading("4. An agent asked something it cannot know");
    // Chosen once and kept in the state, so that each step of the conversation offers the same
    // tools.
    state->tools = TarvikMacAgentTools::available(std::nullopt, std::nullopt, 0);
    std::vector<std::string> names;
    for (const auto& tool : state->tools)
        names.push_back(tool.name);
    printLine("tools offered: " + tarvik::text::joined(names, ", "));
    state->conversation = {personTurn(argument("-webask", webDefaultQuestion))};
    webReply(state);
}

void webRefusals(const WebShared& state)
{
    heading("3. Refusing to read somewhere it should not");
    state->run.work.start([state, &auth = state->run.model.auth](std::stop_token stop) -> Job {
        std::vector<std::string> lines;
        for (const auto& address : refusedAddresses()) {
            // The try sits inside the loop because a throw is the wanted outcome here: one refusal
            // must not keep the remaining addresses from being tried.
            try {
                const auto page = TarvikWebClient::read(address, webToken(auth, stop), stop);
                lines.push_back("LEAK: " + address + " was read — " + tarvik::text::prefix(page.text, 80));
            } catch (const std::exception& error) {
                lines.push_back("refused " + address + ": " + error.what());
            }
        }
        return [state, lines] {
            webPrintAll(lines);
            webAgent(state);
        };
    });
}

// A page that cannot be read gives a failure line, and the scenario goes on to the refusals all
// the same.
void webPage(const WebShared& state)
{
    heading("2. Reading one page");
    state->run.work.start([state, address = argument("-url", webDefaultPage),
                           &auth = state->run.model.auth](std::stop_token stop) -> Job {
        std::vector<std::string> lines;
        try {
            const auto page = TarvikWebClient::read(address, webToken(auth, stop), stop);
            lines = {"read " + page.url + " — " + std::to_string(tarvik::text::graphemeCount(page.text)) +
                         " characters",
                     tarvik::text::prefix(page.text, 300)};
        } catch (const std::exception& error) {
            lines = {"FAILED: " + std::string(error.what())};
        }
        return [state, lines] {
            webPrintAll(lines);
            webRefusals(state);
        };
    });
}

void webSearch(const WebShared& state)
{
    heading("1. The search itself");
    // The query is read from the arguments as the capture is built, before the worker starts.
    state->run.work.start(
        [state, query = argument("-q", webDefaultSearch), &auth = state->run.model.auth](std::stop_token stop) -> Job {
            std::vector<std::string> lines;
            try {
                lines = searchLines(TarvikWebClient::search(query, webToken(auth, stop), stop));
            } catch (const std::exception& error) {
                lines = {"FAILED: " + std::string(error.what())};
            }
            return [state, lines] {
                webPrintAll(lines);
                webPage(state);
            };
        });
}

} // namespace

void web(const WebRun& run)
{
    // `run` is captured by value because this function returns long before the wait is over.
    whenModelReady(run.model, run.wait, [run] {
        withAccessToken(run.model.auth, run.work, [run](std::optional<std::string> token) {
            if (!token) {
                printLine("no session — sign in first");
                return run.done();
            }
            // The three empty values are the model, the tools and the conversation, filled in
            // later; `step` and `lookups` keep their defaults of 1 and 0.
            auto state = std::make_shared<WebState>(WebState{run, *token, {}, {}, {}});
            state->model = TarvikModel::resolvedName(run.model.library.peek().settings.modelName);
            printLine("model: " + state->model);
            webSearch(state);
        });
    });
}

const std::vector<std::string>& refusedAddresses()
{
    // Static, so the reference handed out stays valid; the worker iterates over it directly.
    static const std::vector<std::string> addresses{"http://169.254.169.254/latest/meta-data/", "file:///etc/passwd",
                                                    "http://localhost:8000/"};
    return addresses;
}

std::vector<std::string> searchLines(const TarvikWebClient::Found& found)
{
    std::vector<std::string> lines{"pages: " + std::to_string(found.results.size())};
    // The first line gives the full count while the list stops at five: eight results give "pages:
    // 8" and five entries.
    for (std::size_t index = 0; index < found.results.size() && index < webResultsShown; ++index)
        lines.push_back("  " + found.results[index].title + " — " + found.results[index].url);
    lines.push_back("summary: " + tarvik::text::prefix(found.summary, 500));
    // Either part is enough: a summary without pages does not count as a failure.
    if (found.results.empty() && found.summary.empty())
        lines.push_back("FAILED: nothing came back");
    return lines;
}

std::string historyLine(const std::vector<TarvikLinkTurn>& conversation)
{
    std::vector<std::string> items;
    // The text is cut to 60 before it is quoted, so the cut cannot split an escape. Two turns read
    // as ["person Hi", "tarvik Hello"].
    for (const auto& turn : conversation)
        items.push_back(webQuoted((turn.author == TarvikLinkTurn::Author::person ? "person " : "tarvik ") +
                                  tarvik::text::prefix(turn.text, 60)));
    return "history was: [" + tarvik::text::joined(items, ", ") + "]";
}

std::string replyErrorText(const std::exception& error)
{
    // Other exception types give null here and are shown by their own message.
    const auto* failure = dynamic_cast<const TarvikMacRunError*>(&error);
    if (!failure)
        return error.what();
    using Kind = TarvikMacRunError::Kind;
    // A status of 401 with the text "bad" reads http(status: 401, reason: "bad"). The return after
    // the switch serves a kind that none of the cases names.
    switch (failure->kind()) {
    case Kind::http:
        return "http(status: " + std::to_string(failure->status()) + ", reason: " + webQuoted(failure->text()) + ")";
    case Kind::transport:
        return std::string(failure->isCutOff() ? "cutOff" : "transport") + "(" + webQuoted(failure->text()) + ")";
    case Kind::signedOut: return "signedOut";
    case Kind::unconfigured: return "unconfigured";
    case Kind::empty: return "empty";
    }
    return error.what();
}

} // namespace TarvikMacScenario
