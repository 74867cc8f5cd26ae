#pragma once

#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::backend {

class Store;

// Each account's credits: a wallet row made with the starting grant, and a ledger entry for every
// charge.
class Wallets {
public:
    static constexpr std::int64_t startingCredits = 50;

    Wallets(Store& store, const Clock& clock) : m_store(store), m_clock(clock) {}

    // Makes the wallet of a new account; leaves an existing one alone.
    void open(const std::string& userID);
    // Credits plus top-ups.
    std::int64_t balance(const std::string& userID);
    // Takes `cost` credits for one build of `model` and records it; answers the new balance.
    std::int64_t charge(const std::string& userID, std::int64_t cost, const std::string& model);

    // What one build costs, from the provider model id and the effort it is sent with.
    static std::int64_t cost(std::string_view model, const std::optional<std::string>& effort);

private:
    Store& m_store;
    const Clock& m_clock;
};

} // namespace tarvik::backend
