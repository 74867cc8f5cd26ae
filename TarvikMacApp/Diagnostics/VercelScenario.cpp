/*
 * Asks the Vercel API a short list of questions and prints the raw answers. The list is built
 * before the worker starts, so the worker holds a finished copy and reads no environment itself.
 * On the worker the stored token is fetched, then the list is walked in order, printing headings,
 * notes and answers through the report. The call to `end` travels back in the returned job.
 */
#include "TarvikMacApp/Diagnostics/VercelScenario.hpp"

#include "TarvikMacApp/Diagnostics/ScenarioReport.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <chrono>
#include <cstdlib>

namespace TarvikMacScenario {

namespace vercelWhySteps {

constexpr auto vercel = TarvikConnectorKind::vercel;
constexpr std::size_t vercelBodyShown = 280;

std::string environmentText(const char* name)
{
    // getenv gives null for an unset variable, and building a string from null is undefined. An
    // unset variable and one set to nothing therefore read the same.
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One GET with the token, its answer printed. An address that cannot be formed prints nothing.
void askVercel(const WorkerReport& report, const std::string& token, const std::string& path, std::stop_token stop)
{
    std::string address;
    try {
        address = tarvik::connectors::address(vercel, path);
    } catch (const TarvikConnectorError&) {
        return;
    }
    tarvik::http::Response response;
    try {
        response = tarvik::connectors::send(
            {.url = address, .headers = {{"Authorization", "Bearer " + token}}, .timeout = std::chrono::seconds(25)},
            stop);
    } catch (const std::exception& error) {
        // A failed request becomes one printed line, so the questions after it are still asked.
        report.line("     " + path + " \u2014 " + error.what());
        return;
    }
    // Secrets go before the cut, so that none is left half shown at its end.
    for (const auto& line : vercelAnswer(path, response.status, TarvikKeychain::withoutStoredSecrets(response.body)))
        report.line(line);
}

} // namespace vercelWhySteps

std::vector<VercelQuestion> vercelQuestions(const std::string& teamId, const std::string& teamSlug)
{
    const std::string team = "Projects, with the team the user belongs to";
    std::vector<VercelQuestion> questions{{"Who this token is", "/v2/user"},
                                          {"Teams", "/v2/teams?limit=20"},
                                          {"Projects, personal scope", "/v9/projects?limit=5"}};
    // Both values are needed: an id without a slug still gives the note, as a question with an
    // empty path.
    if (teamId.empty() || teamSlug.empty()) {
        questions.push_back({team, ""});
        return questions;
    }
    // Values from the environment stay one query value each.
    questions.push_back({team, "/v9/projects?limit=5&teamId=" + tarvik::connectors::segment(teamId)});
    // The same list asked for by slug; the empty heading keeps its answer under the section of the
    // id request.
    questions.push_back({"", "/v9/projects?limit=5&slug=" + tarvik::connectors::segment(teamSlug)});
    return questions;
}

std::vector<std::string> vercelAnswer(const std::string& path, int status, std::string_view body)
{
    // The repair has to follow the cut, because the cut counts bytes: a two-byte character
    // starting at index 279 keeps just its first byte.
    return {std::to_string(status) + "  " + path,
            "    " + tarvik::text::replacingInvalidUtf8(body.substr(0, vercelWhySteps::vercelBodyShown))};
}

void vercelWhy(tarvik::WorkHandoff& work, std::function<void(int status)> end)
{
    const auto questions = vercelQuestions(vercelWhySteps::environmentText("TARVIK_VERCEL_TEAM_ID"),
                                           vercelWhySteps::environmentText("TARVIK_VERCEL_TEAM_SLUG"));
    work.start([report = WorkerReport(work.handBacker()), questions, end](std::stop_token stop) {
        const auto ended = [end] { end(0); };
        const auto token = TarvikKeychain::get(tarvik::connectorKind::keychainAccount(vercelWhySteps::vercel));
        if (!token || token->empty()) {
            report.line("Vercel is not connected");
            return tarvik::WorkHandoff::Job(ended);
        }
        for (const auto& question : questions) {
            // A stop ends the walk with an empty job, so `end` is not called on that path.
            if (stop.stop_requested())
                return tarvik::WorkHandoff::Job();
            if (!question.heading.empty())
                report.heading(question.heading);
            if (question.path.empty())
                report.line(std::string(vercelNoTeam));
            else
                vercelWhySteps::askVercel(report, *token, question.path, stop);
        }
        return tarvik::WorkHandoff::Job(ended);
    });
}

} // namespace TarvikMacScenario
