/*
 * Declares the tools an agent can be offered and carries out the calls a model makes of them.
 * `available` chooses the declarations that fit the folder, the machine, the commands left and the
 * connected services; `run` looks a call up by name in one static table, finds its connector,
 * parses its arguments and hands all of it to the entry's handler. A handler gives nothing when
 * the call cannot be used, and otherwise an outcome with a note worded for the person and an
 * observation worded for the model. The handlers that write to Google ask for consent before they
 * act. Exceptions become failure outcomes, and the texts of each outcome are redacted before `run`
 * returns them.
 */
#include "TarvikMacApp/AgentTools/AgentTools.hpp"

#include "TarvikKit/Connectors/ApprovalEngine.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikMacApp/AgentTools/ComputerClient.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/OAuthConnectors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <set>

namespace json = tarvik::json;
namespace text = tarvik::text;
using Tool = TarvikMacAgentTools::Tool;
using Outcome = TarvikMacAgentTools::Outcome;

namespace {

// One property of a tool's argument schema. The defaults describe free text, so a plain string
// argument needs just its name and description; `choices` limits the values to a fixed list.
struct AgentToolArgument {
    const char* name;
    const char* description;
    const char* type = "string";
    std::vector<const char*> choices = {};
};

// Builds a declaration whose arguments are a JSON Schema object. The names in `required` are
// copied as given and not compared with `arguments`, so both lists have to be kept in step by
// hand.
Tool agentTool(const char* name, const char* purpose, const std::vector<AgentToolArgument>& arguments,
               const std::vector<const char*>& required)
{
    // Created as an object so that a tool without arguments gets an empty "properties" object
    // instead of null.
    json::Value properties = json::Value::object();
    for (const auto& argument : arguments) {
        json::Value property = {{"type", argument.type}, {"description", argument.description}};
        // An enum without values would permit no value at all, so the key is added just for
        // arguments that have choices.
        if (!argument.choices.empty())
            property["enum"] = argument.choices;
        properties[argument.name] = std::move(property);
    }
    json::Value schema = {{"type", "object"}, {"properties", std::move(properties)}};
    // With nothing required the key is left out: look_at_screen ends up with a type of "object"
    // and empty properties.
    if (!required.empty())
        schema["required"] = required;
    return {name, purpose, std::move(schema)};
}

// Shared by find_project and find_repository, whose handlers turn a missing query into an empty
// one, so leaving it out and sending "" mean the same.
const char* const queryForAllDescription = "Part of the name, or empty for all of them.";

// The exact command that reads the cloud computer's screen: its text by OCR, else its window names.
const std::string screenReadingCommand =
    "DISPLAY=:0 timeout 20 bash -lc \"import -window root /tmp/s.png >/dev/null 2>&1; command -v tesseract "
    ">/dev/null && tesseract /tmp/s.png - 2>/dev/null | head -c 1500 || xdotool search --onlyvisible --name '.*' "
    "getwindowname %@ 2>/dev/null | head -20\"";

// The call's arguments: a JSON object, or nothing usable at all.
class AgentToolCallArguments {
public:
    // Text that does not parse, or parses to something other than an object, leaves the values
    // empty. Each lookup then finds nothing, and a handler that needs an argument gives up as if
    // it had not been sent.
    explicit AgentToolCallArguments(const std::string& arguments)
    {
        auto parsed = json::parseOrNothing(arguments);
        if (parsed && parsed->is_object())
            m_values = std::move(*parsed);
    }

    // A string argument, trimmed; nothing when missing or not a string.
    std::optional<std::string> text(const char* name) const
    {
        auto value = tarvik::hosted::text(m_values, name);
        if (!value)
            return std::nullopt;
        // A string of nothing but spaces comes back as an empty string, not as missing, so callers
        // that need real text also test for empty.
        return text::trimmingWhitespaceAndNewlines(*value);
    }

    // A number argument as an integer, the fraction cut toward zero.
    std::optional<std::int64_t> integer(const char* name) const
    {
        auto found = m_values.find(name);
        if (found == m_values.end() || !found->is_number())
            return std::nullopt;
        // The JSON library keeps a parsed non-negative integer as unsigned, so 300 takes the first
        // branch and -5 the second. The cap comes before the cast: a value above the signed
        // maximum becomes 9223372036854775807 instead of turning negative.
        if (found->is_number_integer())
            return found->is_number_unsigned()
                       ? static_cast<std::int64_t>(std::min<std::uint64_t>(found->get<std::uint64_t>(),
                                                                           std::numeric_limits<std::int64_t>::max()))
                       : found->get<std::int64_t>();
        // 12.9 becomes 12 and -3.7 becomes -3.
        const double value = std::trunc(found->get<double>());
        // Casting a double outside the signed 64-bit range is undefined, so the value is first
        // held just inside it: 1e30 becomes 9200000000000000000.
        return static_cast<std::int64_t>(std::clamp(value, -9.2e18, 9.2e18));
    }

private:
    // An object from the start, so lookups work even when the constructor stored nothing.
    json::Value m_values = json::Value::object();
};

// Formats at most `limit` items, one per line: 25 items with a limit of 20 give the first 20. No
// items give an empty string, which the handlers use as their test for an empty result; SIZE_MAX
// means no limit.
std::string agentToolsItemLines(const std::vector<TarvikConnectorItem>& items, std::size_t limit,
                                const std::function<std::string(const TarvikConnectorItem&)>& line)
{
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < items.size() && index < limit; ++index)
        lines.push_back(line(items[index]));
    return tarvik::text::joined(lines, "\n");
}

