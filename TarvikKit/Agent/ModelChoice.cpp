/*
 * Derives a replacement choice and a display label from a model choice, and converts the choice to
 * and from JSON under the same four keys.
 */
#include "TarvikKit/Agent/ModelChoice.hpp"

#include "TarvikPlatform/Json.hpp"

std::optional<TarvikModelChoice> TarvikModelChoice::substituting(std::string newProvider, std::string newModel,
                                                                 std::optional<std::string> newEffort) const
{
    if (locked)
        return std::nullopt;
    return TarvikModelChoice{std::move(newProvider), std::move(newModel), std::move(newEffort), false};
}

std::string TarvikModelChoice::label() const
{
    if (!effort)
        return model;
    // An effort that is present but empty still gets the separator; model "m1" with effort "high"
    // gives "m1 · high".
    return model + " \u00B7 " + *effort;
}

namespace tarvik::json {

Value Coding<TarvikModelChoice>::encode(const TarvikModelChoice& value)
{
    return ObjectWriter()
        .set("provider", value.provider)
        .set("model", value.model)
        .set("effort", value.effort)
        .set("locked", value.locked)
        .take();
}

TarvikModelChoice Coding<TarvikModelChoice>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Values fill the members by position, so this order must match the struct; swapping the two
    // leading strings would still compile.
    return {o.required<std::string>("provider"), o.required<std::string>("model"), o.optional<std::string>("effort"),
            o.required<bool>("locked")};
}

} // namespace tarvik::json
