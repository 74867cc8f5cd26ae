#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"

#include <functional>
#include <memory>
#include <stop_token>

// Slow work a view starts on a worker thread, through the work handoff: the work returns what to
// do with its result, which runs on the main thread; the work stops when the view that keeps this
// goes away, and then nothing of it reaches the view any more. Keep one in the view's state:
//
//   auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
//   work.get()->start([](std::stop_token stop) { auto found = search(stop); return [found] { show(found); }; });
class TarvikViewWork {
public:
    using Post = std::function<void(std::function<void()>)>;
    using Work = std::function<std::function<void()>(std::stop_token)>;

    static std::shared_ptr<TarvikViewWork> make(Post post);
    explicit TarvikViewWork(Post post) : m_handoff(std::move(post)) {}

    void start(Work work);
    // `start` through a handle that does not keep the view's work alive.
    static std::function<void(Work)> starter(const std::shared_ptr<TarvikViewWork>& work);

private:
    tarvik::WorkHandoff m_handoff;
};
