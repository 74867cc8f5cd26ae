/*
 * Sorts a queue's tasks into waiting, running and finished lists, and converts queues and their
 * tasks to and from JSON. The lists are worked out from each task's state on every call and hold
 * copies, so changing one leaves the queue as it was. Waiting and running tasks keep the queue's
 * order, while finished ones are reordered by time.
 */
#include "TarvikKit/TeamAgents/AgentQueue.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

namespace {

std::vector<TarvikAgentTask> queueTasksIn(const std::vector<TarvikAgentTask>& tasks, TarvikTaskState state)
{
    std::vector<TarvikAgentTask> found;
    std::ranges::copy_if(tasks, std::back_inserter(found),
                         [&](const TarvikAgentTask& task) { return task.state == state; });
    return found;
}

} // namespace

std::vector<TarvikAgentTask> TarvikAgentQueue::waiting() const
{
    return queueTasksIn(tasks, TarvikTaskState::waiting);
}

// Running means claimed: a task counts from the moment its state says so, whatever its other claim
// fields hold.
std::vector<TarvikAgentTask> TarvikAgentQueue::running() const
{
    return queueTasksIn(tasks, TarvikTaskState::claimed);
}

std::vector<TarvikAgentTask> TarvikAgentQueue::finished() const
{
    std::vector<TarvikAgentTask> ended;
    // Defined by exclusion, so a state added to the enumeration later would count as finished
    // unless it is named here.
    std::ranges::copy_if(tasks, std::back_inserter(ended), [](const TarvikAgentTask& task) {
        return task.state != TarvikTaskState::waiting && task.state != TarvikTaskState::claimed;
    });
    // Latest first. A task without an end time is placed by its `at` time: ends at 50 and 90 and
    // an unended task at 70 come out as 90, 70, 50. The stable sort keeps equal times in queue
    // order.
    std::ranges::stable_sort(ended, [](const TarvikAgentTask& one, const TarvikAgentTask& other) {
        return other.endedAt.value_or(other.at).sinceReferenceDate < one.endedAt.value_or(one.at).sinceReferenceDate;
    });
    return ended;
}

namespace tarvik::json {

Value Coding<TarvikAgentTask>::encode(const TarvikAgentTask& task)
{
    return ObjectWriter()
        .set("id", task.id)
        .set("asked", task.asked)
        .set("by", task.by)
        .set("at", task.at)
        .set("state", task.state)
        .set("claimedBy", task.claimedBy)
        .set("claimedAt", task.claimedAt)
        .set("outcome", task.outcome)
        .set("endedAt", task.endedAt)
        .take();
}

TarvikAgentTask Coding<TarvikAgentTask>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // Filled by position, so the order must follow the fields of TarvikAgentTask. The claim and
    // ending fields are optional, so a task that has neither can still be read.
    return {object.required<Uuid>("id"),
            object.required<std::string>("asked"),
            object.required<std::string>("by"),
            object.required<Date>("at"),
            object.required<TarvikTaskState>("state"),
            object.optional<std::string>("claimedBy"),
            object.optional<Date>("claimedAt"),
            object.optional<std::string>("outcome"),
            object.optional<Date>("endedAt")};
}

Value Coding<TarvikAgentQueue>::encode(const TarvikAgentQueue& queue)
{
    return ObjectWriter().set("tasks", queue.tasks).take();
}

TarvikAgentQueue Coding<TarvikAgentQueue>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::vector<TarvikAgentTask>>("tasks")};
}

} // namespace tarvik::json
