#pragma once

#include "TarvikPlatform/Task.hpp"

#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <utility>

namespace tarvik {

// The one way slow work goes to a worker thread and its result comes back to the main thread.
// The work returns what to do with its result, which runs through `post` (the main queue) while
// the owner of this lives; it may hand intermediate results back the same way with `handBack`.
// When the owner goes, every worker it started is stopped and joined, and nothing any worker
// hands back runs any more.
class WorkHandoff {
public:
    using Job = std::function<void()>;
    using Post = std::function<void(Job)>;
    using Work = std::function<Job(std::stop_token)>;

    explicit WorkHandoff(Post post) : m_post(std::move(post)) {}
    ~WorkHandoff();
    WorkHandoff(const WorkHandoff&) = delete;
    WorkHandoff& operator=(const WorkHandoff&) = delete;

    // Runs `work` on a worker of its own. On the main thread, as all but `handBack`.
    void start(Work work);
    // Runs `work` on `slot`'s worker, stopping and joining what the slot ran before. The slot must
    // outlive the work, or stop it first.
    void startIn(Task& slot, Work work);
    // Destroys `value` on a worker of its own. Freeing a large value (a project's sources, a brain
    // of tens of thousands of records) would hold the main thread for frames.
    template <typename Value>
    void release(Value value)
    {
        start([kept = std::make_shared<Value>(std::move(value))](std::stop_token) mutable -> Job {
            kept.reset();
            return {};
        });
    }
    // Hands `job` to the main thread, where it runs while the owner lives. Any thread may call it.
    void handBack(Job job) const;
    // `handBack` as a value any thread may keep, even past the owner's end.
    Post handBacker() const;

private:
    using Running = std::list<Task>;

    Post m_post;
    // Expires with the owner: what is handed back later is dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Running m_running;
};

} // namespace tarvik
