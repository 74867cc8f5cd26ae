#pragma once

#include "TarvikUI/AppRuntime/ElementView.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"

#include <string>

// The drawing of one element view: a copy of the view (controls keep it for their actions) with the
// theme it read, and one function per kind.
// Shared by the files that draw the layout and display kinds, the controls and the choices.
struct TarvikElementView::Drawing {
    TarvikElementView view;
    TarvikResolvedTheme theme;

    tarvik::views::View draw() const;

    // What a source shows now, for the current row.
    std::string text(const TarvikSource& source) const;
    double number(const TarvikSource& source) const;
    tarvik::views::View child(const TarvikElement& element, std::optional<TarvikAppStore::Record> row) const;
    std::vector<tarvik::views::View> children(const std::vector<TarvikElement>& elements) const;
    double corner() const;
    tarvik::views::View cardSurface() const;

    // Layout and display kinds.
    tarvik::views::View column(const TarvikElement::Column& column) const;
    tarvik::views::View row(const TarvikElement::Row& row) const;
    tarvik::views::View hscroll(const TarvikElement::HScroll& scroll) const;
    tarvik::views::View card(const TarvikElement::Card& card) const;
    tarvik::views::View gap(const TarvikElement::Gap& gap) const;
    tarvik::views::View textElement(const TarvikElement::Text& text) const;
    tarvik::views::View icon(const TarvikElement::Icon& icon) const;
    tarvik::views::View avatar(const TarvikElement::Avatar& avatar) const;
    tarvik::views::View badge(const TarvikElement::Badge& badge) const;
    tarvik::views::View metric(const TarvikElement::Metric& metric) const;
    tarvik::views::View illustration(const TarvikElement::Illustration& illustration) const;

    // Controls and inputs.
    void run(const TarvikAction& action) const;
    tarvik::views::Binding<std::string> binding(const std::string& key) const;
    tarvik::views::View actionButton(const std::string& label, const TarvikAction& action,
                                     TarvikElement::ButtonStyle style) const;
    tarvik::views::Color buttonInk(TarvikElement::ButtonStyle style) const;
    tarvik::views::Color buttonFill(TarvikElement::ButtonStyle style) const;
    tarvik::views::View checkIndicator(bool on, double ringOpacity, double glyphSize) const;
    tarvik::views::View symbolBadge(const std::string& symbol, double glyphSize) const;
    tarvik::views::View button(const TarvikElement::Button& button) const;
    tarvik::views::View heroView(const TarvikElement::Hero& hero) const;
    tarvik::views::View sectionHeader(const TarvikElement::SectionHeader& header) const;
    tarvik::views::View rowCard(const TarvikElement::RowCard& card) const;
    tarvik::views::View field(const TarvikElement::Field& field) const;
    tarvik::views::View notes(const TarvikElement::Notes& notes) const;
    tarvik::views::View toggle(const TarvikElement::Toggle& toggle) const;

    // Choices, lists and progress.
    tarvik::views::View chips(const TarvikElement::Chips& chips) const;
    tarvik::views::View picker(const TarvikElement::Picker& picker) const;
    tarvik::views::View pickerRow(const TarvikElement::PickerOption& option, bool isOn, const std::string& key) const;
    tarvik::views::View list(const TarvikElement::List& list) const;
    tarvik::views::View steps(const TarvikElement::Steps& steps) const;
    tarvik::views::View progressBar(const TarvikElement::ProgressBar& bar) const;
};

// The platform's standard colours that some elements use besides the theme's.
namespace TarvikStandardColors {
inline constexpr tarvik::views::Color green = tarvik::views::Color::hex(0x34C759);
inline constexpr tarvik::views::Color orange = tarvik::views::Color::hex(0xFF9500);
inline constexpr tarvik::views::Color red = tarvik::views::Color::hex(0xFF3B30);
} // namespace TarvikStandardColors
