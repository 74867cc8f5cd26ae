/*
 * Builds the scheduled tasks screen from the run's task list, the gallery's projects and the
 * library's chats.
 */
#include "TarvikMacApp/Gallery/ScheduledDemo.hpp"

#include "TarvikMacApp/Gallery/GalleryHistory.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"

using namespace tarvik::views;

namespace {

// Keeps the model by address, so the model must outlive the page.
struct ScheduledPage {
    TarvikMacModel* central;
    std::function<void()> close;

    View body(ViewContext&) const
    {
        return View(TarvikScheduledScreen{
            .schedules = Binding<TarvikSchedules>(TarvikScheduledDemo::runTasks()),
            .projects = TarvikGalleryProjects::shared().projects.get(),
            .chats = TarvikGalleryHistory::entries(central->library.get(), {}),
            .onBack = close,
        });
    }
};

} // namespace

Tracked<TarvikSchedules>& TarvikScheduledDemo::runTasks()
{
    // Made at the first call and kept until the program ends, so tasks survive a closed window and
    // each window edits the same list.
    static Tracked<TarvikSchedules> tasks;
    return tasks;
}

View TarvikScheduledDemo::make(TarvikMacModel& model, std::function<void()> close)
{
    return View(ScheduledPage{&model, std::move(close)});
}
