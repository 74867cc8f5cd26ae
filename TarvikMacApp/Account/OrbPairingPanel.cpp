/*
 * Draws the pairing sheet from two values of the central model, the optional pairing code and the
 * link state. Together they decide whether the code is shown, which sentence stands below it and
 * which button is offered. The buttons change the model through startPairing and stopPairing, and
 * the sheet keeps no pairing state itself.
 */
#include "TarvikMacApp/Account/OrbPairingPanel.hpp"

#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

// For connected and failed the state's text is set into the sentence, which adds the full stop, so
// a failure text of "timeout" reads "Pairing failed: timeout."
std::string TarvikOrbPairingPanel::sentence(const TarvikLinkState& state)
{
    switch (state.kind()) {
    case TarvikLinkState::Kind::idle: return "Not pairing.";
    case TarvikLinkState::Kind::waiting: return "Waiting for the phone…";
    case TarvikLinkState::Kind::connecting: return "Connecting…";
    case TarvikLinkState::Kind::connected: return "Connected to " + state.text() + ".";
    case TarvikLinkState::Kind::failed:
        // Matched by exact text, so a change in the wording where the failure is raised would drop
        // this case to the general sentence below.
        if (state.text() == "too many attempts")
            return "Pairing stopped: too many attempts with a wrong code. Try again with a new code.";
        return "Pairing failed: " + state.text() + ".";
    }
    // Reached for no listed kind; it gives the function a result on every path.
    return {};
}

View TarvikOrbPairingPanel::body() const
{
    // The button actions capture this pointer rather than the panel, so the model must outlive the
    // buttons.
    TarvikMacModel* central = model;
    const auto& code = model->pairingCode.get();
    const TarvikLinkState& state = model->link.get();
    const bool failed = state.kind() == TarvikLinkState::Kind::failed;

    const View header = HStack({.alignment = VerticalAlignment::center},
                               {VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                                       {Text("Pair a phone").font(Dad::Font::title).foregroundColor(Dad::ink),
                                        Text("Type this code in the app on your phone to reach this computer.")
                                            .font(Dad::Font::rowSub)
                                            .foregroundColor(Dad::inkTertiary)}),
                                Spacer(), TarvikOrbSheetHeader::closeButton(onClose)})
                            .padding(EdgeInsets{.top = 26, .leading = 22, .bottom = 18, .trailing = 22});

    std::vector<View> card;
    // After a failure the code is hidden even if the model still holds it, so nobody types a code
    // from a failed attempt.
    if (code && !failed)
        card.push_back(Text(code->display())
                           .font(Font::system(30, Font::Weight::semibold, Font::Design::monospaced))
                           .foregroundColor(Dad::ink)
                           .id("pairing.code"));
    // Without a code the invitation to start replaces the state's sentence, whatever the link
    // state is.
    card.push_back(Text(code ? sentence(state) : "Start pairing to get a code.")
                       .font(Dad::Font::rowSub)
                       .foregroundColor(failed ? Dad::badge : Dad::inkSecondary)
                       .fixedSize(false, true)
                       .id("pairing.state"));
    // Stops first, so that a failed attempt still held by the model is ended before a new one
    // begins.
    const auto restart = [central] {
        central->stopPairing();
        central->startPairing(std::nullopt);
    };
    // With no code or after a failure, the button starts pairing, and its label tells the two
    // apart. While an attempt is under way it becomes "Stop", and once connected there is no
    // button.
    if (!code || failed)
        card.push_back(Button(code ? "Try again" : "Start pairing", restart).id("pairing.start"));
    else if (!state.isConnected())
        card.push_back(Button("Stop", [central] { central->stopPairing(); }).id("pairing.stop"));

    // The order of the modifiers matters: the inner padding lies within the coloured card, the
    // outer one keeps the card away from the sheet's edges.
    const View cardView = VStack({.alignment = HorizontalAlignment::center, .spacing = 12}, std::move(card))
                              .padding(18)
                              .frame({.maxWidth = infinity})
                              .background(RoundedRectangle(14).fill(Dad::panelWarm))
                              .padding(Edge::horizontal, 22);
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, {header, cardView, Spacer()})
        .frame({.width = 480, .height = 320})
        .background(Dad::canvas);
}
