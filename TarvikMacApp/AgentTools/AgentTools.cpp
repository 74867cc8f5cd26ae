#include "TarvikMacApp/AgentTools/AgentTools.hpp"

#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikMacApp/AgentTools/ComputerClient.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/OAuthConnectors.hpp"
#include "TarvikUI/Supabase/HostedRequest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace json = tarvik::json;
namespace text = tarvik::text;
using Tool = TarvikMacAgentTools::Tool;
using Outcome = TarvikMacAgentTools::Outcome;

namespace {

struct AgentToolArgument {
    const char* name;
    const char* description;
    const char* type = "string";
    std::vector<const char*> choices = {};
};

Tool agentTool(const char* name, const char* purpose, const std::vector<AgentToolArgument>& arguments,
               const std::vector<const char*>& required)
{
    json::Value properties = json::Value::object();
    for (const auto& argument : arguments) {
        json::Value property = {{"type", argument.type}, {"description", argument.description}};
        if (!argument.choices.empty())
            property["enum"] = argument.choices;
        properties[argument.name] = std::move(property);
    }
    json::Value schema = {{"type", "object"}, {"properties", std::move(properties)}};
    if (!required.empty())
        schema["required"] = required;
    return {name, purpose, std::move(schema)};
}

const char* const queryForAllDescription = "Part of the name, or empty for all of them.";

// The exact command that reads the cloud computer's screen: its text by OCR, else its window names.
const std::string screenReadingCommand =
    "DISPLAY=:0 timeout 20 bash -lc \"import -window root /tmp/s.png >/dev/null 2>&1; command -v tesseract "
    ">/dev/null && tesseract /tmp/s.png - 2>/dev/null | head -c 1500 || xdotool search --onlyvisible --name '.*' "
    "getwindowname %@ 2>/dev/null | head -20\"";

// The call's arguments: a JSON object, or nothing usable at all.
class AgentToolCallArguments {
public:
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
        return text::trimmingWhitespaceAndNewlines(*value);
    }

    // A number argument as an integer, the fraction cut toward zero.
    std::optional<std::int64_t> integer(const char* name) const
    {
        auto found = m_values.find(name);
        if (found == m_values.end() || !found->is_number())
            return std::nullopt;
        if (found->is_number_integer())
            return found->is_number_unsigned()
                       ? static_cast<std::int64_t>(std::min<std::uint64_t>(found->get<std::uint64_t>(),
                                                                           std::numeric_limits<std::int64_t>::max()))
                       : found->get<std::int64_t>();
        const double value = std::trunc(found->get<double>());
        return static_cast<std::int64_t>(std::clamp(value, -9.2e18, 9.2e18));
    }

private:
    json::Value m_values = json::Value::object();
};

std::string agentToolsItemLines(const std::vector<TarvikConnectorItem>& items, std::size_t limit,
                                const std::function<std::string(const TarvikConnectorItem&)>& line)
{
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < items.size() && index < limit; ++index)
        lines.push_back(line(items[index]));
    return tarvik::text::joined(lines, "\n");
}

Outcome agentToolsRedacted(Outcome outcome)
{
    outcome.note = TarvikSecretScanner::redact(outcome.note).text;
    outcome.observation = TarvikSecretScanner::redact(outcome.observation).text;
    if (outcome.evidence)
        outcome.evidence = TarvikSecretScanner::redact(*outcome.evidence).text;
    return outcome;
}

Outcome agentToolsDeclined(const std::string& doing)
{
    return {"Did not " + doing + " — you said no.",
            "The person said no, so nothing was done. Do not try again unless they ask for it.",
            std::nullopt,
            {}};
}

} // namespace

TarvikMacAgentTools::Services TarvikMacAgentTools::Services::standard()
{
    return {[] { return TarvikConnectorRegistry::shared().connected(); },
            [](TarvikConnectorKind kind) { return TarvikConnectorRegistry::shared().connector(kind); },
            {}};
}

Tool TarvikMacAgentTools::lookAtScreen()
{
    return agentTool(
        "look_at_screen",
        "Photograph the Cloud Computer's screen and describe what is on it. Use it after opening something "
        "with a window, before clicking, and to check that what you did worked. The screen has to have "
        "been started first.",
        {}, {});
}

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

Tool TarvikMacAgentTools::readCalendar()
{
    return agentTool("read_calendar",
                     "Look at what is in the person's Google Calendar from now on. Use it before answering anything "
                     "about their availability, and before putting something in the diary, so you are not booking "
                     "over something.",
                     {{"query", "Optional words to search for. Leave empty for the next few things coming up."}}, {});
}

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

Tool TarvikMacAgentTools::readRepository()
{
    return agentTool("read_repository",
                     "Read what one GitHub repository is: its description, default branch, open issues and when it was "
                     "last pushed to. This is the \"which project is this\" half, not the files — for the files, clone "
                     "it on a machine and read them there.",
                     {{"name", "Owner and name together, like acme/website."}}, {"name"});
}

