/*
 * Judges work from marks with three states: yes, no and unset. The checks read the same two lists,
 * but yes is good in one and bad in the other. The verdict combines them into a work state,
 * computed afresh on each call, so it follows every change of a mark.
 */
#include "TarvikKit/Work/DoneCriteria.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

std::vector<TarvikDoneCriteria::Condition> TarvikDoneCriteria::all() const
{
    std::vector<Condition> result = must;
    result.insert(result.end(), mustNot.begin(), mustNot.end());
    return result;
}

bool TarvikDoneCriteria::isSatisfied() const
{
    // all_of is true for an empty list, so without this check criteria with no conditions would
    // count as satisfied.
    if (must.empty() && mustNot.empty())
        return false;
    // An unset mark equals neither true nor false, so one unchecked condition in either list is
    // enough to prevent satisfaction.
    return std::ranges::all_of(must, [](const Condition& c) { return c.met == true; }) &&
           std::ranges::all_of(mustNot, [](const Condition& c) { return c.met == false; });
}

std::vector<TarvikDoneCriteria::Condition> TarvikDoneCriteria::failing() const
{
    std::vector<Condition> result;
    // Compares with false instead of writing !c.met, which would pick the unset marks and miss the
    // conditions marked no.
    for (const Condition& c : must)
        if (c.met == false)
            result.push_back(c);
    for (const Condition& c : mustNot)
        if (c.met == true)
            result.push_back(c);
    return result;
}

std::vector<TarvikDoneCriteria::Condition> TarvikDoneCriteria::unchecked() const
{
    std::vector<Condition> result;
    // Here !c.met does test for a missing mark; a condition marked no is checked and stays out.
    for (const Condition& c : all())
        if (!c.met)
            result.push_back(c);
    return result;
}

// A known failure outweighs open checks: one must condition marked no and another unset give
// partial, not verifying.
TarvikWorkState TarvikDoneCriteria::verdict() const
{
    if (isSatisfied())
        return TarvikWorkState::completed();
    if (!failing().empty())
        return TarvikWorkState::partial();
    if (!unchecked().empty())
        return TarvikWorkState::verifying();
    // Only criteria without any condition get this far: once every condition is marked and none
    // fails, they are satisfied.
    return TarvikWorkState::partial();
}

namespace tarvik::json {

Value Coding<TarvikDoneCriteria::Condition>::encode(const TarvikDoneCriteria::Condition& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("text", value.text)
        .set("met", value.met)
        .set("evidence", value.evidence)
        .take();
}

TarvikDoneCriteria::Condition Coding<TarvikDoneCriteria::Condition>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Only the mark may be absent, since unset is a regular state of a condition.
    return {o.required<std::string>("id"), o.required<std::string>("text"), o.optional<bool>("met"),
            o.required<std::vector<std::string>>("evidence")};
}

Value Coding<TarvikDoneCriteria>::encode(const TarvikDoneCriteria& value)
{
    return ObjectWriter().set("must", value.must).set("mustNot", value.mustNot).take();
}

TarvikDoneCriteria Coding<TarvikDoneCriteria>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<std::vector<TarvikDoneCriteria::Condition>>("must"),
            o.required<std::vector<TarvikDoneCriteria::Condition>>("mustNot")};
}

} // namespace tarvik::json
