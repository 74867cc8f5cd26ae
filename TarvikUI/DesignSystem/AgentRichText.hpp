#pragma once

#include "TarvikPlatform/InlineMarkdown.hpp"
#include "TarvikViews/View.hpp"

#include <string>
#include <string_view>

// An agent's text (see TarvikAgentText), laid out in a wrapping flow with its tags outlined.
struct TarvikAgentRichText {
    std::string text;
    bool secondary = false;
    // The text this one is the start of while it is being revealed, empty otherwise: prose then
    // reuses the whole text's lines rather than shaping all it shows at every step.
    std::string whole = {};

    static tarvik::InlineMarkdown::Runs attributed(std::string_view text);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
