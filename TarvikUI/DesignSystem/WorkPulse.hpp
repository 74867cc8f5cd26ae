#pragma once

#include "TarvikViews/Animation.hpp"
#include "TarvikViews/View.hpp"

// Work still under way breathes: `content` fades to `dimmedOpacity` and back, 0.9 s each way, for as
// long as `working` holds. The flag that drives it is the view's own and follows `working` from the
// moment the view comes on screen, so a view that appears finished never pulses. Under reduced
// motion it never pulses; when the work is done it settles at full opacity and asks for no more frames.
struct TarvikWorkPulse {
    tarvik::views::View content;
    bool working = false;
    double dimmedOpacity = 1;

    static const tarvik::views::Animation& breath();

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

tarvik::views::View tarvikWorkPulse(tarvik::views::View content, bool working, double dimmedOpacity);

// The ring around the item in progress: while `active`, 8 points of padding across and 4 down, then a
// rounded rectangle of corner radius 14 stroked in the primary text colour at `lineWidth`. The padding
// and the ring come and go with `animation`.
tarvik::views::View tarvikProgressRing(const tarvik::views::ViewContext& context, tarvik::views::View content,
                                       bool active, double lineWidth, const tarvik::views::Animation& animation);
