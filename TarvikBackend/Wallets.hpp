#pragma once

#include "TarvikPlatform/Time.hpp"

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
        std::int64_t entryID = 0;
        std::int64_t cost = 0;
        // The balance once the cost is taken.
        std::int64_t balance = 0;
    };

    Wallets(Store& store, const Clock& clock, std::int64_t startingCredits)
        : m_store(store), m_clock(clock), m_startingCredits(startingCredits)
    {}

    // Makes the wallet of a new account; leaves an existing one alone.
    void open(const std::string& userID);
    // Credits plus top-ups.
    std::int64_t balance(const std::string& userID);
    // Takes `cost` credits for one build of `model` in one transaction with its ledger entry;
    // nullopt, taking nothing, when the balance is below the cost. Throws StoreError.
    std::optional<Reservation> reserve(const std::string& userID, std::int64_t cost, const std::string& model);
    // Gives back a reservation whose build was not answered, with its ledger entry. A reservation
    // given back once is not given back again.
    void refund(const std::string& userID, const Reservation& reservation);
    // Adds `credits` to the top-ups of the account with this address and records the grant;
    // nullopt when no account has it.
    std::optional<std::int64_t> grant(const std::string& email, std::int64_t credits);
    // Adds `credits` to the top-ups of an account with a ledger entry giving `reason`; the balance
    // after. Called inside a transaction of the store, so the credits and their entry go together.
    std::int64_t credit(const std::string& userID, std::int64_t credits, const std::string& reason);

    // What one build costs, from the provider model id and the effort it is sent with.
    static std::int64_t cost(std::string_view model, const std::optional<std::string>& effort);

private:
    // The time a change is made, as the wallet row and the ledger keep it.
    std::string now() const;

    Store& m_store;
    const Clock& m_clock;
    std::int64_t m_startingCredits;
};

} // namespace tarvik::backend
