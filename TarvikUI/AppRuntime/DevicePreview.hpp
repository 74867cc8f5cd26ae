#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikServices/Records/Platform.hpp"
#include "TarvikUI/AppRuntime/LiveCursor.hpp"
#include "TarvikViews/View.hpp"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The two forms a generated app is previewed in.
#define TARVIK_ENUMERATE_PREVIEW_DEVICE(X) X(phone) X(desktop)
enum class TarvikPreviewDevice { TARVIK_ENUMERATE_PREVIEW_DEVICE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikPreviewDevice, TARVIK_ENUMERATE_PREVIEW_DEVICE)

namespace tarvik {
// Width divided by height of the framed screen.
double aspect(TarvikPreviewDevice device);
// Corner radius of the frame, in points.
double radius(TarvikPreviewDevice device);
// The text of "preview.device.<raw name>" in the current locale.
std::string localizedName(TarvikPreviewDevice device);
} // namespace tarvik

// Which form previews a request: by its target platform, or by the words of its prompt.
namespace TarvikPreviewTarget {
TarvikPreviewDevice device(TarvikPlatform platform);
// Desktop when more desktop words than phone words occur in the prompt; a tie is a phone.
TarvikPreviewDevice device(std::string_view prompt);
} // namespace TarvikPreviewTarget

// Any content shown at a device's proportions, in a rounded frame with a thin outline, with the
// agents' cursors drawn over it.
struct TarvikDevicePreview {
    TarvikPreviewDevice device = TarvikPreviewDevice::phone;
    std::vector<TarvikLiveCursor> cursors;
    tarvik::views::View content;

    TarvikDevicePreview(TarvikPreviewDevice device, std::vector<TarvikLiveCursor> cursors,
                        const std::function<tarvik::views::View()>& content)
        : device(device), cursors(std::move(cursors)), content(content())
    {}

    double radius() const { return tarvik::radius(device); }
    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
