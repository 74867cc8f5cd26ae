#include "TarvikViews/TimelineView.hpp"

#include <algorithm>
#include <memory>

namespace tarvik::views {

namespace {

// One display frame of a window that paints at 60 frames a second.
constexpr double displayFrame = 1.0 / 60;

} // namespace

View TimelineView::body(ViewContext& context) const
{
    // Kept outside the view's state so that recording them does not ask for yet another update.
    struct Progress {
        tarvik::Date shown;
        bool framePending = false;
    };
    const auto progress = context.lazyState<std::shared_ptr<Progress>>(
        "progress", [&context] { return std::make_shared<Progress>(Progress{context.frameDate()}); });
    const auto frame = context.state<long long>("frame", 0);
    const std::shared_ptr<Progress> record = progress.get();
    (void)frame.get();
    if (schedule.paused)
        return content(record->shown);
    record->shown = context.frameDate();
    if (!record->framePending) {
        record->framePending = true;
        context.schedule(std::max(schedule.minimumInterval, displayFrame), [frame, record] {
            record->framePending = false;
            frame.set(frame.get() + 1);
        });
    }
    return content(record->shown);
}

} // namespace tarvik::views
