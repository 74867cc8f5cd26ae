/*
 * Draws the model picker as a glass card with two faces, the models and the active model's
 * thinking levels, and lays it over a presenter. The card itself keeps only which face shows and
 * whether it has the keyboard focus; models come in as values and choices leave through callbacks,
 * so a checkmark moves when the owner passes in changed models. Under withModelSheet, picking a
 * model, tapping outside or pressing Escape on the first face closes the card, while picking a
 * level only leads back to the models.
 */
#include "TarvikUI/Composer/ModelSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/GlassControls.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// The first model marked active wins; when none is marked, the first of the list stands in. The
// result is therefore empty only for an empty list, which body takes as nothing to show.
std::optional<TarvikModel> TarvikModelSheet::activeModel(const std::vector<TarvikModel>& models)
{
    for (const auto& model : models)
        if (model.isActive)
            return model;
    if (models.empty())
        return std::nullopt;
    return models.front();
}

std::string TarvikModelSheet::currentEffort(const TarvikModel& active)
{
    if (active.effort) {
        // A stored level counts only while the model offers it. One that is not among the options
        // for this model's name gives way to the default, so the card does not show a level that
        // cannot be picked.
        const auto options = TarvikModel::effortOptions(active.name);
        if (std::ranges::find(options, *active.effort) != options.end())
            return *active.effort;
    }
    return TarvikModel::defaultEffort(active.name);
}

namespace {

// The models, each a row that picks it, and the row that opens the thinking levels.
View modelsFace(const ViewContext& ctx, const TarvikModelSheet& sheet, const std::string& effort,
                const std::function<void(bool)>& show)
{
    const Color primary = themed(ctx, Colors::textPrimary());
    const Color secondary = themed(ctx, Colors::textSecondary());
    std::vector<View> rows;
    for (const auto& model : sheet.models) {
        std::vector<View> texts{Text(model.name).font(Typography::rowTitle()).foregroundColor(primary)};
        // An empty blurb adds no text at all, so the row does not keep a blank second line and its
        // spacing.
        if (!model.blurb.empty())
            texts.push_back(
                Text(model.blurb).font(Typography::caption()).foregroundColor(secondary).fixedSize(false, true));
        View check = model.isActive ? SystemImage("checkmark")
                                          .font(Font::system(14, Font::Weight::semibold))
                                          .foregroundColor(primary)
                                          .accessibilityHidden()
                                    : EmptyView();
        // The content shape makes the whole row take the tap, including the gap between the texts
        // and the checkmark.
        View label = HStack({.spacing = 12},
                            {VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(texts)),
                             Spacer(0), check})
                         .padding({.top = 12, .leading = 16, .bottom = 12, .trailing = 16})
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                         .contentShape(Rectangle());
        // The callback and the model are captured by copy, because the tap comes long after this
        // function's references have ended. The model's own id keeps a row's identity when the
        // list changes order.
        View row = Button([select = sheet.onSelect, model] { select(model); }, std::move(label))
                       .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::selection))
                       .id(model.id.string());
        // The checkmark is hidden from assistive technology, so the selected trait is what tells
        // it which model is active.
        rows.push_back(model.isActive ? row.accessibilityAddTraits(AccessibilityTrait::isSelected) : row);
    }
    // Shows the current level as its second line; a tap only swaps the face and reports nothing to
    // the owner.
    View thinkingRow =
        Button(
            [show] { show(true); },
            HStack(
                {VStack(
                     {.alignment = HorizontalAlignment::leading, .spacing = 2},
                     {Text(TarvikL10n::s("model.thinking.level")).font(Typography::rowTitle()).foregroundColor(primary),
                      Text(effort).font(Typography::caption()).foregroundColor(secondary)}),
                 Spacer(0),
                 SystemImage("chevron.right")
                     .font(Font::system(13, Font::Weight::semibold))
                     .foregroundColor(themed(ctx, Colors::textTertiary()))})
                .padding({.top = 12, .leading = 16, .bottom = 12, .trailing = 16})
                .contentShape(Rectangle()))
            .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::selection))
            .accessibilityHint(TarvikL10n::s("bar.effort.hint"));
    View separator = Rectangle()
                         .fill(themed(ctx, Colors::separator()))
                         .frame({.height = 1})
                         .padding({.top = 4, .leading = 16, .bottom = 4, .trailing = 16});
    // Only the models scroll, within 320 points. The separator and the thinking row stand outside
    // the scroll view and stay in sight however long the list is. The id differs from that of the
    // other face, so a swap counts as one view leaving and another arriving, and both fade.
    return VStack({.spacing = 0}, {ScrollView(VStack({.spacing = 0}, std::move(rows))).frame({.maxHeight = 320}),
                                   separator, thinkingRow})
        .id("models")
        .transition(Transition::opacityTransition());
}

