/*
 * Keeps one optional account behind a queue that both reading and replacing pass through, and
 * offers a fixed sample to fill it with.
 */
#include "TarvikKit/ProjectRecords/MockAccountRepository.hpp"

TarvikMockAccountRepository::TarvikMockAccountRepository(std::optional<TarvikAppleAccount> account)
    : m_account(std::move(account))
{}

std::optional<TarvikAppleAccount> TarvikMockAccountRepository::appleAccount()
{
    return m_queue.sync([this] { return m_account; });
}

void TarvikMockAccountRepository::connect(const TarvikAppleAccount& account)
{
    // The account is captured by value, so the queued work uses its own copy.
    m_queue.sync([this, account] { m_account = account; });
}

TarvikAppleAccount TarvikMockAccountRepository::sample()
{
    // The parse results are dereferenced unchecked, so both literals must stay well-formed UUIDs.
    return TarvikAppleAccount{*tarvik::Uuid::parse("5A1E0C3B-7D2F-4B8A-9C61-0E4F3A2B1C0D"),
                              *tarvik::Uuid::parse("0F9E8D7C-6B5A-4938-8271-605F4E3D2C1B"),
                              "57246542-96fe-1a63-e053-0824d011072a",
                              "2X9R4HXF34",
                              "A1B2C3D4E5",
                              {"app.viruviredaro.habits", "app.viruviredaro.habits.widgets"}};
}
