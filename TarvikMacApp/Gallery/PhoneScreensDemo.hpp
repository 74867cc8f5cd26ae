#pragma once

#include "TarvikMacApp/Gallery/PhoneDemo.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>

class TarvikMacModel;

namespace tarvik {
class Clock;
class UserDefaults;
} // namespace tarvik

// The gallery pages of the phone-style screens that read and change the person's real state and
// need little more than that state: the usage page, the skills, the team and the integrations, and
// the review prompt's rule. Each closes its window when the screen asks to go back.
struct TarvikPhoneScreensDemo {
    // The settings' usage ledger and the wallet's balance (none while signed out reads as 0).
    static tarvik::views::View usage(TarvikMacModel& model, std::function<void()> close);
    // The person's own skills in the skill store, written there at every change; imports read
    // GitHub through the application's shared HTTP client.
    static tarvik::views::View skills(TarvikMacModel& model, std::function<void()> close);
    // The central model's roster. Opening an agent opens its chat window, creating one opens the
    // agent writer's window, and a question goes to the assistant's chat in the main window.
    static tarvik::views::View team(TarvikMacModel& model, TarvikPhoneDemo::Host host, std::function<void()> close);
    // GitHub with the settings' token, and this computer's own sources of work: the screen runs on
    // the computer that reads them, so it is always the paired one.
    static tarvik::views::View integrations(TarvikMacModel& model, std::function<void()> close);
    // The state of the review prompt's rule in its user defaults, with the calls a caller makes:
    // count a build, ask (only while the rule says so) and mark reviewed.
    // The rule keeps nothing but its user defaults, so the page reads it afresh over `defaults`.
    static tarvik::views::View reviewPrompt(std::shared_ptr<tarvik::UserDefaults> defaults, const tarvik::Clock* clock,
                                            std::function<void()> close);
};
