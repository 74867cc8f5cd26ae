/*
 * Builds a search field from a glass capsule and a round clear button beside it. Focus is kept in
 * view state and the text in the caller's binding; together they decide whether the button is
 * present. Escape and the button run the same closure, which resets both and so makes the button
 * go away again.
 */
#include "TarvikUI/DesignSystem/SearchField.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/MotionModifier.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;

View TarvikSearchField::body(ViewContext& ctx) const
{
    Binding<bool> focused = ctx.state<bool>("focused", false);
    // Text alone is enough, so the query can still be cleared after the field has lost focus.
    const bool active = focused.get() || !text.get().empty();
    // The bindings are captured by copy because the closure runs on later events, after this call
    // has returned.
    const auto clear = [text = text, focused] {
        text.set("");
        focused.set(false);
    };

    View capsule = tarvikGlass(HStack({.spacing = 8}, {SystemImage("magnifyingglass")
                                                           .font(Font::system(17))
                                                           .foregroundStyle(themed(ctx, Colors::textSecondary())),
                                                       TextField(placeholder, text)
                                                           .font(TarvikTokens::Typography::body())
                                                           .focused(focused)
                                                           .onKeyPress(Key::escape,
                                                                       [clear, focused] {
                                                                           // Without focus the key is reported as ignored and
                                                                           // the text stays as it is; only a focused field
                                                                           // claims Escape.
                                                                           if (!focused.get())
                                                                               return KeyPressResult::ignored;
                                                                           clear();
                                                                           return KeyPressResult::handled;
                                                                       })})
                                   .padding(Edge::horizontal, 12)
                                   .frame({.height = 38}),
                               TarvikGlassStyle::regularInteractive, Capsule());

    std::vector<View> parts{capsule};
    // The button is left out of the list, not just hidden, when inactive. The capsule then has the
    // row to itself, and the transition has an insertion and a removal to act on.
    if (active) {
        // The 38-point square matches the capsule's height, so the two glass shapes line up.
        parts.push_back(tarvikGlass(Button(clear, SystemImage("xmark")
                                                      .font(Font::system(15, Font::Weight::medium))
                                                      .foregroundStyle(themed(ctx, Colors::textPrimary()))
                                                      .frame({.width = 38, .height = 38}))
                                        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press}),
                                    TarvikGlassStyle::regularInteractive, Circle())
                            .accessibilityLabel(TarvikL10n::s("search.clear"))
                            .transition(Transition::scaleTransition(0.8).combined(Transition::opacityTransition())));
    }
    // `active` is the value handed over with the animation. It changes when the button comes or
    // goes, whereas typing a second letter leaves it true.
    const bool reduceMotion = ctx.env<ReduceMotionKey>();
    return tarvikAnimation(HStack({.spacing = 8}, std::move(parts)).shadow(Color::black.opacity(0.06), 10, 0, 2),
                           TarvikMotion::snap, reduceMotion, active);
}
