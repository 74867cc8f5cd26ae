/*
 * Builds the classic window's side column from top to bottom: a heading, one row per team member,
 * a spacer that takes the free height, and the pairing panel. The body reads settings and type
 * from the environment once and passes them down, because the helpers get no view context. The
 * pairing panel picks its texts and buttons from the current link state. Its buttons call the
 * model directly, and nothing is remembered here between two builds.
 */
#include "TarvikMacApp/ClassicWindow/MacInspector.hpp"

#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/MacChrome/MacControls.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

namespace {

// The typeface comes from the type settings and the colour from the theme, so texts built here
// follow both choices; callers give only size, weight and tone.
Text inspectorText(std::string text, const TarvikMacSettings& settings, const TarvikMacType& type, double size,
                   Font::Weight weight, TarvikMacTone tone)
{
    return Text(std::move(text)).font(type.font.font(size, weight)).foregroundColor(macTone(tone, settings.theme));
}

// Takes the untranslated literal and looks it up here, so callers must not pass text that is
// already localized.
View inspectorHeading(const std::string& literal, const TarvikMacSettings& settings, const TarvikMacType& type)
{
    return inspectorText(TarvikL10n::s(literal), settings, type, 11, Font::Weight::semibold, TarvikMacTone::secondary)
        .tracking(1.4);
}

} // namespace

View TarvikMacInspector::body(ViewContext& context) const
{
    const TarvikMacSettings settings = macSettings(context.environment());
    const TarvikMacType type = macType(context.environment());
    const auto team = model->team.get();
    std::vector<View> items{inspectorHeading("TEAM", settings, type).padding(EdgeInsets{.top = 34})};
    for (const auto& look : team->members.get()) {
        // The row carries the member's own id, so it stays tied to that agent when the list
        // changes, rather than to its position. The planet is marked decorative because the name
        // and role beside it already say who it is.
        items.push_back(
            HStack({.alignment = VerticalAlignment::center, .spacing = 10},
                   {TarvikAgentPlanet{.look = look,
                                      .size = 26,
                                      .working = team->isWorking(look.id),
                                      .bobbing = false,
                                      .detail = std::nullopt,
                                      .title = std::nullopt}
                        .decorative(),
                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                           {inspectorText(look.name, settings, type, 13, Font::Weight::medium, TarvikMacTone::primary),
                            inspectorText(look.localizedRole(), settings, type, 11, Font::Weight::regular,
                                          TarvikMacTone::tertiary)}),
                    Spacer(0)})
                .id(look.id));
    }
    // This spacer must stay between the members and the pairing panel: it takes up the spare
    // height and so holds the panel at the bottom.
    items.push_back(Spacer(0));
    items.push_back(pairing(settings, type).padding(EdgeInsets{.bottom = 18}));
    // The stack spans the column, so that its texts keep to the inset even when no agent row is as
    // wide as the column and the pairing panel's content narrows from one state to the next.
    const View column = VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(items))
                            .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                            .padding(EdgeInsets{.leading = 16, .trailing = 16})
                            .frame({.width = 250, .maxHeight = infinity});
    // The column is 250 points wide here, of which 250 - 16 - 16 = 218 are left for its content.
    // The panel is applied last, so that its surface covers the insets as well.
    return TarvikMacPanel(settings, UnevenRoundedRectangle(14, 14, 0, 0)).apply(column);
}

View TarvikMacInspector::pairing(const TarvikMacSettings& settings, const TarvikMacType& type) const
{
    // The closures capture the model pointer and not `this`, since a button may be pressed after
    // this inspector value is gone. The model itself has to outlive the buttons.
    TarvikMacModel* const owner = model;
    const auto start = [owner] { owner->startPairing(std::nullopt); };
    const auto stop = [owner] { owner->stopPairing(); };
    // One copy of the state serves the whole panel, so the kind and the text shown belong
    // together.
    const TarvikLinkState link = model->link.get();
    std::vector<View> items{inspectorHeading("YOUR PHONE", settings, type)};
    // What `link.text()` holds depends on the kind: the code to type while waiting, a line shown
    // above the note when connected, and the whole message after a failure. Idle and failed offer
    // `start`, waiting and connected offer `stop`, and connecting offers no button at all.
    switch (link.kind()) {
    case TarvikLinkState::Kind::idle:
        items.push_back(note(settings, type, "Open ViruviRedaro on your phone, then start pairing here."));
        items.push_back(action(settings, type, "Pair a phone", start));
        break;
    case TarvikLinkState::Kind::waiting:
        // The code keeps the monospaced system face whatever font the person chose: it is read
        // and typed character by character.
        items.push_back(Text(link.text())
                            .font(Font::system(28, Font::Weight::semibold, Font::Design::monospaced))
                            .foregroundColor(macTone(TarvikMacTone::primary, settings.theme))
                            .textSelection(TextSelectability::enabled)
                            .id("pairingCode"));
        items.push_back(note(settings, type,
                             "Type this on your phone — on this network or anywhere else. It stops listening after "
                             "three wrong tries."));
        items.push_back(quiet(settings, type, "Stop", stop));
        break;
    case TarvikLinkState::Kind::connecting: items.push_back(note(settings, type, "Connecting…")); break;
    case TarvikLinkState::Kind::connected:
        items.push_back(inspectorText(link.text(), settings, type, 13, Font::Weight::medium, TarvikMacTone::primary));
        items.push_back(note(settings, type, "Connected. It sees this project's system and can ask for a build."));
        items.push_back(quiet(settings, type, "Disconnect", stop));
        break;
    case TarvikLinkState::Kind::failed:
        items.push_back(note(settings, type, link.text()));
        items.push_back(action(settings, type, "Try again", start));
        break;
    }
    // The id is the same in every state, so the panel remains one view while its content changes.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(items)).id("pairing");
}

// Fixed vertically but not horizontally: the text wraps at the width it is given and takes as many
// lines as it needs, instead of being cut off.
View TarvikMacInspector::note(const TarvikMacSettings& settings, const TarvikMacType& type,
                              const std::string& text) const
{
    return inspectorText(text, settings, type, 11, Font::Weight::regular, TarvikMacTone::secondary)
        .fixedSize(false, true);
}

// The content shape makes the whole 30-point capsule clickable, including the padding around the
// title, and matches the capsule that `macControl` draws.
View TarvikMacInspector::action(const TarvikMacSettings& settings, const TarvikMacType& type, const std::string& title,
                                std::function<void()> perform) const
{
    const View label = inspectorText(title, settings, type, 13, Font::Weight::medium, TarvikMacTone::primary)
                           .padding(EdgeInsets{.leading = 14, .trailing = 14})
                           .frame({.height = 30})
                           .contentShape(Capsule());
    return macControl(Button(std::move(perform), label).buttonStyle(TarvikMacButtonStyle{}), settings, Capsule());
}

// Has no control surface, so that stopping or disconnecting stands back behind the main actions
// built by `action`.
View TarvikMacInspector::quiet(const TarvikMacSettings& settings, const TarvikMacType& type, const std::string& title,
                               std::function<void()> perform) const
{
    return Button(std::move(perform),
                  inspectorText(title, settings, type, 11, Font::Weight::regular, TarvikMacTone::secondary))
        .buttonStyle(TarvikMacButtonStyle{});
}
