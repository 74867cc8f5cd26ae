#pragma once

#include "TarvikPlatform/Time.hpp"
#include "TarvikUI/Chat/ChatPeer.hpp"
#include "TarvikViews/View.hpp"

// The dot on a character's corner that shows a chat partner's presence: green while online or busy,
// grey while offline, ringed in the canvas colour; a busy dot pulses unless motion is reduced.
struct TarvikPresenceDot {
    TarvikPresence presence = TarvikPresence::online;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    // The pulse's opacity at `date`: 1 at every even second since the reference date, 0.55 at every
    // odd one. It follows the clock, not the dot, so every busy dot pulses in step.
    static double pulseOpacity(tarvik::Date date);

    friend bool operator==(const TarvikPresenceDot&, const TarvikPresenceDot&) = default;
};

// A team's round face: the two-person symbol on a 44-point disc, with the member count in a small
// badge at the lower right when there is at least one member.
struct TarvikTeamMark {
    int members = 0;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

    friend bool operator==(const TarvikTeamMark&, const TarvikTeamMark&) = default;
};
