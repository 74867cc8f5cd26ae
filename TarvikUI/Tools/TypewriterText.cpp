/*
 * Reveals a growing text in timed steps and heads for the new end when the text changes. body
 * keeps the count of visible characters and a shared RevealTask in the view's state; catchUp
 * starts a reveal, and revealStep moves the count and schedules itself until the target is
 * reached.
 */
#include "TarvikUI/Tools/TypewriterText.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/AgentRichText.hpp"
#include "TarvikViews/Environment.hpp"

#include <algorithm>
#include <functional>
#include <memory>

using namespace tarvik::views;

namespace {

using Scheduler = std::function<void(double, std::function<void()>)>;

// The one reveal of a view: a later catch-up or leaving the screen moves `current` on, and a step
// of an older reveal then finds itself replaced and stops.
struct RevealTask {
    // The number of the reveal that may run, shared by pointer so that steps already scheduled see
    // it change.
    long long current = 0;
};

void revealStep(Binding<long long> visible, std::shared_ptr<RevealTask> task, long long reveal, long long target,
                Scheduler scheduler)
{
    if (task->current != reveal)
        return;
    const long long shown = visible.get();
    if (shown >= target)
        return;
    // With 60 characters hidden this step shows 12; with 48 left the next one shows 3.
    const auto remaining = static_cast<std::size_t>(target - shown);
    visible.set(std::min(target, shown + static_cast<long long>(TarvikTypewriterText::step(remaining))));
    scheduler(TarvikTypewriterText::stepSeconds, [=] { revealStep(visible, task, reveal, target, scheduler); });
}

} // namespace

View TarvikTypewriterText::body(ViewContext& context) const
{
    const bool reduceMotion = context.env<ReduceMotionKey>();
    const auto visible = context.state<long long>("visibleCount", 0);
    const auto task = context.state<std::shared_ptr<RevealTask>>("revealTask", std::make_shared<RevealTask>()).get();
    const auto scheduler = context.scheduler();
    const auto catchUp = [visible, task, scheduler, reduceMotion](const std::string& target) {
        // Without a new number an older chain of steps would go on beside this one and the text
        // would run too fast.
        const long long reveal = ++task->current;
        const auto count = static_cast<long long>(tarvik::text::graphemeCount(target));
        if (reduceMotion || count == 0) {
            visible.set(count);
            return;
        }
        // A text that got shorter pulls the count back to its end, so later growth is typed out
        // from there.
        if (visible.get() > count)
            visible.set(count);
        revealStep(visible, task, reveal, count, scheduler);
    };
    const auto count = static_cast<long long>(tarvik::text::graphemeCount(text));
    // The count is in graphemes, so a cut does not split a character.
    const std::string shown = reduceMotion || visible.get() >= count ? text : tarvik::text::prefix(text, visible.get());
    const std::string target = text;
    return View(TarvikAgentRichText{shown, secondary, shown.size() < text.size() ? text : std::string()})
        .onAppear([catchUp, target] { catchUp(target); })
        .onChange(text, [catchUp](const std::string&, const std::string& newText) { catchUp(newText); })
        .onDisappear([task] { ++task->current; });
}
