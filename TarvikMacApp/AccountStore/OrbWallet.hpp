#pragma once

#include "TarvikKit/Usage/Calendar.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Task.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikViews/Observation.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::http {
class Client;
}

// The signed-in account's credits as the backend keeps them: the balance of its wallet row and the
// newest rows of its credit ledger, from which it derives this week's spend and the spend per day.
// Lives on the main thread; the reads run on worker threads and hand their results back through
// the main queue. Holds one account's figures at a time and stores nothing on disk.
class TarvikOrbWallet {
public:
    // One row of the account's credit ledger.
    struct Entry {
        std::int64_t id = 0;
        // Negative when credits were spent.
        std::int64_t delta = 0;
        // "spend" when the row has none.
        std::string reason;
        std::optional<std::string> model;
        tarvik::Date at;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Gives the current access token, or none when nobody is signed in. Called on a worker thread
    // with that worker's stop token, so it may wait for a token to be renewed.
    using TokenSource = std::function<std::optional<std::string>(std::stop_token)>;

    static constexpr std::size_t entryLimit = 500;
    static constexpr const char* signInAgainMessage = "Could not read your account — sign in again.";
    static constexpr const char* unreachableMessage = "Could not reach the account.";

    explicit TarvikOrbWallet(tarvik::MainQueue& queue = tarvik::MainQueue::shared(),
                             const tarvik::Clock& clock = tarvik::SystemClock::shared());
    ~TarvikOrbWallet();
    TarvikOrbWallet(const TarvikOrbWallet&) = delete;
    TarvikOrbWallet& operator=(const TarvikOrbWallet&) = delete;

    // Credits left on the account; none until the wallet row was first read.
    const std::optional<std::int64_t>& balance() const { return m_balance.get(); }
    // The ledger rows, newest first.
    const std::vector<Entry>& entries() const { return m_entries.get(); }
    // The sentence of the last failed read; none after a refresh that read everything.
    const std::optional<std::string>& lastError() const { return m_lastError.get(); }

    // Reads the wallet row and then the ledger with the token `token` gives. The error and the
    // balance change when the first read comes back, the entries when the second does. A failed
    // read sets `lastError` and leaves the figures it would have replaced alone. `finished` runs
    // on the main thread once the refresh is over, whatever came of it. Refreshes may overlap; the
    // one that comes back last wins.
    void refresh(TokenSource token, std::function<void()> finished = {});
    // Takes the balance the backend reported with another answer (a model reply), without a read.
    void note(std::int64_t balance);
    // Forgets the account's figures, as on sign-out or a change of account: no balance, no
    // entries, no error. Refreshes still running are cancelled and write nothing.
    void clear();

    // Credits spent in the last 604800 seconds.
    std::int64_t spentThisWeek() const;
    // Credits spent on each of the last `days` days, oldest first, ending with today.
    std::vector<std::pair<tarvik::Date, std::int64_t>> byDay(
        int days, const TarvikCalendar& calendar = TarvikCalendar::current()) const;

private:
    // Runs `change` unless the wallet was cleared since the refresh that sends it began.
    void apply(std::uint64_t generation, const std::function<void()>& change);
    void finish(std::uint64_t refresh, const std::function<void()>& finished);

    const tarvik::Clock& m_clock;
    std::unique_ptr<tarvik::http::Client> m_client;
    tarvik::views::Tracked<std::optional<std::int64_t>> m_balance;
    tarvik::views::Tracked<std::vector<Entry>> m_entries;
    tarvik::views::Tracked<std::optional<std::string>> m_lastError;
    // Bumped by `clear`, so that what an older refresh hands back is dropped.
    std::uint64_t m_generation = 0;
    std::uint64_t m_nextRefresh = 0;
    std::map<std::uint64_t, tarvik::Task> m_refreshes;
    // Nothing a refresh hands back touches a wallet that is gone.
    tarvik::WorkHandoff m_handoff;
};
