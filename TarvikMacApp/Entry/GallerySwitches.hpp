#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// A launch switch of the design gallery: each opens one phone-sized window beside the main window.
struct GallerySwitch {
    // The whole argument ("-demoCharacters"); a switch that takes a value is written "-name=value".
    std::string_view flag;
    bool takesValue = false;
    // The window's title: the demo's name.
    std::string_view title;
    // The line "--help" gives it.
    std::string_view help;
};

// Every gallery switch this build knows, in the order "--help" lists them.
std::span<const GallerySwitch> gallerySwitches();

// Whether `argument` is named like a gallery switch ("-demo..."), known or not: one no gallery
// window answers is refused, not passed over.
bool namedLikeGallerySwitch(std::string_view argument);

// The switch `argument` is, matched whole (with "=" and its value for a switch that takes one).
std::optional<GallerySwitch> gallerySwitch(std::string_view argument);

} // namespace tarvik
