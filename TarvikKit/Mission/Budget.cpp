/*
 * Answers how many tokens are left and whether an amount may be spent, and converts the budget to
 * and from JSON. admits() rests on the two remainder queries, which differ only in the share held
 * back for verification. Nothing here changes a budget; the answers follow from what its holder
 * has charged to spent.
 */
#include "TarvikKit/Mission/Budget.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

std::int64_t TarvikBudget::availableForWork() const
{
    // With limit 100000, spent 70000 and 20000 reserved this gives 10000, while remaining() gives
    // 30000.
    return std::max<std::int64_t>(0, limit - spent - reservedForVerification);
}

std::int64_t TarvikBudget::remaining() const
{
    return std::max<std::int64_t>(0, limit - spent);
}

bool TarvikBudget::admits(std::int64_t tokens, bool isVerification, tarvik::Date now) const
{
    if (tokens < 0)
        return false;
    // A deadline equal to now still admits.
    if (deadline && *deadline < now)
        return false;
    return (isVerification ? remaining() : availableForWork()) >= tokens;
}

std::optional<double> TarvikBudget::overheadShare() const
{
    // With nothing spent there is no share to give, and the division below would be by zero.
    if (spent <= 0)
        return std::nullopt;
    return static_cast<double>(orchestrationOverhead) / static_cast<double>(spent);
}

namespace tarvik::json {

Value Coding<TarvikBudget>::encode(const TarvikBudget& value)
{
    return ObjectWriter()
        .set("limit", value.limit)
        .set("expected", value.expected)
        .set("spent", value.spent)
        .set("reservedForVerification", value.reservedForVerification)
        .set("orchestrationOverhead", value.orchestrationOverhead)
        .set("maxToolCalls", value.maxToolCalls)
        .set("maxRetries", value.maxRetries)
        .set("deadline", value.deadline)
        .take();
}

TarvikBudget Coding<TarvikBudget>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // The values fill the struct by position, so their order must match the member declarations in
    // TarvikBudget.
    return {object.required<std::int64_t>("limit"),
            object.required<std::int64_t>("expected"),
            object.required<std::int64_t>("spent"),
            object.required<std::int64_t>("reservedForVerification"),
            object.required<std::int64_t>("orchestrationOverhead"),
            object.optional<std::int64_t>("maxToolCalls"),
            object.required<std::int64_t>("maxRetries"),
            object.optional<Date>("deadline")};
}

} // namespace tarvik::json
