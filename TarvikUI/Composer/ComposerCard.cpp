/*
 * Builds the composer's views and wires their events to the session. The body makes one session
 * per build, has it lay out the card and the pop-up above it, then hangs change handlers on the
 * result that pass focus requests, mentions, dictation, progress and text edits back to the
 * session. The card stacks its rows by what the view holds: a set status brings in the progress
 * line and hides the tool banner and skill chips. Handlers capture copies of the session or of
 * single state handles, so a tap reads and writes the shared state rather than the values drawn.
 * The round button at the end of the control row draws one of four faces and leaves the meaning of
 * a tap to the session.
 */
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Composer/ComposerSession.hpp"
#include "TarvikUI/Composer/PlatformSheet.hpp"
#include "TarvikUI/Connectors/PluginPicker.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/PlatformGlyph.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/Wrap.hpp"
#include "TarvikUI/Mention/MentionPicker.hpp"
#include "TarvikUI/Skills/SkillPicker.hpp"
#include "TarvikUI/Skills/SlashQuery.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace {

using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

Color color(const ViewContext& context, const tarvik::NamedColor& named)
{
    return tarvik::themed(context, named);
}

} // namespace

// ---- The pop-up above the card ----

View TarvikComposerSession::popup(ViewContext&) const
{
    // At most one pop-up shows, and the order of the tests is the priority: an active mention wins
    // over plugins, plugins over the skill hint, and the hint over the skill list.
    const std::string current = view->text.get();
    const TarvikComposerSession session = *this;
    if (const auto mention = TarvikMentionQuery::active(current))
        return View(TarvikMentionPicker{TarvikMentionQuery::filtered(view->mentionItems, mention->query),
                                        [session](const TarvikMentionItem& item) { session.applyMention(item); }});
    // The test asks whether there is a result, not whether it holds entries: a result with nothing
    // in it still opens the picker and keeps the two skill branches from being tried.
    const auto plugins = TarvikComposerView::pluginFiltered(current, &TarvikComposerView::registryConnected);
    if (plugins)
        return View(
            TarvikPluginPicker{*plugins, [session](const TarvikPluginRef& plugin) { session.applyPlugin(plugin); }});
    // Asked before the skill list, so when the text would satisfy both, the hint card takes the
    // place of the picker.
    if (const auto hint = TarvikComposerView::skillHint(current, false, view->skills))
        return View(TarvikSkillHintCard{*hint});
    if (const auto offered = TarvikComposerView::skillFiltered(current, false, view->skills))
        return View(TarvikSkillPicker{*offered, [session](const TarvikSkill& skill) { session.applySkill(skill); }});
    return EmptyView();
}

// ---- The accessory rows ----

View TarvikComposerSession::progressLine(ViewContext& context) const
{
    const Color primary = color(context, Colors::textPrimary());
    View bar = EmptyView();
    // Known progress is drawn as a full-width capsule scaled down from its leading edge; without
    // it, a short capsule travels along the track instead.
    if (view->progress) {
        // Reads the smoothed value that the body animates, not the raw progress, so the bar glides
        // between reports. The floor of 0.02 keeps a sliver visible at the start: on a track 300
        // wide, progress 0 draws 6 and progress 0.5 draws 150.
        bar = Capsule()
                  .fill(primary)
                  .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                  .scaleEffect(std::max(smoothedProgress.get(), 0.02), 1, UnitPoint::leading());
    } else {
        const auto phase = indeterminatePhase;
        // The inner frame fixes the capsule at 64 wide and the outer one spans the track, so only
        // the alignment decides where it sits. Flipping the phase moves it from the leading to the
        // trailing end.
        bar = Capsule()
                  .fill(primary)
                  .frame({.width = 64})
                  .frame({.maxWidth = infinity, .alignment = phase.get() ? Alignment::trailing : Alignment::leading})
                  .onAppear([phase] {
                      // The repeating animation hangs on this one change from false to true. It
                      // takes 1.1 seconds in each direction and reverses, so the phase is never
                      // set back while the bar is on screen.
                      withAnimation(Animation::easeInOut(1.1).repeatForever(true), [&phase] { phase.set(true); });
                  })
                  // Back at rest once the bar leaves, so the next status without progress moves again.
                  .onDisappear([phase] { phase.set(false); })
                  .id("indeterminate");
    }
    // The track comes first so that the bar lies over it, and the height set on the stack holds
    // for both.
    return ZStack({.alignment = Alignment::leading}, {Capsule().fill(color(context, Colors::separator())), bar})
        .frame({.height = 2});
}

