#include "TarvikMacApp/Connectors/OrbConnectorsSheet.hpp"

#include "TarvikMacApp/Account/OrbSheetHeader.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/KeyConnectorSheet.hpp"
#include "TarvikUI/Connectors/OAuthConnectorSheet.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Kind = TarvikConnectorKind;

const std::vector<TarvikOrbConnectorsSheet::Group>& TarvikOrbConnectorsSheet::groups()
{
    static const std::vector<Group> list{
        {"Ship code", {Kind::github, Kind::vercel}},
        {"Mail and diary", {Kind::gmail, Kind::calendar}},
        {"Files and chat", {Kind::drive, Kind::slack}},
        {"Track the work", {Kind::linear, Kind::notion, Kind::sentry}},
        {"Design and payments", {Kind::figma, Kind::stripe, Kind::resend, Kind::supabase}},
    };
    return list;
}

View TarvikOrbConnectorsSheet::row(Kind kind, std::function<void(Kind)> open)
{
    namespace connectorKind = tarvik::connectorKind;
    const auto unavailable = connectorKind::unavailableReason(kind);
    const auto client = TarvikConnectorRegistry::shared().connector(kind);
    const bool connected = client && client->isConnected();

    View trailing = EmptyView();
    if (!unavailable) {
        trailing = connected ? View(Text("Connected")
                                        .font(Font::system(10.5, Font::Weight::medium))
                                        .foregroundColor(Dad::inkSecondary)
                                        .padding(Edge::horizontal, 7)
                                        .frame({.height = 20})
                                        .background(Capsule().fill(Dad::fill)))
                             : View(SystemImage("chevron.right")
                                        .font(Font::system(10, Font::Weight::semibold))
                                        .foregroundColor(Dad::inkTertiary));
    }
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
                   if (!unavailable)
                       open(kind);
               },
               label)
        .buttonStyle(PlainButtonStyle{})
        .opacity(unavailable ? 0.55 : 1)
        .disabled(unavailable.has_value());
}

View TarvikOrbConnectorsSheet::connectorSheet(Kind kind, std::function<void()> onDismiss)
{
    if (tarvik::connectorKind::usesOAuth(kind))
        return View(TarvikOAuthConnectorSheet{kind, std::move(onDismiss)});
    return View(TarvikKeyConnectorSheet{kind, std::move(onDismiss)});
}

View TarvikOrbConnectorsSheet::body(ViewContext& context) const
{
    const auto connecting = context.state<std::optional<Kind>>("connecting", std::nullopt);
    const auto refreshToken = context.state<int>("refreshToken", 0);
    const auto open = [connecting](Kind kind) { connecting.set(kind); };

    std::vector<View> sections;
    for (const auto& group : groups()) {
        std::vector<View> rows;
        for (const Kind kind : group.kinds)
            rows.push_back(row(kind, open).id(std::string(tarvik::connectorKind::id(kind))));
        sections.push_back(
            VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                   {Text(tarvik::text::uppercased(group.section))
                        .font(Font::system(10.5, Font::Weight::semibold))
                        .tracking(0.4)
                        .foregroundColor(Dad::inkTertiary)
                        .padding(Edge::horizontal, 6),
                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 1}, std::move(rows))}));
    }

    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {View(TarvikOrbSheetHeader{"Connectors", onClose}),
                   Text(intro)
                       .font(Dad::Font::rowSub)
                       .foregroundColor(Dad::inkTertiary)
                       .fixedSize(false, true)
                       .padding(EdgeInsets{.top = 0, .leading = 24, .bottom = 14, .trailing = 24}),
                   ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                              VStack({.alignment = HorizontalAlignment::leading, .spacing = 20}, std::move(sections))
                                  .padding(EdgeInsets{.top = 0, .leading = 18, .bottom = 20, .trailing = 18}))})
        // Rebuilt whenever a connection sheet closes, so every row asks its connector again.
        .id("connectors-" + std::to_string(refreshToken.get()))
        .frame({.width = 460, .height = 560})
        .background(View(Dad::canvas).ignoresSafeArea())
        .sheet(
            connecting, [](const Kind& kind) { return std::string(tarvik::connectorKind::id(kind)); },
            [connecting, refreshToken](const Kind& kind) {
                return connectorSheet(kind, [connecting] { connecting.set(std::nullopt); }).onDisappear([refreshToken] {
                    refreshToken.set(refreshToken.get() + 1);
                });
            });
}
