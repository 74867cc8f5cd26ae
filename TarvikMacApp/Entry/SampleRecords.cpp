/*
 * Gathers sample data from mock repositories into text lines for printing. Beta and account
 * records go through one JSON encoder and keep their full content, while the brain is cut down to
 * counts plus its stale facts. The project passed in selects just the beta records; the account
 * and brain come from fixed samples.
 */
#include "TarvikMacApp/Entry/SampleRecords.hpp"

#include "TarvikKit/ProjectRecords/MockAccountRepository.hpp"
#include "TarvikKit/ProjectRecords/MockBetaRepository.hpp"
#include "TarvikKit/ProjectRecords/MockBrainRepository.hpp"
#include "TarvikPlatform/Json.hpp"

namespace {

// Adds one line per record in the order given, so an empty list adds nothing. Record needs a json
// encoding.
template <class Record>
void appendRecords(std::vector<std::string>& lines, const std::string& label, const std::vector<Record>& records)
{
    for (const Record& record : records)
        lines.push_back(label + " " + tarvik::json::dump(tarvik::json::encode(record)));
}

} // namespace

std::vector<std::string> TarvikSampleRecords::lines(const tarvik::Uuid& projectID)
{
    std::vector<std::string> lines;

    TarvikMockBetaRepository beta;
    appendRecords(lines, "tester", beta.testers(projectID));
    appendRecords(lines, "feedback", beta.feedback(projectID));
    appendRecords(lines, "distribution", beta.distributions(projectID));

    // Starts with no account, so the line shows what the repository gives back after connecting,
    // and is left out if that is nothing.
    TarvikMockAccountRepository accounts(std::nullopt);
    accounts.connect(TarvikMockAccountRepository::sample());
    if (const auto account = accounts.appleAccount())
        lines.push_back("account " + tarvik::json::dump(tarvik::json::encode(*account)));

    TarvikMockBrainRepository brains(TarvikMockBrainRepository::defaultSeed(),
                                     TarvikFileView::known(TarvikMockBrainRepository::defaultFileHashes()));
    // The brain and its files are both asked for under the seed's own id, not projectID, so that
    // the facts are compared with the files they belong to.
    const tarvik::Uuid seed = TarvikMockBrainRepository::seedProjectID();
    const TarvikBrain brain = brains.brain(seed);
    lines.push_back("brain " + brain.name + ": " + std::to_string(brain.components.size()) + " components, " +
                    std::to_string(brain.edges.size()) + " edges, " + std::to_string(brain.decisions.size()) +
                    " decisions, " + std::to_string(brain.constraints.size()) + " constraints, " +
                    std::to_string(brain.evolution.size()) + " events");
    for (const std::string& fact : tarvik::staleFacts(brain, brains.files(seed)))
        lines.push_back("stale " + fact);
    return lines;
}
