/*
 * Draws one agent turn as a foldable row: a header that toggles it, and beneath it the activity's
 * steps or, when there is no activity, the thought text. Three values kept in the view context
 * drive it: whether the row is open, whether the person has tapped the header, and which step's
 * diff is showing. Callbacks change them through bindings, and the body reads them as it builds.
 * The verb picks the form of a step's row; a change row either opens its diff beneath itself or
 * passes its target to the owner.
 */
#include "TarvikUI/Dialog/AgentThoughtRow.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Chat/DiffSnippetView.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/WorkPulse.hpp"
#include "TarvikUI/Tools/TypewriterText.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <memory>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

using ThoughtVerb = TarvikAgentActivityVerb;

// What a change row and its snippet are called: the part it touched, else what the builder said.
std::string thoughtChangeLabel(const TarvikAgentActivityStep& step)
{
    return step.target ? step.target->fileLabel() : step.detail;
}

// The row's own state, as one handle its callbacks can keep.
struct ThoughtRowState {
    Binding<bool> expanded;
    Binding<bool> userDecided;
    // One id for the whole feed, so opening a step's diff closes the one that was open.
    Binding<std::optional<tarvik::Uuid>> openStepID;
    bool reduceMotion = false;

    // Uses the motion setting read when the body was built, so callbacks need no context of their
    // own.
    void animate(const Animation& motion, const std::function<void()>& change) const
    {
        withAnimation(TarvikMotion::resolve(motion, reduceMotion), change);
    }
};

// The colours of the row in the scheme it is drawn in, kept by the feed's rows, which are made
// after the body has returned.
struct ThoughtRowInk {
    Color primary;
    Color secondary;
    Color added;
    Color removed;

    explicit ThoughtRowInk(const ViewContext& context)
        : primary(tarvik::themed(context, Colors::textPrimary())),
          secondary(tarvik::themed(context, Colors::textSecondary())),
          added(tarvik::themed(context, Colors::diffAdd())),
          removed(tarvik::themed(context, Colors::diffRemove()))
    {}
};

View thoughtChevron(const ThoughtRowInk& ink, const char* name)
{
    return SystemImage(name).font(Font::system(11, Font::Weight::semibold)).foregroundColor(ink.secondary);
}

// Builds the tappable row of a change or check. It only sets the open id; the feed in `body` makes
// the same id test and adds the diff beneath the row.
View thoughtChangeRow(const ThoughtRowInk& ink, const TarvikAgentActivityStep& step, const ThoughtRowState& state,
                      const std::function<void(const std::optional<TarvikDocumentRef>&)>& onOpenRef)
{
    const std::string label = thoughtChangeLabel(step);
    const bool open = state.openStepID.get() == step.id;
    std::vector<View> parts{
        Text(feedLabel(step.verb))
            .font(Typography::body().withWeight(Font::Weight::semibold))
            .foregroundColor(ink.primary),
        Text(label).font(Typography::body()).foregroundColor(ink.secondary).lineLimit(1),
    };
    // Counts below 1 are left out, so a step with 12 added and 0 removed shows "+12" and nothing
    // for the removals.
    if (step.added >= 1)
        parts.push_back(Text(TarvikAgentThoughtRow::addedText(step.added))
                            .font(Typography::body().withWeight(Font::Weight::semibold))
                            .foregroundColor(ink.added));
    if (step.removed >= 1)
        parts.push_back(Text(TarvikAgentThoughtRow::removedText(step.removed))
                            .font(Typography::body())
                            .foregroundColor(ink.removed));
    parts.push_back(Spacer(0));
    if (!step.lines.empty())
        parts.push_back(thoughtChevron(ink, open ? "chevron.down" : "chevron.right"));

    // The tap can run after the `step` reference has ended, so it takes copies of what it needs.
    const tarvik::Uuid stepID = step.id;
    const bool hasLines = !step.lines.empty();
    const std::optional<TarvikDocumentRef> target = step.target;
    const auto tap = [state, stepID, hasLines, target, onOpenRef] {
        state.animate(TarvikMotion::snap, [&] {
            // The open step is tested first, so a second tap closes it. With step A open, a tap on
            // B that has lines moves the id to B and A's diff goes; a tap on C without lines calls
            // the owner and leaves A open.
            if (state.openStepID.get() == stepID)
                state.openStepID.set(std::nullopt);
            else if (!hasLines)
                onOpenRef(target);
            else
                state.openStepID.set(stepID);
        });
    };
    return Button(tap, HStack({.alignment = VerticalAlignment::center, .spacing = 6}, std::move(parts))
                           .contentShape(Rectangle()))
        .buttonStyle(TarvikPlainButtonStyle{TarvikFeedback::press})
        .accessibilityLabel(feedLabel(step.verb) + " " + label)
        .accessibilityHint(TarvikL10n::s("agent.activity.open.diff"));
}

