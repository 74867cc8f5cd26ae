#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

class TarvikMacModel;
class TarvikLinkState;

// The sheet that pairs a phone with this computer: the pairing code to type on the phone, and how
// the pairing stands (waiting, connected, failed), read from the central model's pairing code and
// link state, so it shows a pairing started by "-pair" as well as one started here.
struct TarvikOrbPairingPanel {
    TarvikMacModel* model = nullptr;
    std::function<void()> onClose;

    // What the sheet says of `state`.
    static std::string sentence(const TarvikLinkState& state);

    tarvik::views::View body() const;
};
