/*
 * Decides which agent answers a message, and lets an agent pass part of its work on. pick() builds
 * a prompt from the team and the catalogue, and decide() sends it and checks each field of the
 * JSON answer against those same lists, so an id the model invents does not get through.
 * handoffRule() tells an agent how to write a handoff line, and handoff() later finds that line in
 * its answer and splits it off. The two must agree on the form of the line.
 */
#include "TarvikMacApp/Pipeline/Routing.hpp"

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"

#include <algorithm>

namespace TarvikMacRouting {

namespace {

// Shared by the rule the agent is given and the parser that looks for the line, so the two cannot
// drift apart.
constexpr std::string_view routingHandoffWord = "@handoff";
// Limits what the prompt lists for one agent; further skills are left out without a mark.
constexpr std::size_t routingRosterSkills = 5;

// An exact comparison: "Nova" is not found in a list holding "nova".
bool routingContains(const std::vector<std::string>& list, std::string_view item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// One entry per agent: id, name and role, then what it is for and what it is good at.
std::string routingRoster(const std::vector<std::string>& agents)
{
    std::string roster;
    for (const std::string& agent : agents) {
        if (!roster.empty())
            roster += '\n';
        // The id comes first because it is what the model has to answer with. The indented lines
        // below it are left out when there is no summary or no skill.
        roster += agent + ": " + TarvikOrbCopy::name(agent) + ", " +
                  tarvik::text::lowercased(TarvikOrbCopy::role(agent));
        if (const std::string summary = TarvikOrbCopy::summary(agent); !summary.empty())
            roster += "\n    for: " + summary;
        const std::vector<std::string> skills = TarvikOrbCopy::skills(agent);
        if (!skills.empty()) {
            roster += "\n    good at: ";
            for (std::size_t index = 0; index < std::min(skills.size(), routingRosterSkills); ++index)
                roster += (index > 0 ? ", " : "") + skills[index];
        }
    }
    return roster;
}

const std::string& routingGuidance()
{
    // Built once and then shared. The four keys asked for at its end are the ones decide() reads,
    // and "orb" is the id decide() falls back to, so changes here have to be matched there.
    static const std::string guidance =
        "\n\nHow to choose:\n"
        "- Pick the team member whose craft the work falls in. A specialist beats the router whenever one fits.\n"
        "- Pick \"orb\" (Ambrel) only for small talk and greetings, questions about ViruviRedaro itself — this app, "
        "its agents, plans or credits — and deciding what to do next. Ambrel is the router, so it is never the right "
        "answer merely because a question is broad.\n"
        "- \"suggested\" names somebody not on the team who would have fitted better; null when the pick was right.\n"
        "- When real work still goes to \"orb\", \"suggested\" must name the agent who fits, or, when nobody in "
        "either list does, \"create\" must describe one. Picking \"orb\" for real work with both left null is a "
        "wrong answer.\n"
        "- \"create\" is one short phrase naming the speciality the way a job is described (\"a tax accountant for "
        "a small company\", \"a chemistry tutor\"); null whenever an existing agent fits.\n"
        "\n"
        "Examples, for a team of nova (research), forge (engineering) and aegis (security):\n"
        "- \"How much does this app cost?\" → {\"agent\":\"orb\",\"suggested\":null,\"create\":null}\n"
        "- \"Good morning!\" → {\"agent\":\"orb\",\"suggested\":null,\"create\":null}\n"
        "- \"Size the market for electric cargo bikes\" → {\"agent\":\"nova\",\"suggested\":null,\"create\":null}\n"
        "- \"Write tests for the login module\" → {\"agent\":\"forge\",\"suggested\":null,\"create\":null}\n"
        "- \"Design a logo for my bakery\" → {\"agent\":\"orb\",\"suggested\":\"<a designer's id>\",\"create\":null}\n"
        "- \"Check my tax return\" (no accountant in either list) → "
        "{\"agent\":\"orb\",\"suggested\":null,\"create\":\"an accountant who reviews personal tax returns\"}\n"
        "\n"
        "Answer with one JSON object and nothing else:\n"
        "{\"agent\": \"<id>\", \"because\": \"<reason>\", \"suggested\": \"<id or null>\", \"create\": \"<what kind "
        "of agent, or null>\"}\n"
        "\"because\" is read by the person: say it about the agent, in the third person, never addressed to the "
        "agent. At most twelve words, in the language the message was written in.";
    return guidance;
}

// Gives nothing when stringMember finds no text under the key, which is how a field without an
// answer reaches decide().
std::optional<std::string> routingText(const tarvik::json::Value& object, std::string_view key)
{
    if (const std::string* text = tarvik::wire::stringMember(object, key))
        return *text;
    return std::nullopt;
}

} // namespace

std::optional<Decision> pick(const std::string& question, const std::vector<std::string>& team,
                             const std::vector<std::string>& catalogue, const std::optional<std::string>& token,
                             std::string_view model, std::stop_token stop,
                             const TarvikMacChatRun::Connection& connection)
{
    // Without a token or a team no call is made; nothing means that no decision was reached.
    if (!token || team.empty())
        return std::nullopt;
    return decide(prompt(question, team, catalogue), team, catalogue, *token, model, stop, connection);
}

std::string prompt(const std::string& question, const std::vector<std::string>& team,
                   const std::vector<std::string>& catalogue)
{
    // The catalogue may also hold agents already on the team. Taking them out keeps the two lists
    // in the prompt apart, in line with decide(), which refuses a suggestion from the team.
    std::vector<std::string> hireable;
    for (const std::string& agent : catalogue)
        if (!routingContains(team, agent))
            hireable.push_back(agent);
    return "You are the dispatcher for one person's team of AI agents. Decide who answers their next message. You "
           "are not answering it yourself.\n\nTheir message:\n\"\"\"\n" +
           question + "\n\"\"\"\n\nOn the team:\n" + routingRoster(team) + "\n\nAvailable to hire, not on the team:\n" +
           routingRoster(hireable) + routingGuidance();
}

// Sends the finished prompt and turns the answer into a Decision. A failed call, an answer without
// an object and a missing or blank agent all give nothing; flaws in the other fields only leave
// those fields unset.
std::optional<Decision> decide(const std::string& asking, const std::vector<std::string>& team,
                               const std::vector<std::string>& catalogue, const std::string& token,
                               std::string_view model, std::stop_token stop,
                               const TarvikMacChatRun::Connection& connection)
{
    const TarvikLinkTurn turn{tarvik::Uuid::random(),
                              tarvik::Uuid::random(),
                              "",
                              TarvikLinkTurn::Author::person,
                              asking,
                              tarvik::SystemClock::shared().now(),
                              std::nullopt,
                              std::nullopt};

    std::string answer;
    try {
        answer = TarvikMacChatRun::reply({turn},
                                         "You route work to the right agent. You answer with JSON and nothing "
                                         "else.",
                                         model, token, {}, {}, stop, connection)
                     .text;
    } catch (const std::exception&) {
        // The reason is dropped here, so the caller cannot tell a refused call from an answer that
        // could not be read.
        return std::nullopt;
    }
    // The same extraction as for agent definitions, so prose around the object does no harm.
    const std::optional<tarvik::json::Value> object = TarvikOrbBuilderReader::json(answer);
    if (!object)
        return std::nullopt;

    const std::optional<std::string> named = routingText(*object, "agent");
    if (!named)
        return std::nullopt;
    Decision decision;
    decision.agent = tarvik::text::trimmingWhitespaceAndNewlines(*named);
    if (decision.agent.empty())
        return std::nullopt;
    // An id outside the team is replaced, not refused: with a team of nova and forge, the answer
    // "aegis" becomes "orb". This has to come before the last check below, which looks at the
    // final agent.
    if (!routingContains(team, decision.agent))
        decision.agent = "orb";

    // Kept only for somebody who can still be hired, that is, in the catalogue and not on the
    // team. The word "null" is tested because the answer form shows it inside quotes, and a model
    // may copy it as text.
    const std::optional<std::string> suggested = routingText(*object, "suggested");
    if (suggested && !suggested->empty() && *suggested != "null" && routingContains(catalogue, *suggested) &&
        !routingContains(team, *suggested))
        decision.suggested = suggested;

    // Free text, so there is no list to check it against; blank text and the word null in any case
    // are dropped.
    if (const std::optional<std::string> create = routingText(*object, "create")) {
        std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(*create);
        if (!trimmed.empty() && tarvik::text::lowercased(trimmed) != "null")
            decision.createInstead = std::move(trimmed);
    }
    if (const std::optional<std::string> because = routingText(*object, "because"))
        decision.because = tarvik::text::trimmingWhitespaceAndNewlines(*because);
    // A new agent is proposed only when the router was picked and nobody to hire was named. With
    // "orb", an accepted suggestion and a create phrase, the phrase is dropped. Both other fields
    // must be final by now.
    if (decision.agent != "orb" || decision.suggested)
        decision.createInstead.reset();
    return decision;
}

// Lists each colleague as id, name and role, then sets out the line to finish with. Nothing comes
// back for an empty list, since there would be nobody to hand work to.
std::optional<std::string> handoffRule(const std::vector<std::string>& colleagues)
{
    if (colleagues.empty())
        return std::nullopt;
    std::string rule = "Others on this team: ";
    for (std::size_t index = 0; index < colleagues.size(); ++index) {
        const std::string& colleague = colleagues[index];
        if (index > 0)
            rule += ", ";
        rule += colleague + " (" + TarvikOrbCopy::name(colleague) + ", " +
                tarvik::text::lowercased(TarvikOrbCopy::role(colleague)) + ")";
    }
    rule += ".\n\nIf a part of this genuinely belongs to one of them, answer the part that is yours and then finish "
            "with one final line, exactly:\n\n";
    rule += routingHandoffWord;
    // The id, the colon and the request follow in the order handoff() takes them apart.
    rule += " <their id>: <what you want them to do>\n\nOnly that form, only as the very last line, and only when you "
            "are actually passing work on — not when you are merely mentioning somebody. Say nothing after it.";
    return rule;
}

// Looks for a handoff in the last line that is not blank. Unless the line has the right word, an
// id from the team and a request, the text comes back unchanged, with the line still in it.
// "Done.\n\n@handoff nova: check it" gives "Done." and a handoff to nova with "check it", provided
// nova is on the team.
std::pair<std::string, std::optional<Handoff>> handoff(const std::string& text, const std::vector<std::string>& team)
{
    std::vector<std::string_view> lines;
    const std::string_view whole = text;
    // Splits by hand so that empty lines are kept: "a\n" gives "a" and an empty line. The pieces
    // are views into text, not copies.
    for (std::size_t start = 0;;) {
        const std::size_t end = whole.find('\n', start);
        lines.push_back(whole.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // Searching from the end passes over trailing blank lines. For an empty or blank text nothing
    // is found.
    const auto last = std::find_if(lines.rbegin(), lines.rend(), [](std::string_view line) {
        return !tarvik::text::trimmingSpacesAndTabs(line).empty();
    });
    if (last == lines.rend())
        return {text, std::nullopt};
    std::string_view line = tarvik::text::trimmingSpacesAndTabs(*last);
    // The word has to open the line, so a mention in the middle of a sentence is no handoff.
    if (!line.starts_with(routingHandoffWord))
        return {text, std::nullopt};
    line = tarvik::text::trimmingSpacesAndTabs(line.substr(routingHandoffWord.size()));

    std::vector<std::string_view> parts;
    // Only the first colon splits, so the request may hold more of them: "nova: meet at 10:30"
    // keeps "10:30" whole.
    if (const std::size_t colon = line.find(':'); colon == std::string_view::npos) {
        parts.push_back(line);
    } else {
        parts.push_back(line.substr(0, colon));
        parts.push_back(line.substr(colon + 1));
    }
    // An empty half disappears here. "nova:" leaves one part and then fails for want of a request.
    std::erase_if(parts, [](std::string_view part) { return part.empty(); });
    if (parts.empty())
        return {text, std::nullopt};

    std::string_view target = tarvik::text::trimmingSpacesAndTabs(parts[0]);
    // Accepts the id written as a mention, so "@nova" is looked up as "nova".
    while (target.starts_with('@'))
        target.remove_prefix(1);
    while (target.ends_with('@'))
        target.remove_suffix(1);
    // Unlike decide(), there is no fallback to another agent: an unknown id cancels the handoff.
    if (!routingContains(team, target))
        return {text, std::nullopt};
    const std::string_view request = parts.size() > 1 ? tarvik::text::trimmingSpacesAndTabs(parts[1])
                                                      : std::string_view();
    if (request.empty())
        return {text, std::nullopt};

    // Takes off blank lines and handoff lines from the end until another line is met, so stacked
    // handoff lines all vanish from the shown text although only the last is acted on. target and
    // request stay valid, as they point into text and not into this list.
    while (!lines.empty() && (tarvik::text::trimmingSpacesAndTabs(lines.back()).empty() ||
                              tarvik::text::trimmingSpacesAndTabs(lines.back()).starts_with(routingHandoffWord)))
        lines.pop_back();
    std::string shown;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0)
            shown += '\n';
        shown += lines[index];
    }
    // The shown text is empty when the answer was nothing but the handoff line. The parts are
    // copied into strings here, so the result does not depend on text.
    return {tarvik::text::trimmingWhitespaceAndNewlines(shown), Handoff{std::string(target), std::string(request)}};
}

} // namespace TarvikMacRouting
