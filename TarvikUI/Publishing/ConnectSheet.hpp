#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// Where the person enters their own App Store Connect key, proves it by listing their apps and
// keeps it. A stored private key is never read back into the sheet: with one stored the sheet says
// so and offers to forget it, and only a newly typed key is tested and stored.
struct TarvikASCConnectSheet {
    std::function<void()> onConnected = [] {};
    std::function<void()> onDismiss = [] {};

    // A key ID that is more than spaces and tabs, and a private key that is more than white space.
    static bool canTest(const std::string& keyID, const std::string& pem);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