// The caller has already unwrapped the chosen tool, so the banner needs no empty state; the
// binding is there only for the clear button to write through.
View TarvikComposerSession::toolBanner(ViewContext& context, TarvikTool tool,
                                       Binding<std::optional<TarvikTool>> binding) const
{
    const bool reduce = reduceMotion;
    const View clear = Button(
                           [binding, reduce] {
                               // Clearing inside the animation is what lets the banner's opacity
                               // transition run as its row leaves the card. The inner closure
                               // borrows the binding by reference, so it has to run before this
                               // call returns.
                               withAnimation(TarvikMotion::resolve(TarvikMotion::snap, reduce),
                                             [&binding] { binding.set(std::nullopt); });
                           },
                           SystemImage("xmark")
                               .font(Font::system(12, Font::Weight::semibold))
                               .foregroundColor(color(context, Colors::textSecondary()))
                               .frame({.width = 34, .height = 34})
                               .contentShape(Rectangle()))
                           .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                           .accessibilityLabel(TarvikL10n::s("tool.clear"));
    // The trailing inset is 2 against 12 at the front because the clear button brings its own
    // room: a 12-point symbol in a 34-wide frame leaves about 11 on each side, which puts the
    // cross roughly 13 from the edge.
    const View content =
        HStack({.alignment = VerticalAlignment::center, .spacing = 8},
               {SystemImage(std::string(tarvik::symbol(tool))).font(Font::system(15, Font::Weight::medium)),
                Text(tarvik::localizedName(tool)).font(Typography::rowTitle()).lineLimit(1), Spacer(8), clear})
            .foregroundColor(color(context, Colors::textPrimary()))
            .padding(EdgeInsets{.leading = 12, .trailing = 2})
            .frame({.height = 40})
            .frame({.maxWidth = infinity, .alignment = Alignment::leading});
    return tarvikChip(content, Capsule()).transition(Transition::opacityTransition());
}

