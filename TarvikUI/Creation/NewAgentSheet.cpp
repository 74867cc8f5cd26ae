/*
 * Draws the sheet for choosing the next agent, with one integer of view state, `selected`, tying
 * its parts together. Positions from 0 up to the roster's size name built-in agents, and the
 * position equal to the size names the person's own agent. Tapping a small character in the strip
 * writes its position; the portrait, the texts and the action below are then derived from that
 * value. Choosing a character reports nothing to the owner: `onAdd` or `onCreate` is handed to the
 * button under the strip.
 */
#include "TarvikUI/Creation/NewAgentSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/AgentCharacters/AgentSheetParts.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// What one character in the strip needs to be drawn. `position` is the value written to the shared
// selection on a tap, so it has to agree with the numbering that `body` reads.
struct NewAgentPip {
    TarvikAgentLook look;
    int position = 0;
    bool added = false;
    bool yours = false;
};

// `yours` is tested before `added`, so the plus sign wins if both are set. A built-in agent that
// is not yet added gets an empty view.
View newAgentBadge(const ViewContext& context, const NewAgentPip& pip)
{
    if (pip.yours)
        return SystemImage("plus")
            .font(Font::system(8, Font::Weight::bold))
            .foregroundColor(themed(context, Colors::textInverse()))
            .frame({.width = 16, .height = 16})
            .background(Circle().fill(themed(context, Colors::inverse())));
    if (pip.added)
        return SystemImage("checkmark")
            .font(Font::system(7, Font::Weight::bold))
            .foregroundColor(themed(context, Colors::textSecondary()))
            .frame({.width = 14, .height = 14})
            .background(Circle().fill(themed(context, Colors::sheet())))
            .overlay(Circle().stroke(themed(context, Colors::border()), 0.5));
    return EmptyView();
}

// Builds one tappable character. Focus is found by comparing the shared selection with this
// character's own position, so moving the selection clears the old ring and draws the new one
// without either character knowing of the other.
View newAgentPip(const ViewContext& context, const NewAgentPip& pip, const Binding<int>& selected,
                 const Animation& focusAnimation)
{
    const bool focused = selected.get() == pip.position;
    // An added agent is dimmed to 0.4 while out of focus and returns to full strength when chosen,
    // so it can still be looked at.
    const View character = View(TarvikAgentPlanet{.look = pip.look, .size = 44, .working = false, .bobbing = false})
                               .frame({.width = 52, .height = 52})
                               .overlay(
                                   Circle().stroke(focused ? themed(context, Colors::textPrimary()) : Color::clear, 2))
                               .opacity(pip.added && !focused ? 0.4 : 1);
    // The binding, position and animation are captured by value because the tap comes after this
    // function has returned and its `pip` reference may be gone. Writing the selection inside
    // `withAnimation` lets the views that depend on it change with the focus animation.
    return Button([selected, position = pip.position,
                   focusAnimation] { withAnimation(focusAnimation, [&] { selected.set(position); }); },
                  ZStack({.alignment = Alignment::bottomTrailing}, {character, newAgentBadge(context, pip)})
                      .contentShape(Rectangle()))
        .buttonStyle(PlainButtonStyle{})
        .accessibilityLabel(pip.look.name)
        .accessibilityAddTraits(focused ? AccessibilityTrait::isSelected : AccessibilityTrait::isButton);
}

} // namespace

// Used for both the last character in the strip and the large portrait, so the two match.
TarvikAgentLook TarvikNewAgentSheet::yourLook()
{
    return TarvikAgentPalette::custom("yours", TarvikL10n::s("agent.new.yours.name"), "", "custom");
}

