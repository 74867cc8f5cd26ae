#pragma once

#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikMacApp/Library/MacType.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

class TarvikMacModel;

// The right-hand column of the classic window, 250 points wide: the team's members as small
// planets with name and role, and at the bottom the phone pairing panel, which shows where pairing
// stands and offers the one action that fits. It keeps no state: the link state comes from the
// central model, and each button calls one of its operations.
struct TarvikMacInspector {
    TarvikMacModel* model = nullptr;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    tarvik::views::View pairing(const TarvikMacSettings& settings, const TarvikMacType& type) const;
    tarvik::views::View note(const TarvikMacSettings& settings, const TarvikMacType& type,
                             const std::string& text) const;
    tarvik::views::View action(const TarvikMacSettings& settings, const TarvikMacType& type, const std::string& title,
                               std::function<void()> perform) const;
    tarvik::views::View quiet(const TarvikMacSettings& settings, const TarvikMacType& type, const std::string& title,
                              std::function<void()> perform) const;
};
