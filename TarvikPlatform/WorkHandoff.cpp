#include "TarvikPlatform/WorkHandoff.hpp"

namespace tarvik {

WorkHandoff::~WorkHandoff()
{
    m_alive.reset();
    // Each worker is stopped and joined here, before the rest of the owner goes.
    m_running.clear();
}

void WorkHandoff::start(Work work)
{
    const auto handle = m_running.emplace(m_running.end());
    *handle = Task([work = std::move(work), back = handBacker(), running = &m_running, handle](std::stop_token stop) {
        back([then = work(stop), running, handle] {
            // The worker has handed over its result and is ending; joining it takes no time. It
            // goes first, as what follows may end the owner.
            running->erase(handle);
            if (then)
                then();
        });
    });
}

void WorkHandoff::startIn(Task& slot, Work work)
{
    slot = Task([work = std::move(work), back = handBacker()](std::stop_token stop) {
        if (auto then = work(stop))
            back(std::move(then));
    });
}

void WorkHandoff::handBack(Job job) const
{
    handBacker()(std::move(job));
}

WorkHandoff::Post WorkHandoff::handBacker() const
{
    return [post = m_post, alive = std::weak_ptr<bool>(m_alive)](Job job) {
        post([alive, job = std::move(job)] {
            if (!alive.expired())
                job();
        });
    };
}

} // namespace tarvik
