/*
 * Lays out the sheet that switches the desktop companion on and off. The model's petEnabled flag
 * is the single source: the toggle is bound to it, and its value picks the caption and decides
 * whether the explanation appears. From top to bottom come the header, the card with the toggle
 * and, while it is on, that explanation.
 */
#include "TarvikMacApp/Account/OrbPetPanel.hpp"

#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View TarvikOrbPetPanel::body() const
{
    // Read once, so the caption and the explanation below agree within one evaluation.
    const bool on = model->petEnabled.get();

    // The spacer pushes the close button to the trailing edge; closing runs onClose and leaves the
    // companion as it is.
    const View header = HStack({.alignment = VerticalAlignment::center},
                               {VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                       {Text("Desktop companion").font(Dad::Font::title).foregroundColor(Dad::ink),
                                        Text("Dad sits on your desktop and shows what the agents are doing.")
                                            .font(Dad::Font::rowSub)
                                            .foregroundColor(Dad::inkTertiary)}),
                                Spacer(), TarvikOrbSheetHeader::closeButton(onClose)})
                            .padding(EdgeInsets{.top = 26, .leading = 22, .bottom = 18, .trailing = 22});

    // The toggle writes straight to the model, so a change takes effect without a confirm step.
    // Its visible title is empty because the text beside it already names the companion, which is
    // why it needs an accessibility label for screen readers.
    const View card =
        HStack({.alignment = VerticalAlignment::center, .spacing = 12},
               {View(TarvikAgentFace{.id = "orb", .size = 42, .teams = {}}),
                VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                       {Text("Ambrel").font(Dad::Font::row).foregroundColor(Dad::ink),
                        Text(on ? "On your desktop — drag it anywhere" : "Off")
                            .font(Dad::Font::caption)
                            .foregroundColor(Dad::inkTertiary)}),
                Spacer(),
                Toggle("", Binding<bool>(model->petEnabled)).tint(Dad::action).accessibilityLabel("Desktop companion")})
            .padding(14)
            .background(RoundedRectangle(14).fill(Dad::panelWarm))
            .padding(Edge::horizontal, 22);

    // Collected in a vector because the number of parts varies: three when off, counting the
    // closing spacer, and four when on.
    std::vector<View> parts{header, card};
    if (on)
        parts.push_back(
            VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                   {Text("What it does")
                        .font(Dad::Font::section)
                        .tracking(0.8)
                        .foregroundColor(Dad::inkTertiary)
                        .padding(Edge::top, 20),
                    Text("Ambrel floats above your windows, follows you between desktops and stays out of the way. "
                         "Drag it anywhere. Click it to ask something without leaving what you are doing; click "
                         "again to put it away.")
                        .font(Dad::Font::rowSub)
                        .foregroundColor(Dad::inkSecondary)
                        .lineSpacing(3)
                        .fixedSize(false, true)})
                .padding(Edge::horizontal, 22));
    // Takes up the leftover height and so must come last; without it the shorter content would not
    // stay at the top of the sheet.
    parts.push_back(Spacer());
    // The size is fixed, so switching the companion on or off does not resize the sheet. Longer
    // explanation text has to fit in this height.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(parts))
        .frame({.width = 480, .height = 380})
        .background(Dad::canvas);
}
