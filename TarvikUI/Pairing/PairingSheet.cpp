/*
 * Draws one of two sections in a sheet, chosen on each evaluation by whether the model's state is
 * connected. The sheet keeps no state of its own: it reads the model's fields, and its buttons
 * call the model or set the chosen computer. The search for computers follows the sheet's time on
 * screen, not the connection, so it starts on appearing and stops on disappearing in either
 * section.
 */
#include "TarvikUI/Pairing/PairingSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Gives one row for each computer found, or a single progress row while there is none. The rows
// share one rounded background, so they carry none of their own.
View pairingSheetMacList(const ViewContext& context, TarvikPairingModel& model)
{
    const Color primary = themed(context, Colors::textPrimary());
    std::vector<View> rows;
    const auto& peers = model.peers.get();
    if (peers.empty()) {
        rows.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                              {ProgressView(), Text(TarvikL10n::s("pairing.looking"))
                                                   .font(Typography::rowSubtitle())
                                                   .foregroundColor(themed(context, Colors::textSecondary()))})
                           .padding(16)
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading}));
    }
    const auto& chosen = model.chosen.get();
    for (const TarvikLinkPeer& peer : peers) {
        std::vector<View> label{SystemImage("desktopcomputer").foregroundColor(primary).frame({.width = 22}),
                                Text(peer.name).font(Typography::rowSubtitle()).foregroundColor(primary), Spacer()};
        // An empty choice equals no peer, so no row has a checkmark until one is picked. Peers are
        // compared by value, which keeps the mark when the list is replaced by one that holds an
        // equal peer.
        if (chosen == peer)
            label.push_back(
                SystemImage("checkmark").font(Font::system(13, Font::Weight::semibold)).foregroundColor(primary));
        // The action keeps its own copy of the peer, because the found list may have been replaced
        // by the time the button is pressed. The row is identified by the peer's id and not by its
        // position, so a computer that joins or leaves the list does not change which row is
        // which.
        rows.push_back(Button([&model, peer] { model.chosen = peer; },
                              HStack({.alignment = VerticalAlignment::center, .spacing = 12}, std::move(label))
                                  .padding(16)
                                  .contentShape(Rectangle()))
                           .buttonStyle(PlainButtonStyle{})
                           .id(peer.id()));
    }
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(rows))
        .background(RoundedRectangle(18).fill(themed(context, Colors::fillOnSheet())));
}

// Stacks the introduction, the computers, the code field, a failure text if there is one, and the
// connect button. The code field writes straight into the model through its binding, and the model
// parses that same text.
View pairingSheetFinding(const ViewContext& context, TarvikPairingModel& model)
{
    // Read once, so that the button's two colours and its disabled state agree within one
    // evaluation.
    const bool canConnect = model.canConnect();
    std::vector<View> items{Text(TarvikL10n::s("pairing.intro"))
                                .font(Typography::rowSubtitle())
                                .foregroundColor(themed(context, Colors::textSecondary()))
                                .fixedSize(false, true),
                            pairingSheetMacList(context, model),
                            VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                                   {Text(TarvikL10n::s("pairing.code"))
                                        .font(Typography::sectionLabel())
                                        .foregroundColor(themed(context, Colors::textSecondary())),
                                    TextField(TarvikL10n::s("000 000"), Binding<std::string>(model.code))
                                        .font(Font::system(24, Font::Weight::medium, Font::Design::monospaced))
                                        .padding(12),
                                    Text(TarvikL10n::s("pairing.code.anywhere"))
                                        .font(Typography::caption())
                                        .foregroundColor(themed(context, Colors::textTertiary()))
                                        .fixedSize(false, true)})};
    // A failure is the one state whose text appears in this section; the others that are not
    // connected, such as idle, add no line.
    if (const auto& state = model.state.get(); state.kind() == TarvikLinkState::Kind::failed)
        items.push_back(
            Text(state.text()).font(Typography::caption()).foregroundColor(themed(context, Colors::textSecondary())));
    // A code that parses is enough to enable the button. A picked computer is not required:
    // without one, connect goes through the relay.
    items.push_back(
        Button([&model] { model.connect(); },
               Text(TarvikL10n::s("pairing.connect"))
                   .font(Typography::rowTitle())
                   .foregroundColor(themed(context, canConnect ? Colors::textInverse() : Colors::textTertiary()))
                   .frame({.maxWidth = infinity})
                   .frame({.height = 52})
                   .background(Capsule().fill(themed(context, canConnect ? Colors::inverse() : Colors::fillOnSheet())))
                   .contentShape(Capsule()))
            .buttonStyle(PlainButtonStyle{})
            .disabled(!canConnect));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(items));
}

