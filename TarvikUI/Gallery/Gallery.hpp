#pragma once

#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// The developer showcase of the interface module: one scrolling page of the phone-style components
// over fixed sample data, section by section under small titles, or the phone chrome demo in its
// place when "-demoChrome" is among the launch arguments (read at each evaluation).
struct TarvikGalleryView {
    // One section of the page: a title shown as written over its content.
    struct Section {
        std::string title;
        tarvik::views::View content;

        tarvik::views::View body(tarvik::views::ViewContext& context) const;
    };

    // The eleven sections in page order.
    static std::vector<Section> sections();
    // The seeds of the icon grids, in cell order.
    static std::vector<int> projectIconSeeds();
    static std::vector<int> iconVariationSeeds();
    // The matrix's long sample text: one paragraph of 311 characters.
    static const std::string& longText();

    // The page: the sections in a padded stack.
    static tarvik::views::View galleryBody();

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    friend bool operator==(const TarvikGalleryView&, const TarvikGalleryView&) = default;
};

// The phone chrome demo the page gives way to with "-demoChrome". Its screens belong to the
// application, which hands it in; without one a plate says it is not there.
struct TarvikGalleryChromeKey {
    using Value = std::function<tarvik::views::View()>;
    static Value defaultValue() { return nullptr; }
};

// Where a platform would cover the screen with the gallery: this desktop places the gallery in a
// window of its own, so `presenter` is returned unchanged, the flag unread and `content` never built.
tarvik::views::View galleryFullScreenCover(tarvik::views::View presenter, tarvik::views::Binding<bool> isPresented,
                                           std::function<tarvik::views::View()> content);
