/*
 * Notices when a message asks for the other working mode, and asks the person to confirm the
 * change on a sheet that switches by itself when its time runs out. Detection is a plain phrase
 * search that depends on the current mode. The sheet keeps two pieces of state, the seconds left
 * and the number of the current countdown; a scheduled step goes on only while its number is still
 * the current one. Both buttons and the sheet's disappearance stop the countdown by moving that
 * number on.
 */
#include "TarvikUI/ModeGate/ModeGate.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <array>
#include <memory>

using namespace tarvik::views;

namespace {

// Matched anywhere in the text, inside words too: "building" counts as "build". The message is
// lower-cased and composed before the search but the phrases are not, so new entries must be
// written that way. The array's size must match its entries, since a surplus slot would be an
// empty phrase, which is found in every text.
constexpr std::array<std::string_view, 12> buildPhrases{
    "делай",    "сделай",  "собери", "build",       "implement", "ship it",
    "go ahead", "execute", "do it",  "let's build", "поехали",   "в работу",
};
constexpr std::array<std::string_view, 9> planPhrases{
    "план",          "сначала план",  "распиши",    "outline",       "plan first",
    "how should we", "предложи план", "let's plan", "thinking mode",
};

template <std::size_t N>
bool holdsAny(const std::string& text, const std::array<std::string_view, N>& phrases)
{
    return std::ranges::any_of(phrases,
                               [&text](std::string_view phrase) { return text.find(phrase) != std::string::npos; });
}

} // namespace

// A build phrase outweighs a plan phrase. "Plan first, then build" holds both: in build mode it
// gives none, in another mode wantsBuild. A plan phrase on its own counts only in build mode.
TarvikModeIntent TarvikModeIntentDetection::detect(std::string_view text, TarvikMode current)
{
    // Composed after lower-casing, so a letter typed with a combining mark meets the phrases'
    // precomposed letters.
    const std::string lowered = tarvik::text::nfc(tarvik::text::lowercased(text));
    const bool build = holdsAny(lowered, buildPhrases);
    if (current == TarvikMode::build)
        return !build && holdsAny(lowered, planPhrases) ? TarvikModeIntent::wantsPlan : TarvikModeIntent::none;
    return build ? TarvikModeIntent::wantsBuild : TarvikModeIntent::none;
}

View TarvikModeGateSheet::body(ViewContext& context) const
{
    using Colors = TarvikTokens::Colors;
    using Typography = TarvikTokens::Typography;
    const auto remaining = context.state<int>("remaining", request.seconds);
    // Each countdown has its number; a step of any other number has been cancelled.
    const auto ticker = context.state<int>("tickTask", 0);
    const auto schedule = context.scheduler();
    const std::string from = tarvik::localizedName(request.from);
    const std::string to = tarvik::localizedName(request.to);
    const auto switched = onSwitch;
    const auto stayed = onStay;

    // Moving the number on is enough to stop a countdown: with number 1 waiting, the ticker
    // becomes 2, and the step wakes, sees the mismatch and returns. Calling it again does no harm.
    const auto cancel = [ticker] { ticker.set(ticker.get() + 1); };
    // The function refers to itself through a weak pointer; a shared one would make it own itself
    // and never be freed.
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [remaining, ticker, schedule, switched, weak = std::weak_ptr(step)](int task) {
        if (ticker.get() != task)
            return;
        // Reaching zero retires the number before the switch is reported, so this countdown cannot
        // report it twice. Starting from 3, the switch comes after three waits of one second; from
        // 0 or less it comes at once.
        if (remaining.get() <= 0) {
            ticker.set(task + 1);
            switched();
            return;
        }
        // The step that is waiting keeps the countdown alive across the body's later evaluations.
        schedule(1.0, [remaining, ticker, next = weak.lock(), task] {
            // Checked again after the wait, before the subtraction, so a countdown stopped
            // meanwhile leaves the seconds as they were.
            if (ticker.get() != task)
                return;
            remaining.set(remaining.get() - 1);
            (*next)(task);
        });
    };
    // Taking a new number also retires a countdown that is still waiting, so two never run side by
    // side. The seconds left are not reset here.
    const auto startTicker = [ticker, step] {
        const int task = ticker.get() + 1;
        ticker.set(task);
        (*step)(task);
    };

    const Shape capsule = Capsule();
    const View stay = Button(
                          [cancel, stayed] {
                              // The countdown must stop before the choice is reported, or it could
                              // still switch the mode after the person chose to stay.
                              cancel();
                              stayed();
                          },
                          Text(TarvikL10n::s("mode.gate.stay", {from}))
                              .font(Typography::rowTitle())
                              .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                              .frame({.maxWidth = infinity, .minHeight = 52, .maxHeight = 52})
                              .background(capsule.stroke(tarvik::themed(context, Colors::separator()), 1)))
                          .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press});
    const View change = Button(
                            [cancel, switched] {
                                // Stopped first here as well, so that the press and the timer do
                                // not both report the switch.
                                cancel();
                                switched();
                            },
                            Text(TarvikL10n::s("mode.gate.switch", {to}))
                                .font(Typography::rowTitle())
                                .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                                .frame({.maxWidth = infinity, .minHeight = 52, .maxHeight = 52})
                                .background(capsule.fill(tarvik::themed(context, Colors::inverse()))))
                            .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::commit});

    // The countdown runs while the sheet is on screen. Closing it some other way stops the timer
    // and calls neither callback.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 16},
                  {
                      Text(TarvikL10n::s("mode.gate.title", {to}))
                          .font(Typography::title())
                          .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                          .tracking(-0.4)
                          .lineLimit(std::nullopt)
                          .fixedSize(false, true),
                      Text(TarvikL10n::s("mode.gate.body", {from, to}))
                          .font(Typography::body())
                          .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                          .lineLimit(std::nullopt)
                          .fixedSize(false, true),
                      Text(TarvikL10n::s("mode.gate.timer", {remaining.get()}))
                          .font(Typography::caption())
                          .foregroundColor(tarvik::themed(context, Colors::textTertiary()))
                          .monospacedDigit(),
                      HStack({.alignment = VerticalAlignment::center, .spacing = 8}, {stay, change}),
                  })
        .padding(16)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
        .background(Rectangle().fill(tarvik::themed(context, Colors::sheet())))
        .onAppear(startTicker)
        .onDisappear(cancel);
}
