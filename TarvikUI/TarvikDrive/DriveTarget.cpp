#include "TarvikUI/TarvikDrive/DriveTarget.hpp"

#include "TarvikViews/GeometryReader.hpp"

using namespace tarvik::views;

View tarvikDriveTarget(const View& view, std::string name)
{
    // A filler behind the view takes exactly the view's size and draws nothing. A view that is not
    // laid out (on a tab that is not shown, say) has no size and reports nothing, so that it never
    // hides the frame of a shown one under the same name.
    return view.background(GeometryReader([name](const GeometryProxy& proxy) {
        const View filler = View(Color::clear).allowsHitTesting(false);
        if (!(proxy.size.width > 0) || !(proxy.size.height > 0))
            return filler;
        return filler.preference<TarvikDriveTargetKey>({{name, proxy.frame(TarvikDriveSpace::name)}});
    }));
}
