#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct TarvikAccount;

// The phone-style sign-in screen: the mark, a title and a short text, the Google button, the e-mail
// and code rows, a message line, an optional "later" button and a footer. It talks to no backend:
// its owner connects the sign-in.
struct TarvikSignInScreen {
    // Where an owner sends the Google, send and verify buttons. Each call gets `done`, to be called
    // once on the main thread with the sentence to show, or none when the step went through; the
    // buttons stay disabled until then. Signing in is the owner's to finish.
    using Done = std::function<void(std::optional<std::string> problem)>;
    struct Connection {
        std::function<void(Done)> google;
        // With the address trimmed of white space at its ends.
        std::function<void(const std::string& email, Done)> sendCode;
        std::function<void(const std::string& email, const std::string& code, Done)> verify;
    };

    std::function<void(const TarvikAccount&)> onSignedIn;
    std::optional<std::function<void()>> onSkip;
    // None: the Google button only says that sign-in is not set up, and send and verify do nothing.
    std::optional<Connection> connection = std::nullopt;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // An address with something before its first "@" and a "." after it.
    static bool emailLooksValid(std::string_view email);
};

// The small "G" of the Google button, drawn as an open arc and a bar.
struct TarvikGoogleGlyph {
    double size = 18;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