// Makes one chip per applied skill. The whole chip is the remove button; its cross is only a
// drawing inside the label, which is why the accessibility hint speaks of removal.
View TarvikComposerSession::skillChips(ViewContext& context) const
{
    std::vector<View> chips;
    // The handle is copied, not the list, so that a chip tapped later works on the skills applied
    // at that moment.
    const auto applied = appliedSkills;
    const bool reduce = reduceMotion;
    for (const TarvikSkill& skill : appliedSkills.get()) {
        const tarvik::Uuid id = skill.id;
        const View label = HStack(
                               {.alignment = VerticalAlignment::center, .spacing = 5},
                               {SystemImage(skill.symbol).font(Font::system(12, Font::Weight::semibold)),
                                Text(skill.slashToken()).font(Typography::caption()).fontWeight(Font::Weight::semibold),
                                SystemImage("xmark")
                                    .font(Font::system(9, Font::Weight::bold))
                                    .foregroundColor(color(context, Colors::textSecondary()))})
                               .foregroundColor(color(context, Colors::textPrimary()))
                               .padding(EdgeInsets{.leading = 8, .trailing = 8})
                               .frame({.height = 28});
        // The skill's id is also the chip's identity, so removing one chip leaves its neighbours
        // recognised as the same views instead of shifting their identities by position.
        chips.push_back(Button(
                            [applied, id, reduce] {
                                // Starts from the list as it stands at the tap. With A, B and C
                                // applied, tapping B stores A and C in their old order; an id that
                                // has already gone leaves the list as it was.
                                std::vector<TarvikSkill> kept = applied.get();
                                std::erase_if(kept, [&id](const TarvikSkill& chip) { return chip.id == id; });
                                // The filtered list is moved into the state, so this closure may
                                // run only once.
                                withAnimation(TarvikMotion::resolve(TarvikMotion::snap, reduce),
                                              [&applied, &kept] { applied.set(std::move(kept)); });
                            },
                            tarvikChip(label, Capsule()))
                            .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                            .accessibilityLabel(skill.name)
                            .accessibilityHint(TarvikL10n::s("skills.chip.remove"))
                            .id(id.string()));
    }
    return TarvikWrap(4, 4)(std::move(chips)).frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

// The caller leaves this row out when nothing is attached, so the count shown is at least 1.
View TarvikComposerSession::attachmentsRow(ViewContext& context) const
{
    // This copy serves the drawing and the count. Removal goes through the binding below, which
    // reads the owner's list again when tapped.
    const std::vector<TarvikComposerAttachment> pending = view->attachments.get();
    const auto binding = view->attachments;
    std::vector<View> tiles;
    for (const TarvikComposerAttachment& attachment : pending) {
        const tarvik::Uuid id = attachment.id;
        const Shape tile = RoundedRectangle(14);
        // The visible disc is 18 across, but the outer frame and content shape give it a round
        // touch area of 44. Shrinking that frame would also move the disc, since the overlay
        // places the button by its frame.
        const View remove = Button(
                                [binding, id] {
                                    std::vector<TarvikComposerAttachment> kept = binding.get();
                                    std::erase_if(
                                        kept, [&id](const TarvikComposerAttachment& item) { return item.id == id; });
                                    // Writing the reduced list through the binding changes the
                                    // owner's attachments directly; the session keeps no list of
                                    // its own here.
                                    binding.set(std::move(kept));
                                },
                                SystemImage("xmark")
                                    .font(Font::system(9, Font::Weight::bold))
                                    .foregroundColor(color(context, Colors::textInverse()))
                                    .frame({.width = 18, .height = 18})
                                    .background(Circle().fill(color(context, Colors::inverse())))
                                    .frame({.width = 44, .height = 44})
                                    .contentShape(Circle()))
                                .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                                .accessibilityLabel(TarvikL10n::s("composer.attachment.remove.label"));
        // The remove button is overlaid after the clip, or its overhang would be cut off. Aligned
        // to the top trailing corner of the 56 tile, its 44 frame is centred at (34, 22); the
        // offset of 11 moves that to (45, 11). The 18-wide disc then sits 2 inside both edges,
        // while the touch area reaches 11 past them.
        tiles.push_back(SystemImage(attachment.icon)
                            .font(Font::system(17))
                            .foregroundColor(color(context, Colors::textSecondary()))
                            .frame({.maxWidth = infinity, .maxHeight = infinity})
                            .background(Rectangle().fill(color(context, Colors::fillOnSheet())))
                            .frame({.width = 56, .height = 56})
                            .clipShape(tile)
                            .overlay(tile.stroke(color(context, Colors::separator()), 1))
                            .accessibilityLabel(attachment.name)
                            .overlay(remove.offset(11, -11), Alignment::topTrailing)
                            .id(id.string()));
    }
    // The count is cast to int because it goes in as an argument of the localized string, which
    // puts it into the caption.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                  {Text(TarvikL10n::s("composer.attachment.count", {static_cast<int>(pending.size())}))
                       .font(Typography::caption())
                       .foregroundColor(color(context, Colors::textSecondary())),
                   HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(tiles))})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

