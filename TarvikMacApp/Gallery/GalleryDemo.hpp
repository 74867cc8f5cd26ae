#pragma once

#include "TarvikViews/View.hpp"

#include <string>
#include <string_view>
#include <vector>

// The gallery window of the interface module's showcase page, or of its chrome demo: every switch
// of the page, its sheets and the chrome demo opens this one window together, and its views read
// their switches from the launch arguments handed to them.
struct TarvikGalleryDemo {
    // Whether `flag` is one of the switches that open this window.
    static bool opensPage(std::string_view flag);
    // The page over `arguments`, the launch arguments of this run.
    static tarvik::views::View make(std::vector<std::string> arguments);
};
