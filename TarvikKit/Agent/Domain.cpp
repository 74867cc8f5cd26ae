/*
 * Maps each domain to the fixed texts shown for it, through one switch per text.
 */
#include "TarvikKit/Agent/Domain.hpp"

std::string_view title(TarvikDomain domain)
{
    switch (domain) {
    case TarvikDomain::development: return "Development";
    case TarvikDomain::business: return "Business";
    case TarvikDomain::creative: return "Creative";
    case TarvikDomain::research: return "Research & Education";
    case TarvikDomain::marketing: return "Marketing";
    case TarvikDomain::custom: return "My Agents";
    }
    // Reached only by a value outside the enumerators, which yields an empty view. The switch has
    // no default, so compilers can warn about a domain left without a title.
    return {};
}

std::string_view blurb(TarvikDomain domain)
{
    switch (domain) {
    case TarvikDomain::development: return "Build software.";
    case TarvikDomain::business: return "Decide what to build, and whether it will work.";
    case TarvikDomain::creative: return "Make things people look at, read and hear.";
    case TarvikDomain::research: return "Find out what is true, and teach it.";
    case TarvikDomain::marketing: return "Reach people, and measure whether it worked.";
    case TarvikDomain::custom: return "Agents you made.";
    }
    // As in title(), the fallback for a value that names no domain.
    return {};
}