// Lays the controls out from the leading edge: attach, the platform chip, the low-credit chip,
// then free space and the right-hand button. The middle two are optional, and the others keep
// their places without them.
View TarvikComposerSession::serviceControls(ViewContext& context) const
{
    const Color primary = color(context, Colors::textPrimary());
    const TarvikComposerSession session = *this;
    std::vector<View> row;
    row.push_back(Button(view->onAddAttachment, tarvikChip(SystemImage("plus")
                                                               .font(Font::system(19, Font::Weight::medium))
                                                               .foregroundColor(primary)
                                                               .frame({.width = 38, .height = 38}),
                                                           Circle()))
                      .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                      .accessibilityLabel(TarvikL10n::s("composer.attach.label")));
    // While a tool holds the lock the chip is left out, which takes away the card's only way to
    // open the platform sheet. Tapping it only raises a flag; the sheet itself is attached in the
    // body and watches that flag.
    if (!view->lockedByTool) {
        const std::string title = tarvik::localizedTitle(view->platform);
        const auto show = showPlatform;
        row.push_back(
            Button([show] { show.set(true); },
                   tarvikChip(HStack({.alignment = VerticalAlignment::center, .spacing = 4},
                                     {View(TarvikPlatformGlyph{view->platform, primary, 16}),
                                      Text(title).font(Typography::rowTitle()).foregroundColor(primary).lineLimit(1)})
                                  .padding(EdgeInsets{.leading = 12, .trailing = 12})
                                  .frame({.height = 38}),
                              Capsule()))
                .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::selection))
                .accessibilityLabel(TarvikL10n::s("composer.platform.label", {title}))
                .accessibilityHint(TarvikL10n::s("composer.platform.hint")));
    }
    // Only the low state carries a number to show. For any other alternative the lookup gives null
    // and no chip is added.
    if (const auto* low = std::get_if<TarvikComposerUsage::Low>(&view->usage.value))
        row.push_back(
            tarvikChip(HStack({.alignment = VerticalAlignment::center, .spacing = 5},
                              {SystemImage("circle.lefthalf.filled").font(Font::system(11)),
                               Text(TarvikL10n::s("usage.chip.low", {low->creditsLeft})).font(Typography::caption())})
                           .foregroundColor(primary)
                           .padding(EdgeInsets{.top = 6, .leading = 12, .bottom = 6, .trailing = 12}),
                       Capsule())
                .accessibilityLabel(TarvikL10n::s("usage.chip.low", {low->creditsLeft})));
    // The flexible space takes up whatever width is left, which keeps the right-hand button at the
    // trailing edge whether or not the optional chips are there.
    row.push_back(Spacer(0));
    // The face is worked out at each build, while the tap passes no face along: the session
    // decides for itself what to do when the button is pressed.
    row.push_back(View(TarvikComposerRightButton{rightIdentity(), [session] { session.handleRightButton(); }}));
    return TarvikGlassGroup(8, HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(row)));
}

// ---- The card ----

View TarvikComposerSession::listeningChrome(ViewContext& context) const
{
    std::vector<View> bars;
    const Color primary = color(context, Colors::textPrimary());
    // Borrowed from the dictation object for this build only; the bars copy the numbers they need,
    // and no handler keeps the reference.
    const std::vector<double>& levels = dictation->levels();
    // A level of 0 still draws a bar 8 high, 0.5 gives 22 and 1 gives 36, so levels up to 1 fit
    // the row's height of 40. Using the index as identity lets a bar change height in place when
    // new levels arrive.
    for (std::size_t index = 0; index < levels.size(); ++index)
        bars.push_back(Capsule()
                           .fill(primary)
                           .frame({.width = 3, .height = levels[index] * 28 + 8})
                           .id(static_cast<long long>(index)));
    const std::string hint = TarvikL10n::s("composer.dictation.hint");
    // The moving bars are hidden from accessibility, and the hint is set as the label of the whole
    // block, so the listening state is announced as text.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 8},
                  {HStack({.alignment = VerticalAlignment::center, .spacing = 3}, std::move(bars))
                       .frame({.height = 40})
                       .accessibilityHidden(true),
                   Text(hint).font(Typography::caption()).foregroundColor(color(context, Colors::textSecondary()))})
        .frame({.maxWidth = infinity})
        .accessibilityLabel(hint);
}

