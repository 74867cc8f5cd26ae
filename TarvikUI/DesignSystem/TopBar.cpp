/*
 * Builds the top bar in layers: a row with the round buttons pushed to its ends, then the optional
 * pill on top, then a background that depends on whether the bar lies over content. The pill's
 * kind decides both what is drawn and what is spoken, so a new kind has to be handled in body and
 * in accessibilityLabel. Taps go straight to the callbacks the owner supplied.
 */
#include "TarvikUI/DesignSystem/TopBar.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// The parts are joined by commas so that they are read as separate items. A model without an
// effort drops the second comma too, leaving the label and the name.
std::string TarvikBarPill::accessibilityLabel() const
{
    switch (kind) {
    case Kind::mode: return TarvikL10n::s("bar.mode.label") + ", " + tarvik::localizedName(mode);
    case Kind::model: return TarvikL10n::s("bar.model.label") + ", " + name + (effort.empty() ? "" : ", " + effort);
    case Kind::device: return TarvikL10n::s("bar.device.label") + ", " + name;
    case Kind::none: return "";
    }
    return "";
}

// A glyph other than these two is announced as the menu, so a new leading symbol with another
// meaning needs its own case here.
std::string TarvikTopBar::leadingLabel(const TarvikIconGlyph& glyph)
{
    if (glyph.isSymbol("chevron.left"))
        return TarvikL10n::s("sheet.action.back");
    if (glyph.isSymbol("xmark"))
        return TarvikL10n::s("common.close");
    return TarvikL10n::s("bar.menu.label");
}

View TarvikTopBar::body(ViewContext& ctx) const
{
    // onMenu runs whichever leading glyph is shown, so for a back or close symbol the owner must
    // pass the matching action.
    std::vector<View> row{View(TarvikIconButton{leadingGlyph, TarvikIconButtonStyle::fill, overContent, true, onMenu,
                                                leadingLabel(leadingGlyph)}),
                          Spacer()};
    if (rightGlyph)
        row.push_back(TarvikIconButton{TarvikIconGlyph::system(*rightGlyph), TarvikIconButtonStyle::fill, overContent,
                                       true, onRight});

    // The pill is a separate layer rather than part of the row, so it stays centred on the whole
    // bar even when only the leading button is there.
    std::vector<View> layers{HStack(std::move(row))};
    if (pill.kind != TarvikBarPill::Kind::none) {
        const Color primary = themed(ctx, Colors::textPrimary());
        View content = EmptyView();
        if (pill.kind == TarvikBarPill::Kind::model) {
            std::vector<View> parts{Text(pill.name).font(Typography::rowTitle()).foregroundColor(primary).lineLimit(1)};
            if (!pill.effort.empty())
                parts.push_back(Text(pill.effort)
                                    .font(Typography::rowQualifier())
                                    .foregroundColor(themed(ctx, Colors::textSecondary()))
                                    .lineLimit(1));
            content = HStack({.spacing = 4}, std::move(parts));
        } else {
            const std::string title = pill.kind == TarvikBarPill::Kind::mode ? tarvik::localizedName(pill.mode)
                                                                             : pill.name;
            content = Text(title).font(Typography::rowTitle()).foregroundColor(primary).lineLimit(1);
        }
        View label = tarvikGlass(content.padding(Edge::horizontal, 16).frame({.height = 38}),
                                 TarvikGlassStyle::regularInteractive, Capsule())
                         .shadow(Color::black.opacity(overContent ? 0 : 0.06), 8, 0, 2);
        layers.push_back(Button(onPill, label)
                             .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                             .accessibilityLabel(pill.accessibilityLabel())
                             .accessibilityHint(TarvikL10n::s("bar.mode.hint")));
    }

    View bar = ZStack(std::move(layers)).padding(Edge::horizontal, 16).padding(Edge::vertical, 8);
    // Over content the bar is glass with a border, letting what lies beneath show; otherwise it is
    // filled with the canvas colour.
    bar = overContent ? bar.background(tarvikGlass(View(Color::clear), TarvikGlassStyle::regular, Rectangle(),
                                                   std::nullopt, Colors::border()))
                      : bar.background(View(themed(ctx, Colors::canvas())));
    return TarvikGlassGroup(16, bar);
}
