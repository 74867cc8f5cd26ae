#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

namespace tarvik::views {

// Links the desktop opens in the application (its own "viruviredaro://" addresses). The
// application hands each one to `deliver` on the main thread; every view shown under
// `onOpenURL` receives it, in the order those views first appeared. A view that is gone
// receives nothing.
class IncomingLinks {
public:
    // The number of views that received the link.
    static int deliver(const std::string& link);
};

// `content`, receiving the incoming links while it is shown.
View onOpenURL(View content, std::function<void(const std::string&)> action);

} // namespace tarvik::views
