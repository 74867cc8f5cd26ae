/*
 * Looks up a mode's two texts by keys built from its raw name, so renaming an enum case changes
 * both keys.
 */
#include "TarvikServices/Records/Mode.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

namespace tarvik {

std::string localizedName(TarvikMode mode)
{
    return TarvikL10n::s("context." + std::string(rawName(mode)));
}

std::string localizedDetail(TarvikMode mode)
{
    return TarvikL10n::s("context." + std::string(rawName(mode)) + ".detail");
}

} // namespace tarvik
