/*
 * Draws the outside services in named groups and opens a connection sheet for the one that is
 * tapped. Four state slots drive it: the kind being connected, a shared work object, the last
 * answer about what is connected, and a question counter. The sheet appearing, a key changing and
 * a connection sheet closing all run `ask`, which reads the registry on a worker and returns a
 * closure that stores the result. A tap sets `connecting`, which presents the matching sheet, and
 * dismissing clears it again.
 */
#include "TarvikMacApp/Connectors/OrbConnectorsSheet.hpp"

#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/KeyConnectorSheet.hpp"
#include "TarvikUI/Connectors/OAuthConnectorSheet.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;
using Kind = TarvikConnectorKind;

const std::vector<TarvikOrbConnectorsSheet::Group>& TarvikOrbConnectorsSheet::groups()
{
    // Built once, on the first call, and handed out by reference from then on. The order here is
    // the order on screen, and a kind left out of the list gets no row. A kind belongs in one
    // group only, since its row takes its identity from the kind.
    static const std::vector<Group> list{
        {"Ship code", {Kind::github, Kind::vercel}},
        {"Mail and diary", {Kind::gmail, Kind::calendar}},
        {"Files and chat", {Kind::drive, Kind::slack}},
        {"Track the work", {Kind::linear, Kind::notion, Kind::sentry}},
        {"Design and payments", {Kind::figma, Kind::stripe, Kind::resend, Kind::supabase}},
    };
    return list;
}

View TarvikOrbConnectorsSheet::row(Kind kind, std::optional<bool> connected, std::function<void(Kind)> open)
{
    namespace connectorKind = tarvik::connectorKind;
    // Holds a reason when the kind cannot be connected. Its presence decides four things below: no
    // trailing mark, the reason in place of the summary, an inert tap, and a dimmed, disabled
    // button.
    const auto unavailable = connectorKind::unavailableReason(kind);

    // Nothing is marked until the keychain has answered.
    View trailing = EmptyView();
    // `connected` has three states: no value leaves the end of the row empty, true draws the
    // capsule and false draws the chevron. An unavailable kind stays empty whatever the answer
    // says.
    if (!unavailable && connected) {
        trailing = *connected ? View(Text("Connected")
                                         .font(Font::system(10.5, Font::Weight::medium))
                                         .foregroundColor(Dad::inkSecondary)
                                         .padding(Edge::horizontal, 7)
                                         .frame({.height = 20})
                                         .background(Capsule().fill(Dad::fill)))
                              : View(SystemImage("chevron.right")
                                         .font(Font::system(10, Font::Weight::semibold))
                                         .foregroundColor(Dad::inkTertiary));
    }
    // The rectangular content shape makes the whole row the tap target, including the gap left by
    // the Spacer. The height is fixed at 46, so the caption is held to two lines.
    View label = HStack({.alignment = VerticalAlignment::center, .spacing = 10},
                        {SystemImage(std::string(connectorKind::symbol(kind)))
                             .font(Font::system(13, Font::Weight::medium))
                             .foregroundColor(Dad::inkSecondary)
                             .frame({.width = 22}),
                         VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                                {Text(connectorKind::title(kind)).font(Dad::Font::row).foregroundColor(Dad::ink),
                                 Text(unavailable.value_or(connectorKind::summary(kind)))
                                     .font(Dad::Font::caption)
                                     .foregroundColor(Dad::inkTertiary)
                                     .lineLimit(2)
                                     .fixedSize(false, true)}),
                         Spacer(8), trailing})
                     .padding(Edge::horizontal, 10)
                     .frame({.height = 46})
                     .contentShape(Rectangle());
    return Button(
               [kind, open, unavailable] {
                   // Checked in the action as well as through `disabled`, so `open` does not run
                   // for an unavailable kind however the action comes to be called.
                   if (!unavailable)
                       open(kind);
               },
               label)
        .buttonStyle(PlainButtonStyle{})
        .opacity(unavailable ? 0.55 : 1)
        .disabled(unavailable.has_value());
}

View TarvikOrbConnectorsSheet::connectorSheet(Kind kind, std::function<void()> onDismiss,
                                              std::function<void()> onKeyChanged)
{
    // Both sheets take the same kind and callbacks, so the caller need not know which was chosen.
    // The callbacks are moved in only one of the two branches, because the first returns.
    if (tarvik::connectorKind::usesOAuth(kind))
        return View(TarvikOAuthConnectorSheet{kind, std::move(onDismiss), std::move(onKeyChanged)});
    return View(TarvikKeyConnectorSheet{kind, std::move(onDismiss), std::move(onKeyChanged)});
}