View thoughtFeedRow(const ThoughtRowInk& ink, const TarvikAgentActivityStep& step, const ThoughtRowState& state,
                    const std::function<void(const std::optional<TarvikDocumentRef>&)>& onOpenRef)
{
    switch (step.verb) {
    case ThoughtVerb::read:
    case ThoughtVerb::explore:
        return Text(step.detail)
            .font(Typography::body())
            .foregroundColor(ink.secondary)
            .fixedSize(false, true)
            .frame({.maxWidth = infinity, .alignment = Alignment::leading});
    case ThoughtVerb::thought:
        // An empty thought draws nothing but still holds its place in the feed, so positions keep
        // matching the steps.
        if (step.detail.empty())
            return EmptyView();
        return View(TarvikTypewriterText(step.detail, true))
            .frame({.maxWidth = infinity, .alignment = Alignment::leading});
    // These leave the switch for the shared row below, as would a verb that has no case here.
    case ThoughtVerb::create:
    case ThoughtVerb::edit:
    case ThoughtVerb::check: break;
    }
    return thoughtChangeRow(ink, step, state, onOpenRef);
}

} // namespace

std::string TarvikAgentThoughtRow::fallbackHeader() const
{
    // Presence is what counts: 0 seconds is a known time and gives the timed title.
    if (!seconds)
        return TarvikL10n::s("agent.thought.title");
    return TarvikL10n::s("agent.thought.title.timed", {static_cast<long long>(*seconds)});
}

std::string TarvikAgentThoughtRow::summaryText() const
{
    // An activity's summary is used even when it is empty; the fallback serves a turn without an
    // activity.
    return activity ? activity->summary : fallbackHeader();
}

std::string TarvikAgentThoughtRow::addedText(std::int64_t added)
{
    return "+" + TarvikL10n::format("%lld", {static_cast<long long>(added)}, TarvikL10n::currentLocale());
}

std::string TarvikAgentThoughtRow::removedText(std::int64_t removed)
{
    // U+2212, the minus sign, not the hyphen.
    return "\xE2\x88\x92" + TarvikL10n::format("%lld", {static_cast<long long>(removed)}, TarvikL10n::currentLocale());
}

View TarvikAgentThoughtRow::body(ViewContext& context) const
{
    // The row starts open and undecided, with no diff showing. Callbacks copy these handles and so
    // read the value of the moment, not the one the body saw.
    const ThoughtRowState state{context.state<bool>("expanded", true), context.state<bool>("userDecided", false),
                                context.state<std::optional<tarvik::Uuid>>("openStepID", std::nullopt),
                                context.env<ReduceMotionKey>()};
    const std::string summary = summaryText();
    const ThoughtRowInk ink(context);

    const View header =
        Button(
            [state] {
                // A tap counts as a decision whichever way it leaves the row: closed and then
                // reopened by hand, it stays open when the time arrives. Nothing here clears the
                // flag.
                state.userDecided.set(true);
                state.animate(TarvikMotion::snap, [&] { state.expanded.set(!state.expanded.get()); });
            },
            HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 6},
                   {tarvikWorkPulse(
                        Text(summary).font(Typography::body()).foregroundColor(ink.secondary).fixedSize(false, true),
                        !seconds, pulseOpacity),
                    Spacer(0),
                    thoughtChevron(ink, "chevron.down").rotationEffect(Angle::degrees(state.expanded.get() ? 0 : -90))})
                .contentShape(Rectangle()))
            .buttonStyle(TarvikPlainButtonStyle{TarvikFeedback::press})
            .accessibilityLabel(summary)
            .accessibilityHint(TarvikL10n::s("agent.thought.hint"));

    std::vector<View> rows{header};
    if (state.expanded.get()) {
        View feed = EmptyView();
        // Presence decides, not content: an activity with no steps gives an empty feed, and the
        // thought text stays unused.
        if (activity) {
            // A shared copy, because the rows are made after the body has returned and must not
            // refer to the members.
            const auto steps = std::make_shared<const std::vector<TarvikAgentActivityStep>>(activity->steps);
            const auto onOpen = onOpenRef;
            feed = ForEachIndexed(
                steps->size(), [steps](std::size_t i) { return (*steps)[i].id.string(); },
                [steps, state, onOpen, ink](std::size_t i) -> View {
                    const TarvikAgentActivityStep& step = (*steps)[i];
                    std::vector<View> parts{thoughtFeedRow(ink, step, state, onOpen)};
                    // The id alone is not enough: an open step whose lines are empty gets no diff
                    // panel.
                    if (state.openStepID.get() == step.id && !step.lines.empty()) {
                        const auto close = [state] {
                            state.animate(TarvikMotion::snap, [&] { state.openStepID.set(std::nullopt); });
                        };
                        parts.push_back(View(TarvikDiffSnippetView{thoughtChangeLabel(step), step.added, step.removed,
                                                                   step.lines, close})
                                            .padding(Edge::leading, 2)
                                            .padding(Edge::vertical, 4)
                                            .transition(Transition::opacityTransition()));
                    }
                    // The step and its open diff keep the feed's spacing between them.
                    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, std::move(parts));
                });
        } else if (!text.empty()) {
            feed = View(TarvikTypewriterText(text, true));
        }
        rows.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, {feed})
                           .transition(Transition::opacityTransition()));
    }

    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6}, std::move(rows))
        .onChange(seconds, [state](const std::optional<std::int64_t>&, const std::optional<std::int64_t>& now) {
            // Folds on a change to a known time; a change to absent leaves the row as it is. The
            // flag is read at this moment, so a tap made after the body was built still counts.
            if (now && !state.userDecided.get())
                state.animate(TarvikMotion::flow, [&] { state.expanded.set(false); });
        });
}
