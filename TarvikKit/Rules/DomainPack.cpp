/*
 * Converts a domain pack to and from JSON under five keys, leaving each nested rule, review and
 * grant to the coding of its own type.
 */
#include "TarvikKit/Rules/DomainPack.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikDomainPack>::encode(const TarvikDomainPack& value)
{
    return ObjectWriter()
        .set("domain", value.domain)
        .set("rules", value.rules)
        .set("artifacts", value.artifacts)
        .set("reviews", value.reviews)
        .set("ceiling", value.ceiling)
        .take();
}

TarvikDomainPack Coding<TarvikDomainPack>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // All five are required, so a pack without rules must still carry an empty list. The order is
    // that of the struct's members.
    return {o.required<TarvikDomain>("domain"), o.required<std::vector<TarvikRule>>("rules"),
            o.required<std::vector<std::string>>("artifacts"), o.required<std::vector<TarvikReviewKind>>("reviews"),
            o.required<TarvikCapabilityGrant>("ceiling")};
}

} // namespace tarvik::json