std::vector<Tool> TarvikMacAgentTools::available(const std::optional<std::string>& machine,
                                                 const std::optional<std::filesystem::path>& here, int commandsLeft,
                                                 const Services& services)
{
    std::vector<Tool> tools;
    if (here) {
        if (commandsLeft >= 1)
            tools.push_back(TarvikMacTooling::runCommandHere(here->string()));
    } else if (machine && commandsLeft >= 1) {
        tools.insert(tools.end(), {TarvikMacTooling::runCommand(), lookAtScreen(), useScreen()});
    }
    tools.insert(tools.end(), {webSearch(), webFetch()});

    const auto connectedList = services.connected ? services.connected() : std::vector<TarvikConnectorKind>{};
    const std::set<TarvikConnectorKind> connected(connectedList.begin(), connectedList.end());
    const std::pair<TarvikConnectorKind, std::vector<Tool>> byKind[] = {
        {TarvikConnectorKind::calendar, {readCalendar(), addToCalendar()}},
        {TarvikConnectorKind::gmail, {sendMail()}},
        {TarvikConnectorKind::drive, {saveToDrive(), searchDrive()}},
        {TarvikConnectorKind::vercel, {findProject(), readProject()}},
        {TarvikConnectorKind::github, {findRepository(), readRepository()}},
    };
    for (const auto& [kind, kindTools] : byKind) {
        if (connected.contains(kind))
            tools.insert(tools.end(), kindTools.begin(), kindTools.end());
    }
    return tools;
}

Outcome TarvikMacAgentTools::failed(const std::string& doing, const std::exception& error)
{
    const auto* connectorError = dynamic_cast<const TarvikConnectorError*>(&error);
    const std::string description = connectorError && !connectorError->errorDescription().empty()
                                        ? connectorError->errorDescription()
                                        : std::string(error.what());
    return failedPlainly(doing, description);
}

Outcome TarvikMacAgentTools::failedPlainly(const std::string& doing, const std::string& message)
{
    return {"Could not " + doing + " — " + message,
            "That failed: " + message + ". Say so rather than describing what you would have found.",
            std::nullopt,
            {}};
}

