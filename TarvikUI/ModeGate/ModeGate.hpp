#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Records/Mode.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <string_view>

// Which of plan and build a message's own words ask for.
enum class TarvikModeIntent {
    wantsBuild,
    wantsPlan,
    none,
};

namespace TarvikModeIntentDetection {
// In build mode a text asks for plan when it holds a plan phrase and no build phrase; in plan or
// thinking mode it asks for build when it holds a build phrase. Phrases match anywhere in the
// text after Unicode lower-casing, with canonically equivalent characters matching.
TarvikModeIntent detect(std::string_view text, TarvikMode current);
} // namespace TarvikModeIntentDetection

// One proposed move between modes, with the seconds the sheet counts down before it switches.
struct TarvikModeGateRequest {
    tarvik::Uuid id = tarvik::Uuid::random();
    TarvikMode from;
    TarvikMode to;
    std::string message;
    int seconds;

    TarvikModeGateRequest(TarvikMode from, TarvikMode to, std::string message, int seconds)
        : from(from), to(to), message(std::move(message)), seconds(seconds)
    {}
    friend bool operator==(const TarvikModeGateRequest&, const TarvikModeGateRequest&) = default;
};

// The sheet that proposes a switch: it counts down from the request's seconds while on screen and
// switches at zero unless the person stays. It changes no mode and never closes itself; leaving
// the screen stops the count without a callback, and coming back resumes it where it stood.
struct TarvikModeGateSheet {
    TarvikModeGateRequest request;
    std::function<void()> onSwitch = [] {};
    std::function<void()> onStay = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