View TarvikComposerSession::textArea(ViewContext&) const
{
    const TarvikComposerSession session = *this;
    const auto focus = isFocused;
    View field = TextField(TarvikL10n::s(view->placeholderKey), view->text, Axis::vertical);
    // Plain Return sends only when the owner asks for it. Command-Return is handled separately
    // below and sends in both cases.
    if (view->returnSends)
        field = field.onSubmit([session] { session.send(); });
    // The field grows from one line to ten. A set status disables it, which is why the focus
    // request in the body is ignored for as long as one is shown. The accessibility label uses a
    // fixed key, whatever placeholder the owner chose.
    return field.font(Typography::body())
        .lineLimit(1, 10)
        .frame({.minHeight = 24, .alignment = Alignment::topLeading})
        .focused(isFocused)
        .disabled(view->status.has_value())
        .accessibilityLabel(TarvikL10n::s("composer.input.placeholder"))
        // Every press of Command-Return sends, held keys' repeats included.
        .onKeyPress([session, focus](const KeyPress& press) {
            // Escape gives up focus and reports the key as handled, so the press is not passed on.
            if (press.key == Key::escape) {
                focus.set(false);
                return KeyPressResult::handled;
            }
            // Return without Command falls through to ignored, which leaves it to the field and
            // its submit handler, if it has one.
            if (press.key == Key::returnKey && press.modifiers.command) {
                session.send();
                return KeyPressResult::handled;
            }
            return KeyPressResult::ignored;
        });
}

View TarvikComposerSession::plainCard(ViewContext& context) const
{
    std::vector<View> rows;
    // A status means work is under way: the progress line takes the top, and the tool banner and
    // skill chips make room for it. Attachments, the listening bars, the text and the controls do
    // not depend on it.
    const bool working = view->status.has_value();
    if (working)
        rows.push_back(progressLine(context));
    // Two things can be absent: the binding, when the owner offers no tool choice, and its value,
    // when no tool is chosen. The banner needs both.
    if (view->tool && !working)
        if (const auto chosen = view->tool->get())
            rows.push_back(toolBanner(context, *chosen, *view->tool));
    if (!working && !appliedSkills.get().empty())
        rows.push_back(skillChips(context));
    if (!view->attachments.get().empty())
        rows.push_back(attachmentsRow(context));
    if (dictation->isListening())
        rows.push_back(listeningChrome(context));
    rows.push_back(textArea(context));
    rows.push_back(serviceControls(context));
    const Shape shape = RoundedRectangle(26);
    // The shadow shows in the light scheme only; in the dark one its opacity is 0.
    const double shadow = colorScheme == ColorScheme::dark ? 0 : 0.06;
    // The clip has to come before the shadow. The other way round, the shape would cut away the
    // shadow that falls outside the card.
    return tarvikGlass(VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(rows))
                           .padding(EdgeInsets{.top = 8, .leading = 12, .bottom = 8, .trailing = 12}),
                       TarvikGlassStyle::regular, shape)
        .clipShape(shape)
        .shadow(Color::black.opacity(shadow), 14, 0, 4);
}

