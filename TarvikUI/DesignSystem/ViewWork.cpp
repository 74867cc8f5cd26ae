#include "TarvikUI/DesignSystem/ViewWork.hpp"

#include "TarvikPlatform/Http.hpp"

std::shared_ptr<TarvikViewWork> TarvikViewWork::make(Post post)
{
    return std::make_shared<TarvikViewWork>(std::move(post));
}

void TarvikViewWork::start(Work work)
{
    const auto handle = m_running->emplace(m_running->end());
    *handle = tarvik::Task([work = std::move(work), post = m_post, weakRunning = std::weak_ptr<Running>(m_running),
                            handle](std::stop_token stop) {
        std::function<void()> then;
        try {
            then = work(stop);
        } catch (const tarvik::http::Error&) {
            // Stopped with the view: nobody is left to see the result.
            return;
        }
        post([then = std::move(then), weakRunning, handle] {
            const std::shared_ptr<Running> running = weakRunning.lock();
            if (!running)
                return;
            if (then)
                then();
            running->erase(handle);
        });
    });
}

std::function<void(TarvikViewWork::Work)> TarvikViewWork::starter(const std::shared_ptr<TarvikViewWork>& work)
{
    return [weakWork = std::weak_ptr<TarvikViewWork>(work)](Work job) {
        if (const auto alive = weakWork.lock())
            alive->start(std::move(job));
    };
}
