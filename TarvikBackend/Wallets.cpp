#include "TarvikBackend/Wallets.hpp"

#include "TarvikBackend/Store.hpp"

namespace tarvik::backend {

void Wallets::open(const std::string& userID)
{
    m_store.execute("INSERT INTO wallets(user_id, credits, topups) VALUES(?, ?, 0) ON CONFLICT(user_id) DO NOTHING",
                    {userID, startingCredits});
}

std::int64_t Wallets::balance(const std::string& userID)
{
    const auto rows = m_store.query("SELECT credits + topups FROM wallets WHERE user_id = ?", {userID});
    return rows.empty() ? 0 : std::get<std::int64_t>(rows.front().front());
}

std::int64_t Wallets::charge(const std::string& userID, std::int64_t cost, const std::string& model)
{
    std::int64_t balanceAfter = 0;
    m_store.transaction([&] {
        m_store.execute("UPDATE wallets SET credits = credits - ? WHERE user_id = ?", {cost, userID});
        m_store.execute("INSERT INTO credit_entries(user_id, delta, reason, model, created_at) VALUES(?, ?, ?, ?, ?)",
                        {userID, -cost, std::string("build"), model, iso8601(m_clock.now(), true)});
        balanceAfter = balance(userID);
    });
    return balanceAfter;
}

// The application's estimate: the largest models cost double, and the "max" effort doubles again
// ("ultra" triples). Model ids stand for the display names the estimate is written for.
std::int64_t Wallets::cost(std::string_view model, const std::optional<std::string>& effort)
{
    const bool large = model.starts_with("claude-opus") || model.starts_with("kimi");
    std::int64_t multiplier = large ? 2 : 1;
    if (effort == "ultra")
        multiplier *= 3;
    else if (effort == "max")
        multiplier *= 2;
    return multiplier;
}

} // namespace tarvik::backend
