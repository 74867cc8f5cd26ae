#pragma once

#include "TarvikServices/AppDocument/Theme.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikUI/Tools/SlideParser.hpp"
#include "TarvikViews/View.hpp"

#include <string>
#include <vector>

// A deck shown one slide at a time in a 250-point pager, with a page counter and page dots: the
// first slide as a cover on the accent, the others on the theme's surface with an accent stripe.
// The arrow keys, a sideways drag and the dots change the page.
struct TarvikSlidesView {
    std::vector<TarvikSlide> slides;
    TarvikResolvedTheme theme;

    // An empty seed takes the first slide's title, or "deck" when there is none.
    TarvikSlidesView(std::vector<TarvikSlide> slides, std::string_view seed);

    static std::string seedFor(const std::vector<TarvikSlide>& slides, std::string_view seed);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
