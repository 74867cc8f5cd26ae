#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikViews/View.hpp"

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

    // Sheets presented inside `content` run their lasting work on `work`, the presenter's.
    static tarvik::views::View lendingToSheets(tarvik::views::View content,
                                               const std::shared_ptr<TarvikViewWork>& work);
    // Where a sheet starts work that must finish even when the sheet is closed first (a key kept, a
    // reply or a submission sent): on its presenter's work when one was lent, which lives on and
    // stops only with the presenter, else on `own`. What such work hands back runs on the main
    // thread; whatever it writes into the closed sheet's state is simply no longer drawn.
    static std::function<void(Work)> lastingStarter(tarvik::views::ViewContext& context,
                                                    const std::shared_ptr<TarvikViewWork>& own);

private:
    tarvik::WorkHandoff m_handoff;
};

// The presenter's work lent to the sheets it presents; none outside such a presenter.
struct TarvikLentWorkKey {
    using Value = std::function<void(TarvikViewWork::Work)>;
    static Value defaultValue() { return nullptr; }
};
