/*
 * Plays a plan as a chain of timers: show scrolls if needed, aim places the cursor, act makes the
 * move, and advance goes back to show or ends the walk. All of them work on m_drive and keep their
 * next timer in the one m_task slot. Measurements assigned to targets can cut the wait between
 * show and aim short.
 */
#include "TarvikUI/Drive/DriveSession.hpp"

#include "TarvikPlatform/Overloaded.hpp"

using tarvik::views::Point;

std::optional<Point> TarvikDriveTargets::position(const std::string& of, tarvik::views::Size in) const
{
    const auto frame = frames.find(of);
    // Written as a negated comparison so that a size that is not a number is turned away too,
    // before the division.
    if (frame == frames.end() || !(in.width > 0) || !(in.height > 0))
        return std::nullopt;
    const tarvik::views::Rect& rect = frame->second;
    // A frame at x 100 with width 40 on a screen 400 wide gives (100 + 20) / 400 = 0.3.
    return Point{(rect.x + rect.width / 2) / in.width, (rect.y + rect.height / 2) / in.height};
}

bool TarvikDriveTargets::offScreen(const std::string& name) const
{
    const auto frame = frames.find(name);
    if (frame == frames.end() || !(size.width > 0) || !(size.height > 0))
        return false;
    // Half a point of slack: a frame measured on the screen's edge is on the screen.
    constexpr double slack = 0.5;
    const tarvik::views::Rect& rect = frame->second;
    // On a screen 400 wide, a right edge at 400.4 still counts as on screen, while one at 401 does
    // not.
    return rect.x < -slack || rect.y < -slack || rect.maxX() > size.width + slack || rect.maxY() > size.height + slack;
}

TarvikDriveSession::TarvikDriveSession(std::string name, tarvik::views::Color tint, tarvik::MainQueue& queue,
                                       const tarvik::Clock& wallClock)
    : m_name(std::move(name)), m_tint(tint), m_queue(queue), m_wallClock(wallClock)
{
    targets.onAssign([this] { targetsMeasured(); });
}

void TarvikDriveSession::run(const TarvikDrivePlan& plan, std::shared_ptr<TarvikAppStore> store, OpenScreen openScreen,
                             Duration pace)
{
    stop();
    refused = plan.refused;
    stoppedBecause = std::nullopt;
    if (plan.steps.empty())
        return;
    isRunning = true;
    // On a new session stop makes the number 1 and this makes it 2. A later stop makes it 3, so a
    // callback still holding 2 returns at once.
    const std::int64_t generation = ++m_generation;
    m_drive = Drive{plan.steps, 0, generation, pace, std::move(store), std::move(openScreen)};
    m_task = m_queue.after(Duration::zero(), [this, generation] { show(generation); });
}

void TarvikDriveSession::stop()
{
    // The notes in refused, stoppedBecause and exercised are left alone, so they can still be read
    // after the walk has ended.
    ++m_generation;
    m_task.cancel();
    m_drive.reset();
    isRunning = false;
    cursor = std::nullopt;
}

void TarvikDriveSession::show(std::int64_t generation)
{
    if (generation != m_generation || !m_drive)
        return;
    const std::string target = m_drive->steps[m_drive->next].move.target();
    if (!targets.peek().offScreen(target)) {
        aim(generation);
        return;
    }
    // The cursor would be drawn beyond the screen: the screen scrolls first, and the cursor comes
    // when the target is measured on it.
    m_drive->revealing = true;
    reveal = TarvikDriveReveal{target, ++m_revealSerial};
    m_task = m_queue.after(revealWait, [this, generation] { aim(generation); });
}

void TarvikDriveSession::targetsMeasured()
{
    if (!m_drive || !m_drive->revealing)
        return;
    // A measure that lost the target (its screen laid out anew) is not yet the scrolled one.
    const std::string target = m_drive->steps[m_drive->next].move.target();
    // Being absent from the frames also makes offScreen false, which is why presence is tested
    // separately.
    if (targets.peek().frames.contains(target) && !targets.peek().offScreen(target))
        aim(m_generation);
}

void TarvikDriveSession::aim(std::int64_t generation)
{
    if (generation != m_generation || !m_drive)
        return;
    // Cleared on both ways in, by timer or by measurement, so that later measurements do not aim
    // the same step again.
    m_drive->revealing = false;
    const TarvikDriveStep& step = m_drive->steps[m_drive->next];
    // With the name Guide and the sentence "Adding one", the caption is "Guide: Adding one";
    // without a sentence it is just "Guide". The position is worked out once, here.
    cursor = TarvikLiveCursor{"drive." + m_name, step.say.empty() ? m_name : m_name + ": " + step.say,
                              positionOf(step.move.target()), m_tint};
    m_task = m_queue.after(m_drive->pace, [this, generation] { act(generation); });
}

void TarvikDriveSession::act(std::int64_t generation)
{
    if (generation != m_generation || !m_drive)
        return;
    // The drive may end inside the move, so the step is copied out of it first.
    const TarvikDriveStep step = m_drive->steps[m_drive->next];
    // perform takes the store and the callback by value, so they stay valid even if the move ends
    // the drive that holds them.
    perform(step, m_drive->store, m_drive->openScreen);
    if (!std::holds_alternative<TarvikDriveMove::Point>(step.move.kind()))
        exercised.mutate([&](auto& records) { records.push_back({step.move.target(), m_name, m_wallClock.now()}); });
    // The move may have stopped this walk or started another; a timer set now would take the place
    // of the new walk's timer in m_task.
    if (generation != m_generation)
        return;
    m_task = m_queue.after(pause, [this, generation] { advance(generation); });
}

void TarvikDriveSession::advance(std::int64_t generation)
{
    if (generation != m_generation || !m_drive)
        return;
    // With three steps, next goes to 1 and 2 and shows each; at 3 the walk is over.
    if (++m_drive->next < m_drive->steps.size()) {
        show(generation);
        return;
    }
    // The generation is not raised here, so it is the empty m_drive that makes a later callback or
    // measurement do nothing.
    m_drive.reset();
    isRunning = false;
    cursor = std::nullopt;
}

void TarvikDriveSession::perform(const TarvikDriveStep& step, std::shared_ptr<TarvikAppStore> store,
                                 OpenScreen openScreen)
{
    std::visit(tarvik::Overloaded{
                   [&](const TarvikDriveMove::OpenScreen& m) { openScreen(m.screen); },
                   [&](const TarvikDriveMove::TapButton& m) {
                       const auto action = store->action(m.label);
                       // A label the store has no action for ends the walk and is reported in
                       // stoppedBecause.
                       if (!action) {
                           stoppedBecause = m.label;
                           stop();
                           return;
                       }
                       // A button that steps back leaves the preview where it is.
                       store->perform(*action, std::nullopt, [openScreen](const std::optional<std::string>& to) {
                           if (to)
                               openScreen(*to);
                       });
                   },
                   [&](const TarvikDriveMove::Type& m) { store->setState(m.into, m.text); },
                   [](const TarvikDriveMove::Point&) {},
               },
               step.move.kind());
}

Point TarvikDriveSession::positionOf(const std::string& target) const
{
    const TarvikDriveTargets& now = targets.peek();
    // A target without a measured frame puts the cursor in the middle of the screen, so its
    // sentence is still shown.
    return now.position(target, now.size).value_or(Point{0.5, 0.5});
}
