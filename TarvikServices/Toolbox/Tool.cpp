/*
 * Gives a tool kind its symbol and its text keys. The keys are built from the raw name, so
 * renaming a case also changes which texts are looked up: docs gives "tool.docs".
 */
#include "TarvikServices/Toolbox/Tool.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

namespace tarvik {

std::string_view symbol(TarvikTool tool)
{
    switch (tool) {
    case TarvikTool::presentation: return "rectangle.on.rectangle.angled.fill";
    case TarvikTool::docs: return "doc.text.fill";
    case TarvikTool::music: return "music.note";
    case TarvikTool::animation: return "film.fill";
    case TarvikTool::image: return "photo.fill";
    case TarvikTool::object3d: return "cube.fill";
    case TarvikTool::resume: return "person.text.rectangle.fill";
    case TarvikTool::research: return "text.magnifyingglass";
    case TarvikTool::diagram: return "point.3.connected.trianglepath.dotted";
    case TarvikTool::wireframe: return "rectangle.3.group";
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return {};
}

std::string localizedName(TarvikTool tool)
{
    return TarvikL10n::s("tool." + std::string(rawName(tool)));
}

std::string placeholderKey(TarvikTool tool)
{
    return "tool." + std::string(rawName(tool)) + ".placeholder";
}

} // namespace tarvik