View TarvikComposerView::body(ViewContext& context) const
{
    // Made anew on each build from this view and its context, then copied into the handlers below,
    // so they share one set of state handles.
    const TarvikComposerSession session = TarvikComposerSession::make(*this, context);
    // These counters carry requests, not data: the owner changes the number and the handler runs
    // on the change, whatever the value. A missing binding reads as 0, so it asks for nothing
    // while it stays missing.
    const int focusValue = focusNonce ? focusNonce->get() : 0;
    const int collapseValue = collapseNonce ? collapseNonce->get() : 0;
    const int mentionValue = mentionInsertNonce ? mentionInsertNonce->get() : 0;
    // The item's id is watched in place of the item itself. A missing binding and an empty one
    // both give no id, so neither looks like a new request.
    const std::optional<tarvik::Uuid> pendingID = pendingMentionInsert ? [&]() -> std::optional<tarvik::Uuid> {
        if (const auto item = pendingMentionInsert->get())
            return item->id;
        return std::nullopt;
    }()
        : std::nullopt;

    const View card = session.plainCard(context)
                          .onChange(focusValue,
                                    [session](const int&, const int&) {
                                        // A focus request that arrives while a status is shown is
                                        // dropped, not kept for later, because the field is
                                        // disabled then.
                                        if (!session.view->status)
                                            session.isFocused.set(true);
                                    })
                          .onChange(collapseValue, [session](const int&, const int&) { session.isFocused.set(false); })
                          .onChange(mentionValue,
                                    [session](const int&, const int&) {
                                        // Losing a binding that stood at 3 makes the watched value
                                        // fall to 0, which also counts as a change; the check
                                        // keeps that from starting a mention.
                                        if (session.view->mentionInsertNonce)
                                            session.beginMention();
                                    })
                          .onChange(pendingID,
                                    [session](const std::optional<tarvik::Uuid>&, const std::optional<tarvik::Uuid>&) {
                                        if (!session.view->pendingMentionInsert)
                                            return;
                                        // The item is applied first and then cleared. Clearing
                                        // changes the watched id and brings the handler round once
                                        // more, where it finds nothing and stops. It also lets the
                                        // same item be requested again, since its id then differs
                                        // from the empty one.
                                        if (const auto item = session.view->pendingMentionInsert->get()) {
                                            session.applyMention(*item);
                                            session.view->pendingMentionInsert->set(std::nullopt);
                                        }
                                    });

    std::vector<View> column;
    if (status)
        column.push_back(Text(*status)
                             .font(TarvikTokens::Typography::caption())
                             .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textSecondary()))
                             .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                             .padding(Edge::horizontal, session.margin())
                             .transition(Transition::opacityTransition()));
    // The pop-up and the card share a stack of their own, with the pop-up first, so suggestions
    // appear directly above the card and below any status line.
    column.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, {session.popup(context), card})
                         .padding(Edge::horizontal, session.margin()));

    const auto notice = session.dictationNotice;
    // Presents the optional notice as the flag an alert needs: shown while there is text. Setting
    // it to false discards the text; setting it to true does nothing, as there would be no message
    // to show.
    const Binding<bool> noticeShown([notice] { return notice.get().has_value(); },
                                    [notice](bool shown) {
                                        if (!shown)
                                            notice.set(std::nullopt);
                                    });
    // The handlers hold this shared pointer, so the dictation object is still alive when the
    // disappearing view cancels it.
    const std::shared_ptr<TarvikDictation> dictation = session.dictation;
    // These handlers sit on the whole bar and form the way back into the session: recognised
    // speech, phase changes and edits each arrive as a change of a watched value. When the bar
    // leaves the screen, dictation is cancelled.
    const View bar =
        VStack({.alignment = HorizontalAlignment::center, .spacing = 8}, std::move(column))
            .padding(Edge::bottom, 8)
            .onChange(status.has_value(),
                      [session](const bool&, const bool& shown) {
                          // The watched value is whether a status exists, not its text. Focus is
                          // dropped when one appears, while a change from one message to another
                          // does not trigger this.
                          if (shown)
                              session.isFocused.set(false);
                      })
            .onChange(progress.value_or(0),
                      [session](const double&, const double& next) {
                          // Progress going from 0.2 to 0.6 is spread evenly over 0.8 seconds.
                          // Missing progress counts as 0, so when the work ends the smoothed value
                          // returns to the start, ready for the next run.
                          withAnimation(Animation::linear(0.8),
                                        [&session, next] { session.smoothedProgress.set(next); });
                      })
            .onChange(dictation->phase(), [session](const TarvikDictation::Phase&,
                                                    const TarvikDictation::Phase& next) { session.phaseChanged(next); })
            .onChange(dictation->transcript(),
                      [session](const std::string&, const std::string& next) { session.transcriptChanged(next); })
            .onChange(text.get(), [session](const std::string&, const std::string& next) { session.textChanged(next); })
            .onDisappear([dictation] { dictation->cancel(); });
    // The alert's text falls back to an empty string because the modifier is built even when there
    // is no notice; the flag keeps it hidden then. The OK button clears the notice directly.
    return tarvikPlatformSheet(bar, session.showPlatform, platform, onPlatform)
        .alert(notice.get().value_or(std::string()), noticeShown,
               {AlertButton{TarvikL10n::s("common.ok"), ButtonRole::none, [notice] { notice.set(std::nullopt); }}});
}

