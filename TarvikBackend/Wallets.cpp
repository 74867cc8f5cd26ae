/*
 * Keeps account credits in the store's wallets, credit_entries and routes tables, moving them for
 * builds and top-ups. A build first goes through the reserve step, which debits the wallet, writes
 * a negative ledger entry and may open or use up a route. The Reservation it returns holds the row
 * ids and the ticket that a later refund needs to undo exactly those changes. Top-ups arrive
 * through the grant and credit steps and sit in their own column, and the balance is the sum of
 * both columns.
 */
#include "TarvikBackend/Wallets.hpp"

#include "TarvikBackend/Store.hpp"
#include "TarvikKit/Model/ModelTable.hpp"
#include "TarvikPlatform/Hash.hpp"

#include <algorithm>

namespace tarvik::backend {

void Wallets::open(const std::string& userID)
{
    m_store.execute("INSERT INTO wallets(user_id, credits, topups, updated_at) VALUES(?, ?, 0, ?) "
                    "ON CONFLICT(user_id) DO NOTHING",
                    {userID, m_startingCredits, now()});
}

// An account without a wallet row reads as 0, the same as one that has spent everything.
std::int64_t Wallets::balance(const std::string& userID)
{
    const auto rows = m_store.query("SELECT credits + topups FROM wallets WHERE user_id = ?", {userID});
    return rows.empty() ? 0 : std::get<std::int64_t>(rows.front().front());
}

// The result is set only at the end of the transaction body, so the early return on a short
// balance leaves it empty. Until that return the body has only read, so nothing needs undoing.
std::optional<Wallets::Reservation> Wallets::reserve(const std::string& userID, std::int64_t cost,
                                                     const std::string& model, const std::optional<Route>& route)
{
    // Routes are matched by this hash, so a reply finds its route only when its message equals the
    // question's byte for byte.
    const std::string messageHash = route ? sha256Hex(route->message) : std::string();
    const double at = m_clock.now().unixSeconds();
    std::optional<Reservation> reservation;
    m_store.transaction([&] {
        Reservation taken;
        taken.cost = cost;
        if (route && !route->opens) {
            // Takes the oldest unused route still within its lifetime; two equal questions thus
            // leave two routes, used up one after the other.
            const auto open = m_store.query("SELECT id, paid FROM routes WHERE user_id = ? AND message_hash = ? AND "
                                            "used_by IS NULL AND created_at > ? ORDER BY id LIMIT 1",
                                            {userID, messageHash, at - routeLifetime});
            if (!open.empty()) {
                taken.usedRoute = std::get<std::int64_t>(open.front()[0]);
                // A reply costing 4 with 1 already paid is charged 3; one costing 1 with 2 paid is
                // charged 0, never a negative amount.
                taken.cost = std::max<std::int64_t>(0, cost - std::get<std::int64_t>(open.front()[1]));
            }
        }
        // Top-ups count in the check but the debit falls on credits alone, which may go below
        // zero: credits 2 and topups 10 at cost 5 become -3 and 10, a balance of 7.
        if (taken.cost > 0) {
            // The check and the debit are one statement, so concurrent builds cannot both pass the
            // check with credits only one of them can have.
            if (m_store.execute("UPDATE wallets SET credits = credits - ?, updated_at = ? "
                                "WHERE user_id = ? AND credits + topups >= ?",
                                {taken.cost, now(), userID, taken.cost}) == 0)
                return;
            const auto rows = m_store.query("INSERT INTO credit_entries(user_id, delta, reason, model, created_at) "
                                            "VALUES(?, ?, ?, ?, ?) RETURNING id",
                                            {userID, -taken.cost, std::string("build"), model, now()});
            taken.entryID = std::get<std::int64_t>(rows.front().front());
        }
        // Tickets start at 1, so 0 in a reservation means that no route was taken.
        if (taken.usedRoute != 0) {
            taken.ticket = ++m_tickets;
            m_store.execute("UPDATE routes SET used_by = ? WHERE id = ?", {taken.ticket, taken.usedRoute});
        }
        // Expired routes of this user are cleared here, with the bound that complements the
        // lookup's: exactly 600 seconds old is already expired.
        if (route && route->opens) {
            m_store.execute("DELETE FROM routes WHERE user_id = ? AND created_at <= ?", {userID, at - routeLifetime});
            const auto rows = m_store.query(
                "INSERT INTO routes(user_id, message_hash, paid, created_at) VALUES(?, ?, ?, ?) RETURNING id",
                {userID, messageHash, cost, at});
            taken.openedRoute = std::get<std::int64_t>(rows.front().front());
        }
        // Read inside the transaction, after the debit, so it already reflects this build's cost.
        taken.balance = balance(userID);
        reservation = taken;
    });
    return reservation;
}

void Wallets::refund(const std::string& userID, const Reservation& reservation)
{
    m_store.transaction([&] {
        // The credits come back with the entry the reservation made, so that a second refund of
        // the same build finds nothing to give back.
        if (reservation.entryID != 0 && m_store.execute("DELETE FROM credit_entries WHERE id = ? AND user_id = ?",
                                                        {reservation.entryID, userID}) > 0)
            m_store.execute("UPDATE wallets SET credits = credits + ?, updated_at = ? WHERE user_id = ?",
                            {reservation.cost, now(), userID});
        // An unanswered question routes nothing; an unanswered reply leaves its route to the retry.
        if (reservation.openedRoute != 0)
            m_store.execute("DELETE FROM routes WHERE id = ? AND user_id = ?", {reservation.openedRoute, userID});
        // The ticket must still match, so a repeated refund does not free a route that another
        // reply has taken since.
        if (reservation.usedRoute != 0)
            m_store.execute("UPDATE routes SET used_by = NULL WHERE id = ? AND used_by = ?",
                            {reservation.usedRoute, reservation.ticket});
    });
}

std::optional<std::int64_t> Wallets::grant(const std::string& email, std::int64_t credits)
{
    std::optional<std::int64_t> balanceAfter;
    m_store.transaction([&] {
        const auto rows = m_store.query("SELECT id FROM users WHERE email = ?", {email});
        if (rows.empty())
            return;
        balanceAfter = credit(std::get<std::string>(rows.front().front()), credits, "grant");
    });
    return balanceAfter;
}

// Opening the wallet first guarantees a row for the update. An account without one therefore also
// gets the starting credits: with 10 of those, a credit of 5 returns 15.
std::int64_t Wallets::credit(const std::string& userID, std::int64_t credits, const std::string& reason)
{
    open(userID);
    m_store.execute("UPDATE wallets SET topups = topups + ?, updated_at = ? WHERE user_id = ?",
                    {credits, now(), userID});
    m_store.execute("INSERT INTO credit_entries(user_id, delta, reason, model, created_at) VALUES(?, ?, ?, NULL, ?)",
                    {userID, credits, reason, now()});
    return balance(userID);
}

std::string Wallets::now() const
{
    return iso8601(m_clock.now(), true);
}

// The application's estimate: the largest models cost double, and the "max" effort doubles again
// ("ultra" triples). Model ids stand for the display names the estimate is written for.
std::int64_t Wallets::cost(std::string_view model, const std::optional<std::string>& effort)
{
    // A large model at "ultra" costs 2 * 3 = 6, a small one at "max" 2. A missing or other effort
    // leaves the multiplier alone, so the lowest result is 1, equal to leastCost.
    std::int64_t multiplier = wire::identify(model).large ? 2 : 1;
    if (effort == "ultra")
        multiplier *= 3;
    else if (effort == "max")
        multiplier *= 2;
    return multiplier;
}

} // namespace tarvik::backend