// The last step for an outcome on both ways out of `run`, success and failure. A new text field in
// the outcome that may quote outside content needs a line here too.
Outcome agentToolsRedacted(Outcome outcome)
{
    // Two passes in a fixed order: values stored in the keychain are taken out first, then the
    // scanner goes over what is left.
    const auto redacted = [](std::string text) {
        return TarvikSecretScanner::redact(TarvikKeychain::withoutStoredSecrets(std::move(text))).text;
    };
    outcome.note = redacted(std::move(outcome.note));
    outcome.observation = redacted(std::move(outcome.observation));
    // Missing evidence stays missing, so callers can still tell it from empty evidence.
    if (outcome.evidence)
        outcome.evidence = redacted(std::move(*outcome.evidence));
    return outcome;
}

// `doing` has to follow "Did not", as in "Did not send that email — you said no." The observation
// also tells the model to stop, so that a refusal does not lead to the same question again.
Outcome agentToolsDeclined(const std::string& doing)
{
    return {"Did not " + doing + " — you said no.",
            "The person said no, so nothing was done. Do not try again unless they ask for it.",
            std::nullopt,
            {}};
}

// For failures reported in an answer rather than thrown. `message` lands in the middle of the
// observation, before a full stop, so it reads best without one of its own. The closing
// instruction keeps the model from inventing a result.
Outcome agentToolsFailedPlainly(const std::string& doing, const std::string& message)
{
    return {"Could not " + doing + " — " + message,
            "That failed: " + message + ". Say so rather than describing what you would have found.",
            std::nullopt,
            {}};
}

// Turns an exception caught by `run` into a failure outcome, giving preference to the wording a
// connector error carries.
Outcome agentToolsFailed(const std::string& doing, const std::exception& error)
{
    // The error has to arrive by reference for this cast to find its real type. An empty
    // description falls back to what(), so the person does not get a blank reason.
    const auto* connectorError = dynamic_cast<const TarvikConnectorError*>(&error);
    const std::string description = connectorError && !connectorError->errorDescription().empty()
                                        ? connectorError->errorDescription()
                                        : std::string(error.what());
    return agentToolsFailedPlainly(doing, description);
}

} // namespace

// Reads the shared registry at each call instead of copying its state, so a service connected
// later is seen. The last member stays empty: without a consent function `approved` answers no, so
// a caller that wants the writing tools to act has to supply one.
TarvikMacAgentTools::Services TarvikMacAgentTools::Services::standard()
{
    return {[] { return TarvikConnectorRegistry::shared().connected(); },
            [](TarvikConnectorKind kind) { return TarvikConnectorRegistry::shared().connector(kind); },
            {}};
}

// Takes no arguments, because the machine comes from the caller of `run` and not from the model.
Tool TarvikMacAgentTools::lookAtScreen()
{
    return agentTool(
        "look_at_screen",
        "Photograph the Cloud Computer's screen and describe what is on it. Use it after opening something "
        "with a window, before clicking, and to check that what you did worked. The screen has to have "
        "been started first.",
        {}, {});
}

// Just the action is required, since the other arguments depend on it: a click needs x and y,
// typing needs text. The schema does not express that link; the handler passes on whatever was
// given.
Tool TarvikMacAgentTools::useScreen()
{
    return agentTool(
        "use_screen",
        "Move, click or type on the Cloud Computer's screen. Look at the screen first: coordinates guessed without "
        "looking land in the wrong place and the next thing you do is built on that mistake.",
        {{"action", "What to do.", "string", {"move", "click", "double_click", "right_click", "scroll", "type", "key"}},
         {"x", "Screen x, for the mouse.", "number"},
         {"y", "Screen y, for the mouse.", "number"},
         {"text", "For 'type': what to type."},
         {"keys", "For 'key': a key name or chord, e.g. Return, ctrl+alt+t, Escape."},
         {"direction", "For 'scroll'.", "string", {"up", "down"}}},
        {"action"});
}

