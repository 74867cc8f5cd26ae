/*
 * Looks up a tool's display name; docs uses the key "tool.docs".
 */
#include "TarvikUI/Tools/Tool.hpp"

#include "TarvikUI/DesignSystem/L10n.hpp"

namespace tarvik {

std::string localizedName(TarvikTool tool)
{
    return TarvikL10n::s("tool." + std::string(rawName(tool)));
}

} // namespace tarvik
