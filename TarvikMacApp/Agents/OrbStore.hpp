#pragma once

#include "TarvikKit/AgentStore/Store.hpp"
#include "TarvikMacApp/Library/StoreWriter.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/Observation.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The local agent store: the listings published on this computer, the date each agent was first
// installed here and its completed runs, in one file for every account. The account only names
// the publisher of a new listing and the author of a new review.
//
// Every change is written at once, through the background saver. A file that does not read is kept
// aside before the first save over it, and a write that fails is reported through `saveProblem`
// until a save works again.
// Lives on the main thread.
class TarvikOrbStore {
public:
    TarvikOrbStore(std::string account, std::filesystem::path url,
                   const tarvik::Clock& clock = tarvik::SystemClock::shared());
    TarvikOrbStore(const TarvikOrbStore&) = delete;
    TarvikOrbStore& operator=(const TarvikOrbStore&) = delete;

    // "store.json" in the application's folder, which is created when missing.
    static std::filesystem::path defaultURL();

    // "1 install", else the count and " installs".
    static std::string describeInstalls(std::int64_t installs);

    const std::vector<TarvikListing>& listings() const { return m_listings.get(); }
    const std::map<std::string, tarvik::Date>& installedAt() const { return m_installedAt.get(); }
    const std::map<std::string, std::int64_t>& runs() const { return m_runs.get(); }
    const std::string& account() const { return m_account.get(); }
    void setAccount(std::string account) { m_account = std::move(account); }
    const std::filesystem::path& currentFile() const { return m_url; }

    std::optional<TarvikListing> listing(const std::string& id) const;
    // Counts the first install of a listed agent on this computer; later installs change nothing.
    void install(const std::string& id);
    // Lists the agent in its shareable form under the current account, unless its id is listed.
    void publish(const TarvikAgentDefinition& definition, bool official);
    // Removes every listing of the id; install dates and runs stay.
    void withdraw(const std::string& id);
    TarvikReviewEligibility eligibility(const std::string& id) const;
    // Writes or replaces the current account's review when the rules allow it.
    TarvikReviewEligibility review(const std::string& id, std::int64_t stars, const std::string& text);
    // One more completed run of a listed agent: a reply that came back whole.
    void countRun(const std::string& id);
    // Queues the file's write; one that fails sets `saveProblem` when it is found.
    void save();

    // A sentence for the person about the last failed save; none after a save that worked.
    const std::optional<std::string>& saveProblem() const { return m_saveProblem.get(); }
    // Where a file that did not read was kept aside, once that happened.
    const std::optional<std::filesystem::path>& keptAside() const { return m_writer.keptAside(); }

private:
    void load();
    std::optional<std::size_t> indexOf(const std::string& id) const;

    tarvik::views::Tracked<std::vector<TarvikListing>> m_listings;
    tarvik::views::Tracked<std::map<std::string, tarvik::Date>> m_installedAt;
    tarvik::views::Tracked<std::map<std::string, std::int64_t>> m_runs;
    tarvik::views::Tracked<std::string> m_account;
    tarvik::views::Tracked<std::optional<std::string>> m_saveProblem;
    std::filesystem::path m_url;
    const tarvik::Clock* m_clock;
    TarvikMacStoreWriter m_writer;
};