// Sends the model on to web_fetch because a search yields a summary and a short list of links, not
// the pages' text.
Tool TarvikMacAgentTools::webSearch()
{
    return agentTool(
        "web_search",
        "Search the internet and get back real pages, with their addresses, and a summary of what they say. Use it "
        "whenever the answer depends on something current or on a fact you are not certain of — prices, versions, "
        "releases, news, who somebody is, whether something exists. Anything you were trained on may be out of date, "
        "and a confident wrong answer is the worst thing you can give. Search first, then read the page that matters "
        "with web_fetch.",
        {{"query", "What to search for, as you would type it."}}, {"query"});
}

Tool TarvikMacAgentTools::webFetch()
{
    return agentTool("web_fetch",
                     "Read one web page and get its text back. Use it after a search to read the page properly rather "
                     "than trusting the summary, or when you already know the address. Search results are written to "
                     "be clicked; the page is where the detail actually is.",
                     {{"url", "The full address, starting http:// or https://."}}, {"url"});
}

// The query is optional; the handler searches with an empty string when it is missing.
Tool TarvikMacAgentTools::readCalendar()
{
    return agentTool("read_calendar",
                     "Look at what is in the person's Google Calendar from now on. Use it before answering anything "
                     "about their availability, and before putting something in the diary, so you are not booking "
                     "over something.",
                     {{"query", "Optional words to search for. Leave empty for the next few things coming up."}}, {});
}

// The end is required because the handler gives up without one, so the model is told to fill in an
// hour itself: a start at 15:00 gets an end at 16:00. Times travel on as the text the model wrote.
Tool TarvikMacAgentTools::addToCalendar()
{
    return agentTool("add_to_calendar",
                     "Put an event in the person's Google Calendar. Only after they have asked for it — never to 'tidy "
                     "up' or as a suggestion.",
                     {{"title", "What the event is called."},
                      {"starts", "When it starts, RFC 3339 with a time zone, e.g. 2026-09-08T15:00:00+01:00. Resolve "
                                 "phrases like 'next Tuesday at three' yourself."},
                      {"ends", "When it ends, same format. An hour after the start if nobody said."},
                      {"notes", "Optional description."},
                      {"location", "Optional place."}},
                     {"title", "starts", "ends"});
}

// Asking the model to show the wording first is guidance; what holds the mail back is the consent
// question in agentToolSendMail.
Tool TarvikMacAgentTools::sendMail()
{
    return agentTool(
        "send_email",
        "Send an email as the person, from their own address. This leaves the machine and cannot be taken "
        "back, so only send what they have asked you to send, to the address they gave, and show them "
        "the wording first unless they told you to just send it.",
        {{"to", "One address."}, {"subject", "The subject line."}, {"body", "The message, as plain text."}},
        {"to", "subject", "body"});
}

Tool TarvikMacAgentTools::saveToDrive()
{
    return agentTool(
        "save_to_drive",
        "Write a document into the person's Google Drive and give them the link. Use it when what you have made is "
        "worth keeping — a plan, a summary, a draft, a table of findings — rather than leaving it in a chat they will "
        "scroll past. Write the whole document in the text; it becomes a Google Doc they can edit.",
        {{"name", "What to call the document."}, {"text", "The document itself, as plain text."}}, {"name", "text"});
}

// Unlike the other searches this one requires a query, and its handler gives up when the argument
// is missing.
Tool TarvikMacAgentTools::searchDrive()
{
    return agentTool("search_drive",
                     "Find documents in the person's Google Drive that were saved from here, by name. This sees only "
                     "what agents have written into their Drive, not the rest of it — so use it to find something you "
                     "or a colleague saved earlier, and say plainly that you cannot look through the rest of their "
                     "files.",
                     {{"query", "Words in the file's name."}}, {"query"});
}

Tool TarvikMacAgentTools::findProject()
{
    return agentTool("find_project",
                     "List the person's Vercel projects, or the ones whose name matches, across their personal account "
                     "and every team. Use it to find the project a request means before doing anything with it.",
                     {{"query", queryForAllDescription}}, {});
}

// Expects the id that find_project prints in backticks, not the project's display name.
Tool TarvikMacAgentTools::readProject()
{
    return agentTool("read_project",
                     "Read a Vercel project's latest deployment: its address, whether it is ready or failed, and "
                     "whether it went to production. Use it to answer \"did the deploy work\" instead of guessing from "
                     "what a command printed.",
                     {{"project", "The project id from find_project."}}, {"project"});
}

