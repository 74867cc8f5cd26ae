#pragma once

#include <chrono>
#include <functional>

using GCancellable = struct _GCancellable;

namespace tarvik::sessionBus {

// What the session bus named by the environment did when asked for its id.
enum class Probe {
    answered,
    // No address, nothing listening there, or a refusal: whatever asks it later fails at once.
    absent,
    // It took the connection and then said nothing within the time given: whatever asks it later
    // waits, on whichever thread asks, as long as it is willing to.
    silent,
};

// Asks the session bus for its id on a connection of its own, giving up after `within`.
Probe probe(std::chrono::milliseconds within);

// How long a start waits for the session bus before doing without it.
inline constexpr std::chrono::milliseconds answerWithin{3000};

// When the session bus is silent, points this process at no bus, so that nothing started later (the
// toolkit's accessibility bridge asks it on the window's thread; the keyring, notifications and the
// file manager are asked on workers) waits on it. Says whether it did. Call it before any thread
// starts, since it changes the environment.
bool doWithoutIfSilent(std::chrono::milliseconds within = answerWithin);

// Runs `step` with a cancellable that is cancelled when `within` has passed, so that each GIO call
// given it gives up at the deadline.
void withDeadline(std::chrono::milliseconds within, const std::function<void(GCancellable*)>& step);

} // namespace tarvik::sessionBus
