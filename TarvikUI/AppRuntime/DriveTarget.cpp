#include "TarvikUI/AppRuntime/DriveTarget.hpp"

#include "TarvikViews/GeometryReader.hpp"

using namespace tarvik::views;

std::string tarvikDriveScrollId(std::string_view name)
{
    return "tarvik.drive." + std::string(name);
}

View tarvikDriveTarget(const View& view, std::string name)
{
    // A filler behind the view takes exactly the view's size and draws nothing. A view that is not
    // laid out (on a tab that is not shown, say) has no size and reports nothing, so that it never
    // hides the frame of a shown one under the same name. The identity sits on the filler, which has
    // the view's frame, so the view keeps its own place among its siblings.
    return view.background(GeometryReader([name](const GeometryProxy& proxy) {
        const View filler = View(Color::clear).allowsHitTesting(false);
        if (!(proxy.size.width > 0) || !(proxy.size.height > 0))
            return filler;
        return filler.preference<TarvikDriveTargetKey>({{name, proxy.frame(TarvikDriveSpace::name)}})
            .id(tarvikDriveScrollId(name));
    }));
}
