#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

class TarvikMacModel;

// The gallery's composer window: the top bar with the settings' model, the tool strip, what this
// window made in this run, and the phone-style composer, whose messages the desktop's builder makes
// into apps (played in a preview window) or a tool's deliverables. A message that asks for the other
// of plan and build passes the mode gate first. Signed out and with no provider key, apps come from
// the sample builder and say so.
struct TarvikComposerDemo {
    static tarvik::views::View make(TarvikMacModel& model, std::function<void()> close);
};