Tool TarvikMacAgentTools::findRepository()
{
    return agentTool("find_repository",
                     "List the person's GitHub repositories, or the ones whose name matches. Use it when a request "
                     "mentions a project by name and you need its full owner/name — guessing that is how you end up "
                     "reading somebody else's repository.",
                     {{"query", queryForAllDescription}}, {});
}

// Expects the owner/name form, which find_repository prints in backticks at the start of each
// line.
Tool TarvikMacAgentTools::readRepository()
{
    return agentTool("read_repository",
                     "Read what one GitHub repository is: its description, default branch, open issues and when it was "
                     "last pushed to. This is the \"which project is this\" half, not the files — for the files, clone "
                     "it on a machine and read them there.",
                     {{"name", "Owner and name together, like acme/website."}}, {"name"});
}

namespace {

// One call of a tool, with what its handler may reach.
struct AgentToolCall {
    // The references point at values held by `run` or its caller, so they are valid only while the
    // handler runs. A handler must not store the call or hand it to work that outlives it.
    const AgentToolCallArguments& arguments;
    // Empty when the agent has no cloud machine; the two screen handlers then give nothing.
    const std::optional<std::string>& machine;
    const tarvik::backendFunction::AccessToken& token;
    // Borrowed: `run` holds the owning pointer. It is null for entries without a kind, and already
    // checked for the others.
    TarvikConnector* connector; // the connected service the tool needs, when it needs one
    const TarvikMacAgentTools::Services& services;
    // The phrase that completes "Could not" and "Did not", also given to the approval engine as a
    // description of the step.
    const std::string& doing;
    // Handed on to the web and computer clients so that a long request can be cancelled.
    std::stop_token stop;

