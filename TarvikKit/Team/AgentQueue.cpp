/*
 * Hands out tasks and records how they end. A task goes from waiting to claimed, then either ends
 * through finish or returns to waiting through release. All methods work on the one task vector,
 * whose order decides which waiting task is claimed next. They take no lock, so callers sharing a
 * queue must serialise their calls.
 */
#include "TarvikKit/Team/AgentQueue.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

namespace {

// Returns copies in queue order, so changing the result does not touch the queue.
std::vector<TarvikAgentTask> tasksIn(const std::vector<TarvikAgentTask>& tasks, TarvikTaskState state)
{
    std::vector<TarvikAgentTask> found;
    std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(found),
                 [&](const TarvikAgentTask& task) { return task.state == state; });
    return found;
}

} // namespace

std::optional<TarvikAgentTask> TarvikAgentQueue::claim(std::string_view by, tarvik::Date now)
{
    const auto holds = [&](const TarvikAgentTask& task) {
        return task.state == TarvikTaskState::claimed && task.claimedBy == by;
    };
    // One claim at a time per claimant: while it holds a task it gets nothing, even if others are
    // waiting.
    if (std::any_of(tasks.begin(), tasks.end(), holds))
        return std::nullopt;
    const auto next = std::find_if(tasks.begin(), tasks.end(),
                                   [](const TarvikAgentTask& task) { return task.state == TarvikTaskState::waiting; });
    if (next == tasks.end())
        return std::nullopt;
    // State, claimant and time are set together, because release relies on the time to judge how
    // old a claim is.
    next->state = TarvikTaskState::claimed;
    next->claimedBy = std::string(by);
    next->claimedAt = now;
    // The caller gets a copy and reports back by the task's id.
    return *next;
}

void TarvikAgentQueue::finish(const tarvik::Uuid& id, TarvikTaskState as, std::string saying, tarvik::Date now)
{
    const auto task = std::find_if(tasks.begin(), tasks.end(),
                                   [&](const TarvikAgentTask& candidate) { return candidate.id == id; });
    // An unknown id or a task that is not claimed is ignored silently, so a task released back to
    // waiting cannot be ended until it is claimed again.
    if (task == tasks.end() || task->state != TarvikTaskState::claimed)
        return;
    // The claimant and claim time are left in place, so the ended task still shows who held it.
    task->state = as;
    task->outcome = std::move(saying);
    task->endedAt = now;
}

void TarvikAgentQueue::release(tarvik::Date claimedBefore)
{
    // Strictly earlier claims are released: with a cutoff of 10:00, one from 09:59 goes back and
    // one from 10:00 stays. A claimed task without a claim time stays claimed.
    for (TarvikAgentTask& task : tasks)
        if (task.state == TarvikTaskState::claimed && task.claimedAt && *task.claimedAt < claimedBefore) {
            // The task keeps its place in the vector, so it is offered again ahead of waiting
            // tasks behind it.
            task.state = TarvikTaskState::waiting;
            task.claimedBy.reset();
            task.claimedAt.reset();
        }
}

std::vector<TarvikAgentTask> TarvikAgentQueue::waiting() const
{
    return tasksIn(tasks, TarvikTaskState::waiting);
}

std::vector<TarvikAgentTask> TarvikAgentQueue::running() const
{
    return tasksIn(tasks, TarvikTaskState::claimed);
}

std::vector<TarvikAgentTask> TarvikAgentQueue::finished() const
{
    std::vector<TarvikAgentTask> ended;
    std::copy_if(tasks.begin(), tasks.end(), std::back_inserter(ended),
                 [](const TarvikAgentTask& task) { return !task.isOpen(); });
    // An ended task without an end time is placed by its `at` time instead.
    const auto endOf = [](const TarvikAgentTask& task) { return task.endedAt.value_or(task.at); };
    // Latest end first, so ends at 3, 9 and 5 come out as 9, 5, 3; equal times keep their queue
    // order.
    std::stable_sort(ended.begin(), ended.end(),
                     [&](const TarvikAgentTask& a, const TarvikAgentTask& b) { return endOf(a) > endOf(b); });
    return ended;
}

namespace tarvik::json {

Value Coding<TarvikAgentTask>::encode(const TarvikAgentTask& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("asked", value.asked)
        .set("by", value.by)
        .set("at", value.at)
        .set("state", value.state)
        .set("claimedBy", value.claimedBy)
        .set("claimedAt", value.claimedAt)
        .set("outcome", value.outcome)
        .set("endedAt", value.endedAt)
        .take();
}

TarvikAgentTask Coding<TarvikAgentTask>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    TarvikAgentTask task;
    task.id = o.required<Uuid>("id");
    task.asked = o.required<std::string>("asked");
    task.by = o.required<std::string>("by");
    task.at = o.required<Date>("at");
    task.state = o.required<TarvikTaskState>("state");
    // These four are read as optional because a task that was never claimed or ended has no values
    // for them.
    task.claimedBy = o.optional<std::string>("claimedBy");
    task.claimedAt = o.optional<Date>("claimedAt");
    task.outcome = o.optional<std::string>("outcome");
    task.endedAt = o.optional<Date>("endedAt");
    return task;
}

Value Coding<TarvikAgentQueue>::encode(const TarvikAgentQueue& value)
{
    return ObjectWriter().set("tasks", value.tasks).take();
}

TarvikAgentQueue Coding<TarvikAgentQueue>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::vector<TarvikAgentTask>>("tasks")};
}

} // namespace tarvik::json
