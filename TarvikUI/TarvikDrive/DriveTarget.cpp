#include "TarvikUI/TarvikDrive/DriveTarget.hpp"

#include "TarvikViews/GeometryReader.hpp"

using namespace tarvik::views;

View tarvikDriveTarget(const View& view, std::string name)
{
    // A filler behind the view takes exactly the view's size and draws nothing.
    return view.background(GeometryReader([name](const GeometryProxy& proxy) {
        return View(Color::clear)
            .allowsHitTesting(false)
            .preference<TarvikDriveTargetKey>({{name, proxy.frame(TarvikDriveSpace::name)}});
    }));
}