// The active model's thinking levels, the current one checked, under a way back.
View effortsFace(const ViewContext& ctx, const TarvikModelSheet& sheet, const TarvikModel& active,
                 const std::string& effort, const std::function<void(bool)>& show)
{
    const Color primary = themed(ctx, Colors::textPrimary());
    // The frame makes the target 44 points square around a 15 point glyph, so it is easy to hit.
    // The glyph has no words, hence the label.
    View back = Button([show] { show(false); }, SystemImage("chevron.left")
                                                    .font(Font::system(15, Font::Weight::semibold))
                                                    .foregroundColor(primary)
                                                    .frame({.width = 44, .height = 44})
                                                    .contentShape(Rectangle()))
                    .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                    .accessibilityLabel(TarvikL10n::s("sheet.action.back"));
    View header =
        HStack({back, Text(TarvikL10n::s("model.thinking.level")).font(Typography::rowTitle()).foregroundColor(primary),
                Spacer()})
            .padding(Edge::horizontal, 8);
    std::vector<View> rows;
    // The label is at once the text shown, the value reported and the row's id, so the labels of
    // one model must differ from each other.
    for (const auto& label : TarvikModel::effortOptions(active.name)) {
        const bool selected = label == effort;
        View check = selected ? SystemImage("checkmark")
                                    .font(Font::system(14, Font::Weight::semibold))
                                    .foregroundColor(primary)
                                    .accessibilityHidden()
                              : EmptyView();
        View content = HStack({Text(label).font(Typography::rowTitle()).foregroundColor(primary), Spacer(), check})
                           .padding(Edge::horizontal, 16)
                           .frame({.height = 52});
        rows.push_back(View(TarvikSelectRow{selected, 14,
                                            [choose = sheet.onEffort, model = active, label, show] {
                                                // The owner hears of the level before the card turns
                                                // back to the models, together with the model the
                                                // level was chosen for.
                                                choose(model, label);
                                                show(false);
                                            },
                                            std::move(content)})
                           .id(label));
    }
    View list = TarvikGlassGroup(4, VStack({.spacing = 2}, std::move(rows)))
                    .padding({.top = 0, .leading = 8, .bottom = 8, .trailing = 8});
    return VStack({.spacing = 0}, {header, list}).id("efforts").transition(Transition::opacityTransition());
}

} // namespace

