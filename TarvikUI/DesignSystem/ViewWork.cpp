/*
 * Hands slow work to the handoff and gives out start functions that hold the owner weakly, so
 * neither a value lent through the environment nor a stored callback keeps a closed view's work
 * alive.
 */
#include "TarvikUI/DesignSystem/ViewWork.hpp"

#include "TarvikPlatform/Http.hpp"

std::shared_ptr<TarvikViewWork> TarvikViewWork::make(Post post)
{
    return std::make_shared<TarvikViewWork>(std::move(post));
}

void TarvikViewWork::start(Work work)
{
    // An HTTP error ends the job with no follow-up; other exceptions are not caught here.
    m_handoff.start([work = std::move(work)](std::stop_token stop) -> std::function<void()> {
        try {
            return work(stop);
        } catch (const tarvik::http::Error&) {
            // Stopped with the view: nobody is left to see the result.
            return nullptr;
        }
    });
}

std::function<void(TarvikViewWork::Work)> TarvikViewWork::starter(const std::shared_ptr<TarvikViewWork>& work)
{
    // Once the owner is gone the lock fails and the job is dropped without being run.
    return [weakWork = std::weak_ptr<TarvikViewWork>(work)](Work job) {
        if (const auto alive = weakWork.lock())
            alive->start(std::move(job));
    };
}

tarvik::views::View TarvikViewWork::lendingToSheets(tarvik::views::View content,
                                                    const std::shared_ptr<TarvikViewWork>& work)
{
    return content.environment<TarvikLentWorkKey>(starter(work));
}

std::function<void(TarvikViewWork::Work)> TarvikViewWork::lastingStarter(tarvik::views::ViewContext& context,
                                                                         const std::shared_ptr<TarvikViewWork>& own)
{
    // An empty function tests false, which is how the default value says that nothing was lent.
    if (auto lent = context.env<TarvikLentWorkKey>())
        return lent;
    return starter(own);
}
