#pragma once

#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/View.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The settings sheet: a column of sections beside a scrolling pane, over the person's settings
// record. Every control writes the record at once through `settings`; there is no Cancel and no
// Save, and closing only runs `onClose`. A new sheet always opens on the profile.
struct TarvikMacSettingsSheet {
    class Section {
    public:
        enum class Case { profile, appearance, work, integrations };

        constexpr Section(Case value = Case::profile) : m_case(value) {}

        // Exact, case-sensitive match of a raw value; none for any other text.
        static std::optional<Section> fromRawValue(std::string_view raw);
        static std::array<Section, 4> allCases();

        Case value() const { return m_case; }
        std::string_view rawValue() const;
        std::string_view id() const { return rawValue(); }
        std::string_view title() const;
        std::string_view symbol() const;

        friend bool operator==(const Section&, const Section&) = default;

    private:
        Case m_case;
    };

    tarvik::views::Binding<TarvikMacSettings> settings;
    std::function<void()> onClose;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // Keeps what a handle may hold: lower-cased letters, numbers and "_", starting with a letter,
    // at most 20 characters.
    static std::string cleanHandle(std::string_view text);
    // The handle of `settings`, cleaned on every write.
    static tarvik::views::Binding<std::string> handleBinding(tarvik::views::Binding<TarvikMacSettings> settings);
    // Asks for an image file and keeps its path as the person's picture; a cancel changes nothing.
    static void choosePicture(tarvik::views::Binding<TarvikMacSettings> settings,
                              const tarvik::views::OpenPanelKey::Value& openPanel);
    // The one image the person picks in the open panel for a picture of the settings; none when
    // there is no panel or the person picks nothing.
    static std::optional<std::string> chosenPicture(const tarvik::views::OpenPanelKey::Value& openPanel);

    // The rows every section is built from.
    static tarvik::views::View labelled(const TarvikMacSettings& settings, std::string title,
                                        tarvik::views::View content);
    static tarvik::views::View textField(const TarvikMacSettings& settings, std::string placeholder,
                                         tarvik::views::Binding<std::string> text);
    static tarvik::views::View smallButton(const TarvikMacSettings& settings, std::string title, std::string symbol,
                                           std::function<void()> action);

private:
    tarvik::views::View sectionList(const TarvikMacSettings& current, tarvik::views::Binding<Section> section) const;
    tarvik::views::View sectionRow(const TarvikMacSettings& current, tarvik::views::Binding<Section> section,
                                   Section row) const;
    tarvik::views::View detail(const TarvikMacSettings& current, Section section,
                               const tarvik::views::OpenPanelKey::Value& openPanel) const;
    tarvik::views::View profileSection(const TarvikMacSettings& current,
                                       const tarvik::views::OpenPanelKey::Value& openPanel) const;
    tarvik::views::View workSection(const TarvikMacSettings& current) const;
    tarvik::views::View chip(const TarvikMacSettings& current, std::string title, bool selected,
                             std::function<void()> action) const;
};