View TarvikModelSheet::body(ViewContext& ctx) const
{
    // Held by the view context rather than the sheet, which is a plain value built anew by its
    // presenter. It begins as false, so the models come first.
    const Binding<bool> showingEffort = ctx.state<bool>("showingEffort", false);
    // The card holds the keyboard focus while it shows, so that Escape reaches it.
    const Binding<bool> keyFocus = ctx.state<bool>("keyFocus", false);
    const bool reduceMotion = ctx.env<ReduceMotionKey>();
    // Resolved once against the reduced motion setting, then used both for the swap in show and
    // for the card's own change of size.
    const Animation& animation = TarvikMotion::resolve(TarvikMotion::snap, reduceMotion);
    const auto active = activeModel(models);
    if (!active)
        return EmptyView();
    // Worked out once for both faces, so the level named in the thinking row is the one checked
    // among the levels.
    const std::string effort = currentEffort(*active);
    // Both faces and the Escape key change the face through this one function, so each swap is
    // animated alike. It holds copies and can be called after body has returned.
    const std::function<void(bool)> show = [showingEffort, animation](bool effortPane) {
        withAnimation(animation, [&] { showingEffort.set(effortPane); });
    };

    const View face = showingEffort.get() ? effortsFace(ctx, *this, *active, effort, show)
                                          : modelsFace(ctx, *this, effort, show);

    // One shape serves the glass and the clipping, so the corners of the two agree.
    const Shape card = RoundedRectangle(28);
    // The order of the modifiers counts: the shadow follows the clipping, which would otherwise
    // cut it off at the card's edge, and the width is fixed before the glass is laid behind it.
    return VStack({.spacing = 0}, {face})
        .padding(Edge::vertical, 8)
        .frame({.width = 300})
        .background(tarvikGlass(View(Color::clear), TarvikGlassStyle::regular, card))
        .clipShape(card)
        .shadow(Color::black.opacity(0.16), 28, 0, 12)
        .animation(animation, showingEffort.get())
        .focusable()
        .focused(keyFocus)
        .onAppear([keyFocus] { keyFocus.set(true); })
        .onKeyPress(Key::escape, [showingEffort, show, dismiss = onDismiss] {
            // Escape goes back one step at a time: from the levels to the models, and from the
            // models out of the card.
            if (showingEffort.get())
                show(false);
            else
                dismiss();
            // Reported as handled in both cases, so that the same key press does not also act on
            // something behind the card.
            return KeyPressResult::handled;
        });
}

namespace tarvik {

View withModelSheet(View presenter, Binding<bool> isPresented, std::vector<TarvikModel> models,
                    std::function<void(const TarvikModel&)> onSelect,
                    std::function<void(const TarvikModel&, const std::string&)> onEffort,
                    std::function<void(const TarvikModel&)>)
{
    View layer = EmptyView();
    if (isPresented.get()) {
        // Practically invisible, this layer fills the screen behind the card and catches taps
        // outside it. It is labelled as a button so that assistive technology can close the card
        // too.
        View scrim = View(Color::black.opacity(0.001))
                         .ignoresSafeArea()
                         .contentShape(Rectangle())
                         .onTapGesture([isPresented] { isPresented.set(false); })
                         .accessibilityLabel(TarvikL10n::s("sidebar.sliver.label"))
                         .accessibilityAddTraits(AccessibilityTrait::isButton);
        // The fields are filled by position, so their order here must follow the struct's.
        TarvikModelSheet sheet{std::move(models),
                               std::nullopt,
                               [isPresented, onSelect](const TarvikModel& model) {
                                   // Calling an empty std::function throws, so an owner may leave
                                   // a callback out and picking a model still closes the card.
                                   if (onSelect)
                                       onSelect(model);
                                   isPresented.set(false);
                               },
                               [onEffort](const TarvikModel& model, const std::string& label) {
                                   // isPresented is left alone here: the card stays open and turns
                                   // back to its models by itself.
                                   if (onEffort)
                                       onEffort(model, label);
                               },
                               [](const TarvikModel&) {},
                               [isPresented] { isPresented.set(false); }};
        // The card lies above the scrim, so a tap on it does not count as one outside. It grows
        // from 96 percent of its size at the top edge while it fades in.
        layer = ZStack({.alignment = Alignment::top}, {scrim, View(std::move(sheet)).padding(Edge::top, 62)})
                    .transition(
                        Transition::scaleTransition(0.96, UnitPoint::top()).combined(Transition::opacityTransition()));
    }
    // The outer stack is present even while the layer is empty. The animation hangs on it rather
    // than on the card, so it is still there to play the card's departure once isPresented turns
    // false.
    return presenter.overlay(
        ZStack({.alignment = Alignment::top}, {layer}).animation(TarvikMotion::snap, isPresented.get()),
        Alignment::top);
}

} // namespace tarvik
