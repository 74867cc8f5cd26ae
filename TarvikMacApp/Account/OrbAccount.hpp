#pragma once

#include "TarvikPlatform/Time.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <string>

class TarvikMacModel;

// The small panel the sidebar's profile bar opens: who is signed in, the credits spent this week
// against the balance, a note on recent runs the provider did not price, and the entries that
// open the profile, usage, desktop companion and connectors sheets or sign the person out. It
// keeps no state: it reads the central model, changes it and closes.
struct TarvikOrbAccountMenu {
    TarvikMacModel* model = nullptr;
    std::function<void()> onDismiss = [] {};
    // Where "the last seven days" of the unpriced note end.
    const tarvik::Clock* clock = &tarvik::SystemClock::shared();

    // The display name, or "Your account" without one.
    std::string name() const;
    // How much of the balance bar is filled: the balance against the balance plus this week's
    // spend, from 0 to 1.
    double fraction() const;
    // The line under the bar when the wallet has no failure to tell.
    std::string balanceLine() const;
    // Runs of the last seven days that the provider gave no token count for.
    std::int64_t unreported() const;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
