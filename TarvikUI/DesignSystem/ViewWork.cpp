#include "TarvikUI/DesignSystem/ViewWork.hpp"

#include "TarvikPlatform/Http.hpp"

namespace TarvikViewWork {

std::function<void(Work)> starter(const std::shared_ptr<Running>& running,
                                  std::function<void(std::function<void()>)> post)
{
    return [weakRunning = std::weak_ptr<Running>(running), post = std::move(post)](Work work) {
        const std::shared_ptr<Running> list = weakRunning.lock();
        if (!list)
            return;
        const auto handle = list->emplace(list->end());
        *handle = tarvik::Task([work = std::move(work), post, weakRunning, handle](std::stop_token stop) {
            std::function<void()> then;
            try {
                then = work(stop);
            } catch (const tarvik::http::Error&) {
                // Stopped with the view: nobody is left to see the result.
                return;
            }
            post([then = std::move(then), weakRunning, handle] {
                if (then)
                    then();
                if (const std::shared_ptr<Running> list = weakRunning.lock())
                    list->erase(handle);
            });
        });
    };
}

} // namespace TarvikViewWork