std::optional<Outcome> TarvikMacAgentTools::run(const Call& call, const std::optional<std::string>& machine,
                                                const tarvik::backendFunction::AccessToken& token,
                                                const Services& services, std::stop_token stop)
{
    const AgentToolCallArguments arguments(call.arguments);
    const std::string& name = call.name;

    struct Known {
        const char* name;
        const char* doing;
        std::optional<TarvikConnectorKind> kind;
    };
    static const Known catalogue[] = {
        {"look_at_screen", "photograph the screen", std::nullopt},
        {"use_screen", "do that on the screen", std::nullopt},
        {"web_search", "search the web", std::nullopt},
        {"web_fetch", "read that page", std::nullopt},
        {"read_calendar", "read the calendar", TarvikConnectorKind::calendar},
        {"add_to_calendar", "add that to the calendar", TarvikConnectorKind::calendar},
        {"send_email", "send that email", TarvikConnectorKind::gmail},
        {"save_to_drive", "save that to Drive", TarvikConnectorKind::drive},
        {"search_drive", "search Drive", TarvikConnectorKind::drive},
        {"find_project", "look at Vercel", TarvikConnectorKind::vercel},
        {"read_project", "read that project", TarvikConnectorKind::vercel},
        {"find_repository", "look at GitHub", TarvikConnectorKind::github},
        {"read_repository", "read that repository", TarvikConnectorKind::github},
    };
    const auto known = std::find_if(std::begin(catalogue), std::end(catalogue),
                                    [&](const Known& entry) { return name == entry.name; });
    if (known == std::end(catalogue))
        return std::nullopt;
    const std::string doing = known->doing;

    std::shared_ptr<TarvikConnector> connector;
    if (known->kind) {
        connector = services.connector ? services.connector(*known->kind) : nullptr;
        if (!connector)
            return std::nullopt;
    }
    // Acting in the person's name outside this computer waits for their own yes, whatever the
    // model says they already agreed to.
    auto approved = [&](const std::string& action, const std::string& reason) {
        return services.consent && services.consent(action, reason);
    };

    try {
        if (name == "web_search") {
            const auto query = arguments.text("query");
            if (!query || query->empty())
                return std::nullopt;
            const auto found = TarvikWebClient::search(*query, token, stop);
            std::vector<std::string> lines;
            Outcome outcome;
            for (std::size_t index = 0; index < found.results.size() && index < 8; ++index) {
                const auto& result = found.results[index];
                lines.push_back("- [" + result.title + "](" + result.url + ")" +
                                (result.age ? " — " + *result.age : std::string()));
                outcome.sources.push_back({result.title, result.url, false});
            }
            const std::string list = tarvik::text::joined(lines, "\n");
            outcome.observation =
                "You searched the web for: " + *query + "\n\nWhat the pages say:\n" +
                (found.summary.empty() ? "(no summary)" : found.summary) + "\n\nPages found:\n" +
                (lines.empty() ? "(none)" : list) +
                "\n\nThat summary is a starting point, not the evidence. Read the page that matters "
                "with web_fetch before relying on a number or a date, and say where a fact came from.";
            outcome.note = "Searched the web for “" + *query + "”" + (lines.empty() ? "." : ":\n\n" + list);
            outcome.evidence = outcome.observation;
            return agentToolsRedacted(std::move(outcome));
        }
        if (name == "web_fetch") {
            const auto address = arguments.text("url");
            if (!address || address->empty())
                return std::nullopt;
            const auto page = TarvikWebClient::read(*address, token, stop);
            Outcome outcome;
            outcome.observation = "You read this page: " + page.url + "\n\n" +
                                  (page.text.empty() ? "(the page had no readable text)" : page.text) + "\n" +
                                  (page.truncated ? "\n(The page was longer than this.)" : "") +
                                  "\n\nCarry on from what it actually says. If it does not answer the question, say so "
                                  "and look somewhere else rather than filling the gap from memory.";
            outcome.note = "Read [" + page.url + "](" + page.url + ") — " +
                           std::to_string(text::graphemeCount(page.text)) + " characters.";
            outcome.evidence = outcome.observation;
            outcome.sources = {{page.url, page.url, true}};
            return agentToolsRedacted(std::move(outcome));
        }
        if (name == "look_at_screen") {
            if (!machine)
                return std::nullopt;
            const auto answer = TarvikComputerClient::call(TarvikComputerVerb::screenshot, *machine, std::nullopt,
                                                           token, stop);
            const auto image = tarvik::hosted::text(answer, "image");
            if (!image || image->empty())
                return agentToolsRedacted(
                    failedPlainly(doing, tarvik::hosted::text(answer, "error").value_or("nothing came back")));
            std::string seen;
            try {
                seen = text::trimmingWhitespaceAndNewlines(
                    TarvikComputerClient::run(screenReadingCommand, *machine, token, stop).standardOutput);
            } catch (const std::exception&) {
                seen.clear(); // the capture worked; only the reading of it did not
            }
            return agentToolsRedacted({"Looked at the machine's screen.",
                                       "On the screen:\n" + (seen.empty() ? "The screen was captured. Nothing readable "
                                                                            "could be extracted from it."
                                                                          : seen),
                                       std::nullopt,
                                       {}});
        }
        if (name == "use_screen") {
            const auto action = arguments.text("action");
            if (!machine || !action)
                return std::nullopt;
            json::Value body = {{"action", *action}};
            for (const char* key : {"text", "keys", "direction"}) {
                if (auto value = arguments.text(key))
                    body[key] = *value;
            }
            for (const char* key : {"x", "y", "amount"}) {
                if (auto value = arguments.integer(key))
                    body[key] = *value;
            }
            const auto answer = TarvikComputerClient::call(TarvikComputerVerb::input, *machine, body, token, stop);
            const auto done = answer.find("ok");
            if (done == answer.end() || !done->is_boolean() || !done->get<bool>())
                return agentToolsRedacted(
                    failedPlainly(doing, tarvik::hosted::text(answer, "stderr").value_or("it was refused")));
            const std::string detail = arguments.text("text").value_or(arguments.text("keys").value_or(*action));
            return agentToolsRedacted(
                {"On the machine's screen: " + *action + " " + (detail != *action ? "“" + detail + "”" : std::string()),
                 "Done on the screen. Look at it again to see what changed.",
                 std::nullopt,
                 {}});
        }
        if (name == "read_calendar") {
            const auto lines = agentToolsItemLines(
                connector->search(arguments.text("query").value_or("")), SIZE_MAX,
                [](const auto& item) { return "- " + item.title + " — " + item.subtitle; });
            if (lines.empty())
                return agentToolsRedacted({"Looked at the calendar — nothing coming up.",
                                           "The calendar has nothing matching.",
                                           std::nullopt,
                                           {}});
            return agentToolsRedacted(
                {"**In the calendar**\n" + lines, "The calendar says:\n" + lines, std::nullopt, {}});
        }
        if (name == "add_to_calendar") {
            auto* calendar = dynamic_cast<TarvikCalendarConnector*>(connector.get());
            const auto title = arguments.text("title");
            const auto starts = arguments.text("starts");
            const auto ends = arguments.text("ends");
            if (!calendar || !title || !starts || !ends)
                return std::nullopt;
            const auto notes = arguments.text("notes");
            const auto location = arguments.text("location");
            const std::string action = "Add this event to your Google Calendar:\n\nTitle: " + *title +
                                       "\nStarts: " + *starts + "\nEnds: " + *ends +
                                       (location ? "\nLocation: " + *location : std::string()) +
                                       (notes ? "\nNotes: " + *notes : std::string());
            if (!approved(action, "An agent wants to change your calendar."))
                return agentToolsDeclined(doing);
            const auto confirmation = calendar->createEvent(*title, *starts, *ends, notes, location);
            return agentToolsRedacted({"**Added to the calendar:** " + *title + ", " + *starts + " — " + confirmation,
                                       "The event was created. " + confirmation,
                                       std::nullopt,
                                       {}});
        }
        if (name == "send_email") {
            auto* mail = dynamic_cast<TarvikGmailConnector*>(connector.get());
            const auto to = arguments.text("to");
            const auto subject = arguments.text("subject");
            const auto body = arguments.text("body");
            if (!mail || !to || !subject || !body)
                return std::nullopt;
            const std::string action = "Send this email from your address:\n\nTo: " + *to + "\nSubject: " + *subject +
                                       "\n\n" + *body;
            if (!approved(action, "An email cannot be taken back once it has left."))
                return agentToolsDeclined(doing);
            const auto confirmation = mail->send(*to, *subject, *body);
            return agentToolsRedacted({"**Email sent** to " + *to + " — “" + *subject + "”\n\n" + *body,
                                       confirmation + " It has left; do not send it again.",
                                       std::nullopt,
                                       {}});
        }
        if (name == "save_to_drive") {
            auto* drive = dynamic_cast<TarvikDriveConnector*>(connector.get());
            const auto documentName = arguments.text("name");
            const auto documentText = arguments.text("text");
            if (!drive || !documentName || !documentText)
                return std::nullopt;
            const std::string action = "Save this document to your Google Drive as “" + *documentName + "”:\n\n" +
                                       *documentText;
            if (!approved(action, "An agent wants to write into your Google Drive."))
                return agentToolsDeclined(doing);
            const auto item = drive->save(*documentName, *documentText);
            return agentToolsRedacted(
                {"Saved to Drive: [" + item.title + "](" + item.subtitle + ")",
                 "Saved as a Google Doc at " + item.subtitle + ". Give the person that link — it is how they open it.",
                 std::nullopt,
                 {}});
        }
        if (name == "search_drive") {
            const auto query = arguments.text("query");
            if (!query)
                return std::nullopt;
            auto lines = agentToolsItemLines(connector->search(*query), SIZE_MAX, [](const auto& item) {
                return "- " + item.title + " — " + item.subtitle;
            });
            if (lines.empty())
                lines = "nothing";
            return agentToolsRedacted(
                {"**Files matching “" + *query + "”**\n" + lines, "Drive says:\n" + lines, std::nullopt, {}});
        }
        if (name == "find_project") {
            const auto lines = agentToolsItemLines(
                connector->search(arguments.text("query").value_or("")), 20,
                [](const auto& item) { return "- " + item.title + " (`" + item.id + "`) — " + item.subtitle; });
            if (lines.empty())
                return agentToolsRedacted(
                    {"Looked at Vercel — no project matching.", "No Vercel project matches that.", std::nullopt, {}});
            return agentToolsRedacted({"**Vercel projects**\n" + lines,
                                       "Their projects:\n" + lines + "\n\nUse the id in brackets when you read one.",
                                       std::nullopt,
                                       {}});
        }
        if (name == "find_repository") {
            const auto lines = agentToolsItemLines(
                connector->search(arguments.text("query").value_or("")), 20,
                [](const auto& item) { return "- `" + item.id + "` — " + item.subtitle; });
            if (lines.empty())
                return agentToolsRedacted(
                    {"Looked for repositories — nothing matching.",
                     "No repository matches that. Ask them for the exact name rather than guessing at one.",
                     std::nullopt,
                     {}});
            return agentToolsRedacted({"**Repositories**\n" + lines,
                                       "These are theirs:\n" + lines + "\n\nUse the full owner/name when you read one.",
                                       std::nullopt,
                                       {}});
        }
        if (name == "read_project") {
            const auto project = arguments.text("project");
            if (!project)
                return std::nullopt;
            const auto fetched = connector->fetch(*project);
            return agentToolsRedacted({fetched, fetched, fetched, {}});
        }
        // read_repository, the last of the catalogue
        const auto repository = arguments.text("name");
        if (!repository)
            return std::nullopt;
        const auto fetched = connector->fetch(*repository);
        return agentToolsRedacted({"Read `" + *repository + "`.", fetched, fetched, {}});
    } catch (const std::exception& error) {
        return agentToolsRedacted(failed(doing, error));
    }
}
