/*
 * Turns dictation transcripts into speculative requests, with one timer playing the part of the
 * request. A transcript enters through `heard`, which arms the policy and starts the timer, or
 * queues a refinement while a request is in flight. When the timer ends, `finishRequest` arms the
 * queued refinement and starts the timer again, or stops there if nothing was queued. The end of
 * speech and a send both finish in `cancel`, which clears the timer and the policy together.
 */
#include "TarvikMacApp/Gallery/PhoneStart.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/PhoneStart/StartScreen.hpp"

#include <chrono>
#include <iostream>

namespace {

// The line of one decision about a text, the text between typographic quotes.
std::string phoneStartLine(std::string_view decision, const std::string& text)
{
    return "speculate: " + std::string(decision) + " \u201C" + text + "\u201D";
}

} // namespace

TarvikPhoneStart::Services TarvikPhoneStart::Services::standard()
{
    return {
        .queue = &tarvik::MainQueue::shared(),
        .clock = &tarvik::SteadyClock::shared(),
        .print = [](const std::string& line) { std::cout << line << std::endl; },
    };
}

// `weak_from_this` in `view` works only on an object owned by a shared pointer, so this is the way
// to create one; the constructor is public for `make_shared`, and its private tag keeps other
// callers out.
std::shared_ptr<TarvikPhoneStart> TarvikPhoneStart::make(Services services)
{
    return std::make_shared<TarvikPhoneStart>(Private{}, std::move(services));
}

TarvikPhoneStart::TarvikPhoneStart(Private, Services services) : m_services(std::move(services))
{}

TarvikPhoneStart::~TarvikPhoneStart() = default;

tarvik::views::View TarvikPhoneStart::view(Screen screen)
{
    const std::weak_ptr<TarvikPhoneStart> weak = weak_from_this();
    auto onSend = std::move(screen.onSend);
    return tarvik::views::View(TarvikStartScreen({
        .composerBindings = {
            .tool = std::move(screen.tool),
            .chatTool = std::nullopt,
            .platform = TarvikPlatform::ios,
            .mode = tarvik::views::Binding<TarvikMode>::constant(TarvikMode::build),
            .hasProject = false,
            .onAttach = std::move(screen.onAttach),
            .onSpeechTranscript =
                [weak](const std::string& transcript) {
                    if (const auto self = weak.lock())
                        self->heard(transcript);
                },
            .onSpeechEnded =
                [weak] {
                    if (const auto self = weak.lock())
                        self->speechEnded();
                },
        },
        .hasSentFirstMessage = screen.hasSentFirstMessage,
        .modelName = "Opus 5",
        .modelEffort = TarvikL10n::s("composer.model.effort.high"),
        .onMenu = std::move(screen.onMenu),
        .onSend =
            [weak, onSend](const std::string& text, const std::vector<TarvikSkill>& skills) {
                if (const auto self = weak.lock())
                    self->sent();
                // Called outside the lock check, so a send still reaches the demo after the owner
                // has gone.
                onSend(text, skills);
            },
    }));
}

// The first transcript of a dictation sets the start time and so counts as 0 seconds spoken. If it
// came at 10.0 s and another comes at 12.5 s, the policy is asked about 2.5 seconds.
void TarvikPhoneStart::heard(const std::string& transcript)
{
    const auto now = m_services.clock->now();
    if (!m_speechBegan)
        m_speechBegan = now;
    if (!m_policy.inFlight) {
        const double spoken = std::chrono::duration<double>(now - *m_speechBegan).count();
        if (m_policy.shouldArm(transcript, spoken))
            arm(transcript);
        return;
    }
    // `pendingRefine` is dereferenced for the printed line, so it must follow `queueRefine`, which
    // fills it.
    if (m_policy.shouldQueueRefine(transcript)) {
        m_policy.queueRefine(transcript);
        m_services.print(phoneStartLine("queue", *m_policy.pendingRefine));
    }
}

void TarvikPhoneStart::speechEnded()
{
    m_speechBegan.reset();
    cancel();
}

void TarvikPhoneStart::sent()
{
    m_speechBegan.reset();
    cancel();
}

bool TarvikPhoneStart::isRequesting() const
{
    return m_request.isActive();
}

// The policy is told before the timer starts, and the line prints the text as the policy keeps it.
void TarvikPhoneStart::arm(const std::string& text)
{
    m_policy.didArm(text);
    m_services.print(phoneStartLine("arm", m_policy.lastArmedText));
    startRequest();
}

void TarvikPhoneStart::startRequest()
{
    // The sample request: it stands for a request sent ahead, and ends once the silence a driver
    // waits for has passed. The timer stops with this owner, so it never fires after it is gone.
    const auto delay = std::chrono::round<tarvik::MainQueue::Duration>(
        std::chrono::duration<double>(TarvikSpeculate::silenceCommit));
    m_request = m_services.queue->after(delay, [this] { finishRequest(); });
}

// The refinement was accepted when it was queued, so it is armed here without asking `shouldArm`
// again.
void TarvikPhoneStart::finishRequest()
{
    const std::optional<std::string> refinement = m_policy.didFinishInFlight();
    if (!refinement)
        return;
    m_services.print(phoneStartLine("finished, refine", *refinement));
    m_policy.didArm(*refinement);
    startRequest();
}

void TarvikPhoneStart::cancel()
{
    // Only a policy that holds something has anything to cancel; a send of typed text says nothing.
    const bool holding = m_policy != TarvikSpeculatePolicy() || m_request.isActive();
    // The check above has to come first, since these two calls clear the state it looks at.
    m_request.cancel();
    m_policy.cancel();
    if (holding)
        m_services.print("speculate: cancel");
}
