#pragma once

#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"
#include "TarvikUI/PhoneStart/SpeculatePolicy.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The owner of the phone start screen in the chrome demo. It makes the screen with the demo's
// sample arguments and drives the speculative dictation policy over the composer's transcripts:
// an armed transcript starts a sample request that ends after the silence a driver waits for, its
// end arms the refinement queued meanwhile, and the end of dictation or a send cancels. Each
// decision is printed as one line ("speculate: arm “…”", "speculate: queue “…”",
// "speculate: finished, refine “…”", "speculate: cancel").
//
// Made through `make`: the screen's callbacks and the sample request hold it weakly, so whoever
// shows the screen keeps the owner (in its view state, say) for as long as the screen is shown.
class TarvikPhoneStart : public std::enable_shared_from_this<TarvikPhoneStart> {
public:
    // What the demo gives the screen: its making tool, whether the first message has gone, and
    // the actions it answers. A send reaches `onSend` after the owner has cancelled speculation.
    struct Screen {
        tarvik::views::Binding<std::optional<TarvikTool>> tool =
            tarvik::views::Binding<std::optional<TarvikTool>>::constant(std::nullopt);
        bool hasSentFirstMessage = false;
        std::function<void()> onMenu = [] {};
        std::function<void()> onAttach = [] {};
        std::function<void(const std::string& text, const std::vector<TarvikSkill>& skills)> onSend =
            [](const std::string&, const std::vector<TarvikSkill>&) {};
    };

    // Where the driver's time, its sample requests and its lines go; the application's main queue,
    // its clock and standard output by default.
    struct Services {
        tarvik::MainQueue* queue = nullptr;
        const tarvik::MonotonicClock* clock = nullptr;
        std::function<void(const std::string& line)> print;

        static Services standard();
    };

    static std::shared_ptr<TarvikPhoneStart> make(Services services = Services::standard());
    ~TarvikPhoneStart();
    TarvikPhoneStart(const TarvikPhoneStart&) = delete;
    TarvikPhoneStart& operator=(const TarvikPhoneStart&) = delete;

    // The start screen with the demo's sample arguments, its dictation wired to this driver.
    tarvik::views::View view(Screen screen);

    // The driver's steps, as the screen calls them: a newer transcript, the end of dictation, and
    // a send.
    void heard(const std::string& transcript);
    void speechEnded();
    void sent();

    const TarvikSpeculatePolicy& policy() const { return m_policy; }
    // Whether a sample request is under way.
    bool isRequesting() const;

private:
    struct Private {};

public:
    TarvikPhoneStart(Private, Services services);

private:
    void arm(const std::string& text);
    void startRequest();
    void finishRequest();
    void cancel();

    Services m_services;
    TarvikSpeculatePolicy m_policy;
    // When the current dictation's first transcript arrived; none between dictations.
    std::optional<tarvik::MonotonicClock::TimePoint> m_speechBegan;
    tarvik::MainQueue::Timer m_request;
};
