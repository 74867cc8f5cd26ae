/*
 * Keeps the last known credit balance and estimates what a request costs. A balance arrives either
 * from a response header through note or from the wallet row through refresh; both store it with
 * remember, and cached reads it back until forget removes it. An unusable answer gives nothing and
 * leaves the stored balance as it was, so nothing and a balance of zero are different results.
 */
#include "TarvikServices/ModelCatalogue/ServerCredits.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikServices/Supabase/SupabaseSession.hpp"

#include <charconv>

namespace {

constexpr std::string_view creditsKey = "tarvik.credits.server";

// A base-10 integer with at most one sign and nothing around it.
std::optional<std::int64_t> creditsValue(std::string_view text)
{
    const bool hasSign = !text.empty() && (text.front() == '+' || text.front() == '-');
    // Rejects an empty text and a lone sign. It also guarantees that the text.front() below has a
    // character to read.
    if (text.size() == (hasSign ? 1u : 0u))
        return std::nullopt;
    // Checking the digits before the plus sign is dropped matters: "+-5" fails here, whereas
    // stripping the plus first would leave "-5", which from_chars accepts.
    for (std::size_t index = hasSign ? 1 : 0; index < text.size(); ++index) {
        if (text[index] < '0' || text[index] > '9')
            return std::nullopt;
    }
    // from_chars reads a minus sign but not a plus sign.
    if (text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Catches overflow: "9223372036854775808" is all digits but one above the largest 64-bit
    // value, so it gives nothing.
    if (problem != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<TarvikServerCredits::Snapshot> TarvikServerCredits::note(const tarvik::http::Response* response)
{
    if (!response)
        return std::nullopt;
    const auto header = response->header("X-Tarvik-Credits");
    if (!header || header->empty())
        return std::nullopt;
    const auto credits = creditsValue(*header);
    if (!credits)
        return std::nullopt;
    remember({*credits});
    // Answers the parsed value directly, not by reading back the store, which is written in the
    // background.
    return Snapshot{*credits};
}

std::optional<TarvikServerCredits::Snapshot> TarvikServerCredits::cached()
{
    const auto stored = tarvik::UserDefaults::standard()->value(creditsKey);
    // The stored value is checked for shape before use, so a missing entry, a non-object or a
    // non-integer balance counts as nothing cached.
    if (!stored || !stored->is_object())
        return std::nullopt;
    const auto credits = stored->find("credits");
    if (credits == stored->end() || !credits->is_number_integer())
        return std::nullopt;
    return Snapshot{credits->get<std::int64_t>()};
}

void TarvikServerCredits::forget()
{
    tarvik::UserDefaults::standard()->remove(creditsKey);
}

void TarvikServerCredits::remember(Snapshot snapshot)
{
    tarvik::UserDefaults::standard()->setValueInBackground(creditsKey, {{"credits", snapshot.credits}});
}

std::optional<TarvikServerCredits::Snapshot> TarvikServerCredits::refresh(tarvik::http::Client& session,
                                                                          std::stop_token stop)
{
    const auto key = TarvikSupabaseConfig::anonKey();
    const auto access = tarvik::hosted::storedToken(TarvikSupabaseSession::accessAccount);
    // Without both the project key and a stored access token no request is sent.
    if (!key || !access)
        return std::nullopt;
    const tarvik::http::Request request{
        .method = "GET",
        .url = tarvik::hosted::address("/rest/v1/wallets", {{"select", "credits"}, {"limit", "1"}}),
        .headers = tarvik::hosted::signedHeaders(*key, *access),
        .timeout = std::chrono::seconds(20)};
    tarvik::http::Response answer;
    try {
        answer = session.send(request, stop);
    } catch (const tarvik::http::Error&) {
        return std::nullopt;
    }
    if (!tarvik::hosted::isSuccess(answer.status))
        return std::nullopt;
    const auto rows = tarvik::hosted::rowsOrNothing(answer.body);
    // Unreadable rows end here with nothing, while a readable but empty list goes on and stores
    // zero.
    if (!rows)
        return std::nullopt;
    // No wallet row means nothing has been credited yet: the balance is zero, never a made-up grant.
    Snapshot snapshot;
    if (!rows->empty()) {
        const auto& first = rows->front();
        const auto credits = first.find("credits");
        if (credits != first.end() && credits->is_number_integer())
            snapshot.credits = credits->get<std::int64_t>();
    }
    remember(snapshot);
    return snapshot;
}

int TarvikCreditCost::modelMultiplier(std::string_view modelName)
{
    return modelName == "Opus 5" || modelName == "Fable 5" || modelName == "Kimi K3" ? 2 : 1;
}

int TarvikCreditCost::effortMultiplier(std::string_view effortLabel)
{
    // Compared with the current localized labels, so the label must come from the same language;
    // any other text costs the single rate.
    if (effortLabel == TarvikModel::effortUltra())
        return 3;
    if (effortLabel == TarvikModel::effortMax())
        return 2;
    return 1;
}

int TarvikCreditCost::estimate(std::string_view modelName, std::string_view effortLabel)
{
    // The factors multiply: "Kimi K3" at the max label costs 1 * 2 * 2 = 4.
    return baseline * modelMultiplier(modelName) * effortMultiplier(effortLabel);
}