    // Acting in the person's name outside this computer is weighed by the approval engine as a
    // step of the connected Google account, under the most careful autonomy, and then waits for the
    // person's own yes whatever the model says they already agreed to: the engine can add what
    // approving allows to the question, or refuse outright, but never answers for the person.
    bool approved(const std::string& scopeID, const std::string& action, const std::string& reason) const
    {
        // Calendar, mail and Drive are all weighed against this one manifest, so a scope id given
        // here has to come from it.
        const auto& manifest = TarvikConnectorCatalogue::googleWorkspace();
        // The product is the part before the first dot: "calendar.write" gives "calendar".
        const std::string product = scopeID.substr(0, scopeID.find('.'));
        // The account is taken to hold all of the product's scopes in the manifest, so the verdict
        // turns on the policy and not on a missing grant. Matching with the dot included keeps one
        // product from picking up another whose name merely starts the same way.
        std::set<std::string> granted;
        for (const auto& scope : manifest.scopes)
            if (scope.id.starts_with(product + "."))
                granted.insert(scope.id);
        // Put together for this one evaluation instead of being looked up. It can say connected
        // because `run` has already found the service's connector.
        const TarvikConnectorAccount account{manifest.id, TarvikConnectorAccount::Status::connected, std::move(granted),
                                             std::nullopt, std::nullopt};
        const auto verdict = TarvikApprovalEngine::evaluate({manifest.id, {scopeID}, false}, account, std::nullopt,
                                                            manifest, TarvikAutonomyPolicy::readOnly, std::nullopt,
                                                            doing);
        // A block ends here, before the person is asked, so they never get a question whose yes
        // would not count.
        if (std::holds_alternative<TarvikApprovalEngine::Blocked>(verdict))
            return false;
        std::string question = reason;
        // Just an Ask verdict adds text. Any other verdict that is not a block still reaches the
        // question below, with the bare reason.
        if (const auto* ask = std::get_if<TarvikApprovalEngine::Ask>(&verdict))
            question += " Approving lets the agent: " + tarvik::text::joined(ask->request.willBeAbleTo, ", ") + ".";
        // With no consent function the answer is no; testing it first also avoids calling an empty
        // function, which would throw.
        return services.consent && services.consent(action, question);
    }
};

// Gives nothing for a missing or blank query. Otherwise it builds three texts from one search: the
// full observation, a shorter note, and evidence equal to the observation.
std::optional<Outcome> agentToolWebSearch(const AgentToolCall& call)
{
    const auto query = call.arguments.text("query");
    if (!query || query->empty())
        return std::nullopt;
    const auto found = TarvikWebClient::search(*query, call.token, call.stop);
    std::vector<std::string> lines;
    Outcome outcome;
    // The list and the sources share this cap of eight, so each page listed in the text also
    // appears among the sources: 12 results give eight of each.
    for (std::size_t index = 0; index < found.results.size() && index < 8; ++index) {
        const auto& result = found.results[index];
        lines.push_back("- [" + result.title + "](" + result.url + ")" +
                        (result.age ? " — " + *result.age : std::string()));
        // Marked false because the page was merely listed; agentToolWebFetch marks a page it has
        // read with true.
        outcome.sources.push_back({result.title, result.url, false});
    }
    const std::string list = tarvik::text::joined(lines, "\n");
    // An empty summary or list gets a placeholder in brackets, so the model can tell "nothing
    // found" from text that went missing.
    outcome.observation = "You searched the web for: " + *query + "\n\nWhat the pages say:\n" +
                          (found.summary.empty() ? "(no summary)" : found.summary) + "\n\nPages found:\n" +
                          (lines.empty() ? "(none)" : list) +
                          "\n\nThat summary is a starting point, not the evidence. Read the page that matters "
                          "with web_fetch before relying on a number or a date, and say where a fact came from.";
    // Without results the sentence ends in a full stop; with results a colon leads into the list.
    outcome.note = "Searched the web for “" + *query + "”" + (lines.empty() ? "." : ":\n\n" + list);
    outcome.evidence = outcome.observation;
    return outcome;
}

// Reports the address the client returned rather than the one asked for, so the note, the source
// and the observation agree with each other.
std::optional<Outcome> agentToolWebFetch(const AgentToolCall& call)
{
    const auto address = call.arguments.text("url");
    if (!address || address->empty())
        return std::nullopt;
    const auto page = TarvikWebClient::read(*address, call.token, call.stop);
    Outcome outcome;
    // The truncation line tells the model that a missing fact may lie further down the page, which
    // matters before it concludes that the page does not answer.
    outcome.observation = "You read this page: " + page.url + "\n\n" +
                          (page.text.empty() ? "(the page had no readable text)" : page.text) + "\n" +
                          (page.truncated ? "\n(The page was longer than this.)" : "") +
                          "\n\nCarry on from what it actually says. If it does not answer the question, say so "
                          "and look somewhere else rather than filling the gap from memory.";
    // Counts characters as a reader sees them, not bytes: an "é" that takes two bytes in UTF-8
    // counts once.
    outcome.note = "Read [" + page.url + "](" + page.url + ") — " + std::to_string(text::graphemeCount(page.text)) +
                   " characters.";
    outcome.evidence = outcome.observation;
    outcome.sources = {{page.url, page.url, true}};
    return outcome;
}

// Makes two requests. The screenshot shows whether the screen can be captured at all; the command
// then takes its own capture on the machine and returns text, which is what the model receives.
// The image itself is not passed on.
std::optional<Outcome> agentToolLookAtScreen(const AgentToolCall& call)
{
    if (!call.machine)
        return std::nullopt;
    const auto answer = TarvikComputerClient::call(TarvikComputerVerb::screenshot, *call.machine, std::nullopt,
                                                   call.token, call.stop);
    const auto image = tarvik::hosted::text(answer, "image");
    // No image means the capture failed, often with a reason in the answer. Stopping here keeps a
    // dead screen from being reported as one with nothing readable on it.
    if (!image || image->empty())
        return agentToolsFailedPlainly(call.doing, tarvik::hosted::text(answer, "error").value_or("nothing came back"));
    std::string seen;
    // Caught here because the handler in `run` would turn the whole look into a failure.
    try {
        // Trimmed so that output made up of blank lines counts as nothing readable.
        seen = text::trimmingWhitespaceAndNewlines(
            TarvikComputerClient::run(screenReadingCommand, *call.machine, call.token, call.stop).standardOutput);
    } catch (const std::exception&) {
        seen.clear(); // the capture worked; only the reading of it did not
    }
    return Outcome{"Looked at the machine's screen.",
                   "On the screen:\n" +
                       (seen.empty() ? "The screen was captured. Nothing readable could be extracted from it." : seen),
                   std::nullopt,
                   {}};
}

// Builds the request from the arguments that are present and leaves it to the machine to judge
// whether they suit the action.
std::optional<Outcome> agentToolUseScreen(const AgentToolCall& call)
{
    const auto action = call.arguments.text("action");
    if (!call.machine || !action)
        return std::nullopt;
    json::Value body = {{"action", *action}};
    // Absent arguments are left out of the body instead of being sent as empty strings. The values
    // arrive trimmed, so " hi " is typed as "hi".
    for (const char* key : {"text", "keys", "direction"}) {
        if (auto value = call.arguments.text(key))
            body[key] = *value;
    }
    // Sent as whole numbers, so an x of 120.8 becomes 120.
    for (const char* key : {"x", "y", "amount"}) {
        if (auto value = call.arguments.integer(key))
            body[key] = *value;
    }
    const auto answer = TarvikComputerClient::call(TarvikComputerVerb::input, *call.machine, body, call.token,
                                                   call.stop);
    const auto done = answer.find("ok");
    // A missing "ok", one of another type and a false one all count as refused. The type is tested
    // first because reading a non-boolean as bool throws.
    if (done == answer.end() || !done->is_boolean() || !done->get<bool>())
        return agentToolsFailedPlainly(call.doing, tarvik::hosted::text(answer, "stderr").value_or("it was refused"));
    // Picks what to quote in the note: the text, else the keys, else the action itself. Typing
    // hello shows as type “hello”, while a click has nothing to add and shows without quotes.
    const std::string detail = call.arguments.text("text").value_or(call.arguments.text("keys").value_or(*action));
    return Outcome{"On the machine's screen: " + *action + " " +
                       (detail != *action ? "“" + detail + "”" : std::string()),
                   "Done on the screen. Look at it again to see what changed.",
                   std::nullopt,
                   {}};
}

// Lists whatever the connector returns, without a limit of its own. An empty list gets its own
// wording, so the model can say the calendar holds nothing instead of reading a bare heading.
std::optional<Outcome> agentToolReadCalendar(const AgentToolCall& call)
{
    const auto lines = agentToolsItemLines(call.connector->search(call.arguments.text("query").value_or("")), SIZE_MAX,
                                           [](const auto& item) { return "- " + item.title + " — " + item.subtitle; });
    if (lines.empty())
        return Outcome{
            "Looked at the calendar — nothing coming up.", "The calendar has nothing matching.", std::nullopt, {}};
    return Outcome{"**In the calendar**\n" + lines, "The calendar says:\n" + lines, std::nullopt, {}};
}

std::optional<Outcome> agentToolAddToCalendar(const AgentToolCall& call)
{
    // Creating an event belongs to the calendar connector and is called through that type. Any
    // other connector gives null here, and the call is dropped below.
    auto* calendar = dynamic_cast<TarvikCalendarConnector*>(call.connector);
    const auto title = call.arguments.text("title");
    const auto starts = call.arguments.text("starts");
    const auto ends = call.arguments.text("ends");
    if (!calendar || !title || !starts || !ends)
        return std::nullopt;
    const auto notes = call.arguments.text("notes");
    const auto location = call.arguments.text("location");
    // Shows the person the same values that createEvent receives, so what they agree to is what is
    // created. If an argument is added to the event, it belongs in this text too. Missing notes or
    // location leave no line behind.
    const std::string action = "Add this event to your Google Calendar:\n\nTitle: " + *title + "\nStarts: " + *starts +
                               "\nEnds: " + *ends + (location ? "\nLocation: " + *location : std::string()) +
                               (notes ? "\nNotes: " + *notes : std::string());
    // Has to stay ahead of createEvent, since the call below takes effect at once.
    if (!call.approved("calendar.write", action, "An agent wants to change your calendar."))
        return agentToolsDeclined(call.doing);
    const auto confirmation = calendar->createEvent(*title, *starts, *ends, notes, location);
    return Outcome{"**Added to the calendar:** " + *title + ", " + *starts + " — " + confirmation,
                   "The event was created. " + confirmation,
                   std::nullopt,
                   {}};
}

// Follows the same order as the calendar handler: check the arguments, show them in full, ask,
// then act. A missing field ends the call before the person is asked.
std::optional<Outcome> agentToolSendMail(const AgentToolCall& call)
{
    auto* mail = dynamic_cast<TarvikGmailConnector*>(call.connector);
    const auto to = call.arguments.text("to");
    const auto subject = call.arguments.text("subject");
    const auto body = call.arguments.text("body");
    if (!mail || !to || !subject || !body)
        return std::nullopt;
    // Carries the whole body, not an excerpt, because the yes covers all of it.
    const std::string action = "Send this email from your address:\n\nTo: " + *to + "\nSubject: " + *subject + "\n\n" +
                               *body;
    if (!call.approved("gmail.send", action, "An email cannot be taken back once it has left."))
        return agentToolsDeclined(call.doing);
    const auto confirmation = mail->send(*to, *subject, *body);
    // The note keeps the full text as a record of what went out. The observation tells the model
    // that it has left, since a repeated call would send a second mail.
    return Outcome{"**Email sent** to " + *to + " — “" + *subject + "”\n\n" + *body,
                   confirmation + " It has left; do not send it again.",
                   std::nullopt,
                   {}};
}

std::optional<Outcome> agentToolSaveToDrive(const AgentToolCall& call)
{
    auto* drive = dynamic_cast<TarvikDriveConnector*>(call.connector);
    const auto documentName = call.arguments.text("name");
    const auto documentText = call.arguments.text("text");
    if (!drive || !documentName || !documentText)
        return std::nullopt;
    // The complete document goes into the question, however long it is.
    const std::string action = "Save this document to your Google Drive as “" + *documentName + "”:\n\n" +
                               *documentText;
    if (!call.approved("drive.write", action, "An agent wants to write into your Google Drive."))
        return agentToolsDeclined(call.doing);
    const auto item = drive->save(*documentName, *documentText);
    // For a saved document the item's subtitle holds its link, so it serves as the target here and
    // as the address in the observation.
    return Outcome{"Saved to Drive: [" + item.title + "](" + item.subtitle + ")",
                   "Saved as a Google Doc at " + item.subtitle +
                       ". Give the person that link — it is how they open it.",
                   std::nullopt,
                   {}};
}

// A missing query gives nothing, but an empty one is passed on to the connector.
std::optional<Outcome> agentToolSearchDrive(const AgentToolCall& call)
{
    const auto query = call.arguments.text("query");
    if (!query)
        return std::nullopt;
    auto lines = agentToolsItemLines(call.connector->search(*query), SIZE_MAX,
                                     [](const auto& item) { return "- " + item.title + " — " + item.subtitle; });
    // Keeps both texts readable when no file matches: the observation becomes "Drive says:"
    // followed by "nothing".
    if (lines.empty())
        lines = "nothing";
    return Outcome{"**Files matching “" + *query + "”**\n" + lines, "Drive says:\n" + lines, std::nullopt, {}};
}

// Shows at most 20 projects and prints each id in backticks, because read_project takes the id and
// a title alone would not do.
std::optional<Outcome> agentToolFindProject(const AgentToolCall& call)
{
    const auto lines = agentToolsItemLines(
        call.connector->search(call.arguments.text("query").value_or("")), 20,
        [](const auto& item) { return "- " + item.title + " (`" + item.id + "`) — " + item.subtitle; });
    if (lines.empty())
        return Outcome{"Looked at Vercel — no project matching.", "No Vercel project matches that.", std::nullopt, {}};
    return Outcome{"**Vercel projects**\n" + lines,
                   "Their projects:\n" + lines + "\n\nUse the id in brackets when you read one.",
                   std::nullopt,
                   {}};
}

std::optional<Outcome> agentToolReadProject(const AgentToolCall& call)
{
    const auto project = call.arguments.text("project");
    if (!project)
        return std::nullopt;
    const auto fetched = call.connector->fetch(*project);
    // The fetched text serves as note, observation and evidence alike, so the person sees exactly
    // what the model was told.
    return Outcome{fetched, fetched, fetched, {}};
}

// Prints the id, which is the owner/name that read_repository expects, in place of a title. The
// list stops at 20, and an empty result steers the model to ask instead of inventing a name.
std::optional<Outcome> agentToolFindRepository(const AgentToolCall& call)
{
    const auto lines = agentToolsItemLines(call.connector->search(call.arguments.text("query").value_or("")), 20,
                                           [](const auto& item) { return "- `" + item.id + "` — " + item.subtitle; });
    if (lines.empty())
        return Outcome{"Looked for repositories — nothing matching.",
                       "No repository matches that. Ask them for the exact name rather than guessing at one.",
                       std::nullopt,
                       {}};
    return Outcome{"**Repositories**\n" + lines,
                   "These are theirs:\n" + lines + "\n\nUse the full owner/name when you read one.",
                   std::nullopt,
                   {}};
}

std::optional<Outcome> agentToolReadRepository(const AgentToolCall& call)
{
    const auto repository = call.arguments.text("name");
    if (!repository)
        return std::nullopt;
    const auto fetched = call.connector->fetch(*repository);
    // The note stays at one line while the fetched text goes to the model and is kept as evidence.
    return Outcome{"Read `" + *repository + "`.", fetched, fetched, {}};
}

// Every tool the runner knows: its declaration, what a failed call could not do, the connected
// service it needs, and what runs a call of it. Connected services' tools are offered in this order.
struct AgentToolEntry {
    // Its name is the key that `run` compares with a call, so names have to be unique in the
    // table; the first match wins.
    Tool tool;
    // Worded to follow "Could not" and "Did not".
    const char* doing;
    // Empty for tools that need no connected service. `available` skips those when it walks the
    // table, and `run` gives their handlers a null connector.
    std::optional<TarvikConnectorKind> kind;
    // Gives nothing when the arguments or the machine do not allow the call, and may throw for a
    // failure while carrying it out.
    std::optional<Outcome> (*handle)(const AgentToolCall&);
};

// Built once, on first use, and then shared by `available` and `run`. A new tool for a connected
// service needs just an entry here; one without a kind must also be added to `available` by hand,
// or it can be run but is not offered.
const std::vector<AgentToolEntry>& agentToolTable()
{
    using Tools = TarvikMacAgentTools;
    using enum TarvikConnectorKind;
    static const std::vector<AgentToolEntry> table{
        {Tools::lookAtScreen(), "photograph the screen", std::nullopt, agentToolLookAtScreen},
        {Tools::useScreen(), "do that on the screen", std::nullopt, agentToolUseScreen},
        {Tools::webSearch(), "search the web", std::nullopt, agentToolWebSearch},
        {Tools::webFetch(), "read that page", std::nullopt, agentToolWebFetch},
        {Tools::readCalendar(), "read the calendar", calendar, agentToolReadCalendar},
        {Tools::addToCalendar(), "add that to the calendar", calendar, agentToolAddToCalendar},
        {Tools::sendMail(), "send that email", gmail, agentToolSendMail},
        {Tools::saveToDrive(), "save that to Drive", drive, agentToolSaveToDrive},
        {Tools::searchDrive(), "search Drive", drive, agentToolSearchDrive},
        {Tools::findProject(), "look at Vercel", vercel, agentToolFindProject},
        {Tools::readProject(), "read that project", vercel, agentToolReadProject},
        {Tools::findRepository(), "look at GitHub", github, agentToolFindRepository},
        {Tools::readRepository(), "read that repository", github, agentToolReadRepository},
    };
    return table;
}

} // namespace

