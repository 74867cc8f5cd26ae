#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string_view>

struct TarvikAccount;

// The phone-style sign-in screen: the mark, a title and a short text, the Google button, the e-mail
// and code rows, a message line, an optional "later" button and a footer. It talks to no backend:
// its owner connects the sign-in.
struct TarvikSignInScreen {
    std::function<void(const TarvikAccount&)> onSignedIn;
    std::optional<std::function<void()>> onSkip;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // An address with something before its first "@" and a "." after it.
    static bool emailLooksValid(std::string_view email);
};

// The small "G" of the Google button, drawn as an open arc and a bar.
struct TarvikGoogleGlyph {
    double size = 18;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
