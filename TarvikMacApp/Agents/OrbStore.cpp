/*
 * Holds listings, install dates and run counts in memory and writes all three together to one JSON
 * file. A change alters memory first, then save hands a full snapshot to the writer, whose answer
 * comes back through a callback into m_saveProblem. Dates and runs are kept apart from the
 * listings and joined to them by agent id. A review needs all three: eligibility gathers them for
 * TarvikStore to judge, and review writes only after that verdict.
 */
#include "TarvikMacApp/Agents/OrbStore.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/KeepAside.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <algorithm>
#include <utility>

namespace {

// The contents of the file. The account is not among them; it comes from the constructor or
// setAccount.
struct StoreSaved {
    std::vector<TarvikListing> listings;
    std::map<std::string, tarvik::Date> installedAt;
    std::map<std::string, std::int64_t> runs;
};

} // namespace

// Both directions must use the same three keys. Each is read as required, so a key added here also
// needs a way to read files that do not have it yet.
template <>
struct tarvik::json::Coding<StoreSaved> {
    static Value encode(const StoreSaved& value)
    {
        return ObjectWriter()
            .set("listings", value.listings)
            .set("installedAt", value.installedAt)
            .set("runs", value.runs)
            .take();
    }
    static StoreSaved decode(const Value& value, const Path& path)
    {
        const ObjectReader o(value, path);
        return {o.required<std::vector<TarvikListing>>("listings"),
                o.required<std::map<std::string, Date>>("installedAt"),
                o.required<std::map<std::string, std::int64_t>>("runs")};
    }
};

// Only the address of the clock is kept, so the clock must outlive the store.
TarvikOrbStore::TarvikOrbStore(std::string account, std::filesystem::path url, const tarvik::Clock& clock)
    : m_account(std::move(account)), m_url(std::move(url)), m_clock(&clock)
{
    load();
}

std::filesystem::path TarvikOrbStore::defaultURL()
{
    const auto folder = tarvik::folders::appFolder();
    std::error_code ignored;
    // A folder that cannot be made shows up as the first save's failure.
    std::filesystem::create_directories(folder, ignored);
    return folder / "store.json";
}

std::string TarvikOrbStore::describeInstalls(std::int64_t installs)
{
    return installs == 1 ? "1 install" : std::to_string(installs) + " installs";
}

void TarvikOrbStore::load()
{
    // A write still queued is what the file holds.
    TarvikMacStoreWriter::flush();
    try {
        const auto contents = tarvik::readFileIfPresent(m_url);
        // A missing file is a normal first start: the store stays empty and nothing is kept aside.
        if (!contents)
            return;
        // Decoded into a local first, so a file that fails halfway leaves none of the three
        // members filled.
        auto saved = tarvik::json::decode<StoreSaved>(tarvik::json::parse(*contents));
        m_listings = std::move(saved.listings);
        m_installedAt = std::move(saved.installedAt);
        m_runs = std::move(saved.runs);
    } catch (const std::exception&) {
        // Unreadable, not JSON or not a store: start empty, and keep the file before saving over it.
        m_writer.keepAside(m_url, true);
    }
}

// Gives a position that serves both for reading and inside mutate. It holds only until a listing
// is erased, so look it up again after a withdraw.
std::optional<std::size_t> TarvikOrbStore::indexOf(const std::string& id) const
{
    const auto& all = m_listings.peek();
    const auto found = std::ranges::find(all, id, &TarvikListing::id);
    if (found == all.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - all.begin());
}

std::optional<TarvikListing> TarvikOrbStore::listing(const std::string& id) const
{
    (void)m_listings.get();
    if (const auto index = indexOf(id))
        return m_listings.peek()[*index];
    return std::nullopt;
}

void TarvikOrbStore::install(const std::string& id)
{
    const auto index = indexOf(id);
    if (!index)
        return;
    // The stored date is the mark that this install was counted. As withdraw keeps it, an agent
    // that is listed again and installed again keeps its first date, and its new count does not
    // rise.
    if (!m_installedAt.peek().contains(id)) {
        m_installedAt.mutate([&](auto& dates) { dates[id] = m_clock->now(); });
        m_listings.mutate([&](auto& all) { ++all[*index].installs; });
    }
    // Also runs for a repeated install, which gives an earlier failed write another try.
    save();
}

