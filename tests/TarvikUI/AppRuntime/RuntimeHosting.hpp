#pragma once

#include "Support/TarvikHome.hpp"
#include "TarvikUI/AppRuntime/AppRuntimeView.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikUI/AppRuntime/DriveTarget.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tarvik::testing::appRuntime {

// A running app in a device frame, as the preview window shows it, with its path kept outside.
struct FramedApp {
    std::shared_ptr<TarvikAppStore> store;
    views::Tracked<std::vector<std::string>>& path;
    TarvikPreviewDevice device = TarvikPreviewDevice::phone;

    views::View body() const
    {
        const auto app = store;
        const views::Binding<std::vector<std::string>> binding(path);
        return views::View(TarvikDevicePreview(device, {}, [app, binding] {
            return views::View(TarvikAppRuntimeView(app, binding)).coordinateSpace(std::string(TarvikDriveSpace::name));
        }));
    }
};

// Lets the app's reveal run out: its wait, then its fade.
inline void settle(views::TestHost& host)
{
    host.advance(0.05);
    host.advance(1);
}

inline views::Size screenSize(TarvikPreviewDevice device)
{
    return device == TarvikPreviewDevice::phone ? views::Size{390, 844} : views::Size{1280, 800};
}

inline views::EnvironmentValues environment(views::ColorScheme scheme = views::ColorScheme::light,
                                            bool reduceMotion = false)
{
    return views::EnvironmentValues().with<views::ColorSchemeKey>(scheme).with<views::ReduceMotionKey>(reduceMotion);
}

} // namespace tarvik::testing::appRuntime
