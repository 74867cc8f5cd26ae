#pragma once

#include "TarvikUI/PhoneStart/Scheduled.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

class TarvikMacModel;

// The gallery page of scheduled tasks: the tasks of this run, with the gallery's projects and the
// library's chats as their destinations. Nothing runs a task at its time; the desktop's own
// scheduled agent work is a different record.
struct TarvikScheduledDemo {
    // The tasks made in this run's windows.
    static tarvik::views::Tracked<TarvikSchedules>& runTasks();

    static tarvik::views::View make(TarvikMacModel& model, std::function<void()> close);
};
