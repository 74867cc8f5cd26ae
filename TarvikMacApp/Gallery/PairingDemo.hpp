#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string_view>

class TarvikMacModel;

// The gallery page of the phone's pairing screen: a phone-side pairing model that looks for the
// computers offering pairing and pairs, as a phone, with one showing a code, this computer's main
// window included. It hears from its links on the central model's main queue and lives as long as
// the window.
struct TarvikPairingDemo {
    // The name the computers see this phone by.
    static constexpr std::string_view deviceName = "Phone window";

    static tarvik::views::View make(TarvikMacModel& model, std::function<void()> close);
};
