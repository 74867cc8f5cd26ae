#pragma once

#include "TarvikKit/SystemModel/LivingModel.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/LiveCursor.hpp"
#include "TarvikUI/Drive/DrivePlan.hpp"
#include "TarvikViews/Color.hpp"
#include "TarvikViews/Geometry.hpp"
#include "TarvikViews/Observation.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the marked controls of a running app are drawn, and the size of the app's screen they are
// measured in, as the preview last reported them.
struct TarvikDriveTargets {
    std::map<std::string, tarvik::views::Rect> frames;
    tarvik::views::Size size{};

    // The centre of the name's frame as a fraction of `in`; none without a frame or an empty size.
    std::optional<tarvik::views::Point> position(const std::string& of, tarvik::views::Size in) const;
    // Whether the name's frame lies beyond the screen, wholly or in part, so that the screen must
    // scroll to show it; false without a frame or a size, since then there is nowhere to scroll to.
    bool offScreen(const std::string& name) const;
    friend bool operator==(const TarvikDriveTargets&, const TarvikDriveTargets&) = default;
};

// A target the session asks the preview to scroll into view. Every ask has its own number, so
// that asking for the same target again is a change the preview sees.
struct TarvikDriveReveal {
    std::string target;
    std::int64_t serial = 0;
    friend bool operator==(const TarvikDriveReveal&, const TarvikDriveReveal&) = default;
};

// An agent demonstrating a running app: its cursor moves onto each step's target, waits the pace,
// the step's move is made on the app's store, and what was used is recorded. Lives on the main
// thread; its steps run as timers of its queue, a target drawn beyond the screen is first asked to
// scroll into view (the cursor comes once the frames show it there, or after `revealWait`), and every start and stop raises a generation that
// a pending step compares before it shows and before it acts, so a superseded drive does nothing.
class TarvikDriveSession {
public:
    using Duration = tarvik::MainQueue::Duration;
    // Opens the screen with the given id in the preview.
    using OpenScreen = std::function<void(const std::string& screen)>;

    static constexpr std::chrono::milliseconds pause{350};
    // How long a step waits for its target to scroll into view before its cursor comes anyway.
    static constexpr std::chrono::milliseconds revealWait{1000};

    TarvikDriveSession(std::string name, tarvik::views::Color tint,
                       tarvik::MainQueue& queue = tarvik::MainQueue::shared(),
                       const tarvik::Clock& wallClock = tarvik::SystemClock::shared());
    TarvikDriveSession(const TarvikDriveSession&) = delete;
    TarvikDriveSession& operator=(const TarvikDriveSession&) = delete;

    tarvik::views::Tracked<std::optional<TarvikLiveCursor>> cursor;
    tarvik::views::Tracked<bool> isRunning{false};
    tarvik::views::Tracked<std::vector<std::string>> refused;
    tarvik::views::Tracked<std::optional<std::string>> stoppedBecause;
    tarvik::views::Tracked<std::vector<TarvikLivingModel::Exercise>> exercised;
    // Assigned by the preview whenever it measures the app's screen again.
    tarvik::views::Tracked<TarvikDriveTargets> targets;
    // The target to scroll into view, for the preview.
    tarvik::views::Tracked<std::optional<TarvikDriveReveal>> reveal;

    const std::string& name() const { return m_name; }
    const tarvik::views::Color& tint() const { return m_tint; }

    // Stops any drive in progress and plays the plan on the store; a plan without steps only
    // shows its refused names.
    void run(const TarvikDrivePlan& plan, std::shared_ptr<TarvikAppStore> store, OpenScreen openScreen, Duration pace);
    void stop();

private:
    struct Drive {
        std::vector<TarvikDriveStep> steps;
        std::size_t next = 0;
        std::int64_t generation = 0;
        Duration pace{};
        std::shared_ptr<TarvikAppStore> store;
        OpenScreen openScreen;
        // The step's target is being scrolled into view; its cursor waits for it.
        bool revealing = false;
    };

    void show(std::int64_t generation);
    void aim(std::int64_t generation);
    void targetsMeasured();
    void act(std::int64_t generation);
    void advance(std::int64_t generation);
    void perform(const TarvikDriveStep& step, std::shared_ptr<TarvikAppStore> store, OpenScreen openScreen);
    tarvik::views::Point positionOf(const std::string& target) const;

    std::string m_name;
    tarvik::views::Color m_tint;
    tarvik::MainQueue& m_queue;
    const tarvik::Clock& m_wallClock;
    // Dropping the timer with the session cancels it, so a step never runs on a gone session.
    tarvik::MainQueue::Timer m_task;
    std::optional<Drive> m_drive;
    std::int64_t m_generation = 0;
    std::int64_t m_revealSerial = 0;
};
