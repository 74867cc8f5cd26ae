/*
 * Holds the rules for moving a task between statuses and converts tasks to and from JSON. Most
 * moves are decided by comparing positions in the main flow, while blocked and abandoned, which
 * lie outside it, are settled beforehand. The functions only answer whether a move is allowed and
 * change no task.
 */
#include "TarvikKit/Team/Task.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

namespace {

// The order is the rule: canMove compares indexes here, so moving an entry changes which steps are
// legal.
constexpr std::array mainFlow{
    TarvikTaskStatus::proposed, TarvikTaskStatus::accepted, TarvikTaskStatus::planning, TarvikTaskStatus::working,
    TarvikTaskStatus::review,   TarvikTaskStatus::approved, TarvikTaskStatus::done,
};

std::optional<std::ptrdiff_t> flowPosition(TarvikTaskStatus status)
{
    const auto found = std::ranges::find(mainFlow, status);
    if (found == mainFlow.end())
        return std::nullopt;
    return found - mainFlow.begin();
}

} // namespace

bool isTerminal(TarvikTaskStatus status)
{
    return status == TarvikTaskStatus::done || status == TarvikTaskStatus::abandoned;
}

bool canMove(TarvikTaskStatus from, TarvikTaskStatus to)
{
    using S = TarvikTaskStatus;
    if (from == to)
        return false;
    if (to == S::abandoned)
        return !isTerminal(from);
    if (to == S::blocked)
        return !isTerminal(from) && from != S::blocked;
    // A task does not record where it was blocked, so one blocked in review or approved also comes
    // back at working at the latest and goes through review again.
    if (from == S::blocked)
        return to == S::accepted || to == S::planning || to == S::working;
    const auto here = flowPosition(from);
    const auto there = flowPosition(to);
    // Only abandoned can still lack a position here, as `from`, and it is final.
    if (!here || !there)
        return false;
    // Working is at 3 and review at 4, so review may step back to working, while approved (5) may
    // not step back to review.
    return *there == *here + 1 || (*there == *here - 1 && to == S::working);
}

namespace tarvik::json {

Value Coding<TarvikTask>::encode(const TarvikTask& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("roomID", value.roomID)
        .set("title", value.title)
        .set("intent", value.intent)
        .set("owner", value.owner)
        .set("reviewers", value.reviewers)
        .set("status", value.status)
        .set("dependencies", value.dependencies)
        .set("approvedBy", value.approvedBy)
        .set("decisions", value.decisions)
        .set("reworks", value.reworks)
        .set("createdAt", value.createdAt)
        .take();
}

TarvikTask Coding<TarvikTask>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Values are matched to the fields by position, so this order must follow the declaration in
    // TarvikTask. Swapping two string fields would still compile and mix up their contents.
    return {o.required<std::string>("id"),          o.required<std::string>("roomID"),
            o.required<std::string>("title"),       o.required<std::string>("intent"),
            o.optional<std::string>("owner"),       o.required<std::vector<std::string>>("reviewers"),
            o.required<TarvikTaskStatus>("status"), o.required<std::vector<std::string>>("dependencies"),
            o.optional<std::string>("approvedBy"),  o.required<std::vector<std::string>>("decisions"),
            o.required<std::int64_t>("reworks"),    o.required<Date>("createdAt")};
}

} // namespace tarvik::json
