/*
 * Shows a row of chips while the bound selection is empty and hides it once a tool is chosen. body
 * makes one chip for each entry of tools, in their order; a tap writes that tool to the binding,
 * and the next run of body finds a value there and leaves the strip out.
 */
#include "TarvikUI/Tools/ToolStrip.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View TarvikToolStrip::body(ViewContext& context) const
{
    const bool reduceMotion = context.env<ReduceMotionKey>();
    const std::optional<TarvikTool> chosen = selection.get();
    // With reduced motion the strip only fades; otherwise it also scales from 0.96 at its bottom
    // edge.
    const Transition transition =
        reduceMotion ? Transition::opacityTransition()
                     : Transition::scaleTransition(0.96, UnitPoint::bottom()).combined(Transition::opacityTransition());
    const Animation& animation = TarvikMotion::resolve(TarvikMotion::flow, reduceMotion);
    const Color ink = tarvik::themed(context, TarvikTokens::Colors::textPrimary());
    std::vector<View> chips;
    for (const TarvikTool tool : tools) {
        const std::string name = tarvik::localizedName(tool);
        // The tap comes after body has returned, so the closure owns its binding, tool and
        // animation; capturing the animation reference by value copies it.
        const auto choose = [selection = selection, tool, animation] {
            withAnimation(animation, [&] { selection.set(tool); });
        };
        const View label = tarvikGlass(
            HStack({.spacing = 6},
                   {SystemImage(std::string(tarvik::symbol(tool))).font(Font::system(15, Font::Weight::medium)),
                    Text(name).font(TarvikTokens::Typography::chip()).lineLimit(1)})
                .foregroundColor(ink)
                .padding(EdgeInsets{.leading = 12, .trailing = 12})
                .frame({.height = 36}),
            TarvikGlassStyle::regularInteractive);
        chips.push_back(Button(choose, label)
                            .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::selection})
                            .accessibilityLabel(name)
                            .accessibilityHint(TarvikL10n::s("tool.hint"))
                            .id(tarvik::toolId(tool)));
    }
    // The transition sits inside the If, on the view that comes and goes. The animation below is
    // put on the outside and tied to chosen, so it also covers the host clearing the choice.
    const View strip = If(
        !chosen.has_value(),
        ScrollView({.axis = Axis::horizontal, .showsIndicators = false},
                   HStack({.spacing = 8}, std::move(chips)).padding(EdgeInsets{.leading = 20, .trailing = 20}))
            .frame({.height = 36})
            .transition(transition));
    return strip.animation(animation, chosen);
}
