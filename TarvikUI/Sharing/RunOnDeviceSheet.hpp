#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>

// The sheet that helps a person open a made app on a phone: a hint, then the shared app's link
// with its QR code, a waiting state while the link is made, or why it could not be made; under it,
// open and share. Everything comes from the owner, which handles the three callbacks.
struct TarvikRunOnDeviceSheet {
    std::string documentName;
    // The shared app's link; none while it is being made.
    std::optional<std::string> shareURL;
    // Why no link was made, in words for the person.
    std::optional<std::string> failure;
    std::function<void()> onClose;
    std::function<void()> onOpenInTarvik;
    std::function<void()> onShare;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
