#pragma once

#include "TarvikMacApp/OrbPet/PetMotion.hpp"
#include "TarvikUI/DesignSystem/OrbState.hpp"
#include "TarvikViews/View.hpp"

#include <memory>

// The desktop companion's figure in its 190-point square: Ambrel's portrait (or the orb mascot in
// the pose when there is no portrait) on a soft shadow. It breathes and drifts while shown, leans
// into a drag, springs back upright when let go and pops in at every switch-on.
struct TarvikOrbPetView {
    TarvikOrbState state = TarvikOrbState::idle;
    std::shared_ptr<TarvikPetMotion> motion;

    static constexpr double side = 190;

    // How a drag shapes the face: its widening, its height (before breathing) and its lean in
    // degrees, for a drag step of `drift` points. Saturates at 26 points either way.
    struct Stretch {
        double scaleX = 1;
        double scaleY = 1;
        double lean = 0;
        friend bool operator==(const Stretch&, const Stretch&) = default;
    };
    static Stretch stretch(double drift);

    // What the tooltip and assistive technologies are told: the pose's status line.
    static std::string tooltip(TarvikOrbState state);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