// ---- The right-hand button ----

std::string TarvikComposerRightButton::accessibilityLabel(TarvikComposerView::RightIdentity identity)
{
    // Besides being read out, these texts serve the button's body as part of its view identities.
    switch (identity) {
    case TarvikComposerView::RightIdentity::dictate: return TarvikL10n::s("composer.dictate.label");
    case TarvikComposerView::RightIdentity::keyboard: return TarvikL10n::s("composer.dictate.keyboard.label");
    case TarvikComposerView::RightIdentity::send: return TarvikL10n::s("composer.send.label");
    case TarvikComposerView::RightIdentity::stop: return TarvikL10n::s("composer.stop.label");
    }
    return {};
}

View TarvikComposerRightButton::body(ViewContext& context) const
{
    using Identity = TarvikComposerView::RightIdentity;
    const auto hapticTick = context.state<int>("hapticTick", 0);
    const bool reduce = context.env<ReduceMotionKey>();
    const Color primary = color(context, Colors::textPrimary());
    const Color inverse = color(context, Colors::inverse());
    const Color textInverse = color(context, Colors::textInverse());

    // The dictate and keyboard faces keep this clear background. Send and stop replace it with a
    // filled circle and draw their glyph in the inverse text colour to stand out against it.
    View background = Color::clear;
    View glyph = EmptyView();
    Transition transition = Transition::opacityTransition();
    // Each face adds its own movement to the common fade: the microphone and the arrow shift
    // vertically, by 5 and -4, while the keyboard and the stop square scale from 0.7 and 0.5.
    switch (identity) {
    case Identity::dictate:
        glyph = SystemImage("mic").font(Font::system(19, Font::Weight::medium)).foregroundColor(primary);
        transition = transition.combined(Transition::move({0, 5}));
        break;
    case Identity::keyboard:
        glyph = SystemImage("keyboard").font(Font::system(17, Font::Weight::semibold)).foregroundColor(primary);
        transition = transition.combined(Transition::scaleTransition(0.7));
        break;
    case Identity::send:
        background = Circle().fill(inverse);
        glyph = SystemImage("arrow.up").font(Font::system(19, Font::Weight::medium)).foregroundColor(textInverse);
        transition = transition.combined(Transition::move({0, -4}));
        break;
    case Identity::stop:
        background = Circle().fill(inverse);
        glyph = RoundedRectangle(3).fill(textInverse).frame({.width = 13, .height = 13});
        transition = transition.combined(Transition::scaleTransition(0.5));
        break;
    }
    // The label text goes into the ids so that a new face counts as a new view: the old glyph
    // leaves, the new one enters, and both transitions run. This relies on the four labels
    // differing in the current language; two equal ones would share an id.
    const std::string face(accessibilityLabel(identity));
    const View label = ZStack({background.id("background-" + face), glyph.transition(transition).id("glyph-" + face)})
                           .frame({.width = 38, .height = 38});
    // Identity and callback are copied out so that the button's closure does not depend on this
    // view object staying alive.
    const Identity shown = identity;
    const auto tap = onTap;
    // The animation is tied to the number of the identity, so it runs when the face changes and
    // not on other rebuilds.
    return Button(
               [hapticTick, shown, tap] {
                   // A send plays one medium impact; this desktop has no haptics, so it plays nothing.
                   if (shown == Identity::send)
                       hapticTick.set(hapticTick.get() + 1);
                   tap();
               },
               label)
        .buttonStyle(PlainButtonStyle{})
        .animation(TarvikMotion::resolve(TarvikMotion::snap, reduce), static_cast<int>(identity))
        .accessibilityLabel(accessibilityLabel(identity));
}
