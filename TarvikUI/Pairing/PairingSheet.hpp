#pragma once

#include "TarvikUI/Pairing/PairingModel.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>

// The phone's pairing screen: while no link is up, the computers found, a field for the code and a
// connect button; once it is up, the computer's name, how much of the project arrived, buttons
// that ask it to build or test, and a disconnect button.
struct TarvikPairingSheet {
    std::shared_ptr<TarvikPairingModel> model;
    std::function<void()> onClose = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
