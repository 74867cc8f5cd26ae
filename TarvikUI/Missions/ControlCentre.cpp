/*
 * Lays out a project's state as a page of cards. The body method decides which cards appear and in
 * what order, and one helper per card turns the matching data into views; those helpers share
 * small builders for text, marks, rows and buttons, so that colours and alignment stay the same
 * from card to card. Findings, health signals and completion conditions go through the same mark
 * drawing, after the first and last are translated into a signal state. Nothing is stored between
 * evaluations: the views come from the struct's fields, and presses leave through its callbacks.
 */
#include "TarvikUI/Missions/ControlCentre.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Card.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/RangeControls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <cmath>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

using SignalState = TarvikSignal::State;

// The width of the column every mark stands in; texts under a headline are indented by it plus
// the row's spacing, so that they line up with the headline.
constexpr double markColumn = 18;
// Comes to 18 + 8 = 26. The 8 repeats the spacing set in centreRow, so the two must change
// together or the indented texts no longer meet the headline.
constexpr double underHeadline = markColumn + 8;

// With wraps set, fixedSize(false, true) leaves the width to the layout and fixes the height at
// what the text needs, so long text runs over several lines instead of being cut short. Callers
// set it for free text such as reasons and goals, and leave it off for short labels.
View centreText(const ViewContext& context, std::string text, const Font& font, const tarvik::NamedColor& color,
                bool wraps = false)
{
    View view = Text(std::move(text)).font(font).foregroundColor(themed(context, color));
    return wraps ? view.fixedSize(false, true) : view;
}

// Good, watch and bad return a coloured symbol from the switch; unknown leaves it and gets the
// hollow circle below. Each mark carries the state as its accessibility label, since shape and
// colour alone say nothing to a screen reader.
View centreMark(const ViewContext& context, SignalState state)
{
    // Captures by reference, which holds because the lambda is called only inside this function
    // and is not stored in the view it returns.
    const auto symbol = [&](const char* name, const tarvik::NamedColor& color) {
        return SystemImage(name)
            .font(Font::system(13, Font::Weight::semibold))
            .foregroundColor(themed(context, color))
            .accessibilityLabel(std::string(tarvik::rawName(state)));
    };
    switch (state) {
    case SignalState::good: return symbol("checkmark", Colors::diffAdd());
    case SignalState::watch: return symbol("exclamationmark", Colors::textSecondary());
    case SignalState::bad: return symbol("xmark", Colors::diffRemove());
    case SignalState::unknown: break;
    }
    // The label is written out because this path does not pass through the lambda that reads the
    // name from the state.
    return Circle()
        .stroke(themed(context, Colors::textTertiary()), 1.5)
        .frame({.width = 11, .height = 11})
        .accessibilityLabel("unknown");
}

// Translates a finding's weight into the states centreMark can draw: urgent gives the cross, worth
// the exclamation mark, and note the hollow circle by way of unknown.
SignalState centreWeightState(TarvikFinding::Weight weight)
{
    switch (weight) {
    case TarvikFinding::Weight::urgent: return SignalState::bad;
    case TarvikFinding::Weight::worth: return SignalState::watch;
    case TarvikFinding::Weight::note: break;
    }
    return SignalState::unknown;
}

SignalState centreMetState(std::optional<bool> met)
{
    // The empty case is tested first because reading an empty optional is undefined. A condition
    // not yet judged therefore shows as unknown, not as failed.
    return !met ? SignalState::unknown : *met ? SignalState::good : SignalState::bad;
}

// Compares places in the stage order, not the stages themselves. With the run at position 3, a
// stage at 1 gets a tick, the one at 3 a filled dot and one at 5 a hollow dot.
View centreStageMark(const ViewContext& context, TarvikStage stage, TarvikStage current)
{
    const std::size_t position = TarvikStages::position(stage);
    const std::size_t now = TarvikStages::position(current);
    if (position < now)
        return SystemImage("checkmark")
            .font(Font::system(12, Font::Weight::semibold))
            .foregroundColor(themed(context, Colors::textPrimary()))
            .accessibilityLabel("done");
    if (position == now)
        return Circle()
            .fill(themed(context, Colors::textPrimary()))
            .frame({.width = 9, .height = 9})
            .accessibilityLabel("current");
    return Circle()
        .stroke(themed(context, Colors::textTertiary()), 1.5)
        .frame({.width = 9, .height = 9})
        .accessibilityLabel("pending");
}