View TarvikOrbConnectorsSheet::body(ViewContext& context) const
{
    // Doubles as the presentation switch: a kind here means its sheet is up, nothing means no
    // sheet is shown.
    const auto connecting = context.state<std::optional<Kind>>("connecting", std::nullopt);
    const auto open = [connecting](Kind kind) { connecting.set(kind); };
    // One work object serves both the questions asked here and, through `lendingToSheets` at the
    // end, the connection sheets.
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    // The kinds connected, as the keychain last said: it is asked on a worker, as it may answer
    // slowly or never, when the sheet appears and again whenever a connection sheet may have
    // changed it. Only the answer to the latest question is shown.
    const auto connected = context.state<std::optional<std::vector<Kind>>>("connected", std::nullopt);
    const auto asked = context.state<int>("asked", 0);
    const auto ask = [start = TarvikViewWork::starter(work.get()), connected, asked] {
        // The counter is raised before the worker starts, so each job carries its own number. If
        // the sheet's appearance asks question 1 and a closing connection sheet asks question 2, a
        // late answer to 1 finds the counter at 2 and is dropped.
        const int question = asked.get() + 1;
        asked.set(question);
        start([connected, asked, question](std::stop_token) -> std::function<void()> {
            // Only this read happens in the worker's part of the job. The state is changed in the
            // returned closure, so the worker never writes to the view's state itself.
            auto found = TarvikConnectorRegistry::shared().connected();
            return [connected, asked, question, found = std::move(found)] {
                if (asked.get() == question)
                    connected.set(found);
            };
        });
    };

    std::vector<View> sections;
    for (const auto& group : groups()) {
        std::vector<View> rows;
        for (const Kind kind : group.kinds) {
            // No value until the first answer, then whether the kind is in the list. An empty
            // answer therefore turns every available row to a chevron, which is different from not
            // knowing yet.
            const auto known = connected.get() ? std::optional(std::ranges::count(*connected.get(), kind) > 0)
                                               : std::nullopt;
            // The identity comes from the kind and not from the position, so a row stays the same
            // row when its mark changes.
            rows.push_back(row(kind, known, open).id(std::string(tarvik::connectorKind::id(kind))));
        }
        sections.push_back(
            VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                   {Text(tarvik::text::uppercased(group.section))
                        .font(Font::system(10.5, Font::Weight::semibold))
                        .tracking(0.4)
                        .foregroundColor(Dad::inkTertiary)
                        .padding(Edge::horizontal, 6),
                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 1}, std::move(rows))}));
    }

    // The header and the introduction sit outside the scroll view, so they stay put while the
    // groups move beneath them.
    View content =
        VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
               {View(TarvikOrbSheetHeader{"Connectors", onClose}),
                Text(intro)
                    .font(Dad::Font::rowSub)
                    .foregroundColor(Dad::inkTertiary)
                    .fixedSize(false, true)
                    .padding(EdgeInsets{.top = 0, .leading = 24, .bottom = 14, .trailing = 24}),
                ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                           VStack({.alignment = HorizontalAlignment::leading, .spacing = 20}, std::move(sections))
                               .padding(EdgeInsets{.top = 0, .leading = 18, .bottom = 20, .trailing = 18}))})
            .frame({.width = 460, .height = 560})
            .background(View(Dad::canvas).ignoresSafeArea())
            .onAppear(ask)
            .sheet(
                connecting, [](const Kind& kind) { return std::string(tarvik::connectorKind::id(kind)); },
                [connecting, ask](const Kind& kind) {
                    // `ask` is passed for key changes and also runs on disappearance, so one visit
                    // may ask twice. The question counter makes that harmless, as only the later
                    // answer is kept.
                    return connectorSheet(
                               kind, [connecting] { connecting.set(std::nullopt); }, ask)
                        .onDisappear(ask);
                });
    // A key removed as its sheet closes is removed on this sheet's work, which outlives the
    // connection sheet; the rows ask again once it is gone.
    return TarvikViewWork::lendingToSheets(std::move(content), work.get());
}
