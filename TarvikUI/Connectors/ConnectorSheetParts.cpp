/*
 * Builds the status line and two kinds of wide button from plain values and a callback. Nothing
 * here holds state: the caller passes what to show on each build, and colours are looked up
 * through the given context at that moment. The disconnect button is the plain wide button under a
 * fixed title, so a change to the one changes the other.
 */
#include "TarvikUI/Connectors/ConnectorSheetParts.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace tarvik::connectorSheet {

using namespace views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

View statusLine(ViewContext& context, const std::string& icon, const std::string& text, Font textFont,
                std::optional<Font> iconFont)
{
    View symbol = SystemImage(icon);
    // Without an icon font the symbol stays as SystemImage made it; the text font is not applied
    // to it.
    if (iconFont)
        symbol = symbol.font(*iconFont);
    return HStack({.alignment = VerticalAlignment::top, .spacing = 8},
                  {symbol, Text(text).font(textFont).fixedSize(false, true)})
        .foregroundColor(themed(context, Colors::textPrimary()));
}

View actionButton(ViewContext& context, const std::string& title, bool busy, double opacity, bool enabled,
                  std::function<void()> action)
{
    const Color inverseText = themed(context, Colors::textInverse());
    // Spinner and title share the frame below, so the button keeps its 52 points when `busy`
    // flips. `busy` does not disable it: the caller must clear `enabled` as well.
    View label = busy ? ProgressView().tint(inverseText) : View(Text(title).font(Typography::rowTitle()));
    return Button(std::move(action), label.foregroundColor(inverseText)
                                         .frame({.maxWidth = infinity})
                                         .frame({.height = 52})
                                         .background(Capsule().fill(themed(context, Colors::inverse())))
                                         .opacity(opacity))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::commit})
        .disabled(!enabled);
}

View disconnectButton(ViewContext& context, std::function<void()> action)
{
    return plainWideButton(context, TarvikL10n::s("obsidian.disconnect"), std::move(action));
}

View plainWideButton(ViewContext& context, const std::string& title, std::function<void()> action)
{
    // With no capsule behind it, the title takes the primary text colour, not the inverse one that
    // actionButton uses.
    return Button(std::move(action), Text(title)
                                         .font(Typography::rowTitle())
                                         .foregroundColor(themed(context, Colors::textPrimary()))
                                         .frame({.maxWidth = infinity})
                                         .frame({.height = 52}))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press});
}

} // namespace tarvik::connectorSheet