// Symbols and circles have different widths; a column of fixed width makes the texts beside them
// start at the same place.
View centreMarkColumn(View mark)
{
    return mark.frame({.width = markColumn});
}

View centreHairline(const ViewContext& context)
{
    // The line takes 0.5 + 2 + 2 = 4.5 of height in its card, on top of the card's own spacing.
    return Rectangle().fill(themed(context, Colors::separator())).frame({.height = 0.5}).padding(Edge::vertical, 2);
}

// A plain button on the chip surface in a capsule.
View centreChipButton(const ViewContext& context, const std::string& title, const Font& font,
                      const tarvik::NamedColor& color, double height, std::function<void()> action,
                      bool fullWidth = false)
{
    View label = Text(title).font(font).foregroundColor(themed(context, color)).padding(Edge::horizontal, 12);
    // By default the capsule is as wide as its title plus 12 at either side; fullWidth lets it
    // stretch to the width on offer, as the pause button does.
    label = fullWidth ? label.frame({.height = height, .maxWidth = infinity}) : label.frame({.height = height});
    // The capsule is given twice: once as the area that takes presses, once as the shape of the
    // chip surface. Keep them the same, so that what looks like the button is what reacts.
    return Button(std::move(action), tarvikChip(label.contentShape(Capsule()), Capsule()))
        .buttonStyle(PlainButtonStyle{});
}

// The parts come by value because a spacer is added at the end; it takes up the free width and
// keeps mark and text at the leading edge.
View centreRow(std::vector<View> parts, VerticalAlignment alignment = VerticalAlignment::center)
{
    parts.push_back(Spacer(0));
    return HStack({.alignment = alignment, .spacing = 8}, std::move(parts));
}

// The eyebrow and the project's name.
View centreHeader(const ViewContext& context, const std::string& projectName)
{
    // An empty project name falls back to the localized general title, so the header never loses
    // its second line.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                  {Text(tarvik::text::uppercased(TarvikL10n::s("core.eyebrow")))
                       .font(Typography::caption())
                       .tracking(2)
                       .foregroundColor(themed(context, Colors::textTertiary())),
                   centreText(context, projectName.empty() ? TarvikL10n::s("core.title") : projectName,
                              Typography::title(), Colors::textPrimary())})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

// Each proposal that goes against a recorded decision, with why and a way to review it.
View centreConflicts(const ViewContext& context, const TarvikControlCentre& centre)
{
    // The heading carries the number of conflicts. The body calls this helper only for a non-empty
    // list, so the number is at least 1.
    std::vector<View> content{
        centreText(context, TarvikL10n::s("core.conflict", {static_cast<long long>(centre.conflicts.size())}),
                   Typography::rowTitle(), Colors::diffRemove())};
    // The button's action holds its own copy of the conflict, because the loop variable is a
    // reference that ends with its pass. The conflict's id becomes the view's id, which ties the
    // row to its conflict rather than to its place in the list.
    for (const TarvikConflict& conflict : centre.conflicts)
        content.push_back(
            VStack(
                {.alignment = HorizontalAlignment::leading},
                {centreText(context, conflict.proposal, Typography::rowSubtitle(), Colors::textPrimary(), true),
                 centreText(context, TarvikL10n::s("core.conflict.against", {conflict.decisionTitle}),
                            Typography::caption(), Colors::textSecondary()),
                 centreText(context, conflict.because, Typography::caption(), Colors::textSecondary(), true),
                 centreText(context, TarvikL10n::s("core.conflict.matched", {conflict.matched}), Typography::caption(),
                            Colors::textTertiary()),
                 centreChipButton(context, TarvikL10n::s("core.review"), Typography::caption(), Colors::textPrimary(),
                                  34, [centre = &centre, conflict] { centre->onReview(conflict); })})
                .id(conflict.id));
    return tarvikCard(context, std::move(content));
}

