#pragma once

#include "TarvikPlatform/Time.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::backend {

class Store;

// Each account's credits: a wallet row made with the starting grant, and a ledger entry for every
// change after it, so that the ledger always adds up to what the wallet lost or gained.
class Wallets {
public:
    // Credits taken for one build before its provider is called.
    struct Reservation {
        // 0 when the build cost nothing and so has no ledger entry.
        std::int64_t entryID = 0;
        std::int64_t cost = 0;
        // The balance once the cost is taken.
        std::int64_t balance = 0;
        // The route this build opened or used up, 0 for none.
        std::int64_t openedRoute = 0;
        std::int64_t usedRoute = 0;
        // Marks the route this build used up as its own, so that only its own refund frees it.
        std::int64_t ticket = 0;
    };

    // A turn the dispatcher routes costs what its reply costs: the dispatcher's question is paid
    // when it is asked and opens a route for the message it quotes, and the first reply to that
    // same message within `routeLifetime` is charged only what it costs beyond that. Nothing
    // the client says makes a build a route's; only a paid question of the dispatcher does.
    struct Route {
        // The person's message, as the dispatcher's question quotes it or as the reply ends with it.
        std::string message;
        // Whether this build is the dispatcher's question, rather than a reply that may use a route.
        bool opens = false;
    };
    static constexpr double routeLifetime = 600;

    Wallets(Store& store, const Clock& clock, std::int64_t startingCredits)
        : m_store(store), m_clock(clock), m_startingCredits(startingCredits)
    {}

    // Makes the wallet of a new account; leaves an existing one alone.
    void open(const std::string& userID);
    // Credits plus top-ups.
    std::int64_t balance(const std::string& userID);
    // Takes `cost` credits for one build of `model` in one transaction with its ledger entry,
    // less what a route of `route` already paid; nullopt, taking nothing, when the balance is below
    // the cost. Throws StoreError.
    std::optional<Reservation> reserve(const std::string& userID, std::int64_t cost, const std::string& model,
                                       const std::optional<Route>& route = std::nullopt);
    // Gives back a reservation whose build was not answered, with its ledger entry; a route it
    // opened is closed, and one it used is free for the next reply again. A reservation given
    // back once is not given back again.
    void refund(const std::string& userID, const Reservation& reservation);
    // Adds `credits` to the top-ups of the account with this address and records the grant;
    // nullopt when no account has it.
    std::optional<std::int64_t> grant(const std::string& email, std::int64_t credits);
    // Adds `credits` to the top-ups of an account with a ledger entry giving `reason`; the balance
    // after. Called inside a transaction of the store, so the credits and their entry go together.
    std::int64_t credit(const std::string& userID, std::int64_t credits, const std::string& reason);

    // What one build costs, from the provider model id and the effort it is sent with: at least
    // `leastCost`.
    static constexpr std::int64_t leastCost = 1;
    static std::int64_t cost(std::string_view model, const std::optional<std::string>& effort);

private:
    // The time a change is made, as the wallet row and the ledger keep it.
    std::string now() const;

    Store& m_store;
    const Clock& m_clock;
    std::int64_t m_startingCredits;
    std::atomic<std::int64_t> m_tickets{0};
};

} // namespace tarvik::backend
