/*
 * Builds model failures, writes the text that what() returns and sorts the cases by what can be
 * done about them. Each factory wraps its arguments in one case and goes through the one
 * constructor, which derives the description from the stored case. The two classifying methods
 * look only at which case is held, not at its data.
 */
#include "TarvikKit/Model/ModelFailure.hpp"

#include "TarvikPlatform/Overloaded.hpp"

#include <sstream>
#include <type_traits>

namespace {

std::string numberText(double value)
{
    // A stream drops trailing zeros, where std::to_string would keep six decimals: 2.5 gives
    // "2.5", not "2.500000". It rounds to six significant digits.
    std::ostringstream out;
    out << value;
    return out.str();
}

template <class T>
std::string optionalText(const std::optional<T>& value)
{
    if (!value)
        return "none";
    // Decided at compile time by the type held: the double of a retry delay goes through
    // numberText, the integer of a context limit through std::to_string.
    if constexpr (std::is_floating_point_v<T>)
        return numberText(*value);
    else
        return std::to_string(*value);
}

std::string describe(const TarvikModelFailure::Case& value)
{
    using F = TarvikModelFailure;
    // std::visit needs a handler for every alternative, so a case added to the variant does not
    // compile until it has a line here.
    return std::visit(
        tarvik::Overloaded{
            [](const F::NoCredentials& c) { return "noCredentials(provider: " + c.provider + ")"; },
            [](const F::RateLimited& c) {
                return "rateLimited(provider: " + c.provider + ", retryAfter: " + optionalText(c.retryAfter) + ")";
            },
            [](const F::ModelUnavailable& c) {
                return "modelUnavailable(provider: " + c.provider + ", model: " + c.model + ")";
            },
            [](const F::ContextTooLong& c) { return "contextTooLong(limit: " + optionalText(c.limit) + ")"; },
            [](const F::Unsupported& c) { return "unsupported(feature: " + c.feature + ", model: " + c.model + ")"; },
            [](const F::RefusedByProvider& c) { return "refusedByProvider(" + c.message + ")"; },
            [](const F::Network& c) { return "network(" + c.message + ")"; },
            [](const F::MalformedReply& c) { return "malformedReply(" + c.message + ")"; },
            [](const F::PersonNeeded& c) { return "personNeeded(" + c.message + ")"; },
        },
        value);
}

} // namespace

// The description is made from m_value, not from `value`, which has been moved from by then. This
// relies on m_value being declared before m_description.
TarvikModelFailure::TarvikModelFailure(Case value) : m_value(std::move(value)), m_description(describe(m_value))
{}

TarvikModelFailure TarvikModelFailure::noCredentials(std::string provider)
{
    return TarvikModelFailure(NoCredentials{std::move(provider)});
}
TarvikModelFailure TarvikModelFailure::rateLimited(std::string provider, std::optional<double> retryAfter)
{
    return TarvikModelFailure(RateLimited{std::move(provider), retryAfter});
}
TarvikModelFailure TarvikModelFailure::modelUnavailable(std::string provider, std::string model)
{
    return TarvikModelFailure(ModelUnavailable{std::move(provider), std::move(model)});
}
TarvikModelFailure TarvikModelFailure::contextTooLong(std::optional<std::int64_t> limit)
{
    return TarvikModelFailure(ContextTooLong{limit});
}
TarvikModelFailure TarvikModelFailure::unsupported(std::string feature, std::string model)
{
    return TarvikModelFailure(Unsupported{std::move(feature), std::move(model)});
}
TarvikModelFailure TarvikModelFailure::refusedByProvider(std::string message)
{
    return TarvikModelFailure(RefusedByProvider{std::move(message)});
}
TarvikModelFailure TarvikModelFailure::network(std::string message)
{
    return TarvikModelFailure(Network{std::move(message)});
}
TarvikModelFailure TarvikModelFailure::malformedReply(std::string message)
{
    return TarvikModelFailure(MalformedReply{std::move(message)});
}
TarvikModelFailure TarvikModelFailure::personNeeded(std::string message)
{
    return TarvikModelFailure(PersonNeeded{std::move(message)});
}

// True for the failures that may pass by themselves. No case is both transient and in need of a
// person; refusedByProvider and malformedReply are neither, so a caller must be ready for both
// answers to be false.
bool TarvikModelFailure::isTransient() const
{
    return std::holds_alternative<RateLimited>(m_value) || std::holds_alternative<Network>(m_value);
}

bool TarvikModelFailure::needsAPerson() const
{
    // A new case gives false here and above until it is added by hand; unlike describe, these
    // tests compile without it.
    return std::holds_alternative<NoCredentials>(m_value) || std::holds_alternative<ModelUnavailable>(m_value) ||
           std::holds_alternative<ContextTooLong>(m_value) || std::holds_alternative<Unsupported>(m_value) ||
           std::holds_alternative<PersonNeeded>(m_value);
}