// The findings' summary and each finding with its evidence, proposal and dismissal.
View centreFindings(const ViewContext& context, const TarvikControlCentre& centre)
{
    std::vector<View> content;
    // The summary is optional; without one the card starts straight with the first finding.
    if (const auto summary = TarvikAutopilot::summary(centre.findings))
        content.push_back(centreText(context, *summary, Typography::rowTitle(), Colors::textPrimary(), true));
    for (const TarvikFinding& finding : centre.findings) {
        // Evidence, proposal and button stand outside the row that holds the mark, so they need
        // the 26 of leading padding to line up with the headline.
        const auto indented = [](View view) { return view.padding(Edge::leading, underHeadline); };
        content.push_back(
            VStack(
                {.alignment = HorizontalAlignment::leading},
                {centreRow({centreMarkColumn(centreMark(context, centreWeightState(finding.weight))),
                            centreText(context, finding.headline, Typography::rowSubtitle(), Colors::textPrimary())}),
                 indented(centreText(context, finding.evidence, Typography::caption(), Colors::textSecondary())),
                 indented(centreText(context, finding.proposal, Typography::caption(), Colors::textTertiary())),
                 indented(centreChipButton(context, TarvikL10n::s("core.dismiss"), Typography::caption(),
                                           Colors::textSecondary(), 32,
                                           [centre = &centre, finding] { centre->onDismiss(finding); }))})
                .id(finding.id));
    }
    return tarvikCard(context, std::move(content));
}

// The health score and each signal behind it.
View centreHealth(const ViewContext& context, const TarvikHealth& health)
{
    const auto score = health.score();
    // The fraction is cut, not rounded: 0.876 gives 87.6 and shows 87%, and 0.999 shows 99%, so
    // the card does not claim 100% early. A score of 0 still shows 0%; the text in its place
    // appears only when there is no score at all.
    View scoreView = score ? Text(std::to_string(static_cast<long long>(std::trunc(*score * 100))) + "%")
                                 .font(Typography::rowTitle())
                                 .monospacedDigit()
                                 .foregroundColor(themed(context, Colors::textPrimary()))
                           : centreText(context, TarvikL10n::s("core.health.nothing"), Typography::caption(),
                                        Colors::textTertiary());
    // The spacer pushes the score to the trailing edge, and the shared first baseline keeps title
    // and score level although their fonts may differ.
    std::vector<View> content{
        HStack({.alignment = VerticalAlignment::firstTextBaseline},
               {centreText(context, TarvikL10n::s("core.health"), Typography::rowTitle(), Colors::textPrimary()),
                Spacer(), std::move(scoreView)})};
    // Rows are aligned at the top because the detail can wrap: with centring, the mark would slide
    // down beside the detail instead of staying next to the signal's name.
    for (const TarvikSignal& signal : health.signals)
        content.push_back(
            centreRow(
                {centreMarkColumn(centreMark(context, signal.state)),
                 VStack({.alignment = HorizontalAlignment::leading},
                        {centreText(context, signal.name, Typography::rowSubtitle(), Colors::textPrimary()),
                         centreText(context, signal.detail, Typography::caption(), Colors::textSecondary(), true)})},
                VerticalAlignment::top)
                .id(signal.id));
    return tarvikCard(context, std::move(content));
}

// Where the work drifted from its principles, and the principles it held.
View centreIntegrity(const ViewContext& context, const TarvikIntegrityReport& report)
{
    std::vector<View> content{
        centreText(context, TarvikL10n::s("core.integrity"), Typography::rowTitle(), Colors::textPrimary())};
    // A drift shows the principle that was left and, joined with commas, what went against it; a
    // single entry appears without a comma.
    for (const TarvikDrift& drift : report.drifts)
        content.push_back(VStack({.alignment = HorizontalAlignment::leading},
                                 {centreText(context, TarvikL10n::s("core.integrity.away", {drift.principle}),
                                             Typography::rowSubtitle(), Colors::textPrimary(), true),
                                  centreText(context, tarvik::text::joined(drift.against, ", "), Typography::caption(),
                                             Colors::textSecondary(), true)})
                              .id(drift.id));
    // The hairline and the label belong to the list of held principles, so the three appear
    // together or not at all.
    if (!report.held.empty()) {
        content.push_back(centreHairline(context));
        content.push_back(centreText(context, TarvikL10n::s("core.integrity.held"), Typography::sectionLabel(),
                                     Colors::textSecondary()));
        // The principle's text doubles as the row's id, so two equal texts in the list would share
        // one id.
        for (const std::string& principle : report.held)
            content.push_back(
                centreText(context, principle, Typography::caption(), Colors::textSecondary(), true).id(principle));
    }
    // Stands outside the condition above: the closing note ends the card whether or not any
    // principle held.
    content.push_back(centreText(context, TarvikL10n::s("core.integrity.options"), Typography::caption(),
                                 Colors::textTertiary(), true)
                          .padding(Edge::top, 4));
    return tarvikCard(context, std::move(content));
}

