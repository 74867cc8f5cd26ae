#include "TarvikMacApp/AccountStore/OrbWallet.hpp"

#include "TarvikKit/Usage/TokenCount.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <iterator>
#include <limits>

namespace {

using WalletRows = std::vector<tarvik::json::Value>;

// Reads one table of the backend. Any answer but a JSON array of objects gives nothing, whatever
// its status: error answers come as a JSON object.
std::optional<WalletRows> walletReadTable(tarvik::http::Client& client, const std::string& url, const std::string& key,
                                          const std::string& token, std::stop_token stop)
{
    tarvik::http::Response response;
    try {
        response = client.send({.method = "GET",
                                .url = url,
                                .headers = tarvik::hosted::signedHeaders(key, token),
                                .timeout = std::chrono::seconds(20)},
                               std::move(stop));
    } catch (const tarvik::http::Error&) {
        return std::nullopt;
    }
    auto answer = tarvik::hosted::rowsOrNothing(response.body);
    if (!answer)
        return std::nullopt;
    return WalletRows(std::make_move_iterator(answer->begin()), std::make_move_iterator(answer->end()));
}

// A whole number the row holds under `key`; none for a missing key, another type or a number too
// large for the balance to hold.
std::optional<std::int64_t> walletInteger(const tarvik::json::Value& row, const char* key)
{
    const auto found = row.find(key);
    if (found == row.end() || !found->is_number_integer())
        return std::nullopt;
    if (found->is_number_unsigned() &&
        found->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return found->get<std::int64_t>();
}

std::optional<std::string> walletText(const tarvik::json::Value& row, const char* key)
{
    const auto found = row.find(key);
    if (found == row.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The balance is credits plus top-ups; a missing or malformed column counts 0, and so does a
// missing row.
std::int64_t walletBalance(const WalletRows& rows)
{
    if (rows.empty())
        return 0;
    return tarvik::saturatingAdd(walletInteger(rows.front(), "credits").value_or(0),
                                 walletInteger(rows.front(), "topups").value_or(0));
}

// The ledger rows that read, in order; a row without integer "id" and "delta" or without a
// readable "created_at" is skipped.
std::vector<TarvikOrbWallet::Entry> walletEntries(const WalletRows& rows)
{
    std::vector<TarvikOrbWallet::Entry> entries;
    for (const auto& row : rows) {
        if (entries.size() == TarvikOrbWallet::entryLimit)
            break;
        const auto id = walletInteger(row, "id");
        const auto delta = walletInteger(row, "delta");
        const auto createdAt = walletText(row, "created_at");
        const auto at = createdAt ? tarvik::parseIso8601(*createdAt) : std::nullopt;
        if (!id || !delta || !at)
            continue;
        entries.push_back({*id, *delta, walletText(row, "reason").value_or("spend"), walletText(row, "model"), *at});
    }
    return entries;
}

// Credits an entry spent: the negated delta of a negative one, 0 otherwise.
std::int64_t walletSpent(const TarvikOrbWallet::Entry& entry)
{
    if (entry.delta >= 0)
        return 0;
    return entry.delta == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                                   : -entry.delta;
}

} // namespace

TarvikOrbWallet::TarvikOrbWallet(tarvik::MainQueue& queue, const tarvik::Clock& clock)
    : m_clock(clock), m_client(std::make_unique<tarvik::http::CurlHttpClient>()), m_handoff(queue.poster())
{}

TarvikOrbWallet::~TarvikOrbWallet()
{
    // The workers use the client; let them end before it goes.
    m_refreshes.clear();
}

void TarvikOrbWallet::refresh(TokenSource token, std::function<void()> finished)
{
    const std::uint64_t refreshID = m_nextRefresh++;
    const std::uint64_t generation = m_generation;
    // Everything the worker hands back runs on the main thread, and only while the wallet lives.
    auto handBack = [back = m_handoff.handBacker(), this](std::function<void(TarvikOrbWallet&)> job) {
        back([this, job = std::move(job)] { job(*this); });
    };
    const auto key = TarvikSupabaseConfig::anonKey();
    if (!key) {
        handBack([finished](TarvikOrbWallet&) {
            if (finished)
                finished();
        });
        return;
    }
    const std::string base = TarvikSupabaseConfig::projectURL();
    m_handoff.startIn(
        m_refreshes[refreshID],
        [this, handBack, token = std::move(token), finished = std::move(finished), client = m_client.get(), key = *key,
         base, refreshID, generation](std::stop_token stop) -> tarvik::WorkHandoff::Job {
            const auto end = [&](std::function<void(TarvikOrbWallet&)> change) -> tarvik::WorkHandoff::Job {
                return [this, change = std::move(change), finished, refreshID, generation] {
                    apply(generation, [&] { change(*this); });
                    finish(refreshID, finished);
                };
            };
            const auto accessToken = token(stop);
            if (!accessToken)
                return end([](TarvikOrbWallet& wallet) { wallet.m_lastError = std::string(signInAgainMessage); });
            const auto walletRows = walletReadTable(*client, base + "/rest/v1/wallets?select=credits,topups", key,
                                                    *accessToken, stop);
            if (!walletRows)
                return end([](TarvikOrbWallet& wallet) { wallet.m_lastError = std::string(unreachableMessage); });
            handBack([balance = walletBalance(*walletRows), generation](TarvikOrbWallet& wallet) {
                wallet.apply(generation, [&] {
                    wallet.m_lastError = std::nullopt;
                    wallet.m_balance = balance;
                });
            });
            const auto ledgerRows = walletReadTable(
                *client,
                base +
                    "/rest/v1/credit_entries?select=id,delta,reason,model,created_at&order=created_at.desc&limit=500",
                key, *accessToken, stop);
            // The screens show the error rather than an empty ledger that would read as nothing spent.
            if (!ledgerRows)
                return end([](TarvikOrbWallet& wallet) { wallet.m_lastError = std::string(unreachableMessage); });
            return end([entries = walletEntries(*ledgerRows)](TarvikOrbWallet& wallet) {
                wallet.m_entries.mutate([&](std::vector<Entry>& list) { list = entries; });
            });
        });
}

void TarvikOrbWallet::note(std::int64_t balance)
{
    m_balance = balance;
}

void TarvikOrbWallet::clear()
{
    ++m_generation;
    for (auto& [refreshID, task] : m_refreshes)
        task.cancel();
    m_balance = std::nullopt;
    m_entries = std::vector<Entry>{};
    m_lastError = std::nullopt;
}

void TarvikOrbWallet::apply(std::uint64_t generation, const std::function<void()>& change)
{
    if (generation == m_generation)
        change();
}

void TarvikOrbWallet::finish(std::uint64_t refresh, const std::function<void()>& finished)
{
    // The worker handed this back as its last act, so joining it here waits for nothing.
    m_refreshes.erase(refresh);
    if (finished)
        finished();
}

std::int64_t TarvikOrbWallet::spentThisWeek() const
{
    const tarvik::Date weekAgo = m_clock.now().adding(-604800);
    std::int64_t spent = 0;
    for (const Entry& entry : m_entries.get()) {
        if (entry.at >= weekAgo)
            spent = tarvik::saturatingAdd(spent, walletSpent(entry));
    }
    return spent;
}

std::vector<std::pair<tarvik::Date, std::int64_t>> TarvikOrbWallet::byDay(int days,
                                                                          const TarvikCalendar& calendar) const
{
    std::map<tarvik::Date, std::int64_t> totals;
    for (const Entry& entry : m_entries.get()) {
        if (entry.delta < 0) {
            auto& total = totals[calendar.startOfDay(entry.at)];
            total = tarvik::saturatingAdd(total, walletSpent(entry));
        }
    }
    const tarvik::Date today = calendar.startOfDay(m_clock.now());
    std::vector<std::pair<tarvik::Date, std::int64_t>> result;
    for (int back = days - 1; back >= 0; --back) {
        const auto moved = calendar.addingDays(-back, today);
        if (!moved)
            continue;
        const tarvik::Date day = calendar.startOfDay(*moved);
        const auto found = totals.find(day);
        result.emplace_back(day, found == totals.end() ? 0 : found->second);
    }
    return result;
}