// `title` is a localization key, while `recipe` goes to the computer as it is and must not be
// translated. The action copies the recipe, since the parameter is gone by the time of a press.
View pairingSheetAsk(const ViewContext& context, TarvikPairingModel& model, const char* title, std::string recipe)
{
    return tarvikGlass(
        Button([&model, recipe] { model.ask(recipe); }, Text(TarvikL10n::s(title))
                                                            .font(Typography::rowSubtitle())
                                                            .foregroundColor(themed(context, Colors::textPrimary()))
                                                            .padding(Edge::horizontal, 16)
                                                            .frame({.height = 44})
                                                            .contentShape(Capsule()))
            .buttonStyle(PlainButtonStyle{}),
        TarvikGlassStyle::regularInteractive, Capsule());
}

// The heading is the state's own text, and the line under it tells which way the connection runs,
// taken from viaRelay. That flag is set before a link starts, so it already fits when the state
// turns connected.
View pairingSheetConnected(const ViewContext& context, TarvikPairingModel& model)
{
    const Color secondary = themed(context, Colors::textSecondary());
    std::vector<View> items{
        VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
               {Text(model.state.get().text())
                    .font(Typography::title())
                    .foregroundColor(themed(context, Colors::textPrimary())),
                Text(TarvikL10n::s(model.viaRelay.get() ? "pairing.connected.relay" : "pairing.connected"))
                    .font(Typography::rowSubtitle())
                    .foregroundColor(secondary)})};
    // Tests for presence and not for a nonzero count: a project with 0 components still gets its
    // line, while no line appears before a project arrives or after one that does not read.
    if (const auto count = model.componentCount.get())
        items.push_back(Text(TarvikL10n::s("pairing.received", {static_cast<long long>(*count)}))
                            .font(Typography::rowSubtitle())
                            .foregroundColor(themed(context, Colors::textPrimary())));
    // The two buttons differ just in their title key and in the word that is sent.
    items.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                           {pairingSheetAsk(context, model, "pairing.ask.build", "build"),
                            pairingSheetAsk(context, model, "pairing.ask.test", "test")}));
    // Disconnecting sets the state to idle, so the next evaluation shows the finding section
    // again.
    items.push_back(Button([&model] { model.disconnect(); }, Text(TarvikL10n::s("pairing.disconnect"))
                                                                 .font(Typography::rowSubtitle())
                                                                 .foregroundColor(secondary)
                                                                 .frame({.height = 44})
                                                                 .contentShape(Rectangle()))
                        .buttonStyle(PlainButtonStyle{}));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(items));
}

} // namespace

View TarvikPairingSheet::body(ViewContext& context) const
{
    // The model must not be null. The buttons' actions hold it by reference, while the appear and
    // disappear handlers below share its ownership and so keep it alive as long as the view holds
    // them.
    TarvikPairingModel& shown = *model;
    View section = shown.state.get().isConnected() ? pairingSheetConnected(context, shown)
                                                   : pairingSheetFinding(context, shown);
    return View(TarvikSheet{
                    .title = TarvikL10n::s("pairing.title"),
                    .leading = TarvikSheetLeading::close,
                    .onLeading = onClose,
                    .content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 24}, {std::move(section)})
                                   .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                                   .padding(EdgeInsets{.top = 0, .leading = 16, .bottom = 32, .trailing = 16}),
                })
        .onAppear([model = model] { model->look(); })
        .onDisappear([model = model] { model->stopLooking(); });
}
