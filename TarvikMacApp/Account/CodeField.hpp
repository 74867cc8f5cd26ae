#pragma once

#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <string_view>

// The one-time code as a row of boxes, one per character, fed by a hidden text field so that
// typing, deleting and pasting work as in any field.
struct TarvikCodeField {
    tarvik::views::Binding<std::string> code;
    std::function<void()> onComplete;
    int length = 6;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The numbers of `text` (digits of any script and other numeric characters), at most `length`.
    static std::string filtered(std::string_view text, int length);
};

// The Google mark of the "Continue with Google" button: the "google-g" picture of the resources,
// or an empty square of the same size when there is none.
struct TarvikGoogleMark {
    double size = 18;

    tarvik::views::View body() const;
};