View TarvikNewAgentSheet::body(ViewContext& context) const
{
    // Focus starts on the first agent. With an empty roster 0 is also the count, so the sheet
    // opens on the person's own agent.
    const Binding<int> selected = context.state<int>("selected", 0);
    // The movement is resolved against the reduced-motion setting once, and the same result serves
    // the taps and the text block.
    const Animation focusAnimation = TarvikMotion::resolve(TarvikMotion::snap, context.env<ReduceMotionKey>());
    const int count = static_cast<int>(roster.size());
    const int position = selected.get();
    // The range check guards the index into `roster`. With three agents, 0 to 2 give an entry and
    // 3 gives null, which makes the look, name and summary below fall back to those of the
    // person's own agent.
    const TarvikRosterEntry* current = position >= 0 && position < count ? &roster[position] : nullptr;
    const TarvikAgentLook look = current ? current->look : yourLook();
    const std::string name = current ? current->agent.config.identity.name : TarvikL10n::s("agent.new.yours.name");
    const std::string summary = current ? current->summary() : TarvikL10n::s("agent.new.yours.detail");

    // The position is the portrait's identity, so a new choice replaces the character instead of
    // updating it, and this replacement is what sets off the scale and opacity transition. The
    // text block keeps its identity and is animated by the change of position.
    const View portrait =
        VStack({.alignment = HorizontalAlignment::center, .spacing = 12},
               {View(TarvikAgentPlanet{.look = look, .size = 116, .working = false, .bobbing = true})
                    .frame({.height = 124})
                    .id(position)
                    .transition(Transition::scaleTransition(0.92).combined(Transition::opacityTransition())),
                VStack({.alignment = HorizontalAlignment::center, .spacing = 2},
                       {Text(name).font(Typography::title()).foregroundColor(themed(context, Colors::textPrimary())),
                        Text(TarvikAgentSheetParts::byline(name, look.localizedRole()))
                            .font(Typography::rowSubtitle())
                            .foregroundColor(themed(context, Colors::textSecondary())),
                        Text(summary)
                            .font(Typography::rowSubtitle())
                            .foregroundColor(themed(context, Colors::textSecondary()))
                            .multilineTextAlignment(TextAlignment::center)
                            .fixedSize(false, true)
                            .padding(Edge::top, 2)})
                    .animation(focusAnimation, position)})
            .frame({.maxWidth = infinity});

    std::vector<View> pips;
    for (int index = 0; index < count; ++index) {
        const TarvikRosterEntry& entry = roster[index];
        // Identity comes from the entry's id and not its index, so a character remains the same
        // view if the roster is reordered.
        pips.push_back(
            newAgentPip(context, {entry.look, index, added.contains(entry.id()), false}, selected, focusAnimation)
                .id(entry.id()));
    }
    // The person's own agent takes the position just past the last entry, the same value that is
    // compared with `count` when the action is chosen.
    pips.push_back(newAgentPip(context, {yourLook(), count, false, true}, selected, focusAnimation).id("yours"));
    const View strip = ScrollView({.axis = Axis::horizontal, .showsIndicators = false},
                                  HStack({.alignment = VerticalAlignment::center, .spacing = 12}, std::move(pips))
                                      .padding(EdgeInsets{.top = 8, .leading = 4, .bottom = 8, .trailing = 4}));

    // There are three outcomes: describing an agent of one's own, a plain note for an agent
    // already added, or a button that adds the one in focus. The added check comes before the add
    // button, so an agent in `added` cannot be handed to `onAdd` again from here. The button
    // copies the callback and the entry because `current` points into this sheet's roster, which
    // may not live until the tap.
    View action = EmptyView();
    if (position == count)
        action = TarvikAgentSheetParts::primaryButton(context, TarvikL10n::s("agent.new.describe"), onCreate);
    else if (current && added.contains(current->id()))
        action = Text(TarvikL10n::s("agent.new.already"))
                     .font(Typography::rowSubtitle())
                     .foregroundColor(themed(context, Colors::textSecondary()))
                     .frame({.height = 52, .maxWidth = infinity});
    else if (current)
        action = TarvikAgentSheetParts::primaryButton(context, TarvikL10n::s("agent.new.add"),
                                                      [add = onAdd, entry = *current] { add(entry); });

    return View(TarvikSheet{
        .title = TarvikL10n::s("agent.new.title"),
        .leading = TarvikSheetLeading::close,
        .onLeading = onClose,
        .content = VStack({.alignment = HorizontalAlignment::center, .spacing = 24}, {portrait, strip, action})
                       .padding(EdgeInsets{.leading = 16, .bottom = 32, .trailing = 16}),
    });
}
