#pragma once

#include "TarvikBackend/Exchange.hpp"
#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::backend {

class Store;
class Wallets;

// Invitation codes: a person registers the codes their links carry, and another person redeems
// one once for credits. Both are limited per account, so that codes can be neither hoarded nor
// guessed.
class InviteFunction {
public:
    static constexpr std::int64_t issuesPerDay = 50;
    static constexpr std::int64_t redeemsPerHour = 20;

    InviteFunction(Store& store, Wallets& wallets, const Clock& clock, std::int64_t credits)
        : m_store(store), m_wallets(wallets), m_clock(clock), m_credits(credits)
    {}

    // POST /functions/v1/invite for the signed-in `userID`: {"verb": "issue" | "redeem", "code"}.
    ServerResponse handle(const ServerRequest& request, const std::string& userID);
    // GET /invite/<code>: a page that hands the code to the application.
    static ServerResponse page(std::string_view code);

private:
    ServerResponse issue(const std::string& code, const std::string& userID);
    ServerResponse redeem(const std::string& code, const std::string& userID);

    Store& m_store;
    Wallets& m_wallets;
    const Clock& m_clock;
    std::int64_t m_credits;
};

} // namespace tarvik::backend
