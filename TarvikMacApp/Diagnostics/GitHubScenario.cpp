/*
 * Checks one connector from listing to agent use, in a single worker job that prints through a
 * report tied to the handoff. The listing feeds the next two steps, which search for and read back
 * its first item; the last step needs no items and compares the tools agents are offered with
 * those the connector should add. A failed listing ends the run, while a failed search or read is
 * printed and the run goes on. A stop noticed between steps ends the job without calling `end`.
 */
#include "TarvikMacApp/Diagnostics/GitHubScenario.hpp"

#include "TarvikMacApp/AgentTools/AgentTools.hpp"
#include "TarvikMacApp/Diagnostics/MacScenario.hpp"
#include "TarvikMacApp/Diagnostics/ScenarioReport.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"

#include <algorithm>
#include <cstdint>

namespace TarvikMacScenario {

namespace gitHubSteps {

constexpr std::size_t itemsListed = 8;
constexpr std::int64_t searchLength = 3;
constexpr std::size_t titlesListed = 4;
constexpr std::int64_t readBackShown = 400;

// The services decide what is offered: the real ones show what an agent gets now, made-up ones
// what it would get with a given set of connectors.
std::vector<std::string> toolNamesOffered(const TarvikMacAgentTools::Services& services)
{
    std::vector<std::string> names;
    for (const auto& tool : TarvikMacAgentTools::available(std::nullopt, std::nullopt, 0, services))
        names.push_back(tool.name);
    return names;
}

// Step 2: the first item's name cut as the composer's search would be, searched for again.
void searchByName(const WorkerReport& report, TarvikConnector& connector, const TarvikConnectorItem& first)
{
    report.heading("2. Searching by name, the way the composer does");
    const auto query = gitHubSearchText(first.title);
    // A title with no text between its slashes gives no query, and the step then ends with just
    // its heading.
    if (!query)
        return;
    std::vector<TarvikConnectorItem> found;
    try {
        found = connector.search(*query);
    } catch (const std::exception& error) {
        report.line(std::string("FAILED: ") + error.what());
        return;
    }
    std::vector<std::string> titles;
    for (std::size_t index = 0; index < found.size() && index < titlesListed; ++index)
        titles.push_back(found[index].title);
    // The count is that of all matches, though at most four titles follow it.
    report.line("\u201c" + *query + "\u201d matched " + std::to_string(found.size()) + ": " +
                tarvik::text::joined(titles, ", "));
    report.line(found.empty() ? "FAILED: a name from the list matched nothing" : "PASS: filtering works");
}

// Step 3: the first item read back.
void readBack(const WorkerReport& report, TarvikConnector& connector, const TarvikConnectorItem& first)
{
    report.heading("3. Reading one of them");
    try {
        // Reads by id, not by title, since the id is what the connector looks items up with.
        const auto text = connector.fetch(first.id);
        report.line("PASS: " + first.id + " reads back as:");
        report.line(tarvik::text::prefix(text, readBackShown));
    } catch (const std::exception& error) {
        report.line("FAILED to read " + first.id + ": " + error.what());
    }
}

} // namespace gitHubSteps

std::vector<std::string> gitHubItemLines(const std::vector<TarvikConnectorItem>& items)
{
    // The first line counts everything while at most eight items follow: 12 items give nine lines,
    // and an empty list gives just "0 item(s)".
    std::vector<std::string> lines{std::to_string(items.size()) + " item(s)"};
    for (std::size_t index = 0; index < items.size() && index < gitHubSteps::itemsListed; ++index)
        lines.push_back("  " + items[index].title + " \u2014 " + items[index].subtitle);
    return lines;
}

std::optional<std::string> gitHubSearchText(std::string_view title)
{
    // The last piece that is not empty is used: "octo/hello-world" gives "hel", and "octo/" gives
    // "oct". An empty title or one of slashes alone gives nothing.
    const auto pieces = tarvik::text::splitDroppingEmpty(title, '/');
    if (pieces.empty())
        return std::nullopt;
    return tarvik::text::prefix(pieces.back(), gitHubSteps::searchLength);
}

std::vector<std::string> agentToolsOf(TarvikConnectorKind kind)
{
    // What connecting the kind adds to what every agent has: the tools follow the catalogue itself.
    const auto offered = [](std::vector<TarvikConnectorKind> connected) {
        // Only the connected kinds are filled in and the other services stay empty, so the two
        // lists compared below differ by the connector alone.
        return gitHubSteps::toolNamesOffered({[connected] { return connected; }, {}, {}});
    };
    const auto always = offered({});
    std::vector<std::string> added;
    // Keeps what appears only once the kind is connected: with {a, b} always there and {a, b, c}
    // offered, the result is {c}. It is empty when the kind adds no tool. The loop keeps the
    // returned list alive, so its names can be moved out.
    for (auto& name : offered({kind})) {
        if (std::find(always.begin(), always.end(), name) == always.end())
            added.push_back(std::move(name));
    }
    return added;
}

std::string agentToolVerdict(TarvikConnectorKind kind, const std::vector<std::string>& offered)
{
    const auto expected = agentToolsOf(kind);
    const auto title = tarvik::connectorKind::title(kind);
    // The check for empty is needed because all_of is true for an empty list, which would pass a
    // connector that has no tool at all. One missing tool is enough for a gap: {x, y} expected and
    // {a, x} offered fails.
    const bool reached = !expected.empty() && std::all_of(expected.begin(), expected.end(), [&](const auto& name) {
        return std::find(offered.begin(), offered.end(), name) != offered.end();
    });
    return reached ? "PASS: an agent can reach " + title
                   : "GAP: " + title + " is connected and no agent tool exists for it";
}

void github(tarvik::WorkHandoff& work, std::function<void(int status)> end)
{
    // An unknown name falls back to GitHub, as a missing argument does.
    const auto kind = tarvik::enumFromRawName<TarvikConnectorKind>(argument("-which", "github"))
                          .value_or(TarvikConnectorKind::github);
    work.start([report = WorkerReport(work.handBacker()), kind, end](std::stop_token stop) {
        // Declared as a Job and not with auto, because the lambda has no stated return type and
        // all its returns must agree with the empty Job given on a stop. The status is 0 even
        // after a FAILED line; the outcome is in the printed lines.
        const tarvik::WorkHandoff::Job ended = [end] { end(0); };
        const auto title = tarvik::connectorKind::title(kind);
        report.line("checking " + title);
        const auto connector = TarvikConnectorRegistry::shared().connector(kind);
        // The pointer is tested first, since the registry may hold no connector for the kind.
        if (!connector || !connector->isConnected()) {
            report.line(title + " is not connected");
            return ended;
        }

        report.heading("1. What the token can see");
        std::vector<TarvikConnectorItem> items;
        try {
            items = connector->search("");
        } catch (const std::exception& error) {
            report.line(std::string("FAILED: ") + error.what());
            return ended;
        }
        for (const auto& line : gitHubItemLines(items))
            report.line(line);
        if (items.empty()) {
            report.line("SUSPECT: the token works but shows nothing \u2014 check what it may see");
            // The headings are printed without their steps, so the numbering stays the same, and
            // front() is never called on an empty list.
            report.heading("2. Searching by name, the way the composer does");
            report.heading("3. Reading one of them");
        } else {
            // Search and fetch are not handed the stop token, so a stop is looked for before each
            // of them.
            if (stop.stop_requested())
                return tarvik::WorkHandoff::Job();
            gitHubSteps::searchByName(report, *connector, items.front());
            if (stop.stop_requested())
                return tarvik::WorkHandoff::Job();
            gitHubSteps::readBack(report, *connector, items.front());
        }

        report.heading("4. What an agent is actually given for it");
        // Here the standard services are used, so the list shows what agents are offered at this
        // moment, to be held against what the kind should add.
        const auto offered = gitHubSteps::toolNamesOffered(TarvikMacAgentTools::Services::standard());
        report.line("tools: " + tarvik::text::joined(offered, ", "));
        report.line(agentToolVerdict(kind, offered));
        return ended;
    });
}

} // namespace TarvikMacScenario
