/*
 * Checks a tool's need flags against a grant and ranks them into one verb.
 */
#include "TarvikKit/Runtime/ToolNeeds.hpp"

#include "TarvikKit/Agent/CapabilityGrant.hpp"

bool TarvikToolNeeds::allowed(const TarvikCapabilityGrant& by) const
{
    return !(reads && !by.readFiles) && !(writes && !by.writeFiles) && !(deletes && !by.deleteFiles) &&
           !(executes && !by.runCommands) && !(network && !by.network);
}

std::string TarvikToolNeeds::strongestVerb() const
{
    // The first match wins: writes with executes gives "run", and no flags set gives "read".
    if (deletes)
        return "delete";
    if (executes)
        return "run";
    if (writes)
        return "edit";
    if (network)
        return "fetch";
    return "read";
}
