#pragma once

#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/DrawnNumbers.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikViews/View.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The press feedback of every pressable control of a running app: a slight shrink and fade.
struct TarvikRuntimePressStyle {
    tarvik::views::View makeBody(const tarvik::views::ButtonConfiguration& configuration) const;
};

// One element of a running app, drawn against the app's store, the current row (inside a list
// item), the navigation path and the resolved theme of the environment.
struct TarvikElementView {
    TarvikElement element;
    std::shared_ptr<TarvikAppStore> store;
    std::optional<TarvikAppStore::Record> record;
    tarvik::views::Binding<std::vector<std::string>> path;

    // A column of this many children or more is laid out lazily: only the children near the visible
    // part of the screen are made into views, so a long column costs what is shown. Shorter columns,
    // about a screen of the smallest elements, stay plain stacks.
    static constexpr std::size_t lazyColumnFrom = 32;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The same element over the same row draws the same: a list made again after one row changed
    // evaluates only that row's view. What else a body reads (the store's values, the theme) tells
    // its view of a change by itself.
    friend bool operator==(const TarvikElementView& a, const TarvikElementView& b)
    {
        return a.store == b.store && a.path.sameAs(b.path) && a.record == b.record && a.element == b.element;
    }

    static tarvik::views::Font font(TarvikElement::Style style, const TarvikResolvedTheme& theme);
    static tarvik::views::Color ink(TarvikElement::Style style, const TarvikResolvedTheme& theme);
    static tarvik::views::Color badgeFill(TarvikElement::Tone tone, const TarvikResolvedTheme& theme);
    // The upper-cased first characters of the first two space-separated words; "•" without any.
    static std::string initials(const std::string& text);

private:
    struct Drawing;
};