void TarvikOrbStore::publish(const TarvikAgentDefinition& definition, bool official)
{
    // An id already listed keeps its listing unchanged, and nothing is written.
    if (indexOf(definition.id))
        return;
    m_listings.mutate([&](auto& all) {
        all.push_back({.id = definition.id,
                       .definition = TarvikStore::shareable(definition),
                       .publisher = m_account.peek(),
                       .isOfficial = official,
                       .published = m_clock->now(),
                       .installs = 0,
                       .reviews = {}});
    });
    save();
}

void TarvikOrbStore::withdraw(const std::string& id)
{
    if (indexOf(id))
        m_listings.mutate([&](auto& all) { std::erase_if(all, [&](const auto& listed) { return listed.id == id; }); });
    save();
}

TarvikReviewEligibility TarvikOrbStore::eligibility(const std::string& id) const
{
    const auto listed = listing(id);
    if (!listed)
        return TarvikReviewEligibility::yourOwn();
    const auto& dates = m_installedAt.get();
    const auto& counts = m_runs.get();
    const auto installed = dates.find(id);
    const auto runs = counts.find(id);
    // A missing date is passed as none and a missing count as 0, so an agent that was never
    // installed or run can still be judged.
    return TarvikStore::eligibility(account(),
                                    installed == dates.end() ? std::nullopt : std::optional(installed->second),
                                    runs == counts.end() ? 0 : runs->second, *listed, m_clock->now());
}

TarvikReviewEligibility TarvikOrbStore::review(const std::string& id, std::int64_t stars, const std::string& text)
{
    const auto verdict = eligibility(id);
    using Kind = TarvikReviewEligibility::Kind;
    // alreadyReviewed may go on as well, because the new review replaces the old one below.
    if (verdict.kind != Kind::allowed && verdict.kind != Kind::alreadyReviewed)
        return verdict;
    const auto index = indexOf(id);
    const auto installed = m_installedAt.peek().find(id);
    // Both are used without a further test below, so neither may be missing, whatever the verdict
    // says.
    if (!index || installed == m_installedAt.peek().end())
        return verdict;
    const auto now = m_clock->now();
    const auto runs = m_runs.peek().find(id);
    const std::string& author = m_account.peek();
    m_listings.mutate([&](auto& all) {
        auto& reviews = all[*index].reviews;
        // Removing the author's earlier review first leaves at most one for each account. The new
        // one goes to the end under a new id, with the days held and the runs as they stand now;
        // later runs do not change it.
        std::erase_if(reviews, [&](const auto& earlier) { return earlier.account == author; });
        reviews.emplace_back(tarvik::Uuid::random(), author, stars, tarvik::text::trimmingWhitespaceAndNewlines(text),
                             now, TarvikStore::heldDays(installed->second, now),
                             runs == m_runs.peek().end() ? 0 : runs->second);
    });
    save();
    // A replaced review is also answered with allowed, not with alreadyReviewed.
    return TarvikReviewEligibility::allowed();
}

void TarvikOrbStore::countRun(const std::string& id)
{
    if (!indexOf(id))
        return;
    m_runs.mutate([&](auto& counts) {
        // A first run creates the entry at 0 and raises it to 1. The count stops at the largest
        // value, since going past it would be undefined behaviour.
        auto& count = counts[id];
        if (count < INT64_MAX)
            ++count;
    });
    save();
}

void TarvikOrbStore::save()
{
    const StoreSaved saved{m_listings.peek(), m_installedAt.peek(), m_runs.peek()};
    // The text is complete before it is handed over, so later changes cannot mix into this write.
    // The callback reaches the store through this; m_writer is declared last and so destroyed
    // first, while m_saveProblem still exists.
    m_writer.write(m_url, tarvik::json::dump(tarvik::json::encode(saved)),
                   [this](const std::optional<std::string>& failure) {
                       m_saveProblem = failure ? std::optional<std::string>("The agent store could not be saved to " +
                                                                            m_url.string() + ": " + *failure)
                                               : std::nullopt;
                   });
}
