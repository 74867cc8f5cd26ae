#pragma once

#include "TarvikKit/ProjectRecords/AccountRepository.hpp"
#include "TarvikPlatform/SerialQueue.hpp"

namespace TarvikKit {

// Holds at most one account in memory. Its calls run one at a time on its own queue, so a read
// never sees half of a replacement; none waits or fails.
class MockAccountRepository final : public AccountRepository {
public:
    explicit MockAccountRepository(std::optional<AppleAccount> account);

    std::optional<AppleAccount> appleAccount() override;
    // Replaces the held account whole, whatever its fields hold.
    void connect(const AppleAccount& account) override;

    // An account made of fixed sample identifiers, for the diagnostics that show this layer.
    static AppleAccount sample();

private:
    std::optional<AppleAccount> m_account; // touched only on m_queue
    tarvik::SerialQueue m_queue;           // last: stopped before the state it works on goes
};

} // namespace TarvikKit
