#include "TarvikKit/ProjectRecords/MockAccountRepository.hpp"

namespace TarvikKit {

MockAccountRepository::MockAccountRepository(std::optional<AppleAccount> account) : m_account(std::move(account))
{}

std::optional<AppleAccount> MockAccountRepository::appleAccount()
{
    return m_queue.sync([this] { return m_account; });
}

void MockAccountRepository::connect(const AppleAccount& account)
{
    m_queue.sync([this, account] { m_account = account; });
}

AppleAccount MockAccountRepository::sample()
{
    return AppleAccount{*tarvik::Uuid::parse("5A1E0C3B-7D2F-4B8A-9C61-0E4F3A2B1C0D"),
                        *tarvik::Uuid::parse("0F9E8D7C-6B5A-4938-8271-605F4E3D2C1B"),
                        "57246542-96fe-1a63-e053-0824d011072a",
                        "2X9R4HXF34",
                        "A1B2C3D4E5",
                        {"app.viruviredaro.habits", "app.viruviredaro.habits.widgets"}};
}

} // namespace TarvikKit
