#pragma once

#include "TarvikViews/TestHost.hpp"

namespace tarvik::testing {

// Scrolls a phone-sized page until `query` shows between its top bar and its bottom edge, then taps
// it and lets the tap's change settle.
inline void tapScrolledIntoView(tarvik::views::TestHost& host, const tarvik::views::Query& query)
{
    for (int step = 0; step < 12; ++step) {
        const tarvik::views::Rect frame = host.find(query).frame();
        if (frame.maxY() < 800 && frame.y > 80)
            break;
        host.scroll({195, 500}, 0, frame.y > 80 ? 300 : -300);
        host.advance(0.5);
    }
    host.find(query).tap();
    host.advance(1);
}

} // namespace tarvik::testing