// Offers the command tools first, then the web tools, then those of connected services. With a
// machine but no commands left, just the last two groups remain.
std::vector<Tool> TarvikMacAgentTools::available(const std::optional<std::string>& machine,
                                                 const std::optional<std::filesystem::path>& here, int commandsLeft,
                                                 const Services& services)
{
    std::vector<Tool> tools;
    // A local folder takes precedence over a machine. With a folder and no commands left, the
    // machine's tools are not offered in its place.
    if (here) {
        if (commandsLeft >= 1)
            tools.push_back(TarvikMacTooling::runCommandHere(here->string()));
    } else if (machine && commandsLeft >= 1) {
        // The screen tools share the command tool's condition, so they disappear together with it
        // when the commands run out.
        tools.insert(tools.end(), {TarvikMacTooling::runCommand(), lookAtScreen(), useScreen()});
    }
    tools.insert(tools.end(), {webSearch(), webFetch()});

    // Without a `connected` function no service counts as connected, and the list ends after the
    // web tools.
    const auto connectedList = services.connected ? services.connected() : std::vector<TarvikConnectorKind>{};
    // A set drops duplicates, so a service listed twice does not have its tools offered twice.
    const std::set<TarvikConnectorKind> connected(connectedList.begin(), connectedList.end());
    // The order comes from the table and not from the registry: GitHub and calendar connected, in
    // either order, give read_calendar, add_to_calendar, find_repository and read_repository.
    for (const auto& entry : agentToolTable()) {
        if (entry.kind && connected.contains(*entry.kind))
            tools.push_back(entry.tool);
    }
    return tools;
}