// The run's goal, stage ladder, objective, refusals and completion checklist.
View centreRun(const ViewContext& context, const TarvikControlCentre& centre, const TarvikRun& shown)
{
    // The goal comes from the run's contract, and progress is measured against a total of 1, so
    // 0.25 fills a quarter of the bar. The run is passed in already unwrapped, after the body has
    // checked that there is one.
    std::vector<View> content{
        centreText(context, TarvikL10n::s("core.goal"), Typography::sectionLabel(), Colors::textSecondary()),
        centreText(context, shown.contract().goal, Typography::rowTitle(), Colors::textPrimary(), true),
        ProgressView(shown.progress(), 1).tint(themed(context, Colors::textPrimary()))};
    // The ladder follows TarvikStages::ordered and leaves out ready, which gets no rung of its
    // own.
    for (const TarvikStage stage : TarvikStages::ordered) {
        if (stage == TarvikStage::ready)
            continue;
        // The stage's raw name is both the end of the localization key and the row's id. Renaming
        // a stage therefore changes the key that is looked up, and the string tables must follow.
        const std::string name(tarvik::rawName(stage));
        content.push_back(
            centreRow({centreMarkColumn(centreStageMark(context, stage, shown.stage)),
                       centreText(context, TarvikL10n::s("core.stage." + name), Typography::rowSubtitle(),
                                  stage == shown.stage ? Colors::textPrimary() : Colors::textSecondary())})
                .id(name));
    }
    // The reason is nested under the objective because it explains it: a run with a reason but no
    // objective shows neither, nor the hairline.
    if (!shown.objective.empty()) {
        content.push_back(centreHairline(context));
        content.push_back(centreText(context, shown.objective, Typography::rowSubtitle(), Colors::textPrimary(), true));
        if (!shown.because.empty())
            content.push_back(centreText(context, shown.because, Typography::caption(), Colors::textSecondary(), true));
    }
    if (!shown.refusals.empty()) {
        content.push_back(centreHairline(context));
        content.push_back(
            centreText(context, TarvikL10n::s("core.refused"), Typography::sectionLabel(), Colors::textSecondary()));
        content.push_back(centreText(context, tarvik::text::joined(shown.refusals, ", "), Typography::caption(),
                                     Colors::diffRemove(), true));
    }
    // No completion means no checklist, which differs from a checklist whose conditions are
    // unjudged: those rows appear with the hollow circle.
    if (centre.completion) {
        content.push_back(centreHairline(context));
        content.push_back(centreText(context, TarvikL10n::s("core.ready.title"), Typography::sectionLabel(),
                                     Colors::textSecondary()));
        for (const TarvikCompletion::Condition& condition : centre.completion->conditions())
            content.push_back(
                centreRow({centreMarkColumn(centreMark(context, centreMetState(condition.met))),
                           centreText(context, condition.name, Typography::caption(), Colors::textSecondary())})
                    .id(condition.name));
    }
    // A run in a terminal stage has nothing left to pause, so the button is dropped rather than
    // shown disabled.
    if (!TarvikStages::isTerminal(shown.stage))
        content.push_back(centreChipButton(
            context, TarvikL10n::s("core.pause"), Typography::rowSubtitle(), Colors::textPrimary(), 44,
            [centre = &centre] { centre->onPause(); }, true));
    return tarvikCard(context, std::move(content));
}

} // namespace

// The order puts what needs a decision first: conflicts, then findings, then health, integrity and
// the run. Header and health are present on every page; the other cards need data, so a project
// without any shows just those two.
View TarvikControlCentre::body(ViewContext& context) const
{
    std::vector<View> sections{centreHeader(context, projectName)};
    if (!conflicts.empty())
        sections.push_back(centreConflicts(context, *this));
    if (!findings.empty())
        sections.push_back(centreFindings(context, *this));
    sections.push_back(centreHealth(context, health));
    // The first test guards the second, which reads through the optional. A report for which
    // worst() gives nothing adds no card, even when it lists principles that held.
    if (integrity && integrity->worst())
        sections.push_back(centreIntegrity(context, *integrity));
    if (run)
        sections.push_back(centreRun(context, *this, *run));

    return tarvikCardPage(context, onBack, std::move(sections));
}
