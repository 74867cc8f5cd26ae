#pragma once

#include "TarvikViews/View.hpp"

#include <string>

class TarvikOrbAuth;

// The screen the main window shows until the person is signed in: the e-mail step, the code step,
// a spinner while the sign-in object works, and its failure under the e-mail step.
struct TarvikOrbSignIn {
    TarvikOrbAuth* auth = nullptr;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// What the main window shows while it looks for a sign-in kept on this computer, or opens the
// library of the account just signed in: the sign-in screen's heading over a quiet spinner, so that
// neither the e-mail step nor an empty workspace flashes by.
struct TarvikOrbRestoring {
    std::string text = "Looking for your sign-in on this computer…";

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