// Nothing means that the call could not be used: an unknown name, a service without a connector,
// or arguments or a machine the handler cannot work with. A failure or a refusal is an outcome
// with its own wording, so callers should treat the two differently.
std::optional<Outcome> TarvikMacAgentTools::run(const Call& call, const std::optional<std::string>& machine,
                                                const tarvik::backendFunction::AccessToken& token,
                                                const Services& services, std::stop_token stop)
{
    const auto& table = agentToolTable();
    const auto known = std::find_if(table.begin(), table.end(),
                                    [&](const AgentToolEntry& entry) { return entry.tool.name == call.name; });
    // The command tools that `available` offers come from TarvikMacTooling and have no entry in
    // this table, so their calls need handling elsewhere.
    if (known == table.end())
        return std::nullopt;
    // A string of its own, since the call holds a reference to it and the catch block needs it
    // after the handler has failed.
    const std::string doing = known->doing;

    // Held for the whole call, so the raw pointer given to the handler stays valid even if the
    // registry lets go of the connector meanwhile.
    std::shared_ptr<TarvikConnector> connector;
    if (known->kind) {
        connector = services.connector ? services.connector(*known->kind) : nullptr;
        // A service can be disconnected between the offer and the call, so having been offered
        // does not guarantee a connector here.
        if (!connector)
            return std::nullopt;
    }
    const AgentToolCallArguments arguments(call.arguments);
    // Covers the handler alone. Exceptions derived from std::exception become failure outcomes;
    // anything thrown by the connector lookup above goes to the caller.
    try {
        // The braces fill AgentToolCall in the order of its fields, so a new field has to be added
        // at the same place here.
        auto outcome = known->handle({arguments, machine, token, connector.get(), services, doing, stop});
        if (!outcome)
            return std::nullopt;
        return agentToolsRedacted(std::move(*outcome));
    } catch (const std::exception& error) {
        // Redacted as well, because an error message can quote part of the request or of the
        // answer.
        return agentToolsRedacted(agentToolsFailed(doing, error));
    }
}
