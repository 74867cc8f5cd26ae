/*
 * Builds the button style, icon button and text field shared by the Mac sheets. The two controls
 * read their settings from the environment at each evaluation, lay out their content first and
 * then pass it to `macControl`, which draws the surface around it.
 */
#include "TarvikMacApp/MacChrome/MacControls.hpp"

#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

View TarvikMacButtonStyle::makeBody(const ButtonConfiguration& configuration) const
{
    // The same flag sets the opacity and drives the animation, so pressing and releasing both ease
    // over 0.12 seconds.
    const bool pressed = configuration.isPressed;
    return configuration.label.contentShape(Rectangle())
        .opacity(pressed ? 0.65 : 1)
        .animation(Animation::easeOut(0.12), pressed);
}

View TarvikMacIconButton::body(ViewContext& context) const
{
    const TarvikMacSettings settings = macSettings(context.environment());
    // Any tint turns the glyph white whatever the theme, since the tint then colours the surface
    // behind it.
    const Color glyph = tint ? Color::white : macTone(TarvikMacTone::primary, settings.theme);
    // The symbol scales with the button: a size of 28 gives a glyph of 12.32 points. The circular
    // content shape matches the surface.
    const View label = SystemImage(symbol)
                           .font(Font::system(0.44 * size, Font::Weight::medium))
                           .foregroundColor(glyph)
                           .frame({.width = size, .height = size})
                           .contentShape(Circle());
    // The surface wraps the styled button, so a press fades the glyph and never the surface.
    return macControl(Button(action, label).buttonStyle(TarvikMacButtonStyle{}), settings, Circle(), tint)
        .help(help)
        .accessibilityLabel(help);
}

View TarvikMacField::body(ViewContext& context) const
{
    const TarvikMacSettings settings = macSettings(context.environment());
    const TarvikMacType type = macType(context.environment());
    // The symbol goes in first and only when given, so a field without one has no empty gap before
    // its text.
    std::vector<View> items;
    if (symbol)
        items.push_back(SystemImage(*symbol)
                            .font(Font::system(12))
                            .foregroundColor(macTone(TarvikMacTone::secondary, settings.theme)));
    items.push_back(TextField(placeholder, text)
                        .font(type.font.font(12, Font::Weight::regular))
                        .foregroundColor(macTone(TarvikMacTone::primary, settings.theme)));
    // The side padding keeps the text clear of the capsule's round ends.
    const View row = HStack({.alignment = VerticalAlignment::center, .spacing = 6}, std::move(items))
                         .padding(EdgeInsets{.leading = 10, .trailing = 10})
                         .frame({.height = 30});
    return macControl(row, settings, Capsule());
}
