#pragma once

#include "TarvikKit/ProjectRecords/AccountRepository.hpp"
#include "TarvikPlatform/SerialQueue.hpp"

// Holds at most one account in memory. Its calls run one at a time on its own queue, so a read
// never sees half of a replacement; none waits or fails.
class TarvikMockAccountRepository final : public TarvikAccountRepository {
public:
    explicit TarvikMockAccountRepository(std::optional<TarvikAppleAccount> account);

    std::optional<TarvikAppleAccount> appleAccount() override;
    // Replaces the held account whole, whatever its fields hold.
    void connect(const TarvikAppleAccount& account) override;

    // An account made of fixed sample identifiers, for the diagnostics that show this layer.
    static TarvikAppleAccount sample();

private:
    std::optional<TarvikAppleAccount> m_account; // touched only on m_queue
    tarvik::SerialQueue m_queue;                 // last: stopped before the state it works on goes
};
