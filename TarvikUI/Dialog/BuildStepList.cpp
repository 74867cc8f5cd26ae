/*
 * Shows build steps either as a single summary button or as the full list of rows. The choice
 * rests on `collapsed` together with a stored flag that a tap on the summary sets and nothing here
 * clears. In the full list a step's state picks its glyph, title style, trailing text and ring.
 * Accessibility gets one label for the whole list, put together from the same steps, in place of
 * the separate rows.
 */
#include "TarvikUI/Dialog/BuildStepList.hpp"

#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/StatusGlyph.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/WorkPulse.hpp"
#include "TarvikViews/AccessibilityActions.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

bool buildStepIsRunning(const TarvikBuildStep& step)
{
    return std::holds_alternative<TarvikBuildStep::Running>(step.state());
}

View buildStepGlyph(ViewContext& context, const TarvikBuildStep::State& state)
{
    // Each state has its own handler and there is no catch-all, so a new state fails to compile
    // until it is given a glyph.
    return std::visit(tarvik::Overloaded{[](const TarvikBuildStep::Done&) -> View {
                                             return TarvikStatusGlyph{TarvikStatusState::success, 19};
                                         },
                                         [](const TarvikBuildStep::Failed&) -> View {
                                             return TarvikStatusGlyph{TarvikStatusState::error, 19};
                                         },
                                         [](const TarvikBuildStep::Running&) -> View {
                                             return TarvikStatusGlyph{TarvikStatusState::inProgress, 19};
                                         },
                                         // 16, not 19: a step still to come is drawn a little smaller than the others.
                                         [&context](const TarvikBuildStep::Pending&) -> View {
                                             return Circle()
                                                 .stroke(tarvik::themed(context, Colors::border()), 1.5)
                                                 .frame({.width = 16, .height = 16});
                                         }},
                      state);
}

View buildStepTrailingText(ViewContext& context, const TarvikBuildStep::State& state)
{
    const auto caption = [&context](std::string text) -> View {
        return Text(std::move(text))
            .font(Typography::caption())
            .foregroundColor(tarvik::themed(context, Colors::textSecondary()));
    };
    // The generic handler takes the states that have none of their own, Failed and Pending, and
    // leaves the end of the row empty. A new state would land there too, without a compile error.
    // A failure's reason goes under the title in `buildStepRow` instead.
    return std::visit(
        tarvik::Overloaded{[&](const TarvikBuildStep::Done& done) { return caption(done.duration); },
                           [&](const TarvikBuildStep::Running&) { return caption(TarvikL10n::s("dialog.step.now")); },
                           [](const auto&) { return EmptyView(); }},
        state);
}

View buildStepRow(ViewContext& context, const TarvikBuildStep& step)
{
    // Sets the title's font and also switches the ring, which wraps each row and not just a
    // running one.
    const bool running = buildStepIsRunning(step);
    const bool pending = std::holds_alternative<TarvikBuildStep::Pending>(step.state());
    std::vector<View> words{
        Text(step.title())
            .font(running ? Typography::rowTitle() : Typography::body())
            .foregroundColor(tarvik::themed(context, pending ? Colors::textSecondary() : Colors::textPrimary()))};
    // Adds a second line under the title of a failed step; for the other states get_if gives null
    // and the title stands alone.
    if (const auto* failed = std::get_if<TarvikBuildStep::Failed>(&step.state()))
        words.push_back(Text(failed->reason)
                            .font(Typography::caption())
                            .foregroundColor(tarvik::themed(context, Colors::textSecondary())));
    const View row = HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                            {buildStepGlyph(context, step.state()),
                             VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(words)),
                             Spacer(), buildStepTrailingText(context, step.state())});
    // The ring of a running step comes and goes with the snap whatever the motion setting.
    return tarvikProgressRing(context, row, running, 1, TarvikMotion::snap);
}

} // namespace

// For a step "Plan" done in "3s" and a step "Test" still running, the result is "Plan, done, 3s.
// Test, running". An empty list gives an empty string.
std::string TarvikBuildStepList::stepsAccessibilityLabel() const
{
    std::string label;
    for (const TarvikBuildStep& step : steps) {
        // Compares addresses, not values, so a later step with the same content as the first still
        // gets its separator.
        if (&step != &steps.front())
            label += ". ";
        label += step.title();
        // std::visit needs the same return type from each handler, hence the explicit std::string
        // around the bare literals.
        label += std::visit(
            tarvik::Overloaded{[](const TarvikBuildStep::Done& done) { return ", done, " + done.duration; },
                               [](const TarvikBuildStep::Failed& failed) { return ", failed, " + failed.reason; },
                               [](const TarvikBuildStep::Running&) { return std::string(", running"); },
                               [](const TarvikBuildStep::Pending&) { return std::string(", pending"); }},
            step.state());
    }
    return label;
}

View TarvikBuildStepList::body(ViewContext& context) const
{
    // Starts as the opposite of `collapsed`, so a collapsed list begins as its summary. The test
    // below checks both, so with `collapsed` false the rows are shown whatever the flag holds.
    const Binding<bool> isExpanded = context.state<bool>("isExpanded", !collapsed);
    if (collapsed && !isExpanded.get()) {
        const bool reduceMotion = context.env<ReduceMotionKey>();
        // Without a summary text the button still has its glyph and chevron, so the list can be
        // opened.
        return Button(
                   [isExpanded, reduceMotion] {
                       withAnimation(TarvikMotion::resolve(TarvikMotion::snap, reduceMotion),
                                     [&] { isExpanded.set(true); });
                   },
                   HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                          {TarvikStatusGlyph{TarvikStatusState::success, 19},
                           Text(summary.value_or(""))
                               .font(Typography::rowTitle())
                               .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                           Spacer(),
                           SystemImage("chevron.down")
                               .font(Font::system(12, Font::Weight::semibold))
                               .foregroundColor(tarvik::themed(context, Colors::textSecondary()))})
                       .contentShape(Rectangle()))
            .buttonStyle(TarvikPlainButtonStyle{TarvikFeedback::press});
    }
    std::vector<View> rows;
    rows.reserve(steps.size());
    // Rows are built right here, while the context is at hand, and carry the step's id so that a
    // step whose state changes keeps its row.
    for (const TarvikBuildStep& step : steps)
        rows.push_back(buildStepRow(context, step).id(step.id().string()));
    // The rows are ignored as accessibility elements, so anything new that a row shows must also
    // go into the label to be announced.
    return accessibilityElementIgnoringChildren(
               VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(rows)))
        .accessibilityLabel(stepsAccessibilityLabel());
}
